// Boot resources (see sys/common.h).
#include "sys/common.h"

#include <cstring>

#include "sys/file.h"
#include "sys/heap.h"
#include "sys/snd.h"
#include "sys/startup.h"

GamePtr<CommonRes> gCommonRes;

namespace {
constexpr int kBootFile = 5;
constexpr int kDataFiles[3] = {2, 3, 4};
constexpr int kCommonBankFile = 331;
constexpr int kCommonBankMask = 1;
}  // namespace

GAddr &Common_Res() { return gCommonRes.addr; }

void Common_Init() {
    GAddr rec = Heap_Alloc(sizeof(CommonRes), 32, 0, kHeapAny);
    if (!rec) return;  // the game reports no errors: nothing else of the boot resources loads
    // Zeroed so that Common_Reload can tell a block that was never allocated by its address of 0.
    memset(Port_Ptr(rec), 0, sizeof(CommonRes));
    gCommonRes.addr = rec;
}

void Common_LoadBoot() {
    if (!gCommonRes) return;
    CommonRes *c = gCommonRes.get();
    memset(c, 0, 32);
    c->boot = File_LoadSync(kBootFile, 0, 0);
    // Only reserves blocks of the right size. Their contents arrive with Common_Reload, which
    // therefore has to run after this.
    for (int i = 0; i < 3; i++) {
        c->size[i] = File_GetSize(kDataFiles[i]);
        c->data[i] = Heap_Alloc(c->size[i], 64, 0, kHeapAny);
    }
}

void Common_Reload() {
    if (!gCommonRes) return;
    CommonRes *c = gCommonRes.get();
    File_CancelRequests();
    // A block that could not be allocated is skipped, so its file is not requested.
    for (int i = 0; i < 3; i++)
        if (c->data[i]) File_Request(kDataFiles[i], c->data[i], c->size[i]);
    GAddr bank = File_Request(kCommonBankFile, 0, 0);
    // Waits here until the queue is done, because the bank must have arrived before Snd_LoadBank
    // reads it.
    while (!File_UpdateRequests()) {
    }
    File_CancelRequests();
    Snd_LoadBank(kCommonBankMask, bank, 1);
    // The bank's block is temporary, unlike the three data blocks, which stay allocated.
    Heap_Free(bank);
}

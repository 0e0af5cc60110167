// Battle-script files as they come from the disc or a mod folder. The input is one file, placed on
// a word boundary less than 4 bytes before the end of a mapped region: a read past its last word
// faults. Properties: the file placed off the word boundary is refused; a file that
// loads has its actions started, aborted, notified and stepped by handlers that read every
// operand, option and string; the sized entry and the heap block's size give the same answer.
#include <cstring>

#include "fuzz_support.h"
#include "port/core/memory.h"
#include "sys/gsc.h"
#include "sys/heap.h"

namespace {
constexpr u32 kRegion = 0x30000000, kRegionSize = 0x400000;

size_t sSink;
int Reader(int phase, void *) {
    if (phase == kGscNotify) return 0;
    GAddr s;
    while ((s = Gsc_GetStringOr(0)) != 0) sSink += strlen(Port_Ptr<const char>(s));
    // A few options: the walks are linear, so all of them over many steps would only be slow.
    int n = Gsc_CountOptions();
    for (int i = 0; i < n && i < 4; i++) {
        int letter = Gsc_SeekOption(i);
        sSink += Gsc_CountOption(letter) + static_cast<size_t>(Gsc_GetIntOr(1));
        if (Gsc_FindOption(letter) && Gsc_HasOperand()) sSink += strlen(Port_Ptr<const char>(Gsc_GetString()));
        Gsc_FindOptionN(letter, 1);
        Gsc_SkipOperand();
    }
    Gsc_ResetOperands();
    return Gsc_GetCurrentTime() >= 10 * (phase + 1);
}
int Instant(int, void *) { return 1; }

GscCommand sTable[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kRegion, kRegionSize);
    for (int i = 0; i < 4; i++) sTable[i] = {i, Gsc_HandlerAddr(i & 1 ? Instant : Reader)};
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > kRegionSize) return 0;
    Gsc_ResetForTest();
    // Few tasks: an action that starts itself twice forks on until the pool is full, so the work
    // grows as 2 to the pool's size (the game's 50 would never end here).
    Gsc_Init(sTable, 10, 8);
    GAddr file = kRegion + kRegionSize - static_cast<u32>(size);
    if (file & 3) {
        memcpy(Port_Ptr(file), data, size);
        FUZZ_CHECK(Gsc_LoadFileSized(file, static_cast<u32>(size)) == -1, "a file off the word boundary loads");
        file &= ~3u;
    }
    memcpy(Port_Ptr(file), data, size);
    s32 h = Gsc_LoadFileSized(file, static_cast<u32>(size));
    if (h != -1) {
        // Main, set-up and the first actions of the file (walked as the loader checked them).
        GscFile *f = Gsc_FindFile(h);
        s32 actions[10] = {-1, 1000};
        int n = 2;
        for (GAddr c = f->code + Port_Ptr<GscChunk>(f->code)->headSize;
             n < 10 && Port_Ptr<GscChunk>(c)->tag == kGscTagAction;
             c += Port_Ptr<GscChunk>(c)->headSize + Port_Ptr<GscChunk>(c)->dataSize + 16)
            actions[n++] = Port_Ptr<GscChunk>(c)->arg;
        for (int i = 0; i < n; i++) Gsc_StartAction(h, actions[i]);
        Gsc_AbortTask(Gsc_MakeTaskId(h, 3));
        for (int step = 0; step < 200 && Gsc_GetTaskCount(); step++) {
            Gsc_Update();
            if (step % 7 == 0) Gsc_NotifyAll();
        }
        FUZZ_CHECK(Gsc_GetTaskCount() <= 8, "%d tasks", Gsc_GetTaskCount());
        Gsc_UnloadFile(h);
    }
    // The console entry: the same bytes in a heap block of their size.
    if (size) {
        GAddr copy = Heap_Alloc(static_cast<int>(size), 32, 0, kHeapAny);
        if (copy) {
            memcpy(Port_Ptr(copy), data, size);
            s32 h2 = Gsc_LoadFile(copy);
            FUZZ_CHECK((h2 == -1) == (h == -1), "the heap entry and the sized entry disagree");
            Gsc_UnloadFile(h2);
            Heap_Free(copy);
        }
    }
    Gsc_Exit();
    return 0;
}

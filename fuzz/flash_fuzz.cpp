// Clip files: the whole-file check and, for a file it accepts, the player, the setters and the
// drawing. Byte 0 is the number of advances, byte 1 picks extra steps; the rest is the file.
// The check reads the fuzzer's own buffer (the sanitiser sees any read past it); the player
// reads a copy at the very end of a mapped window followed by an unmapped page, so a read past
// the file stops the process. Properties: the check's answer does not depend on where the file
// lies, and an instance gives back every byte of game heap it took.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "sys/heap.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;  // below the game heap
GAddr sFlash, sEntry;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    sFlash = Heap_Alloc(sizeof(Flash), 16, 0, kHeapAny);
    // One texture entry without blocks for every image: textured quads take the upload path.
    sEntry = Heap_Alloc(sizeof(TexEntry), 64, 0, kHeapAny);
    memset(Port_Ptr<u8>(sEntry), 0, sizeof(TexEntry));
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size - 2 > kWindowSize) return 0;
    int advances = data[0] & 15;
    u8 steps = data[1];
    const u8 *file = data + 2;
    u32 n = static_cast<u32>(size - 2);
    const char *why = Flash_CheckFile(file, n);
    GAddr at = kWindow + kWindowSize - n;
    memcpy(Port_Ptr<u8>(at), file, n);
    const char *whyThere = Flash_CheckFile(Port_Ptr<u8>(at), n);
    FUZZ_CHECK((why == nullptr) == (whyThere == nullptr), "the check's answer moved with the file");
    Flash_ResetForTest();
    Dma_ResetBuffers();
    u32 freeBefore = Heap_GetFreeSize();
    Flash *f = Port_Ptr<Flash>(sFlash);
    GAddr table = 0;
    if (!why) {
        int images = Flash_GetRecordCount(Port_Ptr<u8>(at + 8), 3);
        if (images) {
            table = Heap_Alloc(4 * images, 16, 0, kHeapAny);
            for (int i = 0; i < images; i++) Port_Ptr<GAddr>(table)[i] = sEntry;
        }
    }
    Flash_CreateSized(f, at, n, table);
    FUZZ_CHECK((f->root != 0) == (why == nullptr), "an instance was made of a refused file or not of a good one");
    Flash_Play(f, 1 + (steps & 1));
    FlashRef ref;
    for (int i = 0; i <= advances; i++) {
        Flash_Advance(f);
        if (f->root && (steps & 2) && i == 1) {
            // The first nested clip by name, steered the way menus do.
            FlashClipList *list = Port_Ptr<FlashClipList>(f->clips);
            if (list->count) {
                std::string name(Port_Ptr<FlashClip>(list->items)[0].name);
                Flash_FindLabel(f, nullptr, name.c_str(), &ref);
                Flash_ClipSetFlags(f, &ref, 0xFFF & (static_cast<u32>(steps) * 0x111), steps & 4);
                Flash_ClipSetAlpha(f, &ref, F32(0x3F000000));
                Flash_ClipGotoLabel(f, &ref, "");
            }
        }
        if (f->root && (steps & 8) && i == 2) Flash_GotoLabel(f, "", steps & 16);
        if (f->root && (steps & 32) && i == 3) Flash_StepFrames(f, (steps >> 6) - 1);
        Flash_Draw(f);
        Dma_ResetBuffers();
    }
    if (steps & 64) Flash_Reset(f, steps & 128);
    Flash_Destroy(f);
    Heap_Free(table);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the instance kept %u bytes of game heap",
               freeBefore - Heap_GetFreeSize());
    return 0;
}

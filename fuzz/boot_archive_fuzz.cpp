// Archive 0 of the first boot from the user's disc: the card check's pack (entry 2, unpacked, its
// entry 1 the message box's file) and the logo pack (entry 3, unpacked, entries 3 to 8 pictures),
// read as the first boot reads them, each logo drawn for a few frames. The input is the archive,
// copied into a game-heap block of its own size. Properties: every picture drawn lies inside the
// unpacked logo pack, and the game heap gets back every byte the card check and the logos took.
#include <cstring>

#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/title/first_run.h"
#include "sys/dialog.h"
#include "sys/heap.h"

namespace {
constexpr size_t kMaxArchive = 1 << 20;
GAddr sLogos;
u32 sLogosSize;
int sFrames;

void Nop() {}
void Frame() {
    sFrames++;
    Dma_ResetBuffers();
}
int Ready() { return 0; }
u32 None() { return 0; }
void Part(int) {}
int Loaded(int) { return 1; }
GAddr Archive() { return MenuArc_Handle(0); }
int Setting(const char *, int) { return 0; }
int Zero() { return 0; }
int Draw(GAddr pic) {
    FUZZ_CHECK(pic >= sLogos && pic - sLogos < sLogosSize, "picture %08x outside the logo pack", pic);
    return Sprite_DrawPicture(Port_Ptr<TexFile>(pic), 0, 0, 128);
}
[[noreturn]] void Exit(ExitStatus status) { FUZZ_CHECK(false, "exit %d", static_cast<int>(status)); __builtin_trap(); }
void DialogInit(GAddr file) { Dialog_Init(file, 0, 0); }
void DialogTerm() { Dialog_Term(); }
void SetDone(int) {}
void Start(int) {}
int Update() {
    if (gBootCard && !(gBootCard->flags & kBootCardFlowDone)) BootCard_OnFlowDone(0);
    return 0;
}
int Profile() { return 1; }
int Available(int p) { return p == 1; }
void MenuSet(int, int, int) {}
int Choose(int) { return 1; }
void Locale(const char *) {}
void Say(const char *) {}
void Se(int, int) {}
void Picker(int, int) {}
void Refuse(int) {}
int One() { return 1; }
void Capture(int) {}

const FirstRunNeighbours kQuiet = {
    Nop, Frame, Frame, Nop, Dma_ResetBuffers, Nop, Nop, Ready, None, None, Nop, Part, Loaded, Part, Archive, Nop,
    [](int) { return 0; }, Setting, Zero, Nop, Draw, Exit, Nop, Nop, Nop, Nop, Nop, Nop, SetDone, Start, Update,
    DialogInit, DialogTerm, Profile, Available, Zero, MenuSet, Choose, Locale, Zero, Locale, Say, Se, Zero, Picker,
    Zero, Zero, Nop, Refuse, One, Nop, Zero, Part, Nop, Capture, Nop,
};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    FirstRun_SetNeighboursForTest(&kQuiet);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxArchive) return 0;
    Flash_ResetForTest();
    Dialog_ResetForTest();
    Fade_ResetForTest();
    FirstRun_ResetForTest();
    const u32 freeBefore = Heap_GetFreeSize();
    const GAddr arc = Heap_Alloc(static_cast<int>(size), 64, 0, kHeapAny);
    FUZZ_CHECK(arc != 0, "no heap block for %zu bytes", size);
    memcpy(Port_Ptr<u8>(arc), data, size);
    MenuArc_Handle(0) = arc;

    BootCard_Init(2);
    BootCard_Run(2);
    FUZZ_CHECK(!gBootCard, "the card check's record outlived its screen");

    const GAddr entry = MenuPack_Entry(arc, 3);
    u32 raw = 0;
    sLogos = entry ? Sprite_Unpack(entry, 0, 0, &raw) : 0;
    sLogosSize = sLogos ? Heap_BytesFrom(sLogos) : 0;
    for (int e = 3; e <= 8 && sLogos; e++) {
        sFrames = 0;
        Logo_Show(sLogos, e, 2, 2, kLogoNoSkip, 1, 1, e == 8);
        FUZZ_CHECK(sFrames < 64, "a logo of two frames took %d", sFrames);
    }
    Heap_Free(sLogos);
    sLogos = 0;
    MenuArc_Handle(0) = 0;
    Heap_Free(arc);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the first boot kept %u bytes of game heap",
               freeBefore - Heap_GetFreeSize());
    return 0;
}

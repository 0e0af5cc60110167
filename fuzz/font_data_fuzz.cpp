// Font resources and the boot package's icon set. Byte 0 picks the form: bit 0 a whole boot
// package (fonts at its words 1 and 2, the icon set at word 8) copied into the game heap, else one
// font at the very end of a mapped window followed by an unmapped page, so a read past it stops
// the process. Byte 1 is the pad type. An installed font then prints its own glyph codes, a
// pad-icon and a colour tag, and is flushed. Properties: an installed font's records lie inside
// what it was given; the engine's heap blocks all come back.
#include <cstring>

#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "menu/font/font.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;  // below the game heap
GAddr sCommon;
u16 sText[96];

void CheckSlot(int slot, GAddr base, u32 size) {
    const FontSlot *s = Font_GetSlot(slot);
    if (!s || !s->data) return;
    FUZZ_CHECK(s->data >= base && s->data - base < size, "slot %d's font lies outside", slot);
    u64 end = static_cast<u64>(base) + size;
    const FontGlyph *g = nullptr;
    int count = Font_GetGlyphTable(slot, &g);
    GAddr at = Port_Addr(g);
    FUZZ_CHECK(count >= 0 && at >= base && at + 6ull * static_cast<u32>(count) <= end,
               "slot %d's glyph table leaves the data", slot);
}

// Prints the first glyph codes of the slot with a pad tag and a colour tag among them.
void PrintAndFlush(int slot) {
    const FontSlot *s = Font_GetSlot(slot);
    if (!s || !s->data) return;
    const FontGlyph *g = nullptr;
    int count = Font_GetGlyphTable(slot, &g);
    static const char16_t kTags[] = u"<PAD=AB><COL=80FF00FF>\n";
    int n = 0;
    for (const char16_t *t = kTags; *t; t++) sText[n++] = *t;
    for (int i = 0; i < count && n < 90; i++)
        if (g[i].code) sText[n++] = g[i].code;
    sText[n] = 0;
    Font_SetShadowMode(2);
    Font_SetAlign(1);
    Font_PrintAt(256, 100, sText);
    Font_PrintNumAt(10, 10, -1234, 0);
    Font_GetWidth(sText);
    Font_FitScale(sText, 40);
    Font_FlushAll();
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    sCommon = Heap_Alloc(sizeof(CommonRes), 16, 0, kHeapAny);
    memset(Port_Ptr(sCommon), 0, sizeof(CommonRes));
    // Tag names and two icons, as the start-up list would fill them.
    const char16_t *names[4] = {u"SEQ", u"PAD", u"COL", u"UB"};
    for (int i = 0; i < 4; i++) {
        for (int k = 0; names[i][k]; k++) gFontTagNames[i][k] = names[i][k];
        gFontTagLens[i] = static_cast<u16>(i == 3 ? 2 : 3);
        gFontTagHasArg[i] = i < 3;
    }
    gFontIconDefs[0] = {0, 32, 30, 0, 3, {2, 0, 5}};
    gFontIconDefs[1] = {5, 64, 60, 0, 9, {1, 1, 1, 1, 1, 1}};
    gFontIconNames[0] = {{'A', 0, 0, 0}, 1};
    gFontIconNames[1] = {{'B', 0, 0, 0}, 1};
    for (int i = 0; i < 2; i++) gFontIconList0[i] = {Port_Addr(&gFontIconNames[i]), Port_Addr(&gFontIconDefs[i]), kOne};
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size - 2 > kWindowSize - kFuzzWindowGuard) return 0;
    const bool asBoot = data[0] & 1;
    u32 n = static_cast<u32>(size - 2) & ~15u;  // fonts lie on quadword boundaries
    Dma_ResetBuffers();
    Font_ResetForTest();
    FontIcon_ResetForTest();
    gFontIconPadType = data[1] % 9 - 1;
    gFontIconFrame = data[1];
    u32 freeBefore = Heap_GetFreeSize();
    gCommonRes.addr = 0;
    GAddr boot = 0;
    if (asBoot && n) {
        boot = Heap_Alloc(static_cast<int>(n), 64, 0, kHeapAny);
        if (!boot) return 0;
        memcpy(Port_Ptr<u8>(boot), data + 2, n);
        Port_Ptr<CommonRes>(sCommon)->boot = boot;
        gCommonRes.addr = sCommon;
    }
    Font_Init(1);
    FontIcon_Init();
    if (asBoot) {
        u32 extent = boot ? Heap_BytesFrom(boot) : 0;
        CheckSlot(0, boot, extent);
        CheckSlot(1, boot, extent);
        PrintAndFlush(0);
        PrintAndFlush(1);
    } else {
        GAddr at = FuzzWindow_Place(kWindow, kWindowSize, data + 2, n);
        Font_SetFontSized(data[0] >> 1 & 7, at, n);
        CheckSlot(data[0] >> 1 & 7, at, n);
        PrintAndFlush(data[0] >> 1 & 7);
        FuzzWindow_CheckGuard(at, "font");
    }
    Font_Term();
    gCommonRes.addr = 0;
    if (boot) Heap_Free(boot);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the text engine kept game heap");
    return 0;
}

// The text engine over a synthetic boot package: the font reader, the flush's packets, shadow
// copies, printing and measuring, and the queue's and stacks' limits.
#include <cstdio>
#include <functional>

#include "font_fixture.h"
#include "port/menutext/ui_text.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
using fontfix::Sprite;

// Strings handed to the engine live in the memory image until the flush.
u16 gPool[4096];
size_t gPoolUsed;
const u16 *U(const std::u16string &s) {
    if (gPoolUsed + s.size() + 1 > std::size(gPool)) gPoolUsed = 0;
    u16 *p = gPool + gPoolUsed;
    for (size_t i = 0; i < s.size(); i++) p[i] = s[i];
    p[s.size()] = 0;
    gPoolUsed += s.size() + 1;
    return p;
}
char gAscii[256];
const char *A(const char *s) {
    snprintf(gAscii, sizeof gAscii, "%s", s);
    return gAscii;
}

using FontReaderTest = FontTest;

TEST_F(FontReaderTest, DamagedFontsAreRefusedAndLeaveTheSlotEmpty) {
    struct Case {
        const char *what;
        std::function<void(FontData *, TexEntry *)> damage;
        u32 size;
    };
    const Case cases[] = {
        {"shorter than its header", [](FontData *, TexEntry *) {}, 20},
        {"texture record past the end", [](FontData *d, TexEntry *) { d->tex = 2000; }, 2048},
        {"texture record off its boundary", [](FontData *d, TexEntry *) { d->tex = 52; }, 2048},
        {"glyph table past the end", [](FontData *d, TexEntry *) { d->glyphCount = 100000; }, 2048},
        {"negative glyph count", [](FontData *d, TexEntry *) { d->glyphCount = -1; }, 2048},
        {"glyph table offset wraps", [](FontData *d, TexEntry *) { d->glyphs = 0xFFFFFFF0u - 0x10000000u; }, 2048},
        {"pixels past the end", [](FontData *, TexEntry *t) { t->pixSize = 0x10000; }, 2048},
        {"palette past the end", [](FontData *, TexEntry *t) { t->clutOfs = 4000; }, 2048},
        {"negative line height", [](FontData *d, TexEntry *) { d->lineHeight = -5; }, 2048},
    };
    for (const Case &c : cases) {
        GAddr at = Heap_Alloc(2048, 64, 0, kHeapAny);
        u8 *pkg = Port_Ptr<u8>(at);
        memset(pkg, 0, 2048);
        fontfix::BuildFont(pkg, 0, {{'A', 0, 8, 0, 16, 0}}, 16);
        ASSERT_EQ(Font_SetFont(3, at), 1) << "a sound font first";
        fontfix::BuildFont(pkg, 0, {{'A', 0, 8, 0, 16, 0}}, 16);
        c.damage(Port_Ptr<FontData>(at), reinterpret_cast<TexEntry *>(pkg + 48));
        EXPECT_EQ(Font_SetFontSized(3, at, c.size), 0) << c.what;
        EXPECT_EQ(Font_GetSlot(3)->data, 0u) << c.what;
        Heap_Free(at);
    }
}

TEST_F(FontReaderTest, InstallingRelocatesOnceAndUsesTheSlotsFixedAddresses) {
    const FontSlot *s1 = Font_GetSlot(1);
    EXPECT_EQ(s1->cbp, 11272);
    EXPECT_EQ(s1->tbp, 11280u);
    EXPECT_EQ(Font_GetLineHeight(), 20) << "the second font's";
    const auto *d = Port_Ptr<FontData>(boot + fontfix::kFont0);
    EXPECT_EQ(d->tex, boot + fontfix::kFont0 + 48);
    const auto *t = Port_Ptr<FontTex>(d->tex);
    EXPECT_EQ(t->pixelsPtr, boot + fontfix::kFont0 + static_cast<u32>(t->pixels));
    ASSERT_EQ(Font_SetFont(5, boot + fontfix::kFont0), 1) << "a second install";
    EXPECT_EQ(d->tex, boot + fontfix::kFont0 + 48);
    EXPECT_EQ(Font_GetSlot(5)->cbp, 10752 + 520 * 5);
    EXPECT_EQ(Font_GetLineHeight(), 16);
}

using FontFlushTest = FontTest;

TEST_F(FontFlushTest, ThreeGlyphsGoOutInOneDirectBlockOfSpriteWords) {
    Font_PrintAt(40, 30, U(u"ABC"));
    std::vector<Sprite> s = Flush();
    PktFrame f = Pending();
    ASSERT_TRUE(f.error.empty()) << f.error;
    int envs = 0;
    for (const PktGif &g : f.packets) envs += g.nloop == 5 && g.flg == 0 && !g.writes.empty() && g.writes[0].reg == kGsClamp_1;
    EXPECT_EQ(envs, 1) << "one block with one text environment";
    const std::vector<PktWrite> w = f.Writes();
    auto has = [&](u32 reg, u64 v) { return std::find(w.begin(), w.end(), PktWrite{reg, v}) != w.end(); };
    EXPECT_TRUE(has(kGsTexa, 0x8000008080ull));
    EXPECT_TRUE(has(kGsZbuf_1, 0x1310000E0ull));
    EXPECT_TRUE(has(kGsPrim, 0x156));
    EXPECT_TRUE(has(kGsScissor_1, 0 | 510ull << 16 | 0ull << 32 | 446ull << 48));
    int reglist = 0;
    for (const PktGif &g : f.packets)
        if (g.flg == 1) {
            reglist++;
            EXPECT_EQ(g.nreg, 6u);
            EXPECT_EQ(g.nloop, 3u);
            EXPECT_EQ(g.writes.size(), 18u) << "six 64-bit words per sprite";
        }
    EXPECT_EQ(reglist, 1);
    ASSERT_EQ(Codes(s), "ABC");
    EXPECT_EQ(s[0].x0, 40);
    EXPECT_EQ(s[0].x1, 40 + fontfix::Width0('A'));
    EXPECT_EQ(s[1].x0, 40 + fontfix::Width0('A'));
    EXPECT_EQ(s[0].y0, 30);
    EXPECT_EQ(s[0].y1, 46);
    EXPECT_EQ(s[0].z, 0x0FFFFFF0u);
    EXPECT_EQ(s[0].u0, fontfix::SheetX0('A') * 16 + 8) << "texel centres";
    EXPECT_EQ(s[0].u1, (fontfix::SheetX0('A') + fontfix::Width0('A')) * 16 + 8);
    EXPECT_EQ(s[0].rgba, 0x80FFFFFFu);
    EXPECT_EQ(s[0].tex0, 10760 | fontfix::kFontTex0 | 1ull << 34 | 10752ull << 37);
    EXPECT_EQ(s[1].tex0 >> 37 & 0x3FFF, 10752u + 1 + 2) << "'B' uses palette 3 of its sheet";
    EXPECT_EQ(Font_GetCmdCount(), 0);
    int x, y;
    Font_GetCursor(&x, &y);
    EXPECT_EQ(x, 16) << "the cursor returns home";
}

TEST_F(FontFlushTest, ShadowModesWriteTheirCopiesInOrderBeforeTheGlyph) {
    struct Case {
        int mode;
        std::vector<std::array<int, 4>> boxes;  // relative to the glyph box (x0, y0, x1, y1)
    };
    const int dx = 3, dy = 2;
    const Case cases[] = {
        {0, {{0, 0, 0, 0}}},
        {1, {{dx, dy, dx, dy}, {0, 0, 0, 0}}},
        {2,
         {{dx, dy, dx, dy},
          {-dx, dy, -dx, dy},
          {dx, -dy, dx, -dy},
          {-dx, -dy, -dx, -dy},
          {dx, 0, dx, 0},
          {-dx, 0, -dx, 0},
          {0, dy, 0, dy},
          {0, -dy, 0, -dy},
          {0, 0, 0, 0}}},
        {3,
         {{-dx, -dy, -dx, dy}, {dx, -dy, dx, dy}, {-dx, -dy, dx, -dy}, {-dx, dy, dx, dy}, {0, 0, 0, 0}}},
        {7, {{0, 0, 0, 0}}},
    };
    for (const Case &c : cases) {
        Font_SetShadowMode(c.mode);
        Font_SetShadowOffset(dx, dy);
        Font_SetShadowColor(0x40102030);
        Font_PrintAt(100, 100, U(u"H"));
        std::vector<Sprite> s = Flush();
        ASSERT_EQ(s.size(), c.boxes.size()) << "mode " << c.mode;
        const int w = fontfix::Width0('H');
        for (size_t i = 0; i < s.size(); i++) {
            EXPECT_EQ(s[i].x0, 100 + c.boxes[i][0]) << c.mode << " sprite " << i;
            EXPECT_EQ(s[i].y0, 100 + c.boxes[i][1]) << c.mode << " sprite " << i;
            EXPECT_EQ(s[i].x1, 100 + w + c.boxes[i][2]) << c.mode << " sprite " << i;
            EXPECT_EQ(s[i].y1, 116 + c.boxes[i][3]) << c.mode << " sprite " << i;
            EXPECT_EQ(s[i].rgba, i + 1 == s.size() ? 0x80FFFFFFu : 0x40102030u) << c.mode << " sprite " << i;
            EXPECT_EQ(s[i].u0, s.back().u0) << "every copy samples the glyph";
        }
    }
}

TEST_F(FontFlushTest, SpritesOffTheClipOrTheGsRangeAreDroppedOneByOne) {
    Font_SetClip(100, 0, 200, 448);
    Font_PrintAt(90, 10, U(u"ABC"));  // A at 90..98 lies left of the clip; B overlaps it
    Font_SetClip(0, 0, 4000, 4000);
    Font_PrintAt(10, 2260, U(u"D"));  // inside the clip, past the GS range's bottom
    Font_PrintAt(10, 2250, U(u"E"));
    EXPECT_EQ(Codes(Flush()), "BCE");
}

TEST_F(FontFlushTest, TwoFlushesOpenTheirOwnBlocksAndDrawOnlyWhatFollowsTheirStart) {
    Font_PrintAt(0, 0, U(u"A"));
    int mark = Font_GetCmdCount();
    Font_PrintAt(0, 20, U(u"B"));
    Font_Flush(mark);
    EXPECT_EQ(Font_GetCmdCount(), 1);
    Font_PrintAt(0, 40, U(u"C"));
    Font_FlushAll();
    std::vector<Sprite> s = Sprites(Pending());
    EXPECT_EQ(Codes(s), "BAC");
    Font_Flush(0);  // nothing queued: no block at all
    EXPECT_EQ(Codes(Sprites(Pending())), "BAC");
}

TEST_F(FontFlushTest, ADisabledEngineKeepsItsQueue) {
    Font_PrintAt(0, 0, U(u"A"));
    Font_SetEnabled(0);
    EXPECT_TRUE(Flush().empty());
    EXPECT_EQ(Font_GetCmdCount(), 1);
    Font_SetEnabled(1);
    EXPECT_EQ(Codes(Flush()), "A");
}

TEST_F(FontFlushTest, AFlushLargerThanOneBlockIsSplitIntoSeveral) {
    Font_InitEx(0, 200);
    Font_SetShadowMode(2);
    std::u16string line(40, u'W');
    for (int i = 0; i < 40; i++) Font_PrintAt(0, i * 10, U(line));
    std::vector<Sprite> s = Flush();
    EXPECT_EQ(s.size(), 40u * 40 * 9);
    PktFrame f = Pending();
    ASSERT_TRUE(f.error.empty()) << f.error;
    for (const PktTag &t : f.tags) EXPECT_LE(t.qwc * 16, kDmaDirectReserve) << "no block beyond its promise";
}

// What the printing and measuring cases draw: the glyph codes and the pen positions.
TEST_F(FontTest, PrintingCases) {
    struct Case {
        const char *what;
        std::function<void()> queue;
        std::string codes;
        std::vector<std::pair<int, int>> at;  // x0, y0 of the first sprites
    };
    const int wA = fontfix::Width0('A'), w0 = fontfix::Width0('0');
    const Case cases[] = {
        {"5 in 3 digits", [] { Font_PrintNumAt(10, 10, 5, 3); }, "005", {{10, 10}, {10 + w0, 10}}},
        {"1234 in 2 digits", [] { Font_PrintNumAt(10, 10, 1234, 2); }, "34", {{10, 10}}},
        {"0 in as many digits as it has", [] { Font_PrintNumAt(10, 10, 0, 0); }, "0", {{10, 10}}},
        {"a negative number", [] { Font_PrintNumAt(10, 10, -42, 0); }, "-42", {{10, 10}}},
        {"INT_MIN", [] { Font_PrintNumAt(10, 10, -2147483647 - 1, 0); }, "-2147483648", {}},
        {"CR LF makes two breaks", [] { Font_PrintAt(10, 10, U(u"A\r\nB")); }, "AB", {{10, 10}, {10, 50}}},
        {"160 falls back to the space", [] { Font_PrintAt(10, 10, U(u"A\u00A0A")); }, "A A",
         {{10, 10}, {10 + wA, 10}, {10 + wA + fontfix::Width0(' '), 10}}},
        {"single line stops at the break", [] {
             Font_SetFlags(1);
             Font_PrintAt(10, 10, U(u"A\nB"));
         }, "A", {}},
        {"centred lines are centred one by one", [] {
             Font_SetAlign(1);
             Font_PrintAt(100, 10, U(u"AA\nA"));
         }, "AAA", {{100 - wA, 10}, {100, 10}, {100 - wA / 2, 30}}},
        {"right alignment", [] {
             Font_SetAlign(2);
             Font_PrintAt(100, 10, U(u"A"));
         }, "A", {{100 - wA, 10}}},
        {"byte strings widen signed bytes", [] { Font_PrintAsciiAt(10, 10, A("A\xA0")); }, "A", {}},
        {"one character", [] { Font_PutCharAt(10, 10, 'Q'); }, "Q", {{10, 10}}},
        {"spacing between glyphs", [] {
             Font_SetSpacing(5, 0);
             Font_PrintAt(10, 10, U(u"AA"));
         }, "AA", {{10, 10}, {15 + wA, 10}}},
        {"the cursor form advances past its text", [] {
             Font_SetHome(20, 30);
             Font_Print(U(u"A\nA"));
             Font_Print(U(u"B"));
         }, "AAB", {{20, 30}, {20, 50}, {20 + wA, 50}}},
    };
    for (const Case &c : cases) {
        Font_SetStyle(&kDefault);
        std::vector<Sprite> none = Flush();
        c.queue();
        std::vector<Sprite> s = Flush();
        EXPECT_EQ(Codes(s), c.codes) << c.what;
        for (size_t i = 0; i < c.at.size() && i < s.size(); i++) {
            EXPECT_EQ(s[i].x0, c.at[i].first) << c.what << " sprite " << i;
            EXPECT_EQ(s[i].y0, c.at[i].second) << c.what << " sprite " << i;
        }
    }
}

TEST_F(FontTest, LookUpSearchesTheSlotsInOrder) {
    int slot = -1;
    const FontGlyph *a = Font_FindGlyph('A', &slot);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(slot, 0) << "slot 0 hides slot 1's A";
    EXPECT_EQ(a->v & 0x3FF, 0);
    ASSERT_NE(Font_SearchGlyph(1, 'A'), nullptr);
    EXPECT_EQ(Font_SearchGlyph(1, 'A')->v & 0x3FF, 256);
    EXPECT_EQ(Font_FindGlyph(0x3042, &slot), nullptr);
    EXPECT_EQ(Font_FindGlyph(160, &slot), Font_FindGlyph(32, nullptr));
    for (int c = 32; c < 127; c++) ASSERT_EQ(Font_SearchGlyph(0, c)->code, c) << "binary search finds " << c;
}

TEST_F(FontTest, MeasuringCases) {
    struct Case {
        const char *what;
        std::function<int()> measure;
        int want;
    };
    const int wA = fontfix::Width0('A'), wB = fontfix::Width0('B');
    const Case cases[] = {
        {"GetWidth leaves out the trailing spacing", [] {
             Font_SetSpacing(4, 0);
             return Font_GetWidth(U(u"A"));
         }, wA},
        {"MeasureLine keeps it", [] {
             Font_SetSpacing(4, 0);
             Font_PrintAt(0, 0, U(u"A"));
             FontCmd *c = Font_GetCmd(Font_GetCmdCount() - 1);
             return Font_MeasureLine(c, Port_Ptr<u16>(static_cast<GAddr>(c->arg)));
         }, wA + 4},
        {"widest line", [] { return Font_GetWidth(U(u"A\nAB\rB")); }, wA + wB},
        {"single line measures the first", [] {
             Font_SetFlags(1);
             return Font_GetWidth(U(u"A\nAB"));
         }, wA},
        {"empty string", [] {
             Font_SetSpacing(3, 0);
             return Font_GetWidth(U(u""));
         }, -3},
        {"tags are measured as text", [] { return Font_GetWidth(U(u"<A>")); },
         fontfix::Width0('<') + wA + fontfix::Width0('>')},
        {"scale", [] {
             Font_SetScale(F32(0x40000000));
             return Font_GetWidth(U(u"A"));
         }, 2 * wA},
        {"CR LF counts two lines", [] { return Font_CountLines(U(u"A\r\nB")); }, 3},
        {"height", [] {
             Font_SetSpacing(0, 4);
             return Font_GetHeight(U(u"A\nB"));
         }, 2 * (20 + 4) - 4},
        {"byte string height", [] { return Font_GetHeightAscii(A("A\nB")); }, 40},
        {"digits of 0", [] { return Font_CountDigits(0); }, 1},
        {"digits of INT_MAX", [] { return Font_CountDigits(2147483647); }, 10},
        {"digits of a negative value", [] { return Font_CountDigits(-5); }, 1},
        {"10^(3-1)", [] { return Font_Pow10(3); }, 100},
        {"Pow10 below 2 digits", [] { return Font_Pow10(0); }, 1},
    };
    for (const Case &c : cases) {
        Font_SetStyle(&kDefault);
        Font_SetCmdCount(0);
        EXPECT_EQ(c.measure(), c.want) << c.what;
    }
}

// A game string with a translation in the ui catalogue is measured and queued as the translation,
// by the game address the engine draws from; a queued translation is not translated again.
TEST_F(FontTest, TranslatedGameStringsAreMeasuredAndQueued) {
    std::string dir = Test_TempDir("font-ui-text");
    Test_WriteFile(dir + "/translations/ui/es.json", trfile::Catalog("es", "", {{"menu/a/0", "AB", "ABBB"}}));
    const u16 *english = U(u"\uFEFFAB");
    const int untranslated = Font_GetWidth(english);
    ASSERT_EQ(UiText_Load(dir.c_str(), "es"), 1);
    const int wB = fontfix::Width0('B');
    EXPECT_EQ(Font_GetWidth(english), untranslated + 2 * wB);
    Font_Print(english);
    FontCmd *c = Font_GetCmd(Font_GetCmdCount() - 1);
    const u16 *queued = Port_Ptr<u16>(static_cast<GAddr>(c->arg));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(queued)), u"\uFEFFABBB");
    Font_Print(queued);
    EXPECT_EQ(Font_GetCmd(Font_GetCmdCount() - 1)->arg, c->arg);
    UiText_ResetForTest();
    EXPECT_EQ(Font_GetWidth(english), untranslated);
}

TEST_F(FontTest, FitScaleStepsDownByHundredths) {
    const u16 *text = U(u"AAAA");
    EXPECT_EQ(Font_FitScale(text, 1000).bits, kOne.bits) << "a fitting text keeps exactly 1.0";
    const int w = Font_GetWidth(text);
    f32 s = Font_FitScale(text, w);
    EXPECT_LT(Font_MeasureWidthEx(text, 0, s), w);
    EXPECT_GE(Font_MeasureWidthEx(text, 0, s + F32(0x3C23D70A)), w) << "the largest such scale";
    EXPECT_LE(Font_FitScale(text, 0).bits, F32(0x3C23D70A).bits) << "nothing fits: the last step";
}

TEST_F(FontTest, QueueAndStacksStayInsideTheirRoom) {
    Font_InitEx(0, 3);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; i++) Font_PrintAt(0, 0, U(u"A"));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Font_GetCmdCount(), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("qor: font:"), std::string::npos);
    Font_SetCmdCount(10);
    EXPECT_EQ(Font_GetCmdCount(), 3) << "never more than were queued";
    Font_SetCmdCount(1);
    EXPECT_EQ(Font_GetCmdCount(), 1);

    // Six pushes keep five styles; the sixth pop changes nothing.
    for (int i = 1; i <= 6; i++) {
        Font_SetColor(static_cast<u32>(i));
        Font_PushStyle();
    }
    Font_SetColor(99);
    std::vector<u32> popped;
    for (int i = 0; i < 6; i++) {
        Font_PopStyle();
        popped.push_back(Font_GetColor());
    }
    EXPECT_EQ(popped, (std::vector<u32>{5, 4, 3, 2, 1, 1}));
    for (int i = 1; i <= 6; i++) {
        Font_SetCursor(i, i);
        Font_PushCursor();
    }
    int x, y;
    for (int i = 0; i < 6; i++) Font_PopCursor();
    Font_GetCursor(&x, &y);
    EXPECT_EQ(x, 1);
}

TEST_F(FontTest, NothingIsAllocatedOrDrawnBeforeSetUpOrAfterTheEnd) {
    Font_Term();
    EXPECT_EQ(Font_IsReady(), 0);
    Font_PrintAt(0, 0, U(u"A"));
    Font_PushStyle();
    Font_FlushAll();
    EXPECT_EQ(Font_GetCmdCount(), 0);
    Font_SetEnabled(1);
    EXPECT_EQ(Font_IsEnabled(), 0) << "only while ready";
}

TEST_F(FontTest, UserFlagsKeepTheMaskedBitsAndSetTheOthers) {
    Font_ChangeUserFlags(0, 0x0F);
    Font_ChangeUserFlags(0x3, 0x30);
    EXPECT_EQ(Font_GetUserFlags(), 0x33);
    Font_SetColorRGBA(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(Font_GetColor(), 0x44332211u);
    Font_SetClip(1, 2, 3, 4);
    Font_PrintAt(0, 0, U(u"A"));
    const FontCmd *c = Font_GetCmd(0);
    EXPECT_EQ(c->userFlags, 0x33);
    EXPECT_EQ(c->clipX1, 3);
    EXPECT_EQ(c->vramBase, -1);
}
}  // namespace

// Inline tags and pad icons: what a tagged string draws (glyph colours, icon textures, frames and
// offsets), the animation clock, and the pad-tag size.
#include <cstdlib>
#include <functional>

#include "font_fixture.h"
#include "port/core/env.h"
#include "port/core/settings.h"

namespace {
using fontfix::Sprite;

u16 gText[512];
const u16 *T(const std::u16string &s) {
    for (size_t i = 0; i < s.size(); i++) gText[i] = s[i];
    gText[s.size()] = 0;
    return gText;
}

void Name(u16 *out, const char16_t *s) {
    for (int i = 0; i < 4 && s[i]; i++) out[i] = s[i];
}

constexpr s32 kVram = kFontCallbackVram;
constexpr int kPenY = 50;

class FontTagTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        memset(gFontTagNames, 0, sizeof gFontTagNames);
        const char16_t *names[4] = {u"SQ", u"PAD", u"COL", u"UB"};
        const u16 lens[4] = {2, 3, 3, 2};
        const s32 hasArg[4] = {1, 1, 1, 0};
        for (int i = 0; i < 4; i++) {
            Name(gFontTagNames[i], names[i]);
            gFontTagLens[i] = lens[i];
            gFontTagHasArg[i] = hasArg[i];
        }
        Name(gFontColorReset, u"RST");
        memset(gFontIconDefs, 0, sizeof gFontIconDefs);
        memset(gFontIconNames, 0, sizeof gFontIconNames);
        memset(gFontIconList0, 0, sizeof gFontIconList0);
        gFontIconDefs[0] = {0, 32, 30, 0, 2, {3, 5}};
        gFontIconDefs[1] = {2, 64, 60, 0, 1, {4}};
        gFontIconDefs[2] = {1, 32, 30, 0, 2, {0, 0}};  // frames with no time
        const char16_t *iconNames[3] = {u"A", u"AB", u"Z"};
        for (int i = 0; i < 3; i++) {
            Name(gFontIconNames[i].chars, iconNames[i]);
            gFontIconNames[i].len = static_cast<s32>(std::char_traits<char16_t>::length(iconNames[i]));
            gFontIconList0[i] = {Port_Addr(&gFontIconNames[i]), Port_Addr(&gFontIconDefs[i]), kOne};
        }
        FontIcon_Init();
        ASSERT_EQ(FontIcon_GetRes(), boot + fontfix::kIconSet);
        Font_GetStyle(&kDefault);
    }
    // Glyphs as their character (with {colour} when not white); icons as [texture,frame@dy].
    static std::string Describe(const std::vector<Sprite> &sprites) {
        std::string s;
        char buf[64];
        for (const Sprite &sp : sprites) {
            if (sp.z == 0xFFFFFFF0u) {
                int tex = static_cast<int>((sp.tex0 & 0x3FFF) - kVram - 64) / 4;
                int size = sp.x1 - sp.x0, perRow = (tex == 2 ? 128 : 64) / size;
                int frame = sp.v0 / (size * 16) * perRow + sp.u0 / (size * 16);
                snprintf(buf, sizeof buf, "[%d,%d@%d]", tex, frame, sp.y0 - kPenY);
            } else if (sp.rgba != 0x80FFFFFFu) {
                snprintf(buf, sizeof buf, "%c{%08X}", sp.code() < 127 ? sp.code() : '#', sp.rgba);
            } else {
                snprintf(buf, sizeof buf, "%c", sp.code() < 127 ? sp.code() : '#');
            }
            s += buf;
        }
        return s;
    }
};

TEST_F(FontTagTest, TaggedStringsDraw) {
    struct Case {
        const char *what;
        std::u16string text;
        std::function<void()> before;
        std::string want;
    };
    const std::u16string longArg = u"<PAD=" + std::u16string(32, u'A') + u">";
    std::string longWant;
    for (int i = 0; i < 31; i++) longWant += "[0,0@-6]";
    const Case cases[] = {
        {"colour for what follows", u"x<COL=80102030>AB", {}, "xA{80302010}B{80302010}"},
        {"two tags back to back", u"<COL=80102030><PAD=A>B", {}, "[0,0@-6]B{80302010}"},
        {"lower-case hex stays visible", u"<COL=ff102030>A", {}, "<COL=ff102030>A"},
        {"a colour cut short stays visible", u"<COL=8010>A", {}, "<COL=8010>A"},
        {"an empty colour does nothing", u"<COL=>A", {}, "A"},
        {"reset restores the command's colour", u"A<COL=80102030>B<COL=RST>C",
         [] { Font_SetColor(0x80000080u); }, "A{80000080}B{80302010}C{80000080}"},
        {"a pad argument over 31 characters", longArg, [] { Font_SetClip(0, 0, 2000, 448); }, longWant + "A>"},
        {"the longest name wins; size 64 sits lower", u"<PAD=AAB>", {}, "[0,0@10][2,0@0]"},
        {"a size-64 icon alone", u"<PAD=AB>", {}, "[2,0@0]"},
        {"a 32 icon alone", u"<PAD=A>", {}, "[0,0@-6]"},
        {"the clock picks the frame", u"<PAD=A>", [] { gFontIconFrame = 4; }, "[0,1@-6]"},
        {"the clock wraps at the animation's length", u"<PAD=A>", [] { gFontIconFrame = 8 + 2; }, "[0,0@-6]"},
        {"a sequence plays its icons in turn", u"<SQ=AA,Z,,>", [] { gFontIconFrame = 5; }, "[0,1@-6][0,0@-6]"},
        {"passed icons hold their last frame", u"<SQ=AA,Z,,>", [] { gFontIconFrame = 11; },
         "[0,1@-6][0,1@-6]"},
        {"a sequence of no time shows frame 0", u"<SQ=Z,,,>", [] { gFontIconFrame = 7; }, "[1,0@-6]"},
        {"the pad type's own field", u"<SQ=A,Z,,>x", [] { gFontIconPadType = 1; }, "x"},
        {"pad types outside 0..3 draw nothing", u"<PAD=A>B", [] { gFontIconPadType = 5; }, "B"},
        {"an empty pad argument", u"<PAD=>A", {}, "A"},
        {"the special character", u"<UB>A", {}, "#A"},
        {"an unknown tag is text", u"<QQ>A", {}, "<QQ>A"},
        {"a name without its delimiter is text", u"<PAD>A", {}, "<PAD>A"},
        {"an unclosed tag at the end", u"<PAD=A", {}, "[0,0@-6]"},
    };
    for (const Case &c : cases) {
        Font_SetStyle(&kDefault);
        gFontIconFrame = 0;
        gFontIconPadType = 0;
        if (c.before) c.before();
        Font_PrintAt(10, kPenY, T(c.text));
        EXPECT_EQ(Describe(Flush()), c.want) << c.what;
    }
}

TEST_F(FontTagTest, IconsAdvanceThePenAndUseTheCallbackArea) {
    Font_SetSpacing(2, 0);
    Font_PrintAt(10, kPenY, T(u"<PAD=A>B"));
    std::vector<Sprite> s = Flush();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].x0, 10);
    EXPECT_EQ(s[0].x1, 42);
    EXPECT_EQ(s[0].rgba, 0x80808080u) << "icons take color2";
    EXPECT_EQ(s[1].x0, 10 + 2 + 30) << "spacing + scale x advance";
    const u64 tex0 = (6ull << 26 | 6ull << 30) | 1ull << 34 | static_cast<u64>(kVram + 0) << 37 | (kVram + 64 + 0);
    EXPECT_EQ(s[0].tex0, tex0);
}

TEST_F(FontTagTest, TheClockStepsOnEverySecondBlankInMenusAndEveryFrameInBattles) {
    struct Case {
        int vsyncs, calls, want;
    };
    const Case cases[] = {{1, 1, 0}, {1, 2, 1}, {1, 5, 2}, {2, 1, 1}, {2, 3, 3}, {0, 2, 2}};
    for (const Case &c : cases) {
        FontIcon_ResetForTest();
        for (int i = 0; i < c.calls; i++) FontIcon_Tick(c.vsyncs);
        EXPECT_EQ(gFontIconFrame, c.want) << c.vsyncs << " x " << c.calls;
    }
    FontIcon_ResetAnim();
    EXPECT_EQ(gFontIconFrame, 0);
}

TEST_F(FontTagTest, PadTagSizeAndIconLookUps) {
    struct Case {
        std::u16string text;
        int size;
    };
    const Case cases[] = {{u"<PAD=AAB>xx", 64}, {u"<PAD=A>", 32}, {u"<PAD=>", 0}, {u"<COL=A>", 0}, {u"PAD=A", 0}};
    for (const Case &c : cases) EXPECT_EQ(FontIcon_GetPadTagSize(T(c.text)), c.size) << c.size;
    EXPECT_EQ(FontIcon_GetTotalLength(T(u"AAZ?A"), 0), 16) << "up to the first unknown name";
    EXPECT_EQ(FontIcon_GetMaxSize(T(u"AZ"), 0), 32);
    EXPECT_EQ(FontIcon_Find(T(u"AB"), 0), &gFontIconList0[1]);
    EXPECT_EQ(FontIcon_Find(T(u"A"), 1), nullptr) << "pad type 1's list is empty";
    EXPECT_EQ(FontIcon_Find(T(u"A"), 6), nullptr);
    gFontIconFrame = 6;
    EXPECT_EQ(FontIcon_GetFrame(&gFontIconList0[0], &gFontIconDefs[0], 8, 0), 1);
    EXPECT_EQ(FontIcon_GetFrame(&gFontIconList0[0], &gFontIconDefs[0], 8, 6), 0);
    EXPECT_EQ(FontIcon_GetFrame(&gFontIconList0[2], &gFontIconDefs[2], 0, 0), 0) << "no time, frame 0";
}

TEST_F(FontTagTest, AnIconNamingATextureTheSetLacksDrawsNothing) {
    gFontIconDefs[0].tex = 9;
    Font_PrintAt(10, kPenY, T(u"<PAD=A>B"));
    EXPECT_EQ(Describe(Flush()), "B");
}

TEST_F(FontTagTest, AnIconSetLeavingTheBootPackageIsRefused) {
    struct Case {
        const char *what;
        std::function<void(TexFile *, TexEntry *)> damage;
    };
    const Case cases[] = {
        {"more records than fit", [](TexFile *f, TexEntry *) { f->count = 1000; }},
        {"pixels past the end", [](TexFile *, TexEntry *e) { e->pixSize = 0x100000; }},
        {"an upload place past GS memory", [](TexFile *, TexEntry *e) { e->tbpOfs = 0x7FFFFFF0; }},
        {"records off their boundary", [](TexFile *f, TexEntry *) { f->entOfs = 9; }},
    };
    for (const Case &c : cases) {
        BuildIconSet(Port_Ptr<u8>(boot + fontfix::kIconSet));
        auto *set = Port_Ptr<TexFile>(boot + fontfix::kIconSet);
        c.damage(set, Port_Ptr<TexEntry>(boot + fontfix::kIconSet + 32));
        testing::internal::CaptureStderr();
        FontIcon_Init();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(FontIcon_GetRes(), 0u) << c.what;
        EXPECT_NE(log.find("qor: font:"), std::string::npos) << c.what;
        Font_PrintAt(10, kPenY, T(u"<PAD=A>B"));
        EXPECT_EQ(Describe(Flush()), "B") << c.what;
    }
}
}  // namespace

namespace {
TEST_F(FontTagTest, AlternativePicturesReplaceTextures10To27) {
    setenv("QOR_SETTINGS", "", 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    Port_SettingSave("pad_glyph_style", 2);
    struct Case {
        int tex;
        u64 picture;  // 0: none
    };
    const Case cases[] = {{9, 0}, {10, 34}, {13, 33}, {19, 43}, {23, 33}, {24, 35}, {27, 43}, {28, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(FontIcon_XboxTex0(c.tex), c.picture ? 0x6A8504001ull | c.picture << 37 : 0) << c.tex;
    gFontIconDefs[0].tex = 23;  // not in the set: the picture needs none
    Font_PrintAt(10, kPenY, T(u"<PAD=A>"));
    std::vector<Sprite> s = Flush();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].tex0, 0x6A8504001ull | 33ull << 37);
    EXPECT_EQ(s[0].u1, 1023);
    EXPECT_EQ(s[0].v1, 1023);
    Port_SettingSave("pad_glyph_style", 1);
    EXPECT_EQ(FontIcon_XboxTex0(13), 0u) << "the console pictures forced";
    Port_SettingsResetForTest();
    unsetenv("QOR_SETTINGS");
}
}  // namespace

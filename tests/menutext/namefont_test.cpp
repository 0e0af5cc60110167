// Name font: the select screens' sheets checked and unswizzled, styles cut from lettered names,
// lending between styles, drawing texts, and the menus' instance from sheets to pictures.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/namefont.h"
#include "port/core/env.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "support/menu_text_state.h"
#include "support/name_sheet_files.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Which letters are absent matters as much as which are present. Neither list has a K, the stage
// names have no J, X or Z, and the song names have no W and no digits. Tests use these gaps to
// check missing and lent glyphs, so look through them before changing a name.
const char *const kStageNames[] = {"HIDDEN TEMPLE", "Mire Port", "RED DUNES", "Lost Harbor", "PRIME TOWER",
                                   "Iron Bridge", "DEEP WOODS", "Quiet Valley"};
const char *const kSongNames[] = {"HIDE THE MAP", "Tempered Rain", "DIM PRIMER", "Xenon Drift"};
constexpr int kStageCount = 8, kSongCount = 4;

const nffix::Face &Dv() {
    // The face is made on the first call and shared by the whole process; SetUp checks its ok flag
    // before a test relies on it.
    static nffix::Face f;
    return f;
}

// A builder whose style s holds the strips of `names`.
void Fill(NfBuilder *b, int s, const std::vector<std::string> &names, int H, std::vector<Bytes> extra = {}) {
    std::vector<Bytes> strips;
    for (const std::string &n : names) strips.push_back(nffix::Strip(Dv(), n, H));
    for (Bytes &e : extra) strips.push_back(std::move(e));
    // The division rounds up so that a partly filled last sheet still counts: at four strips to a
    // sheet, nine strips make (9 + 3) / 4 = 3 sheets.
    const int per = nffix::kSheetH / H;
    const int sheets = static_cast<int>((strips.size() + per - 1) / per);
    const auto sh = nffix::Sheets(strips, H, sheets);
    for (int i = 0; i < sheets; i++) {
        // The sheets are allocated with malloc because the builder takes them over and
        // nf_builder_free releases them.
        b->sheet[s][i] = static_cast<u8 *>(malloc(kNfSheetBytes));
        memcpy(b->sheet[s][i], sh[static_cast<size_t>(i)].data(), kNfSheetBytes);
    }
    b->sheetCount[s] = sheets;
}

std::vector<std::string> Names(const char *const *n, int count) { return std::vector<std::string>(n, n + count); }
// The pointers borrow from the strings in v, so v must outlive them and stay unchanged while they
// are in use.
std::vector<const char *> Ptrs(const std::vector<std::string> &v) {
    std::vector<const char *> p;
    for (const std::string &s : v) p.push_back(s.c_str());
    return p;
}

// Owns an NfBuilder for the length of a test. The destructor frees it even when a failed ASSERT
// leaves the test early. Styles of different sizes can be built one after another in the same
// object, which is what the lending test needs.
struct Builder {
    NfBuilder b{};
    ~Builder() { nf_builder_free(&b); }
    // Letters the names into sheets and cuts them again with the same list, so strip i always
    // belongs to name i. Returns style_build's result, 1 for a usable style.
    int Build(int s, const std::vector<std::string> &names, int H) {
        Fill(&b, s, names, H);
        const auto p = Ptrs(names);
        return style_build(&b, s, p.data(), static_cast<int>(p.size()), H);
    }
};

class NameFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so a missing font gives one
        // clear message instead of many odd ones.
        ASSERT_TRUE(Dv().ok) << "DejaVu Sans (fonts-dejavu-core) is needed";
        Test_ClearSwitches();
        NameFont_ResetForTest();
    }
    void TearDown() override {
        unsetenv("QOR_NAMEFONT_TEST");
        unsetenv("QOR_NAMEFONT_OUT");
        // Follows the unsetenv calls, just as it follows the setenv calls in the test-mode test,
        // so that the reset meets the final environment.
        Port_EnvResetForTest();
        NameFont_ResetForTest();
    }
};

// ---- sheets ----

Bytes PatternSheet() {
    Bytes px(static_cast<size_t>(kNfSheetBytes));
    for (int i = 0; i < kNfSheetW * kNfSheetH; i++) {
        // k stays below 200 and all four channels depend on it alone, so the picture fits a
        // palette of 256 colours. It changes by 7 from texel to texel and shifts from row to row:
        // the first row starts with k = 0, the second with (512 * 7 + 3) % 200 = 187. A texel or
        // row put in the wrong place therefore shows. The last channel, k % 129, stays within the
        // console's alpha range of 0 to 128.
        const int k = (i * 7 + i / kNfSheetW * 3) % 200;
        const uint8_t c[4] = {static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k), static_cast<uint8_t>(k * 3),
                              static_cast<uint8_t>(k % 129)};
        memcpy(&px[4 * static_cast<size_t>(i)], c, 4);
    }
    return px;
}

// Runs the sheet reader on an encoded entry. pixBytes is passed apart from the packet's real size
// so that a test can claim a shorter packet than the entry describes. Returns 1 on success and 0
// on refusal.
int Decode(const nffix::Entry &e, size_t pixBytes, u8 *out) {
    NfTexEntry n;
    memcpy(&n, &e.e, sizeof n);
    return nf_sheet_from_entry(n, reinterpret_cast<const u8 *>(e.pix.data()), pixBytes,
                               reinterpret_cast<const u8 *>(e.clut.data()), e.clut.size(), out);
}

// Encode and the reader under test are inverses, so the decoded bytes must equal the pattern
// exactly, palette and alpha included.
TEST_F(NameFontTest, SheetUnswizzlesToTheLetteredPicture) {
    const Bytes want = PatternSheet();
    nffix::Entry e;
    ASSERT_TRUE(nffix::Encode(want, &e));
    Bytes got(static_cast<size_t>(kNfSheetBytes));
    ASSERT_EQ(Decode(e, e.pix.size(), got.data()), 1);
    EXPECT_EQ(got, want);
}

// One way to damage a good entry. The lambdas capture nothing, which lets them convert to plain
// function pointers.
struct SheetFault {
    const char *name;
    void (*spoil)(nffix::Entry &);
};
// Each row breaks one property and leaves the others as Encode made them, so a refusal points at
// one check. The tex0 faults clear a bit field and then set it: width and height are stored as
// powers of two, so 8 means 256 and 9 means 512. The ull suffixes are needed because the height
// field spans bits 30 to 33 and the palette fields lie higher still.
const SheetFault kSheetFaults[] = {
    {"pixel size", [](nffix::Entry &e) { e.e.pixSize = 0x20000; }},
    {"palette size", [](nffix::Entry &e) { e.e.clutSize = 0x400; }},
    {"4-bit texels", [](nffix::Entry &e) { e.e.tex0 = (e.e.tex0 & ~(63ull << 20)) | 0x14ull << 20; }},
    {"buffer width", [](nffix::Entry &e) { e.e.tex0 = (e.e.tex0 & ~(63ull << 14)) | 4ull << 14; }},
    {"width", [](nffix::Entry &e) { e.e.tex0 = (e.e.tex0 & ~(15ull << 26)) | 8ull << 26; }},
    {"height", [](nffix::Entry &e) { e.e.tex0 = (e.e.tex0 & ~(15ull << 30)) | 9ull << 30; }},
    {"palette format", [](nffix::Entry &e) { e.e.tex0 |= 2ull << 51; }},
    {"palette mode", [](nffix::Entry &e) { e.e.tex0 |= 1ull << 55; }},
    {"blit width", [](nffix::Entry &e) { e.e.pixBlt = 8; }},
    {"blit format", [](nffix::Entry &e) { e.e.pixBlt = 4 | 0x13 << 8; }},
    {"palette blit format", [](nffix::Entry &e) { e.e.clutBlt = 2 << 8; }},
    {"transfer register", [](nffix::Entry &e) { e.pix[56] = 0x51; }},
    {"transfer size", [](nffix::Entry &e) { e.pix[49] = 0; }},
    {"image tag", [](nffix::Entry &e) { e.pix[80] = 1; }},
    {"image tag kind", [](nffix::Entry &e) { e.pix[87] = 0; }},
    {"palette transfer", [](nffix::Entry &e) { e.clut[48] = 32; }},
    {"palette tag", [](nffix::Entry &e) { e.clut[80] = 65; }},
};

TEST_F(NameFontTest, SheetsNotOfTheNameLayoutAreRefused) {
    nffix::Entry good;
    ASSERT_TRUE(nffix::Encode(PatternSheet(), &good));
    Bytes out(static_cast<size_t>(kNfSheetBytes));
    for (const SheetFault &f : kSheetFaults) {
        // A fresh copy for each fault keeps the damage from adding up.
        nffix::Entry e = good;
        f.spoil(e);
        EXPECT_EQ(Decode(e, e.pix.size(), out.data()), 0) << f.name;
    }
    // Packets shorter than their entry says.
    EXPECT_EQ(Decode(good, 4096, out.data()), 0);
}

// ---- the select screen's hand-over ----

// Entries and packets in the program image, where the game's records would lie.
struct Handover {
    // Room for nine stage sheets, three song sheets and three lit ones, in that order.
    static constexpr int kMax = 15;
    alignas(16) NfTexEntry entries[kMax];
    // 0x20000 bytes hold one byte for each of 512 x 256 texels, and 0x400 bytes below hold 256
    // colours of four bytes. The further 0x80 in both belongs to the transfer packet around the
    // data.
    alignas(16) u8 pix[kMax][0x20080];
    alignas(16) u8 clut[kMax][0x480];
};
// Shared by the tests and never cleared. Place writes its entries whole, so damage done to an
// entry by one test is gone once another test places sheets there.
Handover gHand;

// Places sheets as entries first..first+n-1; returns the game address of the first.
GAddr Place(int first, const std::vector<Bytes> &sheets) {
    for (size_t i = 0; i < sheets.size(); i++) {
        nffix::Entry e;
        // EXPECT is used because ASSERT returns without a value and this function has to return an
        // address.
        EXPECT_TRUE(nffix::Encode(sheets[i], &e));
        const size_t k = static_cast<size_t>(first) + i;
        memcpy(gHand.pix[k], e.pix.data(), e.pix.size());
        memcpy(gHand.clut[k], e.clut.data(), e.clut.size());
        // The entry must point at the copied packets, since e and its buffers vanish at the end of
        // the loop pass. Both addresses are therefore set before the entry itself is copied.
        e.e.pix = Port_Addr(gHand.pix[k]);
        e.e.clut = Port_Addr(gHand.clut[k]);
        memcpy(&gHand.entries[k], &e.e, sizeof(NfTexEntry));
    }
    return Port_Addr(&gHand.entries[first]);
}

// Takes the sheet count from the caller, unlike Fill, because the select screen hands over a fixed
// number of sheets however few names there are.
std::vector<Bytes> StripSheets(const std::vector<std::string> &names, int H, int sheets) {
    std::vector<Bytes> strips;
    for (const std::string &n : names) strips.push_back(nffix::Strip(Dv(), n, H));
    return nffix::Sheets(strips, H, sheets);
}

struct Placed {
    GAddr stage, song, lit;
};
// Fills all 15 places: stage sheets in 0 to 8, song sheets in 9 to 11 and lit ones in 12 to 14.
// The lit sheets carry the same names as the song sheets. Tests damage a sheet by its place, so
// entry 10 is the second song sheet.
Placed PlaceAll(const std::vector<std::string> &stageRows) {
    Placed p{};
    p.stage = Place(0, StripSheets(stageRows, 64, 9));
    p.song = Place(9, StripSheets(Names(kSongNames, kSongCount), 32, 3));
    p.lit = Place(12, StripSheets(Names(kSongNames, kSongCount), 32, 3));
    return p;
}

TEST_F(NameFontTest, SheetsAreTakenOnceAndAFailedStageKindLeavesRoomForTheNextScreen) {
    const Placed p = PlaceAll(Names(kStageNames, kStageCount));
    // A wild address and a damaged fifth stage sheet: nothing taken, the next screen tries again.
    Port_NameFontSheets(0x7FFFFFF0u, p.song, p.lit);
    EXPECT_EQ(NameFont_StateForTest(), 0);
    gHand.entries[4].pixSize = 0;
    Port_NameFontSheets(p.stage, p.song, p.lit);
    // State 0 means that nothing was taken. Four good sheets before the damaged one are not
    // enough, because the stage kind is taken whole or not at all.
    EXPECT_EQ(NameFont_StateForTest(), 0);
    EXPECT_EQ(NameFont_Ready(), 0);
    // A damaged second song sheet: the stage sheets and one song sheet are installed, no lit ones.
    gHand.entries[4].pixSize = 0x20080;
    gHand.entries[10].pix = 0x7FFFFF00u;
    Port_NameFontSheets(p.stage, p.song, p.lit);
    EXPECT_EQ(NameFont_StateForTest(), 1);
    NfBuilder *b = NameFont_BuilderForTest();
    EXPECT_EQ(b->sheetCount[0], 9);
    EXPECT_EQ(b->sheetCount[1], 1);
    // The lit entries 12 to 14 are intact, yet none is taken: the failed song sheet ends the
    // hand-over before their turn.
    EXPECT_EQ(b->sheetCount[2], 0);
    // Taken once: a later screen changes nothing.
    gHand.entries[10].pix = Port_Addr(gHand.pix[10]);
    Port_NameFontSheets(p.stage, p.song, p.lit);
    EXPECT_EQ(b->sheetCount[1], 1);
    // No catalogue and no built-in names: nothing can be cut; one line says so.
    testing::internal::CaptureStderr();
    // Ready reports that the attempt to build is over, not that it worked. Here it gives 1
    // although no style can be used, so callers also have to ask NameFont_Has or check Compose for
    // null.
    EXPECT_EQ(NameFont_Ready(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qor: name font: the disc's name lettering was not recognised"), std::string::npos) << err;
    EXPECT_EQ(NameFont_Has(0, 'H'), 0);
    int w = 0, h = 0;
    EXPECT_EQ(NameFont_Compose(1, "HIDE", &w, &h), nullptr);
}

TEST_F(NameFontTest, NativeStageLetteringBuildsStageStyleFromTheDiscRows) {
    // The built-in lists are data: tests fill them with the names their sheets carry.
    const bool en = Port_GameProfileEnglish() != 0;
    const int n = en ? 24 : 13;
    // The rows, out of 36, that carry the 13 built-in names when the profile is not English. With
    // the English profile the 24 names lie on rows 0 to 23.
    const int esRows[13] = {2, 3, 5, 6, 7, 12, 13, 15, 16, 17, 18, 19, 20};
    // Rows outside the list read "ZZZZ", a letter found in none of the names, so a Z glyph would
    // betray a cut from the wrong row.
    std::vector<std::string> names, rows(36, "ZZZZ");
    for (int i = 0; i < n; i++) {
        // From the ninth name on the index is added, which keeps the names distinct and brings in
        // digits: i = 10 gives "RED DUNES 10", the source of the '1' checked below.
        names.push_back(std::string(kStageNames[i % kStageCount]) + (i >= kStageCount ? " " + std::to_string(i) : ""));
        rows[static_cast<size_t>(en ? i : esRows[i])] = names.back();
    }
    const auto p = Ptrs(names);
    // p points into names, so names must stay untouched until the style has been built.
    NameFont_SetNativeNamesForTest(en, p.data(), n);
    const Placed pl = PlaceAll(rows);
    Port_NameFontSheets(pl.stage, pl.song, pl.lit);
    testing::internal::CaptureStderr();
    // The first Ready call after the sheets arrive does the building, so the log is captured
    // around it and not around the hand-over.
    const int ready = NameFont_Ready();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ready, 1);
    EXPECT_NE(err.find("krv map font: native-stage-atlas=1 samples=" + std::to_string(n) + " glyphs=" +
                              std::to_string(n)),
              std::string::npos)
        << err;
    EXPECT_EQ(NameFont_StateForTest(), 3);
    EXPECT_EQ(NameFont_Has(0, 'H'), 1);
    EXPECT_EQ(NameFont_Has(0, '1'), 1);
    EXPECT_EQ(NameFont_Has(0, 'Z'), 0);  // only on rows outside the list
    EXPECT_EQ(NameFont_Has(1, 'H'), 0);  // song styles stay unusable after the native step
    EXPECT_EQ(NameFont_Has(2, 'H'), 0);
    int w = 0, h = 0;
    // No single name holds all these letters: the R comes from names such as "RED DUNES" and the
    // rest from others, so the text is really put together from separate glyphs.
    unsigned char *px = NameFont_Compose(0, "Red Harbor", &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 64);
    free(px);
    EXPECT_EQ(NameFont_Compose(1, "Red", &w, &h), nullptr);
    // Sheets are freed once built: glyphs keep their own pixels.
    EXPECT_EQ(NameFont_BuilderForTest()->sheet[0][0], nullptr);
}

// Without the disc's own stage names the catalogue's 36 stage and 24 song texts cut the styles
// over the select screen's sheets, and the two sizes lend each other what they lack.
TEST_F(NameFontTest, CatalogueNamesBuildAllStylesWhenTheNativeStepDeclines) {
    const std::string base = Test_TempDir("namefont-catalogue");
    std::vector<std::string> stage, song;
    // The numbers make all 36 names different and put every digit into the stage lettering.
    for (int i = 0; i < 36; i++) stage.push_back(std::string(kStageNames[i % kStageCount]) + " " + std::to_string(i));
    // Every fifth song, starting with the first, ends in " Jig". That is the only source of a J in
    // any of the sheets.
    for (int i = 0; i < 24; i++) song.push_back(std::string(kSongNames[i % kSongCount]) + (i % 5 ? "" : " Jig"));
    std::vector<trfile::Entry> rows = trfile::LabelRows("");
    // The two numbers in an id are the sheet and the row on it. Stage sheets hold 4 rows and song
    // sheets 8, so stage/2/3 is name 2 * 4 + 3 = 11 and song/2/7 is name 23, the last one.
    for (trfile::Entry &e : rows) {
        int a = 0, b = 0;
        if (sscanf(e.id.c_str(), "stage/%d/%d", &a, &b) == 2) e.original = stage[static_cast<size_t>(a * 4 + b)];
        if (sscanf(e.id.c_str(), "song/%d/%d", &a, &b) == 2) e.original = song[static_cast<size_t>(a * 8 + b)];
    }
    Test_WriteFile(base + "/data/game-text/translations/labels/en.json", trfile::Catalog("en", "English", rows));
    setenv("QOR_DATA", (base + "/data").c_str(), 1);
    setenv("QOR_MENU_LANG", "en", 1);
    setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
    // Comes after the catalogue is written and the variables are set, so the menu text starts over
    // with both in place.
    Test_MenuTextResetAll();
    const GAddr st = Place(0, StripSheets(stage, 64, 9));
    const GAddr so = Place(9, StripSheets(song, 32, 3));
    const GAddr lit = Place(12, StripSheets(song, 32, 3));
    Port_NameFontSheets(st, so, lit);
    EXPECT_EQ(NameFont_Ready(), 1);
    const NfBuilder *b = NameFont_BuilderForTest();
    EXPECT_EQ(b->style[0].used, 36);
    EXPECT_EQ(b->style[1].used, 24);
    EXPECT_EQ(b->style[2].ok, 1);
    // "J" is lettered in song names only, "W" in stage names only: each size has both now.
    EXPECT_EQ(b->style[0].g[static_cast<int>('J')].lent, 1);
    EXPECT_EQ(b->style[1].g[static_cast<int>('W')].lent, 1);
    // The lit sheets carry the song texts, so they lack a W as well and have to borrow it.
    EXPECT_EQ(b->style[2].g[static_cast<int>('W')].lent, 1);
    // Digits occur in stage names only, so this 7 reached the lit style by lending.
    EXPECT_EQ(NameFont_Has(2, '7'), 1);
    // The fixture's TearDown does not clear these three. The checks above are all EXPECTs, so this
    // line is reached even when one fails.
    for (const char *v : {"QOR_DATA", "QOR_MENU_LANG", "QOR_SETTINGS"}) unsetenv(v);
    Test_MenuTextResetAll();
}

TEST_F(NameFontTest, NothingIsReadyOrDrawnBeforeTheSheets) {
    int w = 0, h = 0;
    EXPECT_EQ(NameFont_Ready(), 0);
    EXPECT_EQ(NameFont_Has(0, 'A'), 0);
    EXPECT_EQ(NameFont_Compose(0, "A", &w, &h), nullptr);
}

TEST_F(NameFontTest, TestModeBuildsAtOnceAndWritesTheTestTexts) {
    const std::string dir = Test_TempDir("namefont-test-mode");
    // The bar separates the texts to draw; the pictures go to the directory named by the second
    // variable.
    setenv("QOR_NAMEFONT_TEST", "Red Harbor|Hide", 1);
    setenv("QOR_NAMEFONT_OUT", dir.c_str(), 1);
    Port_EnvResetForTest();
    const bool en = Port_GameProfileEnglish() != 0;
    const int n = en ? 24 : 13;
    const int esRows[13] = {2, 3, 5, 6, 7, 12, 13, 15, 16, 17, 18, 19, 20};
    std::vector<std::string> names, rows(36, "ZZZZ");
    for (int i = 0; i < n; i++) {
        names.push_back(kStageNames[i % kStageCount]);
        rows[static_cast<size_t>(en ? i : esRows[i])] = names.back();
    }
    const auto p = Ptrs(names);
    NameFont_SetNativeNamesForTest(en, p.data(), n);
    const Placed pl = PlaceAll(rows);
    testing::internal::CaptureStderr();
    // In test mode the hand-over builds at once, so the state is already 3 without a call to
    // Ready, and the log has to be captured here.
    Port_NameFontSheets(pl.stage, pl.song, pl.lit);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(NameFont_StateForTest(), 3);
    EXPECT_NE(err.find("qor: name font: stage: ok, " + std::to_string(n) + " of " + std::to_string(n) +
                              " names cut,"),
              std::string::npos)
        << err;
    // The built-in names cover the stage style only, so the song style is reported as unusable
    // even in a good run.
    EXPECT_NE(err.find("qor: name font: song: NOT USABLE"), std::string::npos);
    EXPECT_NE(err.find("qor: name font: stage: disc names drawn again: mean "), std::string::npos);
    FILE *f = fopen((dir + "/stage.ppm").c_str(), "rb");
    ASSERT_NE(f, nullptr) << err;
    char magic[3] = {};
    // P6 is the signature of a binary PPM picture, so this shows that a real picture was written
    // and not just an empty file.
    EXPECT_EQ(fread(magic, 1, 2, f), 2u);
    EXPECT_STREQ(magic, "P6");
    fclose(f);
    EXPECT_NE(NameFont_BuilderForTest()->sheet[0][0], nullptr);  // kept in test mode
}

// ---- building styles ----

TEST_F(NameFontTest, EachNameCutsIntoItsLetterCount) {
    struct Case {
        const char *what;
        int s, H;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"stage names", 0, 64, Names(kStageNames, kStageCount)},
        {"song names", 1, 32, Names(kSongNames, kSongCount)},
        // An accent cut as a piece of its own joins its letter.
        {"accents", 0, 64, {"Café Río", "ÉLAN MÁS", "Señor Tie"}},
    };
    for (const Case &c : cases) {
        Builder b;
        ASSERT_EQ(b.Build(c.s, c.names, c.H), 1) << c.what;
        const NfStyle &st = b.b.style[c.s];
        EXPECT_EQ(st.used, static_cast<int>(c.names.size())) << c.what;
        EXPECT_EQ(st.rowH, c.H);
        EXPECT_EQ(st.outline[0], nffix::kOutline[0]) << c.what;
        EXPECT_EQ(st.outline[2], nffix::kOutline[2]) << c.what;
        for (const std::string &n : c.names)
            for (char ch : n)
                if (ch > ' ' && static_cast<unsigned char>(ch) < 127) {
                    EXPECT_NE(st.g[static_cast<int>(ch)].px, nullptr) << ch;
                }
        // No name in the three cases has a K, so a glyph here would come from a wrong match of
        // pieces to letters.
        EXPECT_EQ(st.g[static_cast<int>('K')].px, nullptr) << c.what;
        EXPECT_GT(st.space, 2.0f) << c.what;
        EXPECT_NEAR(st.margin, c.H == 64 ? 40 : 24, 4) << c.what;
        // Glyphs sit where their letters stand: H rests on the base row.
        const NfGlyph &H = st.g[static_cast<int>(c.names[0].find('H') != std::string::npos ? 'H' : 'e')];
        if (H.px) {
            EXPECT_NEAR(H.sy1, c.H == 64 ? 43 : 22, 2) << c.what;
        }
    }
}

// Two letters joined by a faint bridge (3 of 4 fill steps): cut apart at a higher threshold; a full
// bridge makes the name one piece and the style unusable.
TEST_F(NameFontTest, TouchingLettersCutAtAHigherThreshold) {
    // The bridge has coverage 3 * 255 / 4 = 191 or 4 * 255 / 4 = 255. The first is weaker than the
    // letters' core, so a higher threshold parts them; the second is as strong as the core, so no
    // threshold can.
    for (int step : {3, 4}) {
        std::vector<uint8_t> cov = nffix::Coverage(Dv(), "HI HI", 64, 40, 30, 44, 2);
        // Bridge the first "H" and "I" along the middle rows: from the H's last column to the I's first.
        auto inked = [&](int x) {
            for (int y = 0; y < 64; y++)
                if (cov[static_cast<size_t>(y) * 512 + x] > 200) return true;
            return false;
        };
        // The first loop finds the H's left edge, the second runs to its last inked column, which
        // works because the crossbar leaves no empty column inside an H. The third finds the I.
        // None of them has a bound, so the picture must contain both letters.
        int hEnd = 0, iStart = 0;
        while (!inked(hEnd)) hEnd++;
        while (inked(hEnd + 1)) hEnd++;
        iStart = hEnd + 1;
        while (!inked(iStart)) iStart++;
        // Four rows across the gap, from the column after the H to the one before the I, so that
        // no empty column is left between them.
        for (int y = 28; y <= 31; y++)
            for (int x = hEnd + 1; x < iStart; x++) cov[static_cast<size_t>(y) * 512 + x] = static_cast<uint8_t>(step * 255 / 4);
        NfBuilder b{};
        std::vector<Bytes> strips = {nffix::Letter(cov, 64), nffix::Strip(Dv(), "HIDE", 64)};
        const auto sh = nffix::Sheets(strips, 64, 1);
        b.sheet[0][0] = static_cast<u8 *>(malloc(kNfSheetBytes));
        memcpy(b.sheet[0][0], sh[0].data(), kNfSheetBytes);
        b.sheetCount[0] = 1;
        const char *names[] = {"HI HI", "HIDE"};
        EXPECT_EQ(style_build(&b, 0, names, 2, 64), step == 3 ? 1 : 0) << step;
        if (step == 4) {
            // The second strip, "HIDE", is unharmed and has an H, yet that glyph is not kept
            // either: a failed build leaves no glyphs behind.
            EXPECT_EQ(b.style[0].g[static_cast<int>('H')].px, nullptr);  // nothing half built
            EXPECT_EQ(b.style[0].ok, 0);
        }
        nf_builder_free(&b);
    }
}

TEST_F(NameFontTest, UnusableStripsLeaveTheStyleUnusable) {
    struct Case {
        const char *what;
        int sheets, n;
        bool blank;
        const char *name;
    };
    // A sheet of 64-row strips holds four, so five names ask for one strip too many. In the last
    // case "HIDE" gives four pieces where "HIDDEN" needs six. Each case is expected to fail for
    // its own reason.
    const Case cases[] = {
        {"fewer strips than names", 1, 5, false, "HIDE"},
        {"no lettering", 1, 1, true, "HIDE"},
        {"letters do not match the name", 1, 1, false, "HIDDEN"},
    };
    for (const Case &c : cases) {
        NfBuilder b{};
        Bytes strip = c.blank ? Bytes(static_cast<size_t>(512) * 64 * 4, 0) : nffix::Strip(Dv(), "HIDE", 64);
        const auto sh = nffix::Sheets({strip}, 64, c.sheets);
        b.sheet[0][0] = static_cast<u8 *>(malloc(kNfSheetBytes));
        memcpy(b.sheet[0][0], sh[0].data(), kNfSheetBytes);
        b.sheetCount[0] = c.sheets;
        std::vector<const char *> names(static_cast<size_t>(c.n), c.name);
        EXPECT_EQ(style_build(&b, 0, names.data(), c.n, 64), 0) << c.what;
        EXPECT_EQ(nf_pick(&b, 0), nullptr) << c.what;
        nf_builder_free(&b);
    }
}

// ---- lending ----

TEST_F(NameFontTest, LentGlyphsAreScaledAndNeverLentAgain) {
    // "XENO PRIME" gives style 1 an X, N and O that "HIDE TIME" and "PRIME" do not have. The other
    // letters are shared, which gives lending capitals to compare heights by.
    Builder b;
    ASSERT_EQ(b.Build(0, {"HIDE TIME", "PRIME"}, 64), 1);
    ASSERT_EQ(b.Build(1, {"HIDE TIME", "XENO PRIME"}, 32), 1);
    Fill(&b.b, 2, {"HIDE TIME", "PRIME"}, 32);
    const char *lit[] = {"HIDE TIME", "PRIME"};
    ASSERT_EQ(style_build(&b.b, 2, lit, 2, 32), 1);
    ASSERT_EQ(b.b.style[0].g[static_cast<int>('X')].px, nullptr);
    // The first number is the borrower and the second the lender, so style 0 fills its gaps from
    // style 1. Glyphs it cut itself are not the ones marked as lent.
    style_lend(&b.b, 0, 1);
    const NfGlyph &x0 = b.b.style[0].g[static_cast<int>('X')];
    const NfGlyph &x1 = b.b.style[1].g[static_cast<int>('X')];
    ASSERT_NE(x0.px, nullptr);
    EXPECT_EQ(x0.lent, 1);
    // Stage capitals are twice as tall as song ones: the lent X doubles too.
    EXPECT_NEAR(x0.sy1 - x0.sy0 + 1, 2 * (x1.sy1 - x1.sy0 + 1), 3);
    EXPECT_NEAR(x0.sw, 2 * x1.sw, 3);
    // The scaled glyph must also stand on the borrower's own base row, here measured by its H.
    EXPECT_NEAR(x0.sy1, b.b.style[0].g[static_cast<int>('H')].sy1, 1);
    // Its colours are the stage style's own ramp, not the song's.
    // Style 2 borrows from style 0: not the X that style 0 only borrowed.
    style_lend(&b.b, 2, 0);
    EXPECT_EQ(b.b.style[2].g[static_cast<int>('X')].px, nullptr);
    // N is a second letter that style 0 has only on loan, so it must not be passed on either.
    EXPECT_EQ(b.b.style[2].g[static_cast<int>('N')].px, nullptr);
    // A style with nothing in common to compare heights by borrows nothing.
    NfBuilder none{};
    none.style[0] = NfStyle{};
    // The style is marked usable but has no glyphs, so what stops the lending is the lack of a
    // shared letter, not an unusable borrower.
    none.style[0].ok = 1;
    none.style[0].rowH = 64;
    // Swapping moves style 1 with its pixels instead of sharing them. The swap back at the end
    // returns them to b, whose destructor then frees them exactly once; that is why the checks
    // between are EXPECTs.
    std::swap(none.style[1], b.b.style[1]);
    style_lend(&none, 0, 1);
    for (const NfGlyph &g : none.style[0].g) EXPECT_EQ(g.px, nullptr);
    std::swap(none.style[1], b.b.style[1]);
}

// ---- drawing ----

// Left edge of inked columns after `from` (alpha of the fill's core).
int InkFrom(const u8 *px, int w, int h, int from) {
    // Alpha above 250 counts as ink, which leaves out the soft edges. Returns -1 when no such
    // column follows.
    for (int x = from; x < w; x++)
        for (int y = 0; y < h; y++)
            if (px[4 * (y * w + x) + 3] > 250) return x;
    return -1;
}
// The counterpart of InkFrom: the first column at or after `from` without ink. Started on a letter
// it gives the column just past that letter, and InkFrom from there finds the next one. Returns -1
// when ink runs to the right edge.
int GapAfter(const u8 *px, int w, int h, int from) {
    for (int x = from; x < w; x++) {
        bool any = false;
        for (int y = 0; y < h; y++) any = any || px[4 * (y * w + x) + 3] > 250;
        if (!any) return x;
    }
    return -1;
}

TEST_F(NameFontTest, ComposeLaysOutSpacesAndRefusesWhatItCannotDraw) {
    Builder b;
    ASSERT_EQ(b.Build(1, Names(kSongNames, kSongCount), 32), 1);
    const NfStyle *st = nf_pick(&b.b, 1);
    // Frees its picture at the end of the test. draw overwrites px without freeing it, so an Out
    // serves for one drawing only.
    struct Out {
        u8 *px = nullptr;
        int w = 0, h = 0;
        ~Out() { free(px); }
    };
    auto draw = [&](int s, const char *t, Out &o) { o.px = nf_compose(st, s, t, &o.w, &o.h); };
    Out a, lead, one, two, high, miss;
    draw(1, "HIDE", a);
    draw(1, "   HIDE", lead);
    ASSERT_NE(a.px, nullptr);
    ASSERT_NE(lead.px, nullptr);
    EXPECT_EQ(a.w, 512);
    EXPECT_EQ(a.h, 32);
    EXPECT_EQ(0, memcmp(a.px, lead.px, static_cast<size_t>(a.w) * a.h * 4));  // leading spaces take no room
    draw(1, "I I", one);
    draw(1, "I  I", two);
    ASSERT_NE(one.px, nullptr);
    ASSERT_NE(two.px, nullptr);
    // Read from the inside out: first I, the gap after it, then the left edge of the second I.
    const int i1 = InkFrom(one.px, one.w, one.h, GapAfter(one.px, one.w, one.h, InkFrom(one.px, one.w, one.h, 0)));
    const int i2 = InkFrom(two.px, two.w, two.h, GapAfter(two.px, two.w, two.h, InkFrom(two.px, two.w, two.h, 0)));
    EXPECT_NEAR(i2 - i1, st->space, 1.0);
    draw(1, "Caf\xC3\xA9", high);  // a character above 126
    EXPECT_EQ(high.px, nullptr);
    draw(1, "HIDE K", miss);  // no glyph
    EXPECT_EQ(miss.px, nullptr);
    // The limit is 128 characters: 129 are refused whole instead of being cut short, while the 128
    // below are drawn.
    std::string long129(129, 'I');
    Out many;
    draw(1, long129.c_str(), many);
    EXPECT_EQ(many.px, nullptr);
    Out wide;
    draw(1, std::string(128, 'M').c_str(), wide);
    ASSERT_NE(wide.px, nullptr);
    EXPECT_GT(wide.w, 512);  // wider than the sheet: the canvas grows
    // The outline colour surrounds the fill; the shadow lies down-right of it.
    const int x = InkFrom(a.px, a.w, a.h, 0);
    // The check below reads three columns to the left of x, so x must be beyond 3 to stay inside
    // the row.
    ASSERT_GT(x, 3);
    int y = 0;
    while (y < a.h && a.px[4 * (y * a.w + x) + 3] <= 250) y++;
    const u8 *edge = a.px + 4 * (y * a.w + x);
    // Three columns left of the first solid one the alpha has already fallen, and at the edge
    // itself the colour is still the outline's, not the fill's.
    EXPECT_LT(a.px[4 * (y * a.w + x - 3) + 3], edge[3]);
    EXPECT_NEAR(edge[2], nffix::kOutline[2], 8);
}

TEST_F(NameFontTest, UnusableLitStyleDrawsWithTheSongStyle) {
    Builder b;
    ASSERT_EQ(b.Build(1, Names(kSongNames, kSongCount), 32), 1);
    // Style 2 was never built, so picking it gives style 1 itself and not a copy.
    EXPECT_EQ(nf_pick(&b.b, 2), &b.b.style[1]);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    u8 *p1 = nf_compose(nf_pick(&b.b, 1), 1, "DIM MAP", &w1, &h1);
    u8 *p2 = nf_compose(nf_pick(&b.b, 2), 2, "DIM MAP", &w2, &h2);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    ASSERT_EQ(w1, w2);
    // The second call still passes 2 as its style number, so equal pixels show that the layout
    // treats lit names as song names.
    EXPECT_EQ(0, memcmp(p1, p2, static_cast<size_t>(w1) * h1 * 4));
    free(p1);
    free(p2);
    EXPECT_EQ(nf_pick(&b.b, 0), nullptr);
}

TEST_F(NameFontTest, StageNamesAreCentredOnTheDiscNames) {
    Builder b;
    ASSERT_EQ(b.Build(0, Names(kStageNames, kStageCount), 64), 1);
    const NfStyle *st = nf_pick(&b.b, 0);
    int w = 0, h = 0;
    u8 *px = nf_compose(st, 0, "HI", &w, &h);
    ASSERT_NE(px, nullptr);
    const int left = InkFrom(px, w, h, 0), right = GapAfter(px, w, h, InkFrom(px, w, h, GapAfter(px, w, h, left)));
    EXPECT_NEAR((left + right) / 2.0, st->centre, 3);
    free(px);
}
}  // namespace

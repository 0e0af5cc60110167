// The font check: a file reaches the rasteriser only when every table, outline and map it reads
// passed; glyph lookup through format 4 and 12 maps; glyph bitmaps and their limits.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/font_face.h"
#include "support/test_support.h"
#include "support/ttf_file.h"

namespace {
// Runs the font check on bytes in memory and on files. A small generated font must pass, and
// copies harmed through its build options or by overwriting fields in the finished bytes must be
// refused with an exact reason. Checked carries one check from the padded copy to the close, so a
// test only reads the reason and the face. Faces that pass are then used for glyph lookup, kerning
// and bitmaps. The font at this path is the real one beside the generated ones, and the tests that
// open it need it installed.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty string, which the size check in the DejaVu test
// turns into a readable failure.
std::string ReadAll(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Checks a copy of the bytes (padded as the reader pads them); the face owns the copy on success.
struct Checked {
    FontFace face{};
    const char *why = nullptr;
    explicit Checked(const std::string &bytes) {
        // Comes from malloc because a refused copy is released with free below; after a pass the
        // buffer belongs to the face and must not be freed here.
        auto *d = static_cast<unsigned char *>(malloc(bytes.size() + kFontDataPad));
        memcpy(d, bytes.data(), bytes.size());
        memset(d + bytes.size(), 0, kFontDataPad);
        why = FontFace_CheckBytes(&face, d, static_cast<int>(bytes.size()));
        if (why) free(d);
    }
    // Runs after a refusal too. The copy is already freed then, so this relies on the refused face
    // having a null data pointer.
    ~Checked() { FontFace_Close(&face); }
    // Turns the null that means success into "ok", so tests compare text and a failure prints the
    // actual reason.
    std::string Why() const { return why ? why : "ok"; }
};

// TrueType numbers are stored high byte first, so 200 is written as 0x00 0xC8.
void Set16(std::string &s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v);
}
void Set32(std::string &s, size_t at, unsigned v) {
    Set16(s, at, v >> 16);
    Set16(s, at + 2, v & 0xFFFF);
}
// Finds a table's entry in the directory, not the table itself. The count sits at byte 4 and the
// 16 byte entries start at 12, so the third is at 44. Inside an entry the tag comes first, the
// table's offset is at +8 and its length at +12.
size_t TableRecord(const std::string &s, const char *tag) {
    const unsigned count = static_cast<unsigned char>(s[4]) << 8 | static_cast<unsigned char>(s[5]);
    for (unsigned i = 0; i < count; i++)
        if (s.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
    // No entry can start at 0, because the file header fills the first 12 bytes.
    return 0;
}
unsigned Get32(const std::string &s, size_t at) {
    // The casts to unsigned char matter where char is signed: a byte of 0xFF would otherwise widen
    // to -1 and overwrite the higher bytes.
    return static_cast<unsigned>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<unsigned char>(s[at + 1]) << 16 | static_cast<unsigned char>(s[at + 2]) << 8 |
           static_cast<unsigned char>(s[at + 3]);
}

TEST(FontFaceTest, DejaVuSansPassesAndMapsItsLetters) {
    const std::string bytes = ReadAll(kDejaVu);
    ASSERT_GT(bytes.size(), 100000u) << "fonts-dejavu-core is needed";
    Checked c(bytes);
    ASSERT_EQ(c.Why(), "ok");
    EXPECT_EQ(c.face.unitsPerEm, 2048);
    // The capital height must be more than an eighth of the em, here 256 of 2048 units.
    EXPECT_GT(c.face.capUnits, 2048 / 8);
    for (unsigned code : {0x48u /* H */, 0x61u /* a */, 0xF1u /* ñ */, 0x20ACu /* € */}) EXPECT_NE(FontFace_Glyph(&c.face, code), 0) << code;
    EXPECT_EQ(FontFace_Glyph(&c.face, 0x10FFFF), 0);
    EXPECT_EQ(FontFace_Glyph(&c.face, 1), 0) << "a control code has no glyph";
}

TEST(FontFaceTest, TheSmallFontPassesWithBothMaps) {
    // The same letters go through both map formats, so the two lookups must agree on each answer.
    for (bool f12 : {false, true}) {
        ttffile::Options o;
        o.format12 = f12;
        Checked c(ttffile::Build(o));
        ASSERT_EQ(c.Why(), "ok") << f12;
        EXPECT_EQ(c.face.cmapFormat, f12 ? 12 : 4);
        EXPECT_EQ(c.face.capUnits, 700);
        EXPECT_EQ(FontFace_Glyph(&c.face, 'H'), 1);
        EXPECT_EQ(FontFace_Glyph(&c.face, 'I'), 1);
        EXPECT_EQ(FontFace_Glyph(&c.face, 'A'), 2);
        EXPECT_EQ(FontFace_Glyph(&c.face, 'B'), 3);
        // These codes sit just outside the mapped letters: C follows B, G precedes H and J follows
        // I. 0x10000 is the first code that does not fit the 16 bits of a format 4 map.
        for (unsigned code : {0x43u, 0x47u, 0x4Au, 0x10000u}) EXPECT_EQ(FontFace_Glyph(&c.face, code), 0) << code;
        EXPECT_EQ(stbtt_GetGlyphKernAdvance(&c.face.info, 1, 2), -100) << "kerning from the kern table";
    }
}

// One damaged font and the refusal it must cause. The font is made by a function, so it is built
// when its test runs and not when the table is set up.
struct Damage {
    const char *what;
    std::string (*make)();
    const char *why;
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
std::string WithOptions(void (*edit)(ttffile::Options &)) {
    ttffile::Options o;
    edit(o);
    return ttffile::Build(o);
}

// Apart from the five byte "short" row, each row harms one thing in a font that otherwise passes,
// so the reason points at that damage. Glyph 2 is the composite: made of glyph 2 it contains
// itself, and made of glyph 9 it names one the font does not have. A capital height of 100 is
// under an eighth of the 1000 unit em, which is 125.
const Damage kDamage[] = {
    {"otto", [] { return WithOptions([](ttffile::Options &o) { o.magic = "OTTO"; }); },
     "not a TrueType font (a .ttf with glyf outlines is needed; .otf, collections and web fonts are not read)"},
    {"collection", [] { return WithOptions([](ttffile::Options &o) { o.magic = "ttcf"; }); },
     "not a TrueType font (a .ttf with glyf outlines is needed; .otf, collections and web fonts are not read)"},
    {"short", [] { return std::string("\x00\x01\x00\x00\x00", 5); }, "the file is too short"},
    {"fvar", [] { return WithOptions([](ttffile::Options &o) { o.extra["fvar"] = std::string(16, '\0'); }); },
     "a variable font (a static one is needed)"},
    {"self-composite", [] { return WithOptions([](ttffile::Options &o) { o.compositeOf = 2; }); },
     "a glyph's outline is damaged"},
    {"component-placed-by-points", [] { return WithOptions([](ttffile::Options &o) { o.compositeFlags = 0; }); },
     "a glyph's outline is damaged"},
    {"component-out-of-range", [] { return WithOptions([](ttffile::Options &o) { o.compositeOf = 9; }); },
     "a glyph's outline is damaged"},
    {"one-point-off-curve", [] { return WithOptions([](ttffile::Options &o) { o.onePointOnCurve = false; }); },
     "a glyph's outline is damaged"},
    {"small-em", [] { return WithOptions([](ttffile::Options &o) { o.unitsPerEm = 8; }); },
     "the font header is damaged"},
    {"flat-h", [] { return WithOptions([](ttffile::Options &o) { o.capHeight = 100; }); },
     "it has no capital H to take the letter height from"},
    {"no-tables",
     [] {
         std::string s = ttffile::Build();
         // Bytes 4 and 5 hold the number of tables.
         Set16(s, 4, 0);
         return s;
     },
     "the table directory is damaged"},
    {"table-outside",
     [] {
         std::string s = ttffile::Build();
         // Sets the table's length to that of the whole file. As the table starts after the
         // directory, its end then falls past the end of the file.
         Set32(s, TableRecord(s, "glyf") + 12, static_cast<unsigned>(s.size()));
         return s;
     },
     "a table lies outside the file (the file is cut short or damaged)"},
    {"no-cmap",
     [] {
         std::string s = ttffile::Build();
         // The new tag is as long as the old one, so no offset moves and only the lookup by name
         // fails.
         s.replace(TableRecord(s, "cmap"), 4, "xmap");
         return s;
     },
     "a table a TrueType font needs is missing or too short"},
    {"metrics-over-glyphs",
     [] {
         std::string s = ttffile::Build();
         // Offset 34 in hhea is the number of width entries. The font has four glyphs, 0 to 3, so
         // 5 is one too many.
         Set16(s, Get32(s, TableRecord(s, "hhea") + 8) + 34, 5);
         return s;
     },
     "the glyph widths are damaged"},
    {"loca-backwards",
     [] {
         std::string s = ttffile::Build();
         // Byte 8 is the third four byte entry, where glyph 1 ends and glyph 2 starts. Moving it
         // to 0xFFFF puts that start behind the entry that follows it.
         Set32(s, Get32(s, TableRecord(s, "loca") + 8) + 8, 0xFFFF);
         return s;
     },
     "the glyph index points outside the glyphs"},
    {"no-unicode-map",
     [] {
         std::string s = ttffile::Build();
         Set16(s, Get32(s, TableRecord(s, "cmap") + 8) + 4, 1);  // platform 1 (Macintosh)
         return s;
     },
     "no Unicode character map"},
    {"map-records-past-table",
     [] {
         std::string s = ttffile::Build();
         // Byte 2 of cmap counts its 8 byte records, so 200 of them would need 1600 bytes.
         Set16(s, Get32(s, TableRecord(s, "cmap") + 8) + 2, 200);
         return s;
     },
     "the character map is damaged"},
    {"format12-groups-past-table",
     [] {
         ttffile::Options o;
         o.format12 = true;
         std::string s = ttffile::Build(o);
         // The first 12 skips the cmap header and its single record to reach the map; the second
         // reaches the group count inside it.
         Set32(s, Get32(s, TableRecord(s, "cmap") + 8) + 12 + 12, 5);  // one group more than it holds
         return s;
     },
     "the character map is damaged"},
};

class FontDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(FontDamageTest, IsRefusedWithItsReason) {
    Checked c(GetParam().make());
    EXPECT_EQ(c.Why(), GetParam().why);
    EXPECT_EQ(c.face.data, nullptr) << "a refused face keeps nothing";
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontDamageTest, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<Damage> &i) {
                             std::string n = i.param.what;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "small-em" runs as "small_em".
                             for (char &ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

TEST(FontFaceTest, AKernTableCutShortIsIgnored) {
    ttffile::Options o;
    o.kernPairsClaimed = 50;  // pairs past the table's end
    Checked c(ttffile::Build(o));
    ASSERT_EQ(c.Why(), "ok");
    // Kerning is optional, so a bad table does not refuse the font. An offset of 0 tells
    // stb_truetype there is none, and the pair that gives -100 with a good table gives 0.
    EXPECT_EQ(c.face.info.kern, 0);
    EXPECT_EQ(stbtt_GetGlyphKernAdvance(&c.face.info, 1, 2), 0);
}

TEST(FontFaceTest, AFileThatCannotBeOpenedOrIsTooLarge) {
    FontFace f;
    EXPECT_STREQ(FontFace_Open(&f, "/nonexistent/x.ttf"), "the file cannot be opened");
    // A folder of its own: another test program removes the shared test folder when it empties it.
    const std::string big = Test_TempDir("AFileThatCannotBeOpenedOrIsTooLarge") + "/font_face_big.ttf";
    {
        std::ofstream out(big, std::ios::binary);
        // Writing one byte at the limit makes the file exactly one byte too long, the smallest
        // size that must be refused, without writing the megabytes before it.
        out.seekp(kFontFileBytesMax);
        out.put('\0');
    }
    EXPECT_STREQ(FontFace_Open(&f, big.c_str()), "the file is larger than 16 MB");
    remove(big.c_str());
    // Null means success here, and only this third open leaves data behind that has to be closed.
    EXPECT_STREQ(FontFace_Open(&f, kDejaVu), nullptr);
    EXPECT_NE(f.data, nullptr);
    FontFace_Close(&f);
    EXPECT_EQ(f.data, nullptr);
}

TEST(FontFaceTest, BitmapsCoverTheGlyphAndRefuseBadScales) {
    Checked c(ttffile::Build());
    ASSERT_EQ(c.Why(), "ok");
    int w = 0, h = 0, ox = 0, oy = 0;
    const float s = 0.02f;  // 1000 units: 20 pixels an em
    unsigned char *b = FontFace_Bitmap(&c.face, 1, s, s, 0, 0, &w, &h, &ox, &oy);
    ASSERT_NE(b, nullptr);
    // At 0.02 pixels a unit the box runs from pixel 1 to pixel 11 across, and 700 units make 14
    // rows.
    EXPECT_EQ(w, 10);  // 50..550 units
    EXPECT_EQ(h, 14);  // 0..700 units
    EXPECT_EQ(ox, 1);
    // Rows count downwards from the baseline, so the top of a 14 pixel letter is at -14.
    EXPECT_EQ(oy, -14);
    EXPECT_EQ(b[(h / 2) * w + w / 2], 255) << "the box's inside is fully covered";
    // The bitmap belongs to the caller and is freed before the pointer is reused.
    free(b);
    b = FontFace_Bitmap(&c.face, 2, s, s, 0, 0, &w, &h, &ox, &oy);
    EXPECT_NE(b, nullptr) << "a composite draws its component";
    free(b);
    struct Bad {
        int glyph;
        float sx, sy;
    };
    // Covers a zero, a negative and a too large scale, then the empty glyph 0 and glyph 4, one
    // past the last. At 64 both ways the box would be 32000 by 44800 pixels.
    for (const Bad &bad : {Bad{1, 0, s}, Bad{1, s, -1}, Bad{1, 65, s}, Bad{0, s, s}, Bad{4, s, s}, Bad{1, 64, 64}}) {
        EXPECT_EQ(FontFace_Bitmap(&c.face, bad.glyph, bad.sx, bad.sy, 0, 0, &w, &h, &ox, &oy), nullptr)
            << bad.glyph << " " << bad.sx << " " << bad.sy;
        // Before the first refusal w still holds the composite's width, so this shows that a
        // refusal clears it.
        EXPECT_EQ(w, 0);
    }
}
}  // namespace

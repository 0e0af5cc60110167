// The UI text extraction over generated menu archives: byte-pair unpacking, the ids the walk
// gives, the English template written in the background, and the European disc's languages
// matched to the USA lines.
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/tr_catalog.h"
#include "menutext/ui_text_extract.h"
#include "port/core/env.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/ui_text.h"
#include "support/byte_pair_file.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
using trfile::Archive;
using trfile::LineArchive;
using trfile::Utf16;
using Bytes = std::vector<uint8_t>;

// Tests the path from packed menu archives to translation catalogues: byte-pair unpacking, the
// walk that turns nested sections into lines with ids, the JSON form of a line, and the catalogues
// built from a data root. The first tests call each stage on bytes in memory. The fixtures then
// lay out numbered archives for the USA and European discs under a temporary folder, run the
// startup calls and read the written files back with TrCatalog_Parse. The English template is made
// in the background once per process, so those tests wait for it to finish and reset its state
// between runs.
Bytes B(const std::string &s) { return Bytes(s.begin(), s.end()); }

bool Unpack(const std::string &packed, Bytes &out) {
    return UiTextExtract_Unpack(reinterpret_cast<const uint8_t *>(packed.data()), packed.size(), out);
}

std::vector<UtLine> Walk(const std::string &archive, const std::string &path = "phnqus1/00453") {
    std::vector<UtLine> out;
    UiTextExtract_Walk(reinterpret_cast<const uint8_t *>(archive.data()), archive.size(), path, out);
    return out;
}

// Puts ids, their order and the line count of each table into one string, so a single comparison
// checks all three. Each pair ends in a space, the last one too.
std::string Ids(const std::vector<UtLine> &lines) {
    std::string s;
    for (const UtLine &l : lines) s += l.id + "=" + std::to_string(l.tableLines) + " ";
    return s;
}

// Overwrites four bytes in place, low byte first; the string must already reach past them. 4096
// becomes 00 10 00 00.
void Put32(std::string &b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
}

// The 8-byte header (unpacked size, packed length) before `blocks`.
std::string Packed(uint32_t size, const std::string &blocks) {
    std::string b(8, '\0');
    Put32(b, 0, size);
    Put32(b, 4, static_cast<uint32_t>(blocks.size()));
    return b + blocks;
}

// ---- Unpacking ----

TEST(UiTextUnpack, StoredAndPairedBlocksGiveTheBytesBack) {
    std::string raw = "menu text";
    // The long run of one byte compresses well, while the mixed text around it tests literals next
    // to pairs.
    raw += std::string(300, '\x40') + "end";
    for (int i = 0; i < 70000; i++) raw += static_cast<char>(i % 61);  // two blocks of pairs
    for (const std::string &packed : {Test_StoredBytePairs(raw), Test_PackedBytePairs(raw)}) {
        Bytes out;
        ASSERT_TRUE(Unpack(packed, out));
        EXPECT_EQ(out, B(raw));
    }
    // Shows that the packing helper really makes pairs. With literals alone, the round trip above
    // would pass without testing pair expansion.
    EXPECT_LT(Test_PackedBytePairs(std::string(300, '\x40')).size(), 300u) << "runs are pairs, not literals";
}

TEST(UiTextUnpack, MalformedStreamsAreNotUsed) {
    const std::string raw = "0123456789" + std::string(64, '\x40');
    const std::string good = Test_PackedBytePairs(raw);
    struct Case {
        const char *what;
        std::string bytes;
    };
    std::vector<Case> cases;
    std::string oneShort = good;  // the output ends one byte before its declared size
    // raw is 74 bytes, so this declares 75 and the next case 73. Both must fail, as the output has
    // to match the declared size exactly.
    Put32(oneShort, 0, static_cast<uint32_t>(raw.size() + 1));
    cases.push_back({"one byte short of its size", oneShort});
    std::string over = good;
    Put32(over, 0, static_cast<uint32_t>(raw.size() - 1));
    cases.push_back({"more than its size", over});
    std::string tail = good + "x";
    // The packed length is raised to take in the extra byte; otherwise it would lie outside the
    // declared data and not test what follows the last block.
    Put32(tail, 4, static_cast<uint32_t>(tail.size() - 8));
    cases.push_back({"data after the last block", tail});
    std::string cut = good;
    // The true packed length is the size less the 8-byte header. Less 9 cuts off the last byte of
    // the block, and less 7 below claims one byte more than the buffer holds.
    Put32(cut, 4, static_cast<uint32_t>(good.size() - 9));
    cases.push_back({"packed length short of the block", cut});
    std::string past = good;
    Put32(past, 4, static_cast<uint32_t>(good.size() - 7));
    cases.push_back({"packed length past the buffer", past});
    std::string zero = good;
    Put32(zero, 0, 0);
    cases.push_back({"unpacked size 0", zero});
    std::string huge = good;
    // One byte over the limit, which must be refused from the header though the stream itself is
    // small.
    Put32(huge, 0, (64u << 20) + 1);
    cases.push_back({"unpacked size over 64 MiB", huge});
    // A pair table listing every code, codes 1 and 2 the pairs (2, 1) and (1, 2): expanding them
    // never reaches a literal.
    std::string table = "\x7F";
    for (int c = 0; c < 128; c++) {
        table += static_cast<char>(c == 1 ? 2 : c == 2 ? 1 : c);
        if (c == 1 || c == 2) table += static_cast<char>(c);
    }
    table += "\x7F";
    for (int c = 128; c < 256; c++) table += static_cast<char>(c);
    // The last three bytes are a data length of 1, high byte first, and the single code 1 that
    // starts the endless expansion. The zero byte is why the literal's length is given.
    cases.push_back({"pairs that never end in a literal", Packed(16, table + std::string("\x00\x01\x01", 3))});
    // 128 codes, one more, then a run of 128 from code 129: past 255.
    std::string past255 = "\x7F";
    for (int c = 0; c < 128; c++) past255 += static_cast<char>(c);
    // The byte 0x00 announces one code, 128, which is its own literal. The next run of 128 starts
    // at 129 and would end at 256, one past the last code.
    past255 += std::string("\x00\x80\x7F", 3) + std::string(128, '\x01');
    cases.push_back({"a code run past 255", Packed(16, past255 + std::string("\x00\x01\x01", 3))});
    // Packed writes a length that matches the 100 bytes, so it is the table that ends early and
    // not the buffer.
    cases.push_back({"a table cut short", Packed(16, table.substr(0, 100))});
    for (const Case &c : cases) {
        Bytes out;
        EXPECT_FALSE(Unpack(c.bytes, out)) << c.what;
    }
}

// ---- Walking ----

TEST(UiTextWalk, LinesCountFromZeroNestedSectionsFromOne) {
    // The first section is filler that is neither a line nor an archive, which makes the table the
    // second section, numbered 2.
    const std::string nested = Archive({std::string(16, '\x7F'), LineArchive({"Deep one", "Deep two", "Deep three"})});
    const std::string archive =
        Archive({Utf16("Top zero"), Test_StoredBytePairs(nested), Utf16("Top two"), std::string(8, '\0')});
    // The packed archive is the second top section, so it adds /2; the table is the second section
    // inside it and adds another /2; its lines then count from 0, giving /2/2/0. The line "Top
    // two" has index 2 and gets plain /2, so a line and a section can share a number and still
    // differ in the full id.
    const std::vector<UtLine> lines = Walk(archive);
    // The top table's two lines count 2 (its line sections); the nested table is all lines.
    EXPECT_EQ(Ids(lines), "phnqus1/00453/0=2 phnqus1/00453/2/2/0=3 phnqus1/00453/2/2/1=3 phnqus1/00453/2/2/2=3 "
                          "phnqus1/00453/2=2 ");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].text, Utf16("Deep one")) << "mark to zero unit, without the section's padding";
    // A table archive straight inside a section is walked without unpacking.
    EXPECT_EQ(Ids(Walk(Archive({nested}))), "phnqus1/00453/1/2/0=3 phnqus1/00453/1/2/1=3 phnqus1/00453/1/2/2=3 ");
    // A packed file that unpacks to a table keeps its path.
    EXPECT_EQ(Ids(Walk(Test_PackedBytePairs(LineArchive({"A", "B"})))), "phnqus1/00453/0=2 phnqus1/00453/1=2 ");
}

TEST(UiTextWalk, SectionsThatAreNoLines) {
    // LineBytes gives a line's length from the mark through the zero unit, or 0 if the section is
    // no line. "Ab" takes 2 bytes for the mark, 4 for the letters and 2 for the zero unit, 8 in
    // all, and padding after it does not count.
    auto line = [](std::string bytes) { return UiTextExtract_LineBytes(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()); };
    EXPECT_EQ(line(Utf16("Ab")), 8u);
    EXPECT_EQ(line(Utf16("Ab") + "pad!"), 8u);
    EXPECT_EQ(line(std::string("\xFF\xFE\x00\x00", 4)), 4u) << "an empty line";
    EXPECT_EQ(line(std::string("\xFF\xFE", 2)), 0u) << "shorter than 4 bytes";
    EXPECT_EQ(line(std::string("\xFF\xFE\x41\x00", 4)), 0u) << "no zero unit inside";
    EXPECT_EQ(line(std::string("\xFE\xFF\x41\x00\x00\x00", 6)), 0u) << "no mark";
    EXPECT_EQ(line(std::string("\xFF\xFE\x00\xDC\x00\x00", 6)), 0u) << "a lone low surrogate";
    EXPECT_EQ(line(std::string("\xFF\xFE\x00\xD8\x41\x00\x00\x00", 8)), 0u) << "a high surrogate without its low one";
    EXPECT_EQ(line(std::string("\xFF\xFE\x3D\xD8\x00\xDE\x00\x00", 8)), 8u) << "a surrogate pair";
}

TEST(UiTextWalk, DepthAndIdLengthAreBounded) {
    // Seven nested archives: the walk stops at depth 7, so the innermost lines are not given.
    std::string a = LineArchive({"inner"});
    std::string b = a;
    // Unwrapped, the line table is at depth 0. Six wraps put it at depth 6, the last that is
    // walked, and the seventh below puts it at 7.
    for (int i = 0; i < 6; i++) b = Archive({std::string(12, '\x01'), b});
    EXPECT_EQ(Walk(b).size(), 1u) << Ids(Walk(b));
    b = Archive({std::string(12, '\x01'), b});
    EXPECT_EQ(Walk(b).size(), 0u) << Ids(Walk(b));
    // The id adds "/0" to the path: 125 bytes become 127, which fits, and 126 become 128, which
    // does not.
    EXPECT_EQ(Walk(LineArchive({"x"}), std::string(125, 'p')).size(), 1u);
    EXPECT_EQ(Walk(LineArchive({"x"}), std::string(126, 'p')).size(), 0u) << "an id of 128 bytes";
    // Lines the ui catalogue reader would refuse are left out, so the catalogue stays loadable.
    EXPECT_EQ(Ids(Walk(Archive({Utf16(std::string(4095, 'a')), Utf16(std::string(4096, 'b')),
                                Utf16("in\xef\xbb\xbfside"), Utf16("ok")}))),
              "phnqus1/00453/0=4 phnqus1/00453/3=4 ");
    // Offsets that go back or past the end: no table, and nothing that unpacks.
    std::string back = LineArchive({"a", "b"});
    // Byte 8 lies among the archive's offsets. One bad offset drops the whole table, not just the
    // line it belongs to.
    Put32(back, 8, 4);
    EXPECT_TRUE(Walk(back).empty());
    std::string far = LineArchive({"a"});
    Put32(far, 8, 4096);
    EXPECT_TRUE(Walk(far).empty());
}

TEST(UiTextWalk, LinesBecomeJsonStrings) {
    EXPECT_EQ(UiTextExtract_Json(Utf16("Say \"hi\"\\\n\x01")), "\"Say \\\"hi\\\"\\\\\\u000a\\u0001\"");
    EXPECT_EQ(UiTextExtract_Json(Utf16("Espa\xc3\xb1ol \xe2\x82\xac")), "\"Espa\xc3\xb1ol \xe2\x82\xac\"");
    // The two UTF-16 units D83D and DE00 must join into one 4-byte UTF-8 sequence; converted one
    // by one they would give invalid text.
    EXPECT_EQ(UiTextExtract_Json(std::string("\xFF\xFE\x3D\xD8\x00\xDE\x00\x00", 8)), "\"\xf0\x9f\x98\x80\"");
}

// ---- Catalogues from a data root ----

class UiTextExtractTest : public ::testing::Test {
protected:
    // root is the data root that QOR_DATA names, with one folder of archives per disc; folder is
    // the game-text folder below it, where the catalogues are written.
    std::string base, root, folder;
    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        root = base + "/gamedata";
        folder = root + "/game-text";
        setenv("QOR_DATA", root.c_str(), 1);
        Port_EnvResetForTest();
        UiTextExtract_ResetForTest();
        UiText_ResetForTest();
    }
    void TearDown() override {
        // The wait comes first because a running extraction still uses the state that the lines
        // below reset.
        Finished();
        unsetenv("QOR_DATA");
        Port_EnvResetForTest();
        UiTextExtract_ResetForTest();
        UiText_ResetForTest();
    }
    static std::string Name(int n) {
        char b[16];
        // Archive numbers are padded to five digits, as the ids show them too: 5 gives 00005.bin.
        snprintf(b, sizeof b, "%05d.bin", n);
        return b;
    }
    void Usa(int n, const std::string &bytes) { Test_WriteFile(root + "/phnqus1/" + Name(n), bytes); }
    void Eu(int n, const std::string &bytes) { Test_WriteFile(root + "/phnqeu1/" + Name(n), bytes); }
    std::string Ui(const char *locale) { return folder + "/translations/ui/" + locale + ".json"; }
    // Waits (bounded) for the background extraction to end.
    static bool Finished() {
        // At most 2000 waits of 5 ms, about 10 seconds. The state is asked for again at the end,
        // so running out of time returns false.
        for (int i = 0; i < 2000 && !UiTextExtract_IdleForTest(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return UiTextExtract_IdleForTest() != 0;
    }
    static TrFile Parse(const std::string &json) {
        TrFile f;
        TrReadLimits limits;
        limits.maxEntries = 65536;
        EXPECT_TRUE(TrCatalog_Parse(json.data(), json.size(), limits, f, nullptr)) << json.substr(0, 400);
        return f;
    }
};

TEST_F(UiTextExtractTest, TheEnglishTemplateIsWrittenInTheBackground) {
    Usa(5, LineArchive({"Start", "Options"}));
    // The filler section makes the help table the second one, hence the /2/ in the ids checked
    // below.
    Usa(453, Archive({std::string(16, 'x'), Test_PackedBytePairs(LineArchive({"Help \"one\"", "Help two"}))}));
    Usa(454, "short");  // under 12 bytes: not read
    UiText_ExtractOnStartup(folder.c_str());
    ASSERT_TRUE(Finished());
    const std::string json = Test_ReadFile(Ui("en"));
    const std::string head =
        "{\n  \"schema_version\": 1,\n  \"labels_version\": 1,\n  \"translation_version\": 1,\n"
        "  \"locale\": \"en\",\n  \"name\": \"English\",\n  \"source\": \"extracted USA game text, version 3\",\n"
        "  \"labels\": {\n    \"phnqus1/00005/0\": {\"original\": \"Start\", \"text\": \"Start\"},\n";
    EXPECT_EQ(json.substr(0, head.size()), head);
    // Two lines from each of the two readable archives make 4; the short file adds nothing and
    // does not stop the others.
    EXPECT_NE(json.find("\n  },\n  \"labels_count\": 4\n}\n"), std::string::npos) << json;
    EXPECT_NE(json.find("    \"phnqus1/00453/2/1\": {\"original\": \"Help two\", \"text\": \"Help two\"}"),
              std::string::npos)
        << json;
    const TrFile f = Parse(json);
    // Entries keep archive order and then line order, so index 2 is the first line of archive 453.
    ASSERT_EQ(f.entries.size(), 4u);
    EXPECT_EQ(f.entries[0].id, "phnqus1/00005/0");
    EXPECT_EQ(f.entries[2].original, "Help \"one\"");
    // The text is written under the .part name first, so none may remain once the template is
    // complete.
    EXPECT_FALSE(Test_FileExists(Ui("en") + ".part"));
    // A valid ui catalogue that translates nothing.
    EXPECT_EQ(UiText_Load(folder.c_str(), "en"), 1);
    EXPECT_EQ(UiText_Active(), 0);

    // Once per process: a removed template is not made again.
    std::remove(Ui("en").c_str());
    UiText_ExtractOnStartup(folder.c_str());
    EXPECT_FALSE(Test_FileExists(Ui("en")));
}

TEST_F(UiTextExtractTest, AnOlderExtractionIsReplacedAHandMadeOneStays) {
    Usa(5, LineArchive({"Start"}));
    const struct {
        const char *source;
        bool replaced;
    } cases[] = {
        {"extracted USA game text", true},
        {"extracted USA game text, version 2", true},
        {"extracted USA game text, version 3", false},
        {"my own translation template", false},
    };
    for (const auto &c : cases) {
        // Without this reset only the first case would run, since the extraction starts once per
        // process.
        UiTextExtract_ResetForTest();
        // The old file has no labels, so finding the id of archive 5 afterwards proves a rewrite.
        // A file that should stay is compared byte for byte.
        const std::string old = "{\n  \"schema_version\": 1,\n  \"locale\": \"en\",\n  \"source\": \"" +
                                std::string(c.source) + "\",\n  \"labels\": {}\n}\n";
        Test_WriteFile(Ui("en"), old);
        UiText_ExtractOnStartup(folder.c_str());
        ASSERT_TRUE(Finished()) << c.source;
        const std::string now = Test_ReadFile(Ui("en"));
        if (c.replaced) EXPECT_NE(now.find("\"phnqus1/00005/0\""), std::string::npos) << c.source;
        else EXPECT_EQ(now, old) << c.source;
    }
}

TEST_F(UiTextExtractTest, NoArchivesNoTemplate) {
    UiText_ExtractOnStartup(folder.c_str());
    ASSERT_TRUE(Finished());
    EXPECT_FALSE(Test_FileExists(Ui("en")));
    EXPECT_FALSE(Test_FileExists(Ui("en") + ".part"));
}

// The European disc: every USA archive and its five banks, each a table of two lines. Bank 0 is the
// European English; banks 1-4 the other languages, "<bank>:" before each English line.
class UiTextEuropeanTest : public UiTextExtractTest {
protected:
    // Gives 1 + 31 + 50 = 82 archives, which with two lines each make the 164 lines the tests
    // count on.
    std::vector<int> Files() {
        std::vector<int> f = {5};
        for (int a = 448; a <= 478; a++) f.push_back(a);
        for (int a = 560; a <= 609; a++) f.push_back(a);
        return f;
    }
    // Each group's banks follow one another without overlap. Archive 5 uses 5 to 9; 448 to 478
    // start at 451 and move on by 31 per bank; 560 to 609 start at 656 and move on by 50. Bank 3
    // of archive 600 is 600 + 150 + 96 = 846.
    static int Bank(int a, int b) {
        return a == 5 ? 5 + b : a <= 478 ? a + 31 * b + 3 : a + 50 * b + 96;
    }
    static std::string Line(int a, int i) { return "Line " + std::to_string(a) + "." + std::to_string(i); }
    // `differ`: the number of archives whose European English differs from the USA text.
    void Install(int differ = 0) {
        int n = 0;
        for (int a : Files()) {
            Usa(a, LineArchive({Line(a, 0), Line(a, 1)}));
            for (int b = 0; b < 5; b++) {
                std::vector<std::string> lines = {Line(a, 0), Line(a, 1)};
                // A differing archive changes both lines and gains a third, so its lines match
                // neither by text nor by position. Differing archives are taken from the front of
                // the list, starting with archive 5.
                if (b == 0 && n < differ) lines = {"EU " + Line(a, 0), "EU " + Line(a, 1), "EU extra"};
                if (b > 0)
                    for (std::string &l : lines) l = std::to_string(b) + ": " + l;
                Eu(Bank(a, b), LineArchive(lines));
            }
            n++;
        }
    }
    // The result is the number of languages made, 0 if there was nothing to do, or -1 on failure,
    // with the explanation copied into reason.
    int Run(std::string &reason) {
        char buf[300] = "";
        int r = UiText_EuropeanOnStartup(folder.c_str(), buf, sizeof buf);
        reason = buf;
        return r;
    }
};

TEST_F(UiTextEuropeanTest, FourLanguagesAreMadeFromTheMatchingDisc) {
    Install();
    std::string reason;
    EXPECT_EQ(Run(reason), 4);
    EXPECT_EQ(reason, "4 languages made");
    const TrFile es = Parse(Test_ReadFile(Ui("es")));
    EXPECT_EQ(es.locale, "es");
    EXPECT_EQ(es.name, "Espa\xc3\xb1ol");
    // 82 archives of two lines each.
    ASSERT_EQ(es.entries.size(), 164u);
    EXPECT_EQ(es.entries[0].id, "phnqus1/00005/0");
    EXPECT_EQ(es.entries[0].original, "Line 5.0");
    EXPECT_EQ(es.entries[0].text, "1: Line 5.0");
    // The prefixes show which bank feeds which language: 1 is Spanish, 3 French and 4 Italian.
    // This is the last line of the last archive, so the whole list was covered.
    EXPECT_NE(Test_ReadFile(Ui("it")).find("\"text\": \"4: Line 609.1\""), std::string::npos);
    EXPECT_NE(Test_ReadFile(Ui("de")).find("\"source\": \"European disc, version 1\""), std::string::npos);
    // The made catalogue loads and translates a game table holding the USA lines.
    ASSERT_EQ(UiText_Load(folder.c_str(), "fr"), 1);
    const trfile::Table t = trfile::TextTable({Line(453, 0), Line(453, 1)});
    const std::vector<std::uint16_t> want = trfile::Game("3: " + Line(453, 1));
    const unsigned short *got = UiText_TranslateLine(t.data(), 1, t.line(1));
    EXPECT_EQ(std::vector<std::uint16_t>(got, got + want.size()), want);

    // All up to date: nothing to do; an outdated one is made again.
    EXPECT_EQ(Run(reason), 0);
    // Only the version in the source text makes the file outdated. The other three are current, so
    // one language is made, and the stub must be replaced by a full catalogue.
    Test_WriteFile(Ui("de"), "{\"source\": \"European disc, version 0\"}");
    EXPECT_EQ(Run(reason), 1);
    EXPECT_EQ(Parse(Test_ReadFile(Ui("de"))).entries.size(), 164u);
}

TEST_F(UiTextEuropeanTest, AnotherEditionUnderSeventyPercentWritesNothing) {
    // 25 of 82 archives differ: 114 of 164 lines match (69.5 %).
    Install(25);
    std::string reason;
    EXPECT_EQ(Run(reason), -1);
    EXPECT_EQ(reason, "the archives in " + root + "/phnqeu1 do not match the USA disc's (114 of 164 lines)");
    EXPECT_FALSE(Test_FileExists(Ui("es")));
    // 24 differ: 116 of 164 (70.7 %) is the matching disc; a differing line of a table with another
    // line count keeps the USA text.
    Install(24);
    EXPECT_EQ(Run(reason), 4) << reason;
    const TrFile es = Parse(Test_ReadFile(Ui("es")));
    // An unmatched line keeps its entry with the English text, so ids and the entry count stay the
    // same as for a full match.
    EXPECT_EQ(es.entries[0].text, "Line 5.0") << "European English differs and its table has 3 lines";
    EXPECT_EQ(es.entries[163].text, "1: Line 609.1");
}

TEST_F(UiTextEuropeanTest, MissingArchivesFailWithTheirReason) {
    std::string reason;
    // With no European archives at all the answer is 0, not a failure; an error is kept for a disc
    // that is only partly there.
    EXPECT_EQ(Run(reason), 0) << "no European disc";
    Install();
    // Removes 00846.bin. One missing bank of a single archive fails the whole run, not only the
    // language it belongs to.
    std::remove((root + "/phnqeu1/" + Name(Bank(600, 3))).c_str());
    EXPECT_EQ(Run(reason), -1);
    EXPECT_EQ(reason, "the European disc's archives in " + root +
                          "/phnqeu1 are incomplete or damaged; import the European disc again to add mode and story "
                          "text");
    // Puts the European bank back, so the missing USA archive is the only cause left for the
    // second failure.
    Install();
    std::remove((root + "/phnqus1/" + Name(470)).c_str());
    EXPECT_EQ(Run(reason), -1);
    EXPECT_EQ(reason, "the USA disc's menu archives cannot be read from " + root + "/phnqus1");
    // Neither failure may leave a partial catalogue behind.
    EXPECT_FALSE(Test_FileExists(Ui("es")));
}
}  // namespace

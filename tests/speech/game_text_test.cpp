// Game text tables read at game addresses, fighter names and the name cache.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/a11y/game_text.h"
#include "speech_support.h"

namespace {
// Tables live in the program image (static storage), as game data does in the memory image.
alignas(4) inline u8 sNames[16384];
alignas(4) inline u8 sForms[16384];

void Put32(u8 *t, u32 at, u32 v) { memcpy(t + at, &v, 4); }
// A table of `entries` strings (each "" means no string: offset 0), word 1 set to `countWord`
// when it is not 0.
void Build(u8 *t, const std::vector<std::u16string> &entries, u32 countWord = 0) {
    memset(t, 0, sizeof sNames);
    u32 first = 4 * (static_cast<u32>(entries.size()) + 1);
    u32 at = first;
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].empty()) continue;
        Put32(t, 4 * static_cast<u32>(i + 1), at);
        std::u16string s = u"\uFEFF" + entries[i];
        memcpy(t + at, s.c_str(), 2 * (s.size() + 1));
        at = (at + 2 * static_cast<u32>(s.size() + 1) + 3) & ~3u;
    }
    if (entries.empty() || entries[0].empty() || countWord) Put32(t, 4, countWord ? countWord : first);
}
GAddr Addr(const u8 *t) { return Port_Addr(t); }

struct LineCase {
    const char *name;
    int n;
    std::string out;
};
const LineCase kLines[] = {
    {"first_entry", 0, "Alpha"},    {"spaces_fold", 1, "Two words"}, {"beyond_the_table", 4, ""}, {"negative", -1, ""},
    {"offset_out_of_range", 2, ""}, {"no_byte_order_mark", 3, ""},   {"entry_4096", 4096, ""},
};
class GameTextLine : public SpeechTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(GameTextLine, ReadsOneEntry) {
    const LineCase &c = GetParam();
    Build(sNames, {u"Alpha", u"  Two\n words ", u"x", u"x"});
    Put32(sNames, 12, 0x200000);  // entry 2: offset past the allowed range
    Put32(sNames, 16, 0x1000);    // entry 3: a string without its mark
    memcpy(sNames + 0x1000, u"NoMark", 14);
    static char out[64];
    EXPECT_EQ(text_line(out, sizeof out, Addr(sNames), c.n), static_cast<int>(c.out.size()));
    EXPECT_EQ(std::string(out), c.out);
}
INSTANTIATE_TEST_SUITE_P(Entries, GameTextLine, ::testing::ValuesIn(kLines),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpeechTest, TableOutsideTheImageGivesNoText) {
    static char out[64];
    EXPECT_EQ(text_line(out, sizeof out, 0, 0), 0);
    EXPECT_EQ(text_line(out, sizeof out, 0x0FFFFFF0u, 0), 0);  // unmapped, between the stack and the registers
    EXPECT_EQ(text_line(out, sizeof out, 0xFFFFFFF8u, 0), 0);
}

struct NameCase {
    const char *name;
    int chara;
    std::string out;
};
const NameCase kNamesCases[] = {
    {"name_and_form", 0, "Rook, Winter"},
    {"form_equal_to_name_left_out", 1, "Vale"},
    {"no_form", 2, "Mira"},
    {"random", 161, "Random"},
    {"locked", 162, "Locked"},
    {"custom", 163, "Custom characters"},
    {"empty", 164, "Empty"},
    {"unknown", 300, "Character 300"},
};
class FighterName : public SpeechTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FighterName, NamesACharacter) {
    const NameCase &c = GetParam();
    Build(sNames, {u"Rook", u"Vale", u"Mira"});
    Build(sForms, {u"Winter", u"Vale"});
    static char out[128];
    chara_name(out, sizeof out, Addr(sNames), Addr(sForms), c.chara);
    EXPECT_EQ(std::string(out), c.out);
}
INSTANTIATE_TEST_SUITE_P(Names, FighterName, ::testing::ValuesIn(kNamesCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpeechTest, NameCacheCountsFromWordOne) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 575; i++) names.push_back(u"N" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    static char out[64];
    for (u32 countWord : {0x900u, 0x803u}) {
        Build(sNames, names, countWord);
        Build(sForms, {});
        Port_CacheFighterNames(Addr(sNames), Addr(sForms));
        // 0x900 lies beyond the count rule: all 512 ids are read; 0x803 gives 511 entries.
        EXPECT_EQ(Port_CachedFighterName(510, out, sizeof out), 1);
        EXPECT_EQ(Port_CachedFighterName(511, out, sizeof out), countWord == 0x900u ? 1 : 0) << std::hex << countWord;
    }
    EXPECT_EQ(Port_CachedFighterName(600, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Port_CachedFighterName(-1, out, sizeof out), 0);
    Build(sNames, {u"Rook", u"", u"Mira"});
    Port_CacheFighterNames(Addr(sNames), 0);
    EXPECT_EQ(Port_CachedFighterName(1, out, sizeof out), 0);  // stand-in words are never cached
    EXPECT_EQ(Port_CachedFighterName(2, out, 3), 1);
    EXPECT_STREQ(out, "Mi");
}
}  // namespace

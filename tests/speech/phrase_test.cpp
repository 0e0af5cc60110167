// Phrase tables: language choice, own file over base file, the conversion check, the
// untranslated-phrase log, game texts to UTF-8 and word replacements.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "speech_support.h"

namespace {
// Phrase tables are text lines of a key, a tab and a translation, where the key is the 64-bit
// FNV-1a hash of the English phrase in hex, or "~" and a word to replace. The tests compute keys
// with Hash, write the tables into the test folder, and only then start speech and ask for phrases
// through PortA11y_Tr and its relatives. The conversion check is called directly, and the UTF-8
// cases add their table from memory. Throughout, a phrase without a usable translation must come
// back in English.
std::string Hash(const std::string &text) {
    unsigned long long h = 0xCBF29CE484222325ull;
    // The bytes must be unsigned: a signed char above 0x7F would extend its sign and flip the
    // upper bits of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    char buf[17];
    // Leading zeros are kept so that a key has 16 digits; a table line with a shorter key is not
    // used.
    snprintf(buf, sizeof buf, "%016llx", h);
    return buf;
}

TEST(PhraseHash, IsFnv1a64OfTheEnglishBytes) {
    // Every hashed key in these tests comes from the helper, so this known value ties it to the
    // standard and not just to itself.
    EXPECT_EQ(Hash("a"), "af63dc4c8601ec8c");  // the published FNV-1a-64 value
}

struct LangCase {
    const char *name;
    const char *env;      // QOR_A11Y_LANG, or null
    const char *setting;  // a11y_lang, or null
    const char *lang;
};
// The code is the run of leading letters in lower case, cut at three: "Es-AR" stops at the dash
// and gives "es", "fran" gives "fra". With no leading letter, as in "1x", it stays "en".
const LangCase kLangs[] = {
    {"english_in_capitals_with_region", "EN-gb", nullptr, "en"},
    {"region_after_underscore", "en_US.UTF-8", nullptr, "en"},
    {"other_language_with_region", "Es-AR", nullptr, "es"},
    {"three_letters_at_most", "fran", nullptr, "fra"},
    {"no_letters_stays_english", "1x", nullptr, "en"},
    {"setting_when_no_environment", nullptr, "pt-BR", "pt"},
    {"environment_beats_setting", "de", "pt", "de"},
};
class PhraseLang : public SpeechTest, public ::testing::WithParamInterface<LangCase> {};

TEST_P(PhraseLang, TakesTheLeadingLetters) {
    const LangCase &c = GetParam();
    if (c.env) setenv("QOR_A11Y_LANG", c.env, 1);
    else unsetenv("QOR_A11Y_LANG");
    if (c.setting) Port_SettingTextSave("a11y_lang", c.setting);
    Test_WriteFile(dir + "/a11y_" + std::string(c.lang) + ".txt", Hash("Options") + "\tX\n");
    StartLogged();
    EXPECT_STREQ(PortA11y_Lang(), c.lang);
    // A table file exists for English as well, but its "X" must not replace the built-in text.
    EXPECT_STREQ(PortA11y_Tr("Options"), strcmp(c.lang, "en") == 0 ? "Options" : "X");
}
INSTANTIATE_TEST_SUITE_P(Codes, PhraseLang, ::testing::ValuesIn(kLangs),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PhraseLang, OwnFileBeatsBaseFile) {
    setenv("QOR_A11Y_LANG", "es", 1);
    // The byte order mark must not spoil the first key, nor the carriage return end up in the
    // translation.
    Test_WriteFile(dir + "/a11y_es_own.txt", "\xEF\xBB\xBF" + Hash("Options") + "\tPropias\r\n");
    // "Options" is in both files and the own one wins, while "Music" is found only here. An empty
    // translation and a 15-digit key both leave the English phrase in place.
    Test_WriteFile(dir + "/a11y_es.txt", Hash("Options") + "\tOpciones\n" + Hash("Music") + "\tMusica\n" +
                                             "# comment\n" + Hash("Sound") + "\t\n" + Hash("Back").substr(1) +
                                             "\tshort hash\nno tab\n~\tempty word\n");
    StartLogged();
    EXPECT_STREQ(PortA11y_Tr("Options"), "Propias");
    EXPECT_STREQ(PortA11y_Tr("Music"), "Musica");
    EXPECT_STREQ(PortA11y_Tr("Sound"), "Sound");
    EXPECT_STREQ(PortA11y_Tr("Back"), "Back");
}

TEST_F(PhraseLang, BaseFileFallsBackToTheLanguageFolder) {
    setenv("QOR_A11Y_LANG", "es", 1);
    // The test's own folder gets no Spanish table here, so the phrase can only come from the
    // language folder.
    Test_WriteFile(dir + "/../lang/a11y_es.txt", Hash("Music") + "\tMusica\n");
    StartLogged();
    EXPECT_STREQ(PortA11y_Tr("Music"), "Musica");
    // The language folder sits beside the test's own folder, outside what the run sweeps away.
    std::error_code ignored;
    // The error_code overload doesn't throw, so a failed clean-up can't fail the test.
    std::filesystem::remove_all(dir + "/../lang", ignored);
}

struct ConvCase {
    const char *english, *translation;
    bool same;
};
// A translation serves as a printf format, so it must take the same arguments in the same order;
// otherwise formatting would read the wrong ones. Flags, width and length count too: "%2d" does
// not match "%02d", nor "%d" match "%ld". The words around them are free to change, and a lone %
// at the end is refused even when both texts agree.
const ConvCase kConv[] = {
    {"%d points", "%d puntos", true},
    {"%d of %s", "%s de %d", false},
    {"%d wins", "%n gana", false},
    {"%d wins", "%*d gana", false},
    {"Health %d%%", "%d%% de vida", true},
    {"%02d:%02d", "%02d.%02d", true},
    {"%02d:%02d", "%2d.%02d", false},
    {"%ld", "%d", false},
    {"%f", "%f", false},  // a conversion the speech layer never formats
    {"plain", "sin %s", false},
    {"%s", "", false},
    {"trailing %", "trailing %", false},
};
class PhraseConversions : public ::testing::TestWithParam<ConvCase> {};

TEST_P(PhraseConversions, MatchOnlyTheEnglishConversions) {
    const ConvCase &c = GetParam();
    EXPECT_EQ(PortA11y_SameConversions(c.english, c.translation), c.same) << c.english << " / " << c.translation;
}
INSTANTIATE_TEST_SUITE_P(Formats, PhraseConversions, ::testing::ValuesIn(kConv));

TEST_F(PhraseLang, MismatchedTranslationGivesTheEnglishText) {
    setenv("QOR_A11Y_LANG", "es", 1);
    // A key with a sense hashes the phrase, a bar and the sense, as in "Stage|screen".
    Test_WriteFile(dir + "/a11y_es.txt", Hash("%d wins") + "\t%n gana\n" + Hash("Round %d") + "\tRonda %d\n" +
                                             Hash("Stage|screen") + "\tEscenario\n" + Hash("Stage") + "\tFase\n" +
                                             Hash("Player %d|card") + "\tJugadora %s\n");
    StartLogged();
    EXPECT_STREQ(PortA11y_Tr("%d wins"), "%d wins");
    EXPECT_STREQ(PortA11y_Tr("Round %d"), "Ronda %d");
    EXPECT_STREQ(PortA11y_TrSense("screen", "Stage"), "Escenario");
    // No entry exists for the sense "episode", so the plain "Stage" entry answers.
    EXPECT_STREQ(PortA11y_TrSense("episode", "Stage"), "Fase");
    // The "card" entry has %s where the English has %d, and no plain entry exists to fall back on,
    // so the English text is returned.
    EXPECT_STREQ(PortA11y_TrSense("card", "Player %d"), "Player %d");
    EXPECT_STREQ(PortA11y_Label("Stage"), "Fase");
}

TEST_F(PhraseLang, UntranslatedPhraseIsLoggedOnceAcrossRuns) {
    setenv("QOR_A11Y_LANG", "es", 1);
    std::string missing = dir + "/a11y_untranslated.txt";
    // "Hello" comes twice in the first run and again in the second, yet may be logged once; the
    // second run must therefore take account of what the file already holds.
    for (const char *run : {"Hello|Hello|World", "Hello|New"}) {
        // Saved inside the loop because each pass ends by resetting the settings.
        Port_SettingSave("a11y_missing", 1);
        StartLogged();
        std::string phrases = run;
        // For "Hello|New" the bars are taken at 5 and, for the end, at 9; `at` then becomes 10,
        // past the size of 9, and the loop stops.
        for (size_t at = 0; at <= phrases.size();) {
            size_t bar = phrases.find('|', at);
            if (bar == std::string::npos) bar = phrases.size();
            PortA11y_Tr(phrases.substr(at, bar - at).c_str());
            at = bar + 1;
        }
        Restart();
        Port_SettingsResetForTest();
    }
    EXPECT_EQ(Test_ReadFile(missing),
              Hash("Hello") + "\tHello\n" + Hash("World") + "\tWorld\n" + Hash("New") + "\tNew\n");
}

struct Utf8Case {
    const char *name;
    std::u16string in;
    int cap;
    std::string out;
};
// `cap` counts bytes with the terminator, so 4 leaves "abc". In 6 bytes "ab " has no room for a
// three-byte character, and the trailing space goes too. "Calle" needs 6 bytes, so with 5 the word
// "St" stays. "Long one" has 8 bytes for text: the "a" and three two-byte letters make 7, and a
// fourth would be cut in half.
const Utf8Case kUtf8[] = {
    {"spaces_and_breaks_fold", u"  A\n  B  ", 64, "A B"},
    {"byte_order_mark_skipped", u"\uFEFFHi there", 64, "Hi there"},
    {"surrogate_pair", u"x\U0001F600y", 64, "x\xF0\x9F\x98\x80y"},
    {"lone_high_surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", 64, "ab"},
    {"lone_low_surrogate", std::u16string(u"a") + char16_t(0xDC00) + u"b", 64, "ab"},
    {"two_and_three_bytes", u"\u00e9\u3042", 64, "\xC3\xA9\xE3\x81\x82"},
    {"cut_before_a_character", u"ab \u3042", 6, "ab"},
    {"cut_at_the_capacity", u"abcdef", 4, "abc"},
    {"word_with_dot_replaced", u"St. Mary", 64, "Calle Mary"},
    {"word_without_dot_replaced", u"St Mary", 64, "Calle Mary"},
    {"inside_a_longer_word_left", u"Stage", 64, "Stage"},
    {"after_a_letter_left", u"ASt.", 64, "ASt."},
    {"next_to_utf8_left", u"\u00e9St", 64, "\u00e9St"},
    {"replacement_not_fitting_stops", u"St", 5, "St"},
    {"every_occurrence", u"Rd,Rd Rd", 64, "Camino,Camino Camino"},
    {"whole_text_translated", u"Game  over", 64, "Fin"},
    {"translation_cut_on_a_character", u"Long one", 9, "a\xC3\xA9\xC3\xA9\xC3\xA9"},
};
class PhraseUtf8 : public SpeechTest, public ::testing::WithParamInterface<Utf8Case> {};

TEST_P(PhraseUtf8, ConvertsGameTexts) {
    const Utf8Case &c = GetParam();
    std::string table = "~St.\tCalle\n~Rd\tCamino\n" + Hash("Game over") + "\tFin\n" + Hash("Long one") +
                        "\ta\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n";
    // All four lines must be accepted, two word replacements and two whole phrases, or the cases
    // below would test nothing.
    ASSERT_EQ(PortA11y_AddTableForTest(table.data(), table.size(), 1), 4);
    static char out[128];
    // The filler makes a missing terminator show up as extra characters in the comparison.
    memset(out, 0x55, sizeof out);
    int len = PortA11y_Utf8(out, c.cap, reinterpret_cast<const u16 *>(c.in.c_str()));
    EXPECT_EQ(std::string(out), c.out);
    EXPECT_EQ(len, static_cast<int>(c.out.size()));
}
INSTANTIATE_TEST_SUITE_P(Texts, PhraseUtf8, ::testing::ValuesIn(kUtf8),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PhraseUtf8, NoCapacityWritesNothing) {
    char out[2] = {'q', 'q'};
    // With no room even for the terminator, the buffer must stay untouched.
    EXPECT_EQ(PortA11y_Utf8(out, 0, reinterpret_cast<const u16 *>(u"abc")), 0);
    EXPECT_EQ(out[0], 'q');
}
}  // namespace

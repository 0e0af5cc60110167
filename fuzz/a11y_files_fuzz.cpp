// Phrase-table files as the speech layer reads them at start-up: the player's own table, the base
// table (beside the program, or in ../lang/ when it is not there) and the log of untranslated
// phrases, which is read back so that a phrase is logged once. Bytes 0-1 and 2-3 give the lengths
// of the own and base tables (0xFFFF: no base table beside the program, the same bytes in
// ../lang/); then the two tables, the rest is the log. Properties: a looked-up phrase keeps
// exactly the English text's printf conversions; a phrase missing from the tables and looked up
// twice is logged at most once.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "port/a11y/speech.h"
#include "port/core/env.h"
#include "port/core/settings.h"

namespace {
const char *const kPhrases[] = {"Options", "%d wins", "Round %d of %d", "%s, %s", "Health %d%%", "Zq unlisted %d"};
std::string sProgram, sLang;

u16 Word(const u8 *p) { return static_cast<u16>(p[0] | p[1] << 8); }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    const std::string dir = Fuzz_TempDir("a11y_files");
    sProgram = dir + "/program/";
    sLang = dir + "/lang/";
    Fuzz_WriteFile(dir + "/settings.txt", "a11y_missing=1\n", 15);
    std::filesystem::create_directories(sProgram);
    std::filesystem::create_directories(sLang);
    setenv("QOR_SETTINGS", (dir + "/settings.txt").c_str(), 1);
    setenv("QOR_A11Y_LANG", "es", 1);
    setenv("QOR_A11Y_LOG", "/dev/null", 1);
    unsetenv("QOR_A11Y_MISSING");
    Port_SettingsResetForTest();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4 || size > 256 * 1024) return 0;
    const size_t ownLen = Word(data), baseWord = Word(data + 2);
    const bool inLang = baseWord == 0xFFFF;
    const size_t baseLen = inLang ? 0 : baseWord;
    const u8 *p = data + 4, *end = data + size;
    const size_t own = std::min<size_t>(ownLen, static_cast<size_t>(end - p));
    const size_t base = std::min<size_t>(baseLen, static_cast<size_t>(end - p) - own);
    const std::string log(reinterpret_cast<const char *>(p + own + base), static_cast<size_t>(end - p) - own - base);

    PortA11y_ResetForTest();
    Port_EnvResetForTest();
    Fuzz_WriteFile(sProgram + "a11y_es_own.txt", p, own);
    const std::string basePath = sProgram + "a11y_es.txt", langPath = sLang + "a11y_es.txt";
    remove(basePath.c_str());
    remove(langPath.c_str());
    if (inLang) Fuzz_WriteFile(langPath, p + own, static_cast<size_t>(end - p) - own);
    else Fuzz_WriteFile(basePath, p + own, base);
    const std::string logPath = sProgram + "a11y_untranslated.txt";
    Fuzz_WriteFile(logPath, log.data(), log.size());
    PortA11y_SetBaseForTest(sProgram.c_str());
    PortA11y_Begin();

    for (int round = 0; round < 2; round++)
        for (const char *phrase : kPhrases) {
            const char *t = PortA11y_Tr(phrase);
            FUZZ_CHECK(t == phrase || PortA11y_SameConversions(phrase, t),
                       "\"%s\" took a translation with other conversions", phrase);
            PortA11y_TrSense("screen", phrase);
            PortA11y_Say(t, round);
        }
    static const u16 kText[] = {'S', 't', '.', ' ', ' ', 'R', 'd', '\n', 0xD83D, 0xDE00, 'x', 0};
    char out[64];
    const int len = PortA11y_Utf8(out, sizeof out, kText);
    FUZZ_CHECK(len >= 0 && len < static_cast<int>(sizeof out) && out[len] == 0, "text length %d", len);
    PortA11y_ResetForTest();

    // What this run appended to the log: the unlisted phrase at most once.
    const std::string after = Fuzz_ReadFile(logPath);
    FUZZ_CHECK(after.size() >= log.size() && after.compare(0, log.size(), log) == 0, "the log's old lines changed");
    const std::string added = after.substr(log.size());
    const std::string needle = "\tZq unlisted %d\n";
    const size_t first = added.find(needle);
    FUZZ_CHECK(first == std::string::npos || added.find(needle, first + 1) == std::string::npos,
               "a phrase was logged twice");
    return 0;
}

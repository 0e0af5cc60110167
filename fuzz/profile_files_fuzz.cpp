// The installer's files the game-data profile reads (language file, marker, allowed mask, the
// launcher's choice, the saved "game_language"), with the data folders present or not: the
// profile that runs is one of the three, installed when any is, and the environment points at it.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/game_profile.h"

namespace {
// Writes a file, making its folders first.
void WriteIn(const std::string &path, const void *data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Fuzz_WriteFile(path, data, size);
}
std::string sBase;

void Put(const std::string &rel, const std::string &bytes, bool present) {
    std::string path = sBase + "/" + rel;
    if (present) WriteIn(path, bytes.data(), bytes.size());
    else unlink(path.c_str());
}

// The next part of the input, up to a zero byte.
std::string Part(const u8 *&p, const u8 *end) {
    const u8 *start = p;
    while (p < end && *p) p++;
    std::string s(reinterpret_cast<const char *>(start), static_cast<size_t>(p - start));
    if (p < end) p++;
    return s;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sBase = Fuzz_TempDir("profile_files");
    if (chdir(sBase.c_str()) != 0) return 1;
    setenv("QOR_SETTINGS", (sBase + "/qor_settings.txt").c_str(), 1);
    Port_GameProfileProgramFolderForTest((sBase + "/prog/").c_str());
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2) return 0;
    const u8 flags = data[0];
    const bool external = data[1] & 1;
    const u8 *p = data + 2, *end = data + size;
    const std::string language = Part(p, end), marker = Part(p, end), ini = Part(p, end), choice = Part(p, end),
                      saved = Part(p, end).substr(0, 32);
    const char *other = flags & 0x80 ? "gamedata/languages/en" : "gamedata/languages/es";
    // Each input starts from an empty tree and no saved settings.
    for (const char *dir : {"/gamedata", "/prog", "/qor_settings.txt"}) std::filesystem::remove_all(sBase + dir);
    Put("gamedata/.krv-language", language, flags & 1);
    Put("gamedata/.installed-krv-b14rev2", marker, flags & 2);
    for (const char *f : {"/disc/MDRV_512.40", "/disc/BIN/KLXP.BIN"}) {
        Put(std::string("gamedata") + f, "x", flags & 4);
        Put(std::string(other) + f, "x", flags & 8);
    }
    Put(std::string(other) + "/.installed-krv-b14rev2", marker, flags & 16);
    Put("prog/mko/languages.ini", ini, flags & 32);
    Put("prog/mko/setup/selected-game-language", choice, !choice.empty());
    Put("prog/RODA/game-text/translations/labels/pt-BR.json", "{}", flags & 64);
    for (const char *sw : {"QOR_DATA", "KRV_RODA_ROOT", "QOR_MENU_FONT", "QOR_MENU_LANG", "KRV_PROFILE_SKIP_ONCE"})
        unsetenv(sw);
    if (external) setenv("QOR_DATA", "gamedata", 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    Port_GameProfileResetForTest();
    if (saved.find('\n') == std::string::npos && saved.find('=') == std::string::npos)
        Port_SettingTextSave("game_language", saved.c_str());

    Port_GameProfileInit();
    const int run = Port_GameProfileLanguage();
    FUZZ_CHECK(run >= 0 && run < kProfileCount, "profile %d", run);
    // A given data folder runs its own data, installed or not.
    // Without the wanted profile nor the base one, the other language runs even when only the
    // Portuguese profile is there (it is never a fallback).
    FUZZ_CHECK(external || Port_GameProfileAvailable(run) ||
                   (!Port_GameProfileAvailable(kProfileSpanish) && !Port_GameProfileAvailable(kProfileEnglish)),
               "profile %d runs but is not installed", run);
    FUZZ_CHECK(!external || run != kProfilePortuguese, "the Portuguese profile on a given data folder");
    FUZZ_CHECK(Port_GameProfileEnglish() == (run != kProfileSpanish), "English flag %d for profile %d",
               Port_GameProfileEnglish(), run);
    const char *dataRoot = getenv("QOR_DATA");
    const char *lang = getenv("QOR_MENU_LANG");
    // The base folder or the other language's folder below it, for the base's own language.
    FUZZ_CHECK(dataRoot && (!strcmp(dataRoot, "gamedata") || !strcmp(dataRoot, "gamedata/languages/es") ||
                            !strcmp(dataRoot, "gamedata/languages/en")),
               "data root %s", dataRoot ? dataRoot : "(unset)");
    FUZZ_CHECK(strcmp(dataRoot, "gamedata/languages/es") || run == kProfileSpanish, "Spanish root for profile %d", run);
    FUZZ_CHECK(strcmp(dataRoot, "gamedata/languages/en") || run != kProfileSpanish, "English root for profile %d", run);
    FUZZ_CHECK(lang && (run == kProfilePortuguese) == !strcmp(lang, "pt-BR"), "menu language %s for profile %d",
               lang ? lang : "(unset)", run);
    return 0;
}

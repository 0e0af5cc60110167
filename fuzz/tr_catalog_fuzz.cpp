// A translation catalogue of any of the three kinds: the reader's limits hold, and a broken
// wanted catalogue only falls back to the English labels (nothing else is lost). Every online-menu
// line taken keeps its source's conversions.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "../tests/support/tr_catalog_files.h"
#include "fuzz_support.h"
#include "menutext/tr_catalog.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/ui_text.h"

namespace {
// Writes a file, making its folders first.
void WriteIn(const std::string &path, const void *data, size_t size) {
    // create_directories accepts folders that already exist, so repeated calls for the same path
    // are fine; a real failure throws and ends the run.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Fuzz_WriteFile(path, data, size);
}
std::string sFolder;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    std::string base = Fuzz_TempDir("tr_catalog");
    sFolder = base + "/game-text";
    setenv("QOR_SETTINGS", "", 1);
    setenv("QOR_MENU_LANG", "es", 1);
    std::string en = trfile::Labels("en", "English", "");
    // Written once and left alone by the inputs, which only replace es.json. The checks on listing
    // and loading rest on this file staying valid.
    WriteIn(sFolder + "/translations/labels/en.json", en.data(), en.size());
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    TrReadLimits limits;
    TrFile file;
    if (TrCatalog_Parse(text, size, limits, file, nullptr)) {
        FUZZ_CHECK(file.entries.size() <= limits.maxEntries, "%zu entries", file.entries.size());
        std::unordered_set<std::string> ids;
        for (const TrEntry &e : file.entries) {
            // insert().second is false when the id is already in the set, so a repeated id fails
            // here.
            FUZZ_CHECK(ids.insert(e.id).second, "id %s kept twice", e.id.c_str());
            for (const std::string *s : {&e.id, &e.original, &e.text, &e.from})
                FUZZ_CHECK(s->find('\0') == std::string::npos, "a NUL kept in %s", e.id.c_str());
        }
    }
    // A header-only read gets at most kTrHeaderBytes, so a longer input is cut wherever that
    // falls, even inside a string. The result is ignored: the read only has to end cleanly.
    TrReadLimits header;
    header.headerOnly = true;
    TrCatalog_Parse(text, size < kTrHeaderBytes ? size : kTrHeaderBytes, header, file, nullptr);

    // The same bytes go in as all three kinds, so one input reaches each kind's reader.
    for (const char *kind : {"labels", "port", "ui"})
        WriteIn(sFolder + "/translations/" + kind + "/es.json", data, size);
    // The resets come before the listing and loading, so that state from the previous input does
    // not stand in for the files just written.
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    MenuTranslation_ResetForTest();
    UiText_ResetForTest();
    MenuTranslationOption options[8];
    int listed = MenuTranslation_List(sFolder.c_str(), options, 8);
    FUZZ_CHECK(listed >= 1, "the English catalogue is no longer listed");
    char reason[240];
    FUZZ_CHECK(MenuTranslation_Load(sFolder.c_str(), reason, sizeof reason) == 1, "nothing loaded: %s", reason);
    FUZZ_CHECK(MenuTranslation_StageNames() && MenuTranslation_Main(), "a loaded catalogue without its rows");

    // Parsed again with duplicates allowed and up to 65536 entries, to get source lines to look up
    // in what was loaded above.
    TrReadLimits port;
    port.duplicatesFail = false;
    port.maxEntries = 1u << 16;
    if (TrCatalog_Parse(text, size, port, file, nullptr))
        for (const TrEntry &e : file.entries) {
            const char *line = MenuTranslation_Line(e.original.c_str());
            // Null means no translation was taken for this source, so there is nothing to compare.
            if (!line) continue;
            char a[40], b[40];
            // The && order matters: strcmp runs only once both buffers have been filled.
            FUZZ_CHECK(MenuTranslation_Slots(e.original.c_str(), a, sizeof a) &&
                           MenuTranslation_Slots(line, b, sizeof b) && strcmp(a, b) == 0,
                       "\"%s\" taken as \"%s\"", e.original.c_str(), line);
        }
    return 0;
}

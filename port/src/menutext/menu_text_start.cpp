// The text module's first use: its folders, the European disc's ui catalogues, the translation
// catalogues of the menu language (unless the player is still to choose it) and whether a label
// catalogue is there. The text lock is always taken before the translation loader's own.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "port/core/env.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/ui_text.h"

namespace {
enum : int {
    kFolderBytes = 1024,
    kEuropeanReason = 300,
    kLoadReason = 240,
    kLabelsHeadBytes = 255,
};

// Process lifetime, under sTextLock: set by the first use and the boot language choice.
std::mutex sTextLock;
bool sStarted;
bool sEuropeanDone;
bool sAwaitLanguage;
bool sLabelsThere, sLabelsOld;  // a label catalogue of this version, an older one (for the font layer)
char sLabelDir[kFolderBytes];

long Millis(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// The label folder: QOR_MENU_FONT, else the data folder's "game-text".
void FindFolders() { MenuTranslation_TextFolder(sLabelDir, sizeof sLabelDir); }

// Loads the translations unless the boot language is still to be chosen; looks at labels.tsv.
void LoadLanguage() {
    if (MenuTranslation_BootPending()) {
        sAwaitLanguage = true;
        sLabelsThere = sLabelsOld = false;
        return;
    }
    if (sLabelDir[0]) {
        char reason[kLoadReason] = "";
        if (!MenuTranslation_Load(sLabelDir, reason, sizeof reason)) fprintf(stderr, "qor: menu translation: %s\n", reason);
    }
    sLabelsThere = sLabelsOld = false;
    const std::string path = std::string(sLabelDir) + "/labels.tsv";
    if (FILE *fp = fopen(path.c_str(), "rb")) {
        char line[kLabelsHeadBytes + 1] = "";
        if (!fgets(line, sizeof line, fp)) line[0] = 0;
        fclose(fp);
        if (strstr(line, "QOR menu text v13:")) sLabelsThere = true;
        else sLabelsOld = true;
    }
}
}  // namespace

void MenuText_Start() {
    std::lock_guard<std::mutex> g(sTextLock);
    if (sStarted) return;
    sStarted = true;
    FindFolders();
    if (sLabelDir[0] && !sEuropeanDone) {
        sEuropeanDone = true;
        char reason[kEuropeanReason] = "";
        const auto t0 = std::chrono::steady_clock::now();
        const int made = UiText_EuropeanOnStartup(sLabelDir, reason, sizeof reason);
        if (made > 0) fprintf(stderr, "qor: European disc: %s (%ld ms)\n", reason, Millis(t0));
        else if (made < 0) fprintf(stderr, "qor: European disc: no languages: %s (%ld ms)\n", reason, Millis(t0));
    }
    LoadLanguage();
}

int MenuText_BootLanguageChosen() {
    std::lock_guard<std::mutex> g(sTextLock);
    if (!sAwaitLanguage) return 1;
    // The European step does not run twice.
    FindFolders();
    LoadLanguage();
    sAwaitLanguage = false;
    return 1;
}

int MenuText_AwaitingLanguage() {
    std::lock_guard<std::mutex> g(sTextLock);
    return sAwaitLanguage ? 1 : 0;
}

void MenuText_StartResetForTest() {
    std::lock_guard<std::mutex> g(sTextLock);
    sStarted = sEuropeanDone = sAwaitLanguage = sLabelsThere = sLabelsOld = false;
    sLabelDir[0] = 0;
}

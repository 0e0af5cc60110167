// The text module's state and first use: its folders, the European disc's ui catalogues, the
// translation catalogues of the menu language (unless the player is still to choose it), whether a
// label catalogue is there, the font list and the faces of the three font uses. One lock guards it
// all and is always taken before the translation loader's own.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "menutext/font_face.h"
#include "menutext/font_list.h"
#include "menutext/menu_label.h"
#include "menutext/menu_text_state.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/ui_text.h"

namespace {
enum : int {
    kFolderBytes = 1024,
    kPathBytes = kFolderBytes + kFontTextBytes + 2,
    kEuropeanReason = 300,
    kLoadReason = 240,
    kLabelsHeadBytes = 255,
    kExeLinkMax = 1022,
    kRasterScaleMin = 2,
    kRasterScaleMax = 4,
};

const char kOriginal[] = "Original";
const char kNoListFolder[] = "port/third_party/fonts";

// Process lifetime, under sTextLock: set by the first use and the boot language choice; the font
// list is read once and never shrinks (a font that fails its check loses its uses).
std::mutex sTextLock;
bool sStarted;
bool sEuropeanDone;
bool sAwaitLanguage;
bool sFontsLoaded;
bool sLabelsLoaded;               // loaded since the last take
int sLabelCount;
bool sLabelsThere, sLabelsOld;  // a label catalogue of this version, an older one
bool sBuildAsked;               // a build was started in this run
char sFontDir[kFolderBytes];
char sDataDir[kFolderBytes];
char sLabelDir[kFolderBytes];
std::vector<MenuFont> sFonts;
// The faces of the three uses; their choice words are read without the lock.
FontFace sFont, sBattleFont, sSharedFont;
std::atomic<int> sFontChoice, sBattleChoice, sSharedChoice;
int sWantedId, sWantedBattleId;

// Use selector (MENU_TEXT_*) to the uses index of a MenuFont.
constexpr int kUseOf[MENU_TEXT_USES] = {FONT_MENU, FONT_DIALOGUE, FONT_BATTLE};

long Millis(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

bool ListOpens(const char *folder) {
    char path[kPathBytes];
    snprintf(path, sizeof path, "%s/fonts.tsv", folder);
    FILE *fp = fopen(path, "rb");
    if (!fp) return false;
    fclose(fp);
    return true;
}

// The font folder (QOR_FONTS, "fonts", the source tree's, beside the program), the data folder and
// the label folder (QOR_MENU_FONT, else the data folder's "game-text").
void FindFolders() {
    const char *fonts = Port_GetEnv(Sw::Fonts);
    if (fonts) {
        snprintf(sFontDir, sizeof sFontDir, "%s", fonts);
    } else if (ListOpens("fonts")) {
        snprintf(sFontDir, sizeof sFontDir, "fonts");
    } else {
        snprintf(sFontDir, sizeof sFontDir, "%s", kNoListFolder);
        if (!ListOpens(kNoListFolder)) {
            char exe[kFolderBytes];
            const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
            if (n >= 1 && n <= kExeLinkMax) {
                exe[n] = 0;
                if (char *slash = strrchr(exe, '/')) {
                    slash[1] = 0;
                    for (const char *sub : {"fonts", "../third_party/fonts"}) {
                        char dir[kFolderBytes];
                        if (snprintf(dir, sizeof dir, "%s%s", exe, sub) >= static_cast<int>(sizeof dir)) continue;
                        if (ListOpens(dir)) {
                            snprintf(sFontDir, sizeof sFontDir, "%s", dir);
                            break;
                        }
                    }
                }
            }
        }
    }
    const char *data = Port_GetEnv(Sw::Data);
    snprintf(sDataDir, sizeof sDataDir, "%s", data ? data : "gamedata");
    MenuTranslation_TextFolder(sLabelDir, sizeof sLabelDir);
}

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

void LoadFontList() {
    if (sFontsLoaded) return;
    sFontsLoaded = true;
    char path[kPathBytes];
    snprintf(path, sizeof path, "%s/fonts.tsv", sFontDir);
    FILE *fp = fopen(path, "rb");
    if (!fp) return;
    std::string text;
    char buf[kFontLineBytes];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    fclose(fp);
    FontList_Parse(text.data(), text.size(), sFonts);
}

// No current catalogue, and a listed font would letter menus or battles: build one, once per run.
void MaybeBuildLocked() {
    if (sAwaitLanguage || sLabelsThere || sBuildAsked || MenuLabels_MakeState() != 0 || !sLabelDir[0]) return;
    bool wanted = false;
    for (const MenuFont &f : sFonts) wanted = wanted || f.uses[FONT_MENU] || f.uses[FONT_BATTLE];
    if (!wanted) return;
    sBuildAsked = true;
    MenuLabels_StartLocked(sDataDir, sLabelDir, sLabelsOld);
}

// The first use, once per run, with the lock held.
void EnsureLocked() {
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
    LoadFontList();
    MaybeBuildLocked();
}

int FontCount() { return static_cast<int>(sFonts.size()); }

bool AvailableLocked(int choice, int setting) {
    if (choice == 0) return true;
    if (setting < 0 || setting >= MENU_TEXT_USES || choice < 1 || choice > FontCount()) return false;
    const MenuFont &f = sFonts[static_cast<size_t>(choice - 1)];
    return f.uses[kUseOf[setting]] && (setting == MENU_TEXT_DIALOGUE || sLabelsThere);
}

int ChoiceOfIdLocked(int id) {
    if (id == 0) return 0;
    for (int i = 0; i < FontCount(); i++)
        if (sFonts[static_cast<size_t>(i)].id == id) return i + 1;
    return 0;
}

// The saved id of choice c (1..N); 0 for "Original" or a choice past the list.
int IdOfChoiceLocked(int c) { return c >= 1 && c <= FontCount() ? sFonts[static_cast<size_t>(c - 1)].id : 0; }

// Opens and checks the face of choice c (1..N); a refusal is logged once and the font loses all
// its uses for the rest of the run.
bool OpenFaceLocked(int c, FontFace *face) {
    MenuFont &f = sFonts[static_cast<size_t>(c - 1)];
    char path[kPathBytes];
    snprintf(path, sizeof path, "%s/%s", sFontDir, f.file);
    const char *why = FontFace_Open(face, path);
    if (!why) return true;
    fprintf(stderr, "qor: font \"%s\" (%s) is not used: %s. The setting is back on \"Original\".\n", f.name, path, why);
    memset(f.uses, 0, sizeof f.uses);
    return false;
}

// The label catalogue, read on the first use after each take: the number of labels.
int LoadLabelsLocked() {
    if (!sLabelsThere) return 0;
    if (!sLabelsLoaded) {
        sLabelsLoaded = true;
        sLabelCount = MenuLabels_LoadLocked(sLabelDir);
    }
    return sLabelCount;
}

// Selects a menu (or battle) font; drops the cached label rows either way.
void SetLabelFontLocked(int choice, int setting, FontFace *face, std::atomic<int> &current, const char *what) {
    const int effective = AvailableLocked(choice, setting) ? choice : 0;
    if (effective == current.load()) return;
    MenuText_RowCacheClearLocked();
    FontFace_Close(face);
    current = 0;
    if (effective == 0) return;
    if (LoadLabelsLocked() == 0) return;
    if (!OpenFaceLocked(effective, face)) return;
    current = effective;
    fprintf(stderr, "qor: %s font: %s\n", what, sFonts[static_cast<size_t>(effective - 1)].name);
}

void SetSharedFontLocked(int choice) {
    const int effective = AvailableLocked(choice, MENU_TEXT_DIALOGUE) ? choice : 0;
    if (effective == sSharedChoice.load()) return;
    FontFace_Close(&sSharedFont);
    sSharedChoice = 0;
    if (effective == 0) return;
    if (!OpenFaceLocked(effective, &sSharedFont)) return;
    sSharedChoice = effective;
    fprintf(stderr, "qor: dialogue / UI font: %s\n", sFonts[static_cast<size_t>(effective - 1)].name);
}

// The id to keep as wanted after selecting by id: a choice that stayed Original while a catalogue
// is on its way (or the boot language is awaited) is selected when it arrives.
int WantedAfter(int id, int choice) {
    if (choice == 0 && id != 0 && (MenuLabels_MakeState() != 0 || sAwaitLanguage)) return id;
    return 0;
}
}  // namespace

void MenuText_Start() {
    MenuTextLock g;
    EnsureLocked();
}

int MenuText_BootLanguageChosen() {
    {
        MenuTextLock g;
        EnsureLocked();
        if (!sAwaitLanguage) return 1;
        // The European step does not run twice.
        FindFolders();
        LoadLanguage();
        sAwaitLanguage = false;
        MaybeBuildLocked();
    }
    // The Set…Id operations take the lock themselves.
    MenuText_SetFontId(Port_Setting("menu_font_id", 0));
    MenuText_SetBattleFontId(Port_Setting("battle_font_id", 0));
    MenuTextLock g;
    SetSharedFontLocked(ChoiceOfIdLocked(Port_Setting("text_font_id", 0)));
    return 1;
}

int MenuText_AwaitingLanguage() {
    MenuTextLock g;
    return sAwaitLanguage ? 1 : 0;
}

int MenuText_FontCount() {
    MenuTextLock g;
    EnsureLocked();
    return FontCount() + 1;
}

const char *MenuText_FontName(int choice) {
    MenuTextLock g;
    EnsureLocked();
    // The list never shrinks or moves after it is read: the name stays valid.
    if (choice < 1 || choice > FontCount()) return kOriginal;
    return sFonts[static_cast<size_t>(choice - 1)].name;
}

int MenuText_FontId(int choice) {
    MenuTextLock g;
    EnsureLocked();
    if (choice < 1 || choice > FontCount()) return 0;
    return sFonts[static_cast<size_t>(choice - 1)].id;
}

int MenuText_FontChoice(int id) {
    MenuTextLock g;
    EnsureLocked();
    return ChoiceOfIdLocked(id);
}

int MenuText_FirstFontId(int setting) {
    if (setting < 0 || setting >= MENU_TEXT_USES) return 0;
    MenuTextLock g;
    EnsureLocked();
    for (const MenuFont &f : sFonts)
        if (f.uses[kUseOf[setting]]) return f.id;
    return 0;
}

int MenuText_FontAvailable(int choice, int setting) {
    MenuTextLock g;
    EnsureLocked();
    return AvailableLocked(choice, setting) ? 1 : 0;
}

int MenuText_FontFile(int choice, char *out, int size) {
    MenuTextLock g;
    EnsureLocked();
    if (choice < 1 || choice > FontCount() || !out || size < 1) return 0;
    const MenuFont &f = sFonts[static_cast<size_t>(choice - 1)];
    if (!f.uses[FONT_MENU] && !f.uses[FONT_DIALOGUE] && !f.uses[FONT_BATTLE]) return 0;
    FontFace face;
    if (!OpenFaceLocked(choice, &face)) return 0;
    FontFace_Close(&face);
    snprintf(out, static_cast<size_t>(size), "%s/%s", sFontDir, f.file);
    return 1;
}

int MenuText_GetFont() { return sFontChoice.load(); }
int MenuText_GetBattleFont() { return sBattleChoice.load(); }
int MenuText_GetSharedFont() { return sSharedChoice.load(); }

void MenuText_SetFont(int choice) {
    MenuTextLock g;
    EnsureLocked();
    SetLabelFontLocked(choice, MENU_TEXT_MENU, &sFont, sFontChoice, "menu");
}

void MenuText_SetBattleFont(int choice) {
    MenuTextLock g;
    EnsureLocked();
    SetLabelFontLocked(choice, MENU_TEXT_BATTLE, &sBattleFont, sBattleChoice, "battle");
}

void MenuText_SetSharedFont(int choice) {
    MenuTextLock g;
    EnsureLocked();
    SetSharedFontLocked(choice);
}

void MenuText_SetFontId(int id) {
    MenuTextLock g;
    EnsureLocked();
    SetLabelFontLocked(ChoiceOfIdLocked(id), MENU_TEXT_MENU, &sFont, sFontChoice, "menu");
    sWantedId = WantedAfter(id, sFontChoice.load());
}

void MenuText_SetBattleFontId(int id) {
    MenuTextLock g;
    EnsureLocked();
    SetLabelFontLocked(ChoiceOfIdLocked(id), MENU_TEXT_BATTLE, &sBattleFont, sBattleChoice, "battle");
    sWantedBattleId = WantedAfter(id, sBattleChoice.load());
}

void MenuText_SetSharedFontId(int id) {
    MenuTextLock g;
    EnsureLocked();
    SetSharedFontLocked(ChoiceOfIdLocked(id));
}

int MenuText_FontIdToSave() {
    MenuTextLock g;
    EnsureLocked();
    return sWantedId ? sWantedId : IdOfChoiceLocked(sFontChoice.load());
}

int MenuText_BattleFontIdToSave() {
    MenuTextLock g;
    EnsureLocked();
    return sWantedBattleId ? sWantedBattleId : IdOfChoiceLocked(sBattleChoice.load());
}

int MenuText_RasterScale(int scale) {
    return scale < kRasterScaleMin ? kRasterScaleMin : scale > kRasterScaleMax ? kRasterScaleMax : scale;
}

std::mutex &MenuText_Lock() { return sTextLock; }

const FontFace *MenuText_SharedFaceLocked() { return sSharedChoice.load() ? &sSharedFont : nullptr; }

void MenuText_MakeStateForTest(int state) { MenuLabels_SetMakeStateForTest(state); }

void MenuText_LabelsTakenLocked(bool there) {
    sLabelsThere = there;
    sLabelsLoaded = false;
    sLabelCount = 0;
    const int menuId = sWantedId, battleId = sWantedBattleId;
    sWantedId = sWantedBattleId = 0;
    if (menuId && sFontChoice.load() == 0)
        SetLabelFontLocked(ChoiceOfIdLocked(menuId), MENU_TEXT_MENU, &sFont, sFontChoice, "menu");
    if (battleId && sBattleChoice.load() == 0)
        SetLabelFontLocked(ChoiceOfIdLocked(battleId), MENU_TEXT_BATTLE, &sBattleFont, sBattleChoice, "battle");
}

void MenuText_EnsureLocked() { EnsureLocked(); }
int MenuText_LabelCountLocked() { return LoadLabelsLocked(); }
int MenuText_FontCountLocked() { return FontCount(); }
bool MenuText_OffersLocked(int choice, int setting) {
    if (choice < 1 || choice > FontCount() || setting < 0 || setting >= MENU_TEXT_USES) return false;
    return sFonts[static_cast<size_t>(choice - 1)].uses[kUseOf[setting]] != 0;
}
bool MenuText_OffersAnyLocked(int choice) {
    return MenuText_OffersLocked(choice, MENU_TEXT_MENU) || MenuText_OffersLocked(choice, MENU_TEXT_DIALOGUE) ||
           MenuText_OffersLocked(choice, MENU_TEXT_BATTLE);
}
bool MenuText_AvailableLocked(int choice, int setting) { return AvailableLocked(choice, setting); }
bool MenuText_OpenChoiceLocked(int choice, FontFace *face) {
    return choice >= 1 && choice <= FontCount() && OpenFaceLocked(choice, face);
}
int MenuText_WantedMenuChoiceLocked() { return sAwaitLanguage && sWantedId ? ChoiceOfIdLocked(sWantedId) : 0; }
const FontFace *MenuText_MenuFaceLocked() { return sFontChoice.load() ? &sFont : nullptr; }
const FontFace *MenuText_BattleFaceLocked() { return sBattleChoice.load() ? &sBattleFont : nullptr; }

void MenuText_StartResetForTest() {
    MenuTextSheets_ResetForTest();
    MenuTextLines_ResetForTest();
    MenuTextLock g;
    MenuLabels_ResetForTest();
    sStarted = sEuropeanDone = sAwaitLanguage = sLabelsThere = sLabelsOld = sBuildAsked = false;
    sFontsLoaded = sLabelsLoaded = false;
    sLabelCount = 0;
    sLabelDir[0] = sFontDir[0] = sDataDir[0] = 0;
    sFonts.clear();
    FontFace_Close(&sFont);
    FontFace_Close(&sBattleFont);
    FontFace_Close(&sSharedFont);
    sFontChoice = sBattleChoice = sSharedChoice = 0;
    sWantedId = sWantedBattleId = 0;
    MenuText_RowCacheClearLocked();
}

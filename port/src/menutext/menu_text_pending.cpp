// Placeholders of the menu text layer until it is built: the base folder is the program's own
// folder; no substitute music; texts untranslated; no profile menu shown; no lettering, language
// art or online-menu text lines; no texture re-rendered or swapped.
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "port/core/pending.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"

PENDING int Port_KaelenCostumePath(const char *rel, char *out, int capacity) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) n = 0;
    exe[n] = 0;
    char *slash = strrchr(exe, '/');
    const char *base = ".";
    if (slash) {
        *slash = 0;
        base = exe;
    }
    int len = snprintf(out, static_cast<size_t>(capacity), "%s/%s", base, rel);
    return len >= 0 && len < capacity;
}

PENDING int Port_GameProfileAltMusicPath(int, int, char *, int) { return 0; }
PENDING unsigned MenuText_TexKey(unsigned, unsigned, int, unsigned, unsigned, int) { return 0; }
PENDING int MenuText_RasterScale(int scale) { return scale < 2 ? 2 : scale > 4 ? 4 : scale; }
PENDING unsigned MenuLabels_ArtKey() { return 0; }
PENDING void MenuText_Poll() {}
PENDING int MenuLabels_KrvMainItem(const char *, const char *, unsigned char *pictures[2]) {
    pictures[0] = pictures[1] = nullptr;
    return 0;
}
PENDING int MenuLabels_LanguageArtPixels(unsigned, unsigned char **pixels, unsigned *, unsigned *) {
    *pixels = nullptr;
    return 0;
}
PENDING unsigned MkoText_Version(unsigned) { return 0; }
PENDING void MenuLabels_ArtSwap(unsigned *, unsigned, unsigned) {}
PENDING void MenuText_NewTexture() {}
PENDING int MenuText_IsBattleTexture(const unsigned *, unsigned, unsigned, int) { return 0; }
PENDING int MenuText_IsSharedTexture(unsigned, unsigned) { return 0; }
PENDING int MenuText_WantsTexture(unsigned, unsigned, int, unsigned, unsigned) { return 0; }
PENDING int MenuText_MayHaveBattleTexture(unsigned, unsigned, int) { return 0; }
PENDING unsigned *MenuText_RenderGlyphs(const unsigned *, unsigned, unsigned, unsigned, unsigned, int, unsigned *,
                                        unsigned *) {
    return nullptr;
}
PENDING unsigned *MenuText_Render(const unsigned *, unsigned, unsigned, int, int, unsigned *, unsigned *) {
    return nullptr;
}
PENDING unsigned char *MkoText_Pixels(unsigned, unsigned *, unsigned *, unsigned *) { return nullptr; }

PENDING const unsigned short *UiText_TranslateLine(const void *, int, const unsigned short *text) { return text; }
PENDING const unsigned short *UiText_TranslateString(const unsigned short *str) { return str; }
PENDING void MenuText_RegisterGlyphs(unsigned, unsigned, const void *, int, int) {}
// One profile installed: the active one, so the picker is never needed and a choice of it needs
// no restart.
namespace {
int sProfileMenu;  // the picker's shown flag, as published
}  // namespace
PENDING int Port_GameProfileMenuActive() { return sProfileMenu; }
PENDING int Port_GameProfileLanguage() { return Port_GameProfileEnglish() ? 1 : 0; }
PENDING int Port_GameProfileAvailable(int profile) { return profile == Port_GameProfileLanguage(); }
PENDING int Port_GameProfilePrompt() { return 0; }
PENDING void Port_GameProfileMenuSet(int active, int, int) { sProfileMenu = active != 0; }
PENDING int Port_GameProfileChoose(int profile) { return profile == Port_GameProfileLanguage(); }
PENDING void MenuTranslation_SaveChoice(const char *) {}
PENDING int MenuText_BootLanguageChosen() { return 1; }
PENDING int Port_TrLine(const char *, char *, int) { return 0; }
PENDING const char *PortOnline_Text(const char *english) { return english; }
PENDING int MenuTranslation_Ensure() { return 1; }

// No rendered text lines yet: captions drawn with them show nothing.
PENDING int PortMko_TextId(const char *, int) { return -1; }
PENDING int PortMko_TextInfo(int, int) { return 0; }

// No name font of our own and no pictures of added stages: the disc's are shown.
PENDING void Port_NameFontSheets(GAddr, GAddr, GAddr) {}
PENDING GAddr Port_StageArt(int, int) { return 0; }

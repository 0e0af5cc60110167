// Placeholders of the online hub's game side until its pages are built: each page shows only its
// frame and takes only triangle (back to the hub page, or out of the hub from the hub and tag pages).
#include <cstring>

#include "menu/core/menu_families.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/core/pending.h"
#include "sys/pad.h"
#include "sys/snd.h"

// No page behaviour yet: triangle goes back (the blocked page to the page it refused); from the
// hub page, or the tag page of the tag-team menu, it leaves the hub for the main menu.
PENDING void Mk_PageUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    if (m->mode == MKO_PAGE_HUB) Ps_Prompt(0, "Enter");
    Ps_Prompt(2, "Back");
    if (!live || !(gPad[0].gamePressed & kGameTriangle)) return;
    Snd_PlaySe(1, 2);
    const bool tagMenu = PortMko_TagEntryNow() != 0;
    if (m->mode == MKO_PAGE_HUB || (tagMenu && m->mode == MKO_PAGE_TAG)) Mk_Leave(MKO_RESULT_MAIN_MENU);
    else if (m->mode == MKO_PAGE_BLOCKED) Mk_SetMode(m->blockBack);
    else Mk_SetMode(tagMenu ? MKO_PAGE_TAG : MKO_PAGE_HUB);
}
PENDING void Mk_PageShapes() {}
PENDING void Mk_PageTexts() {}
PENDING const char *Mk_Help() { return ""; }
PENDING void Mk_HubFooter() { Ps_PromptsDraw(); }
PENDING void Mk_NicknameGate() {}
PENDING s32 Mk_TagSectionSwitch() { return 0; }
PENDING void Mk_TagSection(s32 section) {
    if (MkoScreen *m = Mk()) m->tagSection = section == TAG_SPECTATOR ? TAG_LOCAL : section;
    Mk_SetMode(MKO_PAGE_TAG);
}
PENDING void Mk_TagHealthSettings(s32) {}
PENDING void Mk_LobbyOpen() { Mk_SetMode(MKO_PAGE_LOBBY); }
// The message as it is (English).
PENDING void Mk_LobbyLine(char *out, s32 size, const char *in) {
    if (!out || size < 1) return;
    const size_t n = in ? strnlen(in, static_cast<size_t>(size) - 1) : 0;
    if (n) memcpy(out, in, n);
    out[n] = 0;
}
PENDING void Mk_LobbyWindows() {}
PENDING void Mk_NameWindow() {}
PENDING s32 Mk_NowPlayingCaption() { return 0; }
PENDING void Mk_Speech() {}

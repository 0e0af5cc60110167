// The online hub's pages as the page loop and the page frame call them: each page's input, its
// shapes and texts, its help caption, the nickname gate, the tag sections, the lobby's windows
// and the speech cues. The loop and the frame (port_mko.h) hold what every page shares.
#pragma once
#include "port/core/types.h"

// The current page's update for one frame (input only when `live`), with its footer prompts.
void Mk_PageUpdate(s32 live);
// The current page's shapes (between the frame's band and its footer) and texts (after the title).
void Mk_PageShapes();
void Mk_PageTexts();
// The help caption of the current page and row (English; "" for none).
const char *Mk_Help();
// The hub page's community footer, drawn instead of the plain prompt row.
void Mk_HubFooter();
// The nickname gate of the online pages: may open the nickname page.
void Mk_NicknameGate();
// The tag section switch: 1 when it took the frame.
s32 Mk_TagSectionSwitch();
// Opens a tag section (TAG_LOCAL, TAG_ONLINE, TAG_SPECTATOR, TAG_CAMERA) on the tag page.
void Mk_TagSection(s32 section);
// Loads (0) or saves (1) the local tag battle's health rules.
void Mk_TagHealthSettings(s32 save);
// Enters the lobby page from wherever the hub is.
void Mk_LobbyOpen();
// One English lobby message localised into `out` (`size` bytes with the terminator).
void Mk_LobbyLine(char *out, s32 size, const char *in);
// The lobby page's windows, popups and chat window (texts pass), and the nickname page's entry
// window.
void Mk_LobbyWindows();
void Mk_NameWindow();
// On the replay catalogue page with a clip selected: the now-playing caption drawn in place of the
// help caption; 1 when it was.
s32 Mk_NowPlayingCaption();
// The speech cues of the current page, after its update.
void Mk_Speech();

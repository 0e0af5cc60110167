// State the text module's files share. Private to the text module.
#pragma once
#include <cassert>
#include <mutex>

#include "menutext/font_face.h"
#include "port/menutext/menu_translation.h"

// The module's one lock: fonts, faces, the label catalogue, the row cache, the dialogue sheets.
// Always taken before the translation loader's own lock.
std::mutex &MenuText_Lock();
// The text lock, checked to be taken outside the translation loader's lock.
struct MenuTextLock {
    std::lock_guard<std::mutex> g;
    MenuTextLock() : g((assert(!MenuTranslation_LockHeldHere()), MenuText_Lock())) {}
};
// The dialogue face while a dialogue font is chosen, else null (lock held).
const FontFace *MenuText_SharedFaceLocked();
// The dialogue sheets forgotten (tests; lock not held).
void MenuTextSheets_ResetForTest();

// Lock held for all below.
void MenuText_EnsureLocked();
// A catalogue build was taken: `there` when a list may be loaded (the next lookup loads it); the
// font ids wanted meanwhile are chosen.
void MenuText_LabelsTakenLocked(bool there);
// The loaded catalogue's label count, loading it on the first use after a take.
int MenuText_LabelCountLocked();
int MenuText_FontCountLocked();
// Whether the list offers a font (1..N) for a use, and whether it can serve it now.
bool MenuText_OffersLocked(int choice, int setting);
bool MenuText_OffersAnyLocked(int choice);
bool MenuText_AvailableLocked(int choice, int setting);
// Opens a listed font; a refusal turns its uses off.
bool MenuText_OpenChoiceLocked(int choice, FontFace *face);
// The menu font wanted by id while the boot language is awaited, else 0.
int MenuText_WantedMenuChoiceLocked();
// The open faces of the menu and battle choices, or null.
const FontFace *MenuText_MenuFaceLocked();
const FontFace *MenuText_BattleFaceLocked();
// Whether (tbp, cbp) is a registered dialogue sheet.
bool MenuText_SheetKnownLocked(unsigned tbp, unsigned cbp);
// Forgets the label rows drawn so far (a new menu or battle font draws them anew).
void MenuText_RowCacheClearLocked();
// Tests: the built-in digest of the position-help texture (0: unknown), and the row cache's bytes
// and rows (lock not held).
void MenuText_SetPositionHelpDigestForTest(unsigned long long digest);
size_t MenuText_RowCacheBytesForTest(int *rows);
// The line faces closed (tests; lock not held).
void MenuTextLines_ResetForTest();

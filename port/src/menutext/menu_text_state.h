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

// State the text module's files share. Private to the text module.
#pragma once
#include <mutex>

#include "menutext/font_face.h"

// The module's one lock: fonts, faces, the label catalogue, the row cache, the dialogue sheets.
// Always taken before the translation loader's own lock.
std::mutex &MenuText_Lock();
// The dialogue face while a dialogue font is chosen, else null (lock held).
const FontFace *MenuText_SharedFaceLocked();
// The dialogue sheets forgotten (tests; lock not held).
void MenuTextSheets_ResetForTest();

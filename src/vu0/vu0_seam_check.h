// The seam routine's developer check (private to the vector unit 0 library): with
// "QOR_SEAM_CHECK" naming the user's console program, each call runs the transliterated routine
// and the console routine's own words through an interpreter from the same state, and compares.
#pragma once
#include "vu0/types.h"

// Whether calls are checked; the first call reads the switch and loads the routine's words.
bool SeamCheck_On();
// One checked call: the transliterated results stay when the interpreter could not finish.
void SeamCheck_Call(RefVec4 *vtx, RefVec4 *work, const RefVec4 *mtx, const RefVec4 *ofs);

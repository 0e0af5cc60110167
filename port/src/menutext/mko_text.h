// The online-menu text lines: 128 rendered lines (ids 256 to 383) the added online screens and the
// costume captions draw by id. Private to the text module; tests see it through port/src.
#pragma once
#include "port/core/types.h"

enum : int {
    kMkoLines = 128,
    kMkoFirstId = 256,
    kMkoTextBytes = 128,  // at most 127 bytes and a terminator
};

// The line texture of a w x h coverage: W (a power of two) by 2 C, the text in the upper C rows
// and its outline of radius r in the lower C rows, white with console alpha. Null when memory is
// short; the caller frees it.
u32 *MkoText_Texture(const u8 *coverage, int w, int h, int radius, u32 *outW, u32 *outH);

// Tests: the clock the lines age by (milliseconds; a negative value is the real clock) and the
// lines forgotten.
void MkoText_SetNowForTest(long long ms);
void MkoText_ResetForTest();

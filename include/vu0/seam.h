// Seam vertices: a vertex bound to two bone matrices, transformed by both and blended by its
// weight into a finished GS vertex, in the exact instruction order of the console routine.
// The routine overwrites vf1..vf16 and vf19 (the axis registers and two current-matrix rows
// among them): callers restore the axes with Vu0_InitAxisRegs afterwards.
//
// Developer check: with "QOR_SEAM_CHECK" naming the user's console program, every call also runs
// the console routine's own instruction words through a small interpreter and compares.
#pragma once
#include "vu0/types.h"

// Quadword arrays in game memory:
//   vtx[7]:  [0] position xyz + weight w, [1] lighting normal, [2] texture coordinate,
//            outputs [3] GS position (12.4 x, y; w = 0xFFFF8000 when off the drawing area),
//            [5] texture coordinate x Q, [6] lighting coordinate x Q; [4] untouched
//   work[13]: [0..7] set-up outputs, [8..11] normal-light matrix, [12].w lighting scale
//   mtx[8]:  the two bone matrices; ofs[2]: the vertex offset in each bone's frame
// Reads the screen matrix vf24..vf27.
void ObjSeam_TransformVtx(RefVec4 *vtx, RefVec4 *work, const RefVec4 *mtx, const RefVec4 *ofs);
// The routine itself, without the check.
void seam_c(RefVec4 *vtx, RefVec4 *work, const RefVec4 *mtx, const RefVec4 *ofs);

// Check state (process lifetime; decided on the first call).
enum SeamCheckMode { kSeamCheckUnread, kSeamCheckOff, kSeamCheckOn, kSeamCheckFailed };
SeamCheckMode ObjSeam_CheckMode();
void ObjSeam_CheckCounts(u32 *checked, u32 *differed);
// Back to unread with zero counts (tests).
void ObjSeam_ResetForTest();

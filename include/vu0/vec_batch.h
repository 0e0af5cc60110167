#pragma once
#include "vu0/types.h"

// Several points a call of the vec.h routines, with the same bits (vec.h stays as it is, so that a
// new batch form does not rebuild every user of the vector routines).

// out[i] = Vec3_DistSq(a, &b[i]) for n points, in one host pass where it gives the same bits.
void Vec3_DistSqN(f32 *out, const Vec4 *a, const Vec4 *b, int n);

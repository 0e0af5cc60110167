#pragma once
#include "port/core/types.h"

// Whether a sphere at c, its radius grown by pad (the console's radius + pad, then c + r and c - r
// on each axis), is clear of the box [lo, hi] on some axis: 1 surely (c + r < lo or hi < c - r
// there), 0 surely not, -1 when it declines: a comparison too close to tell (a console add lands
// within a few units in the last place of its larger operand, far inside the slack taken), a
// value of 2^60 or more or a special pattern, or counted calls. The caller then runs the steps.
int Port_HostSphereClearOfBox(const u32 lo[3], const u32 hi[3], const u32 c[3], u32 radius, u32 pad);

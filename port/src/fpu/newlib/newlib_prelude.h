// Included before each newlib source file (see cmake/parts/float.cmake): the host's <math.h>
// is kept out, and `float` becomes NlFloat.
#pragma once
#include "newlib_float.h"

#define _MATH_H 1
#define _GLIBCXX_MATH_H 1
#define __OBSOLETE_MATH 1
#define float NlFloat

// Word layout for the float library built from newlib's sources: little-endian IEEE words,
// the library's default handling of exponent 255 and denormal patterns.
#pragma once
#define __IEEE_LITTLE_ENDIAN

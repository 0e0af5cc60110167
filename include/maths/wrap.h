// The console's 32-bit integer adds and subtracts wrap; the host's signed ones must not overflow,
// so they go through unsigned words.
#pragma once
#include "port/core/types.h"

inline s32 Wrap_Add(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }
inline s32 Wrap_Sub(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) - static_cast<u32>(b)); }

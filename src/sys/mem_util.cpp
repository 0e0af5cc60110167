// Alignment arithmetic and unaligned little-endian loads.
#include "sys/mem_util.h"

#include <cstring>

// Computes remainder, padding and round-up for power-of-two alignments, and reads values at
// unaligned addresses by copying their bytes. Unsigned wrap keeps the padding right: for 13 and 8,
// Rem is 5, Pad 3 and Up 16.
#define MEM_ALIGN(N)                                              \
    u32 Mem_Align##N##Rem(u32 x) { return x % N; }                \
    u32 Mem_Align##N##Pad(u32 x) { return (0u - x) % N; }         \
    u32 Mem_Align##N##Up(u32 x) { return x + (0u - x) % N; }
MEM_ALIGN(4)
MEM_ALIGN(8)
MEM_ALIGN(16)
MEM_ALIGN(32)
MEM_ALIGN(64)
MEM_ALIGN(128)
#undef MEM_ALIGN

namespace {
template <class T>
T Load(GAddr addr) {
    T v;
    memcpy(&v, Port_Ptr(addr), sizeof v);
    return v;
}
}  // namespace

u32 Mem_LoadWord(GAddr addr) { return Load<u32>(addr); }
u32 Mem_ReadU32(GAddr addr) { return Load<u32>(addr); }
s32 Mem_ReadS32(GAddr addr) { return Load<s32>(addr); }
f32 Mem_LoadFloat(GAddr addr) { return F32(Load<u32>(addr)); }
f32 Mem_ReadF32(GAddr addr) { return F32(Load<u32>(addr)); }
u16 Mem_LoadHalf(GAddr addr) { return Load<u16>(addr); }
// Zero-extended, so the bytes FF FF give 65535 here and -1 from Mem_ReadS16.
s32 Mem_ReadU16(GAddr addr) { return Load<u16>(addr); }
s16 Mem_ReadS16(GAddr addr) { return Load<s16>(addr); }

// Helpers for the vector unit 0 tests: values written as host floats where they are exact,
// compared by bit pattern.
#pragma once
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "vu0/vu0.h"
#include "vu0/insn.h"

inline u32 B(float f) {
    u32 b;
    memcpy(&b, &f, 4);
    return b;
}
inline f32 F(float f) { return F32(B(f)); }
// The host float with the same bits, for closeness checks and messages.
inline float HostFloat(f32 v) {
    float f;
    memcpy(&f, &v.bits, 4);
    return f;
}

constexpr u32 kOneBits = 0x3F800000, kNegZero = 0x80000000;

inline Vec4 V4(float x, float y, float z, float w) { return Vec4{F(x), F(y), F(z), F(w)}; }
inline Vec4 V4b(u32 x, u32 y, u32 z, u32 w) { return Vec4{F32(x), F32(y), F32(z), F32(w)}; }

inline Mtx44 Rows(Vec4 r0, Vec4 r1, Vec4 r2, Vec4 r3) {
    Mtx44 m;
    m.row[0] = r0;
    m.row[1] = r1;
    m.row[2] = r2;
    m.row[3] = r3;
    return m;
}

inline Mtx44 IdentityMtx() { return Rows(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, 1, 0), V4(0, 0, 0, 1)); }

inline std::string Hex(const Vec4 &v) {
    char s[64];
    snprintf(s, sizeof s, "(%08X %08X %08X %08X)", v.x.bits, v.y.bits, v.z.bits, v.w.bits);
    return s;
}
inline std::string Hex(const RefVec4 &v) {
    char s[64];
    snprintf(s, sizeof s, "(%08X %08X %08X %08X)", v.u[0], v.u[1], v.u[2], v.u[3]);
    return s;
}

// Bit-exact comparisons with readable failures.
#define EXPECT_VEC_BITS(actual, expected) EXPECT_EQ(Hex(actual), Hex(expected))
inline std::string Hex(const Mtx44 &m) {
    return "\n" + Hex(m.row[0]) + "\n" + Hex(m.row[1]) + "\n" + Hex(m.row[2]) + "\n" + Hex(m.row[3]);
}
#define EXPECT_MTX_BITS(actual, expected) EXPECT_EQ(Hex(actual), Hex(expected))

inline RefVec4 Q(u32 a, u32 b, u32 c, u32 d) { return RefVec4{.u = {a, b, c, d}}; }
inline void SetVf(int n, u32 a, u32 b, u32 c, u32 d) { gRefVu0.vf[n] = Q(a, b, c, d); }
inline void SetVf(int n, const Vec4 &v) { memcpy(&gRefVu0.vf[n], &v, 16); }
inline Vec4 VfVec(int n) {
    Vec4 v;
    memcpy(&v, &gRefVu0.vf[n], 16);
    return v;
}
inline Mtx44 CurMtx() {
    Mtx44 m;
    Vu0Cur_StoreMtx(&m);
    return m;
}

// Every test starts from the start-up state: zeroed file, then Vu0_Init.
class Vu0Test : public ::testing::Test {
protected:
    void SetUp() override {
        Vu0_ResetState();
        Vu0_Init();
    }
};

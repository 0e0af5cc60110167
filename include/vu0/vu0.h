// The vector unit 0 library: matrices and vectors worked on in the register file `gRefVu0`
// (port/vu0_insn.h). Each routine is a fixed instruction sequence, so both its results and the
// registers it leaves (scratch vf4..vf12, ACC, Q, status, gpr0..gpr7) are the console's.
//
// Register conventions every routine relies on (set by Vu0_Init):
//   vf0 = (0, 0, 0, 1); axis registers vf1 = (0, 0, 1, 0), vf2 = (0, 1, 0, 0), vf3 = (1, 0, 0, 0)
//   vf12 = (sin, cos, ...) of the last Vu0_SinCos
//   vf16..vf19 current matrix ("Vu0Cur_"), vf20..23 clip, vf24..27 screen, vf28..31 view
//   vi15 + data memory: the matrix stack, a ring of 64 matrices (256 quadwords)
// Row vectors throughout: v x M. "a . b" below is the row-major product (rows of b mapped by a
// give b . a, as `Mtx_Mul` documents). Pointers are host pointers; any of a routine's matrices
// may be the same matrix unless a routine says otherwise.
#pragma once
#include "vu0/types.h"

// ---- Start-up --------------------------------------------------------------------------------

// Seeds the float random register, sets vf0..vf3, an identity current matrix and an empty stack,
// then seeds the game generator. The clip, screen and view sets and the ring are left as they are.
// (Declared in sys/startup.h too.)
void Vu0_Init();
void Vu0_CheckState();
void Vu0_Stub0();
void Vu0_Stub1();
void Vu0_Stub2();
void Vu0_Stub3();
void Vu0_Stub4();
void Vu0_Stub5();
void Vu0_Stub6();
void Vu0_Stub7();
void Vu0_Stub8();

// ---- Axis registers and memory matrices ----------------------------------------------------

void Vu0_InitAxisRegs();  // rebuilds vf1..vf3 from vf0 (after the seam routine overwrote them)
void Mtx_StoreIdentity(Mtx44 *m);
void Mtx_StoreIdentityRot(Mtx44 *m);  // rows 0..2 only
void Mtx_ClearTrans(Mtx44 *m);        // row 3 = (0, 0, 0, 1)
void Mtx_GetTrans(Vec4 *v, const Mtx44 *m);
void Mtx_SetTrans(Mtx44 *m, const Vec4 *v);
void Mtx_Copy(Mtx44 *dst, const Mtx44 *src);
void Mtx_SetRows(Mtx44 *m, const Vec4 *r0, const Vec4 *r1, const Vec4 *r2, const Vec4 *r3);

// ---- Current matrix and its stack ------------------------------------------------------------

void Vu0Cur_Init();  // identity built from vf0 alone; empty stack
void Vu0Cur_LoadIdentity();
void Vu0Cur_LoadIdentityRot();  // rows 0..2
void Vu0Cur_ClearTrans();
void Vu0Cur_LoadMtx(const Mtx44 *m);
void Vu0Cur_StoreMtx(Mtx44 *m);
void Vu0Cur_GetTrans(Vec4 *v);
void Vu0Cur_SetTrans(const Vec4 *v);

// The stack keeps no count: a 65th outstanding push overwrites the oldest matrix, a pop from an
// empty stack reads the ring's top quadwords and leaves depth -1. Callers pair push and pop.
void Vu0Cur_Push();
void Vu0Cur_Pop();
void Vu0Cur_PopN(int n);  // n pops at once; n <= 0 does nothing
void Vu0Cur_ResetStack();
int Vu0Cur_GetStackDepth();  // vi15 as signed 16-bit / 4, truncated toward zero
int Vu0Cur_IsStackUsed();

// ---- Products, transforms and rotations ------------------------------------------------------

void Mtx_Mul(Mtx44 *dst, const Mtx44 *a, const Mtx44 *b);  // dst = b . a (rows of b through a)
void Vu0Cur_MulMtx(const Mtx44 *m);                         // current = m . current
void Vu0Cur_MulMtxRev(const Mtx44 *m);                      // current = current . m
void Vu0Cur_MulVec4(Vec4 *out, const Vec4 *v);              // out = v x current
void Vu0Cur_MulVec3(Vec4 *out, const Vec4 *v);              // xyz of v x current, w = v.w
void Mtx_Translate(Mtx44 *dst, const Mtx44 *src, const Vec4 *v);       // row 3.xyz += v.xyz
void Vu0Cur_Translate(const Vec4 *v);
void Mtx_TranslateLocal(Mtx44 *dst, const Mtx44 *src, const Vec4 *v);  // row 3 = v x src
void Vu0Cur_TranslateLocal(const Vec4 *v);
void Mtx_Transpose(Mtx44 *dst, const Mtx44 *src);
void Vu0Cur_Transpose();
// Inverse of rotation + translation: rows 0..2 transposed with w = 0, row 3 = (-(row_i . t), t.w).
// No check that the rotation is orthonormal.
void Mtx_InverseRT(Mtx44 *dst, const Mtx44 *src);
void Vu0Cur_InverseRT();
void Mtx_ScaleDiag(Mtx44 *dst, const Mtx44 *src, const Vec4 *v);  // m[i][i] *= v[i], i < 3
void Mtx_ScaleDiagUniform(Mtx44 *dst, const Mtx44 *src, f32 s);
void Vu0Cur_ScaleDiag(const Vec4 *v);
void Vu0Cur_ScaleDiagUniform(f32 s);

// vf12.x = sin, vf12.y = cos of `angle` (radians, not reduced) by the unit's polynomial.
void Vu0_SinCos(f32 angle);

// dst = src . R: rows turn about the axis. The StgVu_ forms (stage code) turn Z and X the other
// way; StgVu_RotateY equals Vu0Cur_RotateY.
void Mtx_RotateX(Mtx44 *dst, const Mtx44 *src, f32 angle);
void Mtx_RotateY(Mtx44 *dst, const Mtx44 *src, f32 angle);
void Mtx_RotateZ(Mtx44 *dst, const Mtx44 *src, f32 angle);
void Vu0Cur_RotateX(f32 angle);
void Vu0Cur_RotateY(f32 angle);
void Vu0Cur_RotateZ(f32 angle);
void StgVu_RotateX(f32 angle);
void StgVu_RotateY(f32 angle);
void StgVu_RotateZ(f32 angle);
void Mtx_RotateZXY(Mtx44 *dst, const Mtx44 *src, const Vec4 *angles);  // z, then x, then y
void Mtx_RotateXYZ(Mtx44 *dst, const Mtx44 *src, const Vec4 *angles);  // x, then y, then z
void Vu0Cur_RotateZXY(const Vec4 *angles);
void Vu0Cur_RotateXYZ(const Vec4 *angles);
void Mtx_RotateZXYTranslate(Mtx44 *dst, const Mtx44 *src, const Vec4 *angles, const Vec4 *pos);
void Vu0Cur_RotateZXYTranslate(const Vec4 *angles, const Vec4 *pos);

// ---- Matrix-vector products, projection, clip/screen/view sets ----------------------------

// v x rows (16 floats), four lanes: ((r0*v.x + r1*v.y) + r2*v.z) + r3*v.w, vector-unit rules.
Vec4 mtx_apply(const f32 rows[16], Vec4 v);
void Mtx_MulVec4(Vec4 *out, const Mtx44 *m, const Vec4 *v);
// Mtx_MulVec4 of the points v[0..n) (n at most 16), several a product where the host takes them;
// the points are read before any output is written: out may lie exactly over v (not over m).
void Mtx_MulVec4N(Vec4 *out, const Mtx44 *m, const Vec4 *v, int n);
void Mtx_MulVec3(Vec4 *out, const Mtx44 *m, const Vec4 *v);  // w = v.w
void Vec4_RotateEuler(Vec4 *out, const Vec4 *angles, const Vec4 *v);  // current untouched
void Vu0Cur_RotEulerMulVec4(Vec4 *out, const Vec4 *angles, const Vec4 *v);  // current keeps it
void Vu0Cur_RotEulerMulVec3(Vec4 *out, const Vec4 *angles, const Vec4 *v);
void Vu0Cur_RotateYXZ(const Vec4 *rot);

// Projection: p = v x matrix, q = 1 / p.w, (x', y', z') = p.xyz * q. A GS point is
// (x' and y' in 12.4 fixed point, z' and the undivided w as integers). The on-screen test passes
// for 0 < x' < 4096, 0 < y' < 4096 and w > 0 (open bounds).
void Vu0Cur_ProjectInt(IVec4 *out, const Vec4 *v);
void Mtx_ProjectInt(IVec4 *out, const Mtx44 *m, const Vec4 *v);
int Vu0Cur_ProjectPoint(IVec4 *out, const Vec4 *v);
int Mtx_ProjectPoint(IVec4 *out, const Mtx44 *m, const Vec4 *v);
// n points in order; returns 0 at the first point off screen (later outputs untouched), else 1.
int Vu0Cur_ProjectPoints(IVec4 *out, const Vec4 *v, int n);
int Mtx_ProjectPoints(IVec4 *out, const Mtx44 *m, const Vec4 *v, int n);
// Every one of n (at most 16) points, without the on-screen test: the products in one batch. All
// points are read before an output is written; writes no register.
void Vu0Cur_ProjectEach(IVec4 *out, const Vec4 *v, int n);
// The same through m: each point as Mtx_ProjectPoint gives it.
void Mtx_ProjectEach(IVec4 *out, const Mtx44 *m, const Vec4 *v, int n);
// Also the texture vector stq = (uv.x*q, uv.y*q, q, uv.w).
int Vu0Cur_ProjectPointStq(IVec4 *out, Vec4 *stq, const Vec4 *v, const Vec4 *uv);
int Mtx_ProjectPointStq(IVec4 *out, Vec4 *stq, const Mtx44 *m, const Vec4 *v, const Vec4 *uv);
// The multi-point forms build stq in vf7 (current) or vf14 (given matrix): each stq[i].w is that
// register's w as it stood before the call.
int Vu0Cur_ProjectPointsStq(IVec4 *out, Vec4 *stq, const Vec4 *v, const Vec4 *uv, int n);
int Mtx_ProjectPointsStq(IVec4 *out, Vec4 *stq, const Mtx44 *m, const Vec4 *v, const Vec4 *uv, int n);

// Fixed register sets. SetMulMtx(a, b) reads both first, then loads b . a.
void Vu0Clip_LoadMtx(const Mtx44 *m);
void Vu0Clip_StoreMtx(Mtx44 *m);
void Vu0Clip_SetMulMtx(const Mtx44 *a, const Mtx44 *b);
void Vu0Screen_LoadMtx(const Mtx44 *m);
void Vu0Screen_StoreMtx(Mtx44 *m);
void Vu0Screen_SetMulMtx(const Mtx44 *a, const Mtx44 *b);
void Vu0View_LoadMtx(const Mtx44 *m);
void Vu0View_StoreMtx(Mtx44 *m);
void Vu0View_SetMulMtx(const Mtx44 *a, const Mtx44 *b);

// View builders. Both keep the current matrix (push first, pop last: four ring quadwords above
// the stack pointer are overwritten) and use its registers as scratch.
// view = rotation about x, then z, then y, with `trans` carried through it as row 3.
void Vu0View_SetRotTrans(const Vec4 *rot, const Vec4 *trans);
// Moves the view by trans, then turns its axis rows about y, then z, then x.
void Vu0View_ApplyTransRot(const Vec4 *rot, const Vec4 *trans);

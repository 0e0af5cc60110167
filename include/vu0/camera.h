// Special matrices of the vector unit 0 library: the camera (world-to-view) matrix, the
// normal-light matrix, the view-to-screen matrix, the drop-shadow projection and the Euler
// angles of a matrix's z axis. Fixed instruction sequences with the vector-unit rules; they
// leave scratch registers (vf4..vf8, ACC, Q, status, gpr0..gpr7) as the console does.
#pragma once
#include "vu0/types.h"

// m = inverse of the camera matrix with z axis zdir, x axis in the plane ydir x zdir, at pos.
// The stored y axis is recomputed from z and x.
void Mtx_MakeCamera(Mtx44 *m, const Vec4 *pos, const Vec4 *zdir, const Vec4 *ydir);
// Columns 0..2 = the three reversed, normalised light directions; column 3 = (0, 0, 0, 1).
void Mtx_MakeNormalLight(Mtx44 *m, const Vec4 *l0, const Vec4 *l1, const Vec4 *l2);
// rows (scrz*ax, 0, 0, 0), (0, scrz*ay, 0, 0), (cx, cy, o, 1), (0, 0, l, 0) with the depth
// range mapped by l and o.
void Mtx_MakeViewScreen(Mtx44 *m, f32 scrz, f32 ax, f32 ay, f32 cx, f32 cy, f32 zmin, f32 zmax, f32 nearz,
                        f32 farz);
// Projection onto the plane fa*x + fb*y + fc*z = 1: from the point lp (mode != 0) or along the
// direction lp (mode 0). lp.w is not read.
void Mtx_MakeDropShadow(Mtx44 *m, const Vec4 *lp, f32 fa, f32 fb, f32 fc, int mode);
// angles.y = turn and angles.x = pitch of m's z axis, angles.z = 0; angles.w not written.
void Mtx_AxisZToEuler(Vec4 *angles, const Mtx44 *m);
// The same for the current matrix, whose translation is added to the axis (as the console does).
void Vu0Cur_AxisZToEuler(Vec4 *angles);

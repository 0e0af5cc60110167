// Sphere walks that skip whole subtrees of a stage mesh lying certainly outside the sphere.
// Only for meshes whose every node box holds its children's boxes and its leaf's triangle (the
// stage file check notes them): then every triangle under a skipped node would have failed the
// sphere-triangle test with no effect, so the callbacks see the same hits in the same order.
#pragma once
#include "battle/stage/col.h"

// Noted by the file check for a mesh whose boxes bound what lies under them; forgotten when the
// mesh base changes (a stage is bound or reset).
void ColMesh_NoteBounded(GAddr mesh);
int ColMesh_IsBounded(GAddr mesh);
void ColMesh_ForgetBounded();

// Box compares by the console compare rule: outer holds inner (or the point) on every axis.
int ColBox_Holds(const ColBox *outer, const ColBox *inner);
int ColBox_HoldsPoint(const ColBox *box, const Vec4 *pt);

// ColMesh_WalkBox for a callback that takes only triangles ColSphere_TestTri accepts against
// *sphere, and changes nothing for the others: on a noted mesh, subtrees whose box is certainly
// outside the sphere are skipped. The sphere is read at each node (a callback may move it).
int ColMesh_WalkSphere(const ColMesh *mesh, const ColBox *box, const CpSphere *sphere, void *ctx, ColWalkCb cb);

// Tests: 0 walks every mesh as ColMesh_WalkBox does (the reference), 1 (the default) skips.
void ColWalk_SetSphereSkipForTest(int on);

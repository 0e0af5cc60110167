// Stage world collision primitives: boxes, oriented boxes, spheres, capsules, sweeps, segments,
// rays, planes and triangles, and the walk over a stage collision mesh (a tree of boxes whose
// leaves name triangles). Every float goes through the console operations in a fixed order, so
// replays and online play see the same results everywhere.
//
// Two families name the same shapes: Col (mesh walk, oriented box) and Cp (spheres, capsules,
// sweeps, triangles). Types of one stem are one type.
#pragma once
#include "maths/rigid.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

using ColVec = Vec4;
using CpVec = Vec4;

// An axis-aligned box; the empty box runs from +1e10 to -1e10.
struct ColBox {
    f32 min[3];
    f32 max[3];
};
static_assert(sizeof(ColBox) == 24);
using CpBox = ColBox;

struct ColSeg {
    Vec4 a, b;
};
using CpSeg = ColSeg;

struct ColRay {
    Vec4 origin;
    Vec4 dir;  // unit length when built from a segment
};
using CpRay = ColRay;

// A sphere: centre (w 1.0), radius and its square, kept in step by every setter.
using CpSphere = RigidSphere;

struct CpCapsule {
    Vec4 a, b;
    f32 radius;
};
static_assert(sizeof(CpCapsule) == 48);

// Three corners, then the unit normal with the plane offset d in w (n.p = d on the plane).
struct CpTri {
    Vec4 v[3];
    Vec4 nrm;
};
static_assert(sizeof(CpTri) == 64);

// A sphere swept along a capsule's segment.
struct CpSweep {
    CpCapsule cap;
    CpSphere sphere;  // the moving sphere at the start
    Vec4 delta;       // cap.b - cap.a
    Vec4 dir;         // delta / length, or (0, 0, 0, 1)
    f32 length;
    u32 pad[3];
};
static_assert(sizeof(CpSweep) == 128);

// An oriented box. Corner k has +x when bit 0 is clear, +y when bit 1 is clear, +z when bit 2 is
// clear, each scaled by the half extents.
struct ColObb {
    Vec4 center;
    Vec4 half;  // w 1.0
    Vec4 axis[3];
    Mtx44 mtx;  // rows: x axis, y axis, z axis, translation
    Vec4 local[8];
    Vec4 world[8];
};
static_assert(sizeof(ColObb) == 400);
using CpObb = ColObb;

// ---- the stage collision mesh (a block of the stage file; offsets count words from the mesh base) ----
struct ColMesh {
    s32 nodeCount;  // 0 or less: empty
    s32 unk4;
    s32 unk8;
    s32 nodeOfs;
    s32 polyOfs;
    s32 vtxOfs;
};
static_assert(sizeof(ColMesh) == 24);

// A tree node: right -1 makes a leaf whose left is its triangle (-1: an empty leaf).
struct ColNode {
    ColBox box;
    s32 left;
    s32 right;
};
static_assert(sizeof(ColNode) == 32);

// Triangle flag bits the queries read.
enum : u32 {
    kColPolyNoTrace = 0x08000000,     // out of traces, pushes, sweeps and ground probes
    kColPolyNoSweep = 0x04000000,     // also out of sphere sweeps
    kColPolyNoShadow = 0x02000000,    // takes no shadows
    kColPolyFlatShadow = 0x01000000,  // takes shadows only when nearly flat
    kColPolySkipMask = 0x00000060,    // out of sweeps and shadows
};

struct ColPoly {
    s32 flags;
    s32 vtx[3];
    Vec4 nrm;  // w: plane offset
};
static_assert(sizeof(ColPoly) == 32);

// A walk callback: a leaf node and the caller's context; 1 when the leaf's triangle counts.
using ColWalkCb = int (*)(const ColNode *leaf, void *ctx);

// ---- setters and small helpers ----
void ColBox_SetCenterHalf(ColBox *box, const Vec4 *center, const Vec4 *half);
void ColBox_AddPoint(ColBox *box, Vec4 *pt);  // writes pt.w = 1.0
void ColBox_AddPointKeepW(ColBox *box, const Vec4 *pt);
void ColBox_GetCenter(const ColBox *box, Vec4 *out);
void ColBox_GetHalf(const ColBox *box, Vec4 *out);
void ColBox_GetSize(const ColBox *box, Vec4 *out);
void ColBox_SetEmpty(ColBox *box);
void ColSphere_Set(CpSphere *sph, const Vec4 *pos, f32 radius);
void ColCapsule_Set(CpCapsule *cap, const Vec4 *a, const Vec4 *b, f32 radius);
void ColSeg_Set(ColSeg *seg, const Vec4 *a, const Vec4 *b);
void ColSeg_Set2(ColSeg *seg, const Vec4 *a, const Vec4 *b);
void ColTri_Set(CpTri *tri, const Vec4 *a, const Vec4 *b, const Vec4 *c, const Vec4 *nrm);
void ColRay_FromSeg(ColRay *ray, const ColSeg *seg);
void ColSweep_FromCapsule(CpSweep *sw, const CpCapsule *cap);
void ColSeg_GetMidpoint(const ColSeg *seg, Vec4 *out);
void ColSeg_GetMidpoint3(Vec4 *out, const ColSeg *seg);
void ColCapsule_GetLongSeg(ColSeg *out, const CpCapsule *cap);
void ColCapsule_GetLongSegDir(ColSeg *out, Vec4 *dir, const CpCapsule *cap);
void ColCapsule_GetBoundSphere(CpSphere *out, const CpCapsule *cap);
void ColBounds_OfSeg(ColBox *box, const ColSeg *seg);
void ColBounds_OfSphere(ColBox *box, const CpSphere *sph);
void ColBounds_AddSphere(ColBox *box, const CpSphere *sph);
void ColBounds_OfCapsule(ColBox *box, const CpCapsule *cap);
void ColBounds_OfObb(ColBox *box, const ColObb *obb);
int Col_NearEq(f32 a, f32 b, f32 eps);
void ColTri_GetPoint(Vec4 *out, const CpTri *tri, f32 s, f32 t);
void ColObb_Init(ColObb *obb, const Vec4 *center, f32 hx, f32 hy, f32 hz);
void ColObb_Update(ColObb *obb, const Mtx44 *mtx);

// ---- tests (0/1 unless said) ----
int ColBox_Overlaps(const ColBox *a, const ColBox *b);  // touching boxes overlap
int ColNode_TestBox(const ColNode *node, const ColBox *box);
int ColBox_ContainsPoint(const ColBox *box, const Vec4 *pt);  // inclusive
int ColBox_HasVolume(const ColBox *box);
// Entry point of a ray into a box (the origin itself when it starts inside).
int ColBox_ClipRay(const ColBox *box, const ColRay *ray, Vec4 *out);
int ColBox_TestSegment(const ColBox *box, const ColSeg *seg);
int ColSphere_TestSphere(const CpSphere *a, const CpSphere *b);
int ColSphere_ContactSphere(const CpSphere *a, const CpSphere *b, Vec4 *nrm, Vec4 *pos, f32 *depth);
// First contact time of two moving spheres, in whole movements (may be above 1).
int ColSphere_SweepSphere(const CpSphere *a, const CpSphere *b, const Vec4 *moveA, const Vec4 *moveB, f32 *t);
// The same with the relative movement (moveB - moveA) and its squared length already taken: one
// mover against many spheres that stand still.
int ColSphere_SweepMoved(const CpSphere *a, const CpSphere *b, const Vec4 *move, f32 moveSq, f32 *t);
int ColSphere_SeparateSphere(const CpSphere *a, const CpSphere *b, Vec4 *posA, Vec4 *posB, Vec4 *nrm);
int ColSphere_TestRay(const CpSphere *sph, const ColRay *ray, f32 *t, Vec4 *pos);
// Roots of the line a + u (b - a) against the sphere; outputs may be null.
int ColSphere_TestLine(const CpSphere *sph, const Vec4 *a, const Vec4 *b, int *count, f32 *t0, f32 *t1);
int ColSphere_TestTri(Vec4 *pos, const CpSphere *sph, const CpTri *tri);
int ColSphere_TestObb(const CpSphere *sph, const ColObb *obb);
int ColSphere_ContactObb(const CpSphere *sph, const ColObb *obb, Vec4 *nrm, Vec4 *pos, f32 *depth);
int ColTri_ContainsPoint(const CpTri *tri, const Vec4 *pt);
// Squared distance to the triangle (1.0e8 for a degenerate one, s and t then unwritten).
f32 ColTri_DistSqPoint(const Vec4 *pt, const CpTri *tri, f32 *s, f32 *t);
// A segment through the triangle's front face; dist: the fraction along it.
int ColSeg_TestTri(const ColSeg *seg, const CpTri *tri, Vec4 *pos, f32 *dist);
// A swept sphere against a triangle; dist along the sweep's unit direction.
int ColSweep_TestTri(const CpSweep *sw, const CpTri *tri, Vec4 *pos, f32 *dist);
int ColObb_Overlaps(const ColObb *a, const ColObb *b);
int ColObb_Contact(const ColObb *a, const ColObb *b, Vec4 *normal, Vec4 *point, f32 *depth);
f32 ColLine_DistSqPoint(const Vec4 *pt, const Vec4 *a, const Vec4 *b, Vec4 *out);
f32 ColLine_DistPoint(const Vec4 *pt, const Vec4 *a, const Vec4 *b, Vec4 *out);
void ColSeg_NearestOnLine(const Vec4 *a, const Vec4 *l, const Vec4 *b, int infinite, f32 epsSq, Vec4 *out, f32 *param);
int ColSeg_Nearest(const ColSeg *a, const ColSeg *b, Vec4 *onA, Vec4 *onB);
void ColSeg_NearestParallel(const ColSeg *a, const Vec4 *la, const ColSeg *b, const Vec4 *lb, int infinite, f32 epsSq,
                            Vec4 *onA, Vec4 *onB);
void ColSeg_AdjustNearest(const ColSeg *a, const Vec4 *la, const ColSeg *b, const Vec4 *lb, f32 epsSq, f32 s, f32 t,
                          Vec4 *onA, Vec4 *onB);
int ColSeg_ClosestToSeg(const ColSeg *a, const ColSeg *b, Vec4 *onA, Vec4 *onB);
void Col_LineLineParams(f32 *s, f32 *t, const Vec4 *p1, const Vec4 *d1, const Vec4 *p2, const Vec4 *d2);
int ColLine2_Intersect(const f32 *p, const f32 *q, const f32 *r, const f32 *s, f32 *t);
void ColPlane_FromPoints(Vec4 *plane, const Vec4 *a, const Vec4 *b, const Vec4 *c);
void ColPlane_ProjectPoint(Vec4 *out, const Vec4 *plane, const Vec4 *pt);
f32 ColPlane_DistPoint(const Vec4 *plane, const Vec4 *pt);

// ---- the mesh walk (one at a time; a callback must not start another) ----
void ColMesh_SetBase(GAddr base);
GAddr ColMesh_GetBase();
const ColPoly *ColMesh_GetPoly(const ColMesh *mesh, int idx);
void ColMesh_GetPolyVerts(const ColMesh *mesh, const ColPoly *poly, Vec4 *v0, Vec4 *v1, Vec4 *v2);
int ColNode_IsLeaf(const ColNode *node);
int ColNode_IsEmptyLeaf(const ColNode *node);
// Calls cb on every leaf whose box meets box (left subtrees first); the OR of its results. The
// box is re-read at every node, so a callback that moves it changes what is visited next.
int ColMesh_WalkBox(const ColMesh *mesh, const ColBox *box, void *ctx, ColWalkCb cb);
void ColMesh_WalkNode(const ColNode *nodes, const ColBox *box, int idx);
// Counts the leaves meeting box and stores up to max triangle indices (low 16 bits) in buf.
int ColMesh_CollectBox(int max, u16 *buf, const ColMesh *mesh, const ColBox *box);
void ColMesh_CollectNode(const ColNode *nodes, const ColBox *box, int idx);

// The walk variables, in the memory image so snapshots carry them. The box, callback, context
// and buffer of the walk in progress are host pointers beside them, live only during a walk.
struct ColWalkState {
    GAddr meshBase;
    s32 count;  // collected leaves, or the OR of callback results
    s32 max;
    s32 budget;  // node visits left: a damaged tree cannot walk for ever
    s32 nodeCount;
};
ColWalkState *ColWalk_State();
void ColWalk_ResetForTest();

// Start-up words of the primitives.
f32 Col_ObbFarDepth();

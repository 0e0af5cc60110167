// Rigid bodies: the integrator that moves stage debris as rigid spheres. The stage code drives
// each body per frame: Rigid_BeginFrame; several substeps of Rigid_UpdateCenter,
// Rigid_SyncSpheres, contacts (Rigid_AddContact), Rigid_AddGravity, Rigid_Damp and Rigid_Step;
// then Rigid_CheckRest. Every step is a console FPU operation in the game's order; the vector
// helpers follow the vector-unit rules. Bodies live in game state that rollback compares.
// Spheres are set with the stage world's ColSphere_Set (battle/stage/col.h), whose CpSphere is
// RigidSphere: the record must keep this layout.
#pragma once
#include "vu0/types.h"

// A 3x3 matrix kept in the upper-left part of an Mtx44; element (r, c) is m[r][c].
typedef Mtx44 Mat3;

struct RigidSphere {
    Vec4 center;
    f32 radius;
    f32 radiusSq;
    u8 reserved[8];
};
static_assert(sizeof(RigidSphere) == 32);

struct RigidBody {
    s32 flags;      // state bits; 1 after Rigid_Init; each frame start keeps bits 0..7
    s32 prevFlags;  // flags at the last frame start
    f32 mass;       // density * radius^3 * 2.3561945
    s32 reserved0;
    Vec4 inertia;      // diagonal moments; w = 1
    Vec4 localCenter;  // centre of mass in body space
    Vec4 center;       // centre of mass in world space
    Vec4 pos;
    Mat3 rot;  // rows are the body axes in world space
    Vec4 vel;
    Vec4 angVel;  // world space
    Vec4 force;   // accumulated since the last integration
    Vec4 torque;
    Vec4 angVelBody;  // body space: the integrated quantity
    s32 reserved1;
    s32 user;  // caller's identifier
    u8 reserved2[8];
    Vec4 prevPos;  // at the last frame start
    Mat3 prevRot;
    f32 moved;  // distance between pos and prevPos at the last rest check
    u8 reserved3[140];
    RigidSphere prevSphere;
    RigidSphere sphere;
    s64 frameWord;  // cleared at each frame start
    f32 forceSum;   // running sum of the magnitudes of all integrated forces
    s32 reserved4;
};
static_assert(sizeof(RigidBody) == 544);
static_assert(offsetof(RigidBody, inertia) == 16 && offsetof(RigidBody, pos) == 64);
static_assert(offsetof(RigidBody, rot) == 80 && offsetof(RigidBody, vel) == 144);
static_assert(offsetof(RigidBody, angVelBody) == 208 && offsetof(RigidBody, user) == 228);
static_assert(offsetof(RigidBody, prevPos) == 240 && offsetof(RigidBody, prevRot) == 256);
static_assert(offsetof(RigidBody, moved) == 320 && offsetof(RigidBody, prevSphere) == 464);
static_assert(offsetof(RigidBody, sphere) == 496 && offsetof(RigidBody, frameWord) == 528);
static_assert(offsetof(RigidBody, forceSum) == 536);

// Clears the body and sets it up at the origin with the given radius and density.
void Rigid_Init(RigidBody *body, int user, f32 radius, f32 density);
// Places the body and stops it.
void Rigid_SetTransform(RigidBody *body, const Vec4 *pos, const Mat3 *rot);
void Rigid_SetTransform2(RigidBody *body, const Vec4 *pos, const Mat3 *rot);
void Rigid_SetVelocity(RigidBody *body, const Vec4 *vel, const Vec4 *angVel);
void Rigid_BeginFrame(RigidBody *body);
void Rigid_UpdateCenter(RigidBody *body);
void Rigid_SyncSpheres(RigidBody *body);
void Rigid_AddForceAt(RigidBody *body, const Vec4 *point, const Vec4 *force);
void Rigid_AddGravity(RigidBody *body);
void Rigid_Damp(RigidBody *body, f32 k);  // vel and angVelBody scaled by (1 - k)
// Response to a contact at point with normal n, penetration depth; only friction's sign is used.
void Rigid_AddContact(RigidBody *body, const Vec4 *point, const Vec4 *normal, f32 restitution, f32 friction,
                      f32 depth);
void Rigid_Integrate(RigidBody *body, f32 dt);
void Rigid_Step(RigidBody *body, f32 dt);
// 1 when the body has come to rest (it is snapped back to the frame start), else 0.
int Rigid_CheckRest(RigidBody *body);
void Rigid_GetMatrix(Mtx44 *out, const RigidBody *body);
// Angular acceleration from Euler's equations for angular velocity w, torque t, inertia I.
void Rigid_EulerAccel(Vec4 *out, const Vec4 *w, const Vec4 *t, const Vec4 *inertia);
void Rigid_Stub266CC0();
void Rigid_Stub267390();

// 3x3 helpers; only the 3x3 part (and x, y, z of vectors) is read or written.
void Mat3_Mul(Mat3 *out, const Mat3 *a, const Mat3 *b);         // a . b; out must not be a or b
void Mat3_MulVecCols(Vec4 *out, const Vec4 *v, const Mat3 *m);  // m . v
void Mat3_MulVecRows(Vec4 *out, const Vec4 *v, const Mat3 *m);  // m^T . v
void Mat3_Add(Mat3 *out, const Mat3 *a, const Mat3 *b);
void Mat3_SetSkew(Mat3 *out, const Vec4 *v);
void Mat3_Orthonormalize(Mat3 *m);
void Vec3_ScaleNeg(Vec4 *out, const Vec4 *v, f32 s);  // v * (-s)

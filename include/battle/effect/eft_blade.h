// Weapon trails: for battle objects 0 and 1, a ring of recent blade edges (base and tip) that
// fades over five frames, thickened on fast swings with curve points, drawn as alpha-blended
// Gouraud triangles straight into the ordering table. Which characters carry a blade, where it
// lies in the weapon node and its colour come from eight fixed rows keyed by character id.
#pragma once
#include "battle/effect/btl_task.h"
#include "vu0/types.h"

constexpr int kEftBladeRing = 128;
constexpr int kEftBladeDefs = 8;
// The node of the weapon in the fighter's skeleton.
constexpr int kEftBladeNode = 64;

struct alignas(16) EftBladeDef {
    Vec4 base;  // blade base in the weapon node's space
    Vec4 tip;   // blade tip in that space
    Vec4 color; // floats 0..255: r, g, b, a
    s32 layer;  // ordering-table layer 0..3
    s32 chara;  // owning character id
    s32 pad[2];
};
static_assert(sizeof(EftBladeDef) == 64);

struct alignas(16) EftBladeTrail {
    Vec4 edgeA[kEftBladeRing];  // base positions, world space
    Vec4 edgeB[kEftBladeRing];  // tip positions
    Vec4 lastA[4], lastB[4];    // last four raw samples, oldest first
    s32 alpha[kEftBladeRing];   // remaining opacity, 0 = gone
    s32 objId;
    s32 hold;
    s32 tail, head;  // oldest kept entry, next entry to write (modulo 128)
    s32 wasOut;
};

struct alignas(16) EftBlade {
    EftBladeTrail trail;
    Vec4 offset;
};
static_assert(sizeof(EftBlade) == 4784);

struct EftBladeMgr {
    GAddr list;     // BtlTaskList of the two blade tasks
    s32 chara[2];   // character ids of objects 0 and 1 at start
    GAddr color;    // the four-byte colour record
    s32 pad;
};

extern const BtlTaskCls gEftBladeMgrClass;
extern const BtlTaskCls gEftBladeClass;

void EftBladeMgr_Update(BtlTask *task);
void EftBladeMgr_Init(BtlTask *task, u32 arg);
void EftBladeMgr_Term(BtlTask *task);
void EftBlade_Update(BtlTask *task);
void EftBlade_Init(BtlTask *task, u32 arg);
void EftBlade_Term(BtlTask *task);
void EftBlade_Reset(BtlTask *task, u32 mask);
void EftBlade_Draw(BtlTask *task);

// The manager record, null while no manager runs.
EftBladeMgr *EftBlade_GetMgr();
// The eight definition rows (written by the manager's start).
EftBladeDef *EftBlade_Defs();
// Adds a blade task for the object under the manager; null without manager or free slot.
BtlTask *EftBlade_Create(int objId);
// First row owned by the object's character, or null.
const EftBladeDef *EftBlade_FindDef(int objId);
// Catmull-Rom point between p[1] and p[2] at t, all four components.
void EftBlade_Spline(Vec4 *out, const Vec4 p[4], f32 t);
void EftBlade_AddPoint(EftBladeTrail *trail, const Vec4 *a, const Vec4 *b, int objId);
// 1 when the projected point has z <= 0 or x or y outside 1..65519.
int EftBlade_IsClipped(const IVec4 *scr);
// Colour record address, 0 without manager.
GAddr EftBlade_GetColorPtr();
// Copies the colour bytes and returns alpha / 255; (240, 240, 240, 128) and 1 without a record.
f32 EftBlade_GetColor(s32 out[4]);

// Ki blasts: a fighter's basic energy shot. A sphere flies from the firing node along a direction
// (homing on the locked-on opponent while it was locked on at the fire), registers a two-sphere
// hit record each frame and ends on contact or when its life runs out. Everything visible is the
// effect set of the fighter's character pack, played at the blast's place. Kind slots 1 (pack
// entry 3, 20 blasts) and 2 (pack entry 4, 10 blasts) of the fighter's effect root.
#pragma once
#include <cstddef>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_sets/eft_emit.h"

// The argument record of a fighter's energy shot (ki blasts, ki bombs, ki objects): the fighters'
// FxHitArg2 under the effect code's names.
struct alignas(16) EftRArg {
    Vec4 dir;   // flight direction, a unit vector
    s16 srcId;  // replaced in the copy by objId: the firing object, kept for the set's spawns
    s16 objId;  // the owner: stop, hide, homing and hit records (a deflection changes it)
    s16 node;   // body node the blast leaves from
    s16 zone;   // stage zone hint for the hit passes
    s16 kind;   // ki-blast kind of the fighter's move
    u8 type;    // 0: kind slot 1, any other value: kind slot 2
    u8 unk1B;
    s16 life;  // flight frames
    s16 unk1E;
    f32 speed;   // distance a frame
    f32 turn;    // homing: largest turn a frame
    f32 radius;  // hit radius factor and scale of the set's parts
    f32 unk2C;
    s32 level;  // clash strength
    s32 unk34;
    s32 canHit;  // non-zero: the blast registers hit records
    s32 unk3C;
    u8 unk40[16];
};
static_assert(sizeof(EftRArg) == sizeof(FxHitArg2) && offsetof(EftRArg, objId) == offsetof(FxHitArg2, objId2) &&
              offsetof(EftRArg, life) == offsetof(FxHitArg2, frames) &&
              offsetof(EftRArg, speed) == offsetof(FxHitArg2, speed) &&
              offsetof(EftRArg, radius) == offsetof(FxHitArg2, kindF0) &&
              offsetof(EftRArg, level) == offsetof(FxHitArg2, sizeClass) &&
              offsetof(EftRArg, canHit) == offsetof(FxHitArg2, one1));

// A manager's record: the effect set bound from the fighter's pack entry, and that entry (0: the
// pack has none, the set stays unbound and its blasts show nothing).
struct EftRSetPack {
    EftEmitSet set;
    GAddr pack;
};

struct alignas(16) EftRPose {
    Vec4 start, pos, prev, dir;
};

// Own flag bits of a ki blast (bit 0 is not an alive bit here).
enum EftKiBlastFlag : s32 {
    kEftKbMoved = 0x1,       // first update done: it moves from the second on
    kEftKbPrevFollows = 0x2, // prev follows pos
    kEftKbHoming = 0x4,
    kEftKbDeflected = 0x8,  // no further turns
    kEftKbEnding = 0x10,
    kEftKbEnded = 0x20,     // ending frames elapsed
    kEftKbEndNow = 0x40,
    kEftKbContact = 0x100,  // contact handled: no more motion
    kEftKbTurned = 0x200,   // turned by a deflection or reflection
    kEftKbResetDone = 0x1000,
};

struct alignas(16) EftKiBlast {
    EftRPose pose;
    EftRArg arg;
    GAddr set;  // the manager's EftEmitSet
    u32 pad0[3];
    EftEmitState state;
    EftEmitNodes nodes;
    s32 flags;
    s32 life;  // flight frames left
    f32 radius;
    u32 mask;  // phase requests handed to the set, cleared after every post-update
    f32 endTimer, endFrames;
    // What the hit code reads of the shot: the port's attack record, refreshed from `arg` at every
    // registration (a deflection changes the owner).
    EftHitAtk atk;
};

extern const BtlTaskCls gEftKiBlastMgrClass;
extern const BtlTaskCls gEftKiBlastClass;

constexpr int kEftKiBlastPackEntry1 = 3, kEftKiBlastPackEntry2 = 4;  // pack entries of kind slots 1 and 2
constexpr int kEftKiBlastCap1 = 20, kEftKiBlastCap2 = 10;

void EftKiBlast_Fire(FxHitArg2 req);

void EftKiBlastMgr_Update(BtlTask *task);
// arg: game address of {character, kind slot}.
void EftKiBlastMgr_Init(BtlTask *task, u32 arg);
void EftKiBlastMgr_Term(BtlTask *task);
void EftKiBlast_Update(BtlTask *task);
void EftKiBlast_Init(BtlTask *task, u32 arg);
void EftKiBlast_Term(BtlTask *task);
void EftKiBlast_PostUpdate(BtlTask *task);
void EftKiBlast_Reset(BtlTask *task, u32 mask);
void EftKiBlast_Draw(BtlTask *task);

// Binds a manager's record from entry `entry` of a character pack of `packBytes` bytes: the entry
// number and offset are checked against the pack's table and extent, and the set (entry 1 of that
// entry's own pack) against what is left of it. An entry that does not fit leaves `pack` 0 and
// the set unbound (one "qor: effect: ki blast" line). The manager reads the fighter's pack this way
// (its extent is its game-heap block).
void EftRSetPack_Load(EftRSetPack *rec, GAddr charPack, u32 packBytes, int entry);

// The hit record of an energy shot (ki blast, bomb, object), not yet added: its pose, the attack
// data of its throw (refreshed into `atk`, which the record points to) and spheres of radius `r`
// at its centre and previous centre. Null when no record or sphere could be had.
EftHitRec *EftRShot_HitRec(BtlTask *task, const EftRPose &pose, const EftRArg &arg, EftHitAtk *atk, u8 impact, f32 r);
// One frame of a falling shot or fragment: it moves by its velocity, which then gains `gravity` in y
// (y grows downward).
void EftRShot_Fall(Vec4 *pos, Vec4 *vel, f32 gravity);
// v's x, y and z made a unit direction; its w kept.
void EftRShot_Unit3(Vec4 *v);

// What ki blasts read of the fighters and the scene; tests install their own (null: the real ones).
struct EftKiBlastNeighbours {
    void (*nodePos)(int objId, int node, Vec4 *out);          // BtlCharApi_GetNodePos
    int (*lockedOn)(int objId);                               // BtlCharApi_IsLockedOn
    int (*opponent)(int objId);                               // BtlCharApi_GetOpponentObjId
    void (*deflectDir)(int objId, Vec4 *out);                 // BtlCharApi_GetDeflectDir
    void (*home)(Vec4 *out, const Vec4 *pos, Vec4 *dir, int objId, f32 speed, f32 turn);  // EftAim_Home
    GAddr (*charPack)(int chr);                               // BtlCharApi_GetPlayerObjUnk58
};
void EftKiBlast_SetNeighboursForTest(const EftKiBlastNeighbours *n);

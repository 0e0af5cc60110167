// What the projectile shot kinds share: the hit source the hit passes read, the hit record of a
// flying shot, the part walk over the slot's effect set, the radial blur and the reading of the
// hit outcome after the passes. The blast shot (eft_blast.cpp) is the first user; the other kinds
// describe themselves by their differences from it.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect_sets/eft_emit.h"
#include "port/core/types.h"
#include "vu0/types.h"

// Where a projectile is: its start point, this frame's and last frame's position and its move a
// frame, in the order a hit record holds them.
struct alignas(16) EftHitPose {
    EftVec start, cur, prev, vel;
};
static_assert(sizeof(EftHitPose) == 64);

struct EftShotSlot;
struct EftShotParam;

constexpr int kEftShotSetEntry = 4;  // the slot pack's entry of a shot's effect set

// The group task's record of every projectile kind: the set of the slot's pack entry 4, which the
// kind's shots play. A pack too short to list the entry says so in one "qor: effect:" line for the
// group and its shots end at once; a set the loader refuses is said by the loader.
struct EftShotSetGroup {
    u32 unread;
    u32 pad;
    EftEmitSet set;
};
// The group's steps; `what` names the kind in the line.
void EftShotSetGroup_Init(BtlTask *task, u32 slot, int childBytes, int children, const char *what);
void EftShotSetGroup_Update(BtlTask *task);
void EftShotSetGroup_Term(BtlTask *task);
void EftShotSetGroup_Reset(BtlTask *task, u32 mask);
// The group's set, 0 without a group.
GAddr EftShotSetGroup_Set(const BtlTask *shot);

// Technique event bits of the owner (the timelines' event word).
enum : u32 {
    kEftEvtStart = 0x2,
    kEftEvtFire = 0x4,
    kEftEvtEnd = 0x8,
    kEftEvtInterrupted = 0x400,
};

// Bits of the parameter record's `flags` the kinds read.
enum : s32 {
    kShotParamHits = 0x1,      // hit records are published
    kShotParamNoMotion = 0x2,  // the shot stays where it was fired
    kShotParamFlyOnAfterEnd = 0x20,
    kShotParamBlur = 0x200,  // the shot drives the stage's radial blur
    kShotParamOneFighterHit = 0x10000,
};

// Hit shapes of the parameter record.
enum : s8 { kShotHitSpheres = 0, kShotHitCapsules = 1 };

// The hit source of a shot's records, built from its slot: the hit passes read an owner, a slot
// and a definition in this layout, which the slot record itself does not have. Kept in the shot's
// work (game memory) for as long as its records may be read.
struct alignas(16) EftShotHitSrc {
    EftHitSrc src;
    EftHitDef def;
    s32 pad[3];
};

// Fills the hit source from the slot and its parameter record.
void EftShotScheme_FillHitSrc(EftShotHitSrc *out, const EftShotSlot *slot);
// EftAim_GetDirKeep with the slot's kept aim (the slot holds it for every shot of a start).
void EftShotScheme_AimKeep(EftShotHitSrc *hs, EftShotSlot *slot, Vec4 *dir, const Vec4 *from, int objId);

// One frame's hit record of a flying shot: the pose copied in, two spheres of radius r at pose.cur
// and pose.prev (shape 0) or two capsules from `root` to each (shape 1); any other shape, or no
// hit list, adds nothing. `recFlags` are ORed into the record's flags. 1 when added.
int EftShotScheme_AddHit(BtlTask *task, GAddr hitSrc, const EftHitPose *pose, const Vec4 *root, f32 r, int shape,
                         s32 recFlags);

// Where the part walk takes each part's spawn flags from.
enum class EftShotWalk : u8 {
    Events,  // the owner's events, with the ending and kill given
    Reset,   // the set's reset flags of the part
    Stop,    // the stop request alone (the shot's primitives were killed)
};
// The part walk of a shot: every part of the set gets its spawn flags, and non-zero flags spawn it
// at pos/dir.
void EftShotScheme_WalkParts(GAddr set, GAddr state, GAddr nodes, int objId, const Vec4 *pos, const Vec4 *dir,
                             int ending, int kill, EftShotWalk walk, f32 scale);

// Radial blur of a shot: lit by the event at `onBit`, put out by the event at `offBit` (indexes
// into 0x2, 0x4, 0x8, 0x10, 0x20, 0x40; an on index of 2 is no blur at all), growing 0.1 a frame
// while lit, written to the stage's blur of view 0 every frame it runs.
struct EftShotBlur {
    Vec4 dir;
    f32 blur;
    s32 lit;
    s32 pad[2];
};
void EftShotScheme_UpdateBlur(EftShotBlur *b, int objId, int onBit, int offBit);
// The four blur alphas a strength gives (blur x 32, x 64, x 128, then 64).
void EftShotScheme_BlurAlphas(f32 blur, int out[4]);

// The outcome the hit passes left in the task after the frame's passes.
enum : s16 { kShotResultPlaced = 0x1, kShotResultStopped = 0x4 };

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

// A flying shot's frame: the tail takes the head's place (not while placed), then, unless the
// parameter keeps the shot still, the head sits on the placed point (task->pos) or homes (a turn
// above 0 turns `dir` and renews `vel`) and moves by `vel`.
void EftShotScheme_Fly(const BtlTask *task, Vec4 *head, Vec4 *tail, Vec4 *dir, Vec4 *vel, f32 speed, bool placed,
                       const EftShotParam &p, int objId);
// The hit passes placed the shot (kShotResultPlaced): the head moves to task->pos and the tail by
// the same step, their w kept.
void EftShotScheme_Place(const BtlTask *task, Vec4 *head, Vec4 *tail);

// ---- The opening every projectile kind's init and update share ---------------------------------

// What a shot's init finds out of its slot: the parameter record (null without one), the group's
// set, the owner, the speed (the set's second width x `scale` when the set has one, else the
// parameter's), the set's end frames, and whether there is anything to play.
struct EftShotOpening {
    const EftShotParam *param;
    GAddr set;
    s32 objId;
    s32 superShot;  // the parameter `kind` was not 0: the term releases the fighter's hold
    f32 speed;
    f32 life;
    s32 widthSpeed;  // `speed` follows the set's second width
    s32 playable;    // 0: the set was not bound (its line said why) or there is no parameter record
};
// The init's opening: starts the playback state `emit` on the group's set, fills the hit source
// when given and tags the task with its owner's side.
EftShotOpening EftShotScheme_Open(BtlTask *task, u32 slot, GAddr emit, EftShotHitSrc *hs);
// The update's gate: null (and the task dead) without a parameter record, null while the owner is
// stopped; else the record.
const EftShotParam *EftShotScheme_Gate(BtlTask *task, GAddr slot);

// ---- What the technique-like kinds share (technique, object technique and rush shots) ----------

constexpr int kEftShotCams = 3;  // camera packs of supers 2, 3 and 4
// The technique camera packs of the slot's fighter: the balance table's, else entry i + 1 of the
// character pack's entry 8. A list outside its pack gives no camera and one "qor: effect:" line.
void EftShotScheme_TechCameras(u32 slot, GAddr packs[kEftShotCams]);
// The camera pack of a slot number: supers 2..4 have one each, other slots none.
GAddr EftShotScheme_CamPackOf(const GAddr packs[kEftShotCams], int slotNumber);
// Starts the technique camera; 0 (and no camera) without a pack.
int EftShotScheme_StartCam(GAddr pack, int objId, int techId);
// A white flash over the picture (half a second in, a second out) for the owner.
void EftShotScheme_WhiteFlash(int objId, int wait);
// Sound 71 five times over the next 21 frames.
void EftShotScheme_ImpactSounds(int objId);

// The streaks a technique adds while its rush has connected: the opponent's event 0x80 starts the
// next of eight (kinds, angles in degrees and colour from the parameter record), event 0x100 stops
// the last one started.
constexpr int kEftShotStreaks = 8;
struct EftShotStreaks {
    GAddr h[kEftShotStreaks];
    s32 count;
    s32 running;
};
void EftShotScheme_UpdateStreaks(EftShotStreaks *s, int objId, const EftShotParam &p);
// Stops every streak still held (the shot ends).
void EftShotScheme_StopStreaks(EftShotStreaks *s);

// The connected blur: lit by the opponent's event 0x10 (centre toward the opponent from the owner's
// middle), put out by its event 0x20, growing 0.1 a frame; the first three alphas are blur x mul[i].
// `react` 0 leaves the strength as it is (the blur stays written).
void EftShotScheme_UpdateOppBlur(EftShotBlur *b, int objId, int react, const int mul[3]);

// Parameter flags the technique-like kinds read.
enum : s32 {
    kShotParamTargetBurst = 0x400,
    kShotParamModel = 0x20000,
    kShotParamRings = 0x40000,
    kShotParamNoFlash = 0x400000,
};

// Entry `entry` of a pack (a count, then one offset an entry) checked against the pack's game-heap
// block: 0 when the pack has no such entry, and also, with one "qor: effect: <what>:" line, when
// its table or offsets lie outside the pack.
// `bad` (when given) tells the last case.
GAddr EftShotScheme_PackEntry(GAddr pack, int entry, const char *what, int objId, bool *bad = nullptr);

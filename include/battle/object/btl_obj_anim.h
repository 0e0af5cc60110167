// Animation of battle objects: motions decoded into the per-character work's layer buffers,
// the two-layer player, key sampling and blends, retargeting and root edits, the event pass and
// its queries, and the emote poses drawn in place of a fighter's own.
//
// A motion (little-endian): byte 1 event count, bytes 2..3 length in frames, bytes 6..147 the
// track offsets of nodes 0..70 in words (0 none), then 16-byte events {attrLo, attrHi, frame
// u16, shape u16 (words), arg}. A track: flags u16 (bit 0 rotation only), count u16, then either
// count packed rotations and count u16 frames, or count keys {x, y, z, frame u32, rotation u64}.
#pragma once
#include "battle/object/btl_obj.h"
#include "vu0/types.h"

constexpr int kBtlMotionHeader = 148;
constexpr u64 kBtlIdentityRot = 0x37FFFF7FFFF7FFFFull;

// Start-up data of the user's game data (zeros until the start-up list fills them): the value
// sampling falls back to, and the reference skeleton (x, y, z by node number).
extern Vec4 gBtlResetVec;
extern f32 gBtlRefSkeleton[kBtlAnimNodes][3];

// Decodes motion n (0..413 packed; 414..421 the model motions, used in place) into buffer (which
// holds kBobjLayerBytes) and drops damaged tracks, events and shapes; the motion's address or 0.
// size gets the decoded bytes (1 for a model motion) when given.
GAddr BtlObjAnim_Load(BtlObj *obj, GAddr buffer, int n, u32 *size);
// Checks a motion of `size` bytes in place: drops tracks that leave it, are too short for their
// keys or carry damaged rotations; cuts events that leave it and clears shapes outside it.
// 0 when the motion is shorter than its header.
int BtlObjAnim_CheckMotion(GAddr motion, u32 size);
// Loads motion n into a layer (0/1) of a fighter's work and starts it; 0 when nothing was loaded
// (no motion, no work).
int BtlObjAnim_Play(BtlObj *obj, int layer, int n, int reset);
void BtlObjAnim_PlayFrom(BtlObj *obj, BtlObj *other, int n, int useTable);
void BtlObjAnim_PlayAuto(BtlObj *obj, int n, int mode);
void BtlObjAnim_PlayModel(BtlObj *obj, int n, int mode);
void BtlObjAnim_PromoteLayer(BtlObj *obj);
void BtlObjAnim_SetStep(BtlObj *obj, f32 step);
int BtlObjAnim_GetMode(BtlObj *obj);
void BtlObjAnim_StartBlend(BtlObj *obj, f32 seconds);
// One track at frame f with a key cursor: rotation, or position (w 1.0) and rotation.
void BtlObjAnim_SampleRot(GAddr track, Quat *rot, u16 *cursor, f32 f);
void BtlObjAnim_SamplePosRot(GAddr track, Vec4 *pos, Quat *rot, u16 *cursor, f32 f);
// Drops this thread's decoded rotation keys (the sampler keeps them by their packed bits).
void BtlObjAnim_ForgetDecodedKeys();
void BtlObjAnim_Retarget(GAddr motion, BtlObj *obj, BtlObj *other, int useTable, int useOwn);
void BtlObjAnim_ZeroRootAxes(GAddr motion, int x, int y, int z);
void BtlObjAnim_RebaseRoot(GAddr motion);
void BtlObjAnim_ClearNodeRot(GAddr motion, int node);
int BtlObjAnim_TestEvent(BtlObj *obj, u64 mask);
u32 BtlObjAnim_GetEventArg(BtlObj *obj, u64 mask);
// what: 0 first frame, 1 first later frame, 2 last frame (-1 none), 3 count, 4 later count,
// 5 count at or before, 6 first arg, 7 first later arg, 8 last arg (0 none).
int BtlObjAnim_QueryEvent(BtlObj *obj, u64 mask, int layer, int what);
int BtlObjAnim_MaskToNode(u32 mask);
// The track of a node in a motion (0 none).
GAddr BtlObjAnim_Track(GAddr motion, int node);

// The emote motions of the program (1..27, 28 the celebration), expanded; their sizes.
GAddr BtlEmote_Motion(int emote);
u32 BtlEmote_MotionSize(int emote);
void BtlObjEmote_Sample(GAddr motion, int bone, f32 frame, f32 height, Vec4 *pos, Quat *rot);

// Effect-set player: an effect set is a pack entry that lists the parts of a composite effect
// (which primitive family, when it starts and stops, where it is anchored, how it turns and grows).
// Binding reads the set and the texture sets and family records that follow it in the pack into
// an EftEmitSet; each running effect of an owner keeps an EftEmitState and an EftEmitNodes, asks
// for each part's spawn flags every frame and hands them to EftEmit_Spawn, which creates, steers
// and ends the part's primitive effect in its family.
#pragma once
#include "battle/effect/btl_task.h"
#include "vu0/types.h"

// ---- The set as stored in a pack (little-endian, read in place) --------------------------------

constexpr int kEftSetTypes = 19;      // part types 0..18
constexpr int kEftSetParts = 40;      // parts (and pairs) of one set
constexpr int kEftSetRes = 32;        // texture-set entries of one set
constexpr int kEftSetCats = 4;        // texture categories: 32, 16, 8 and 4 images
constexpr int kEftEmitSlots = 6;      // node slots of a running effect
constexpr int kEftEmitNodeCodes = 8;  // node codes a part may name

struct EftEmitHdr {
    u32 mask;  // bit t: the set has a group of part type t
    u8 nGroups, nParts, aimKind, pad7;
    f32 width0, width1, width2;  // trail width keys
    f32 widthTime;               // seconds; 0 or less: stepped by widthStep up to width2
    f32 widthSplit, widthStep;
    u8 endFrames;
    u8 flags;  // bit 2: the second width curve runs
    u8 head22, pad35, pad36, head25, head26;
    u8 phaseMask;  // phases whose parts the owner may spawn itself
    f32 head28;
    f32 b0, b1, b2, bTime, bSplit;  // the second width curve
};
static_assert(sizeof(EftEmitHdr) == 64);

struct EftSetGroupDef {
    u8 kind;  // part type of the group's parts
    u8 nParts;
    u8 nRes;  // texture-set entries it brings
    u8 pad[29];
};
static_assert(sizeof(EftSetGroupDef) == 32);

struct EftEmitDef {
    u8 flags;  // 0x2 stays put, 0x8 node slot's centre, 0x20 family draw option, 0x40 at the anchor, 0x80 turns
    u8 res, texIndex, maxCount, mode;
    u8 delay, hold, fade;  // frames
    u8 phase, endPhase;
    u8 node;     // node code, through gEftEmitNodeSlot
    u8 dirMode;  // 0..5
    f32 spread, offset, offset2, rate;
    f32 scale0, scale1, scale2, scaleTime, scaleSplit, scaleStep;
    u8 flags2;  // 0x1 opponent test (0x10 its sense), 0x2 ribbon node limit, 0x4 alt node, 0x8 family option
    u8 cond, altNode, scaleMode;
    u8 pad[8];
};
static_assert(sizeof(EftEmitDef) == 64);

// ---- The binding record (owned by the caller, handed over cleared) ----------------------------

struct EftSetGroup {
    GAddr entry;  // EftSetGroupDef, 0 when the set has no group of this type
    GAddr parts;  // the group's first EftEmitDef
    u8 firstPart, firstPair, firstRes;
    u8 cat;       // texture category
    u8 catFirst;  // first texture set of the group within its category's array
    u8 pad[3];
};
struct EftSetPair {
    GAddr a, b;  // the family records of a part
};
struct EftEmitSet {
    GAddr hdr, entries, defs;
    EftSetGroup group[kEftSetTypes];  // by part type
    GAddr res[kEftSetRes];
    EftSetPair pair[kEftSetParts];
    GAddr array[kEftSetCats];  // texture-set records of each category (battle pool)
    s32 count[kEftSetCats];
    GAddr owner;  // EftOwner, 0 for none
    GAddr extra;
};

// The owner record a set is bound for: a shot slot (its first words), read by the player for the
// object id, the pack and the shot parameter record.
struct EftOwner {
    s32 objId;
    s32 arg[6];
    GAddr pack;
    s32 chr;
    GAddr param;  // EftShotParam
};

// ---- Playback ---------------------------------------------------------------------------------

// Part state bits.
enum : u8 {
    kEftPartSpawned = 0x02,
    kEftPartEnded = 0x04,
    kEftPartAltNode = 0x20,
    kEftPartPending = 0x40,
    kEftPartRestart = 0x80,
};

// Spawn flags.
enum : u32 {
    kEftSpawnCreate = 0x001,
    kEftSpawnStop = 0x002,
    kEftSpawnCut = 0x004,
    kEftSpawnKill = 0x008,
    kEftSpawnFollow = 0x010,
    kEftSpawnWarp = 0x020,
    kEftSpawnLive = 0x040,
    kEftSpawnTurn = 0x080,
    kEftSpawnRestart = 0x100,
    kEftSpawnEnd2 = 0x200,
};

// Spawn classes that leave the created effect untagged (the owner ends it itself).
enum : int {
    kEftEmitClsUntagged = 2,
    kEftEmitClsTransform = 5,
};

struct EftEmitState {
    u32 handle[2][kEftSetParts];  // per node pass, per part: the task (animated parts: a reference)
    u8 flags[kEftSetParts];
    f32 scale[kEftSetParts];
    f32 time[kEftSetParts];
    f32 trailWidth, trailSplit, trailTotal, trailTime;
    f32 width2, width2Split, width2Total, time2;
    GAddr owner;
};

struct alignas(16) EftEmitNode {
    s32 id;  // character node
    s32 pad[3];
    Vec4 pos;
};
struct alignas(16) EftEmitNodes {
    u32 flags;   // bit 2s slot s active, 2s+1 it has a second node, 0x1000 frozen
    u32 flagsC;  // bit s: the centre node of slot s is active
    u32 fixed;   // bit 2s: slot s follows a character node
    s32 pad;
    EftEmitNode n[kEftEmitSlots][2];
    EftEmitNode c[kEftEmitSlots];
};
enum : u32 { kEftNodesFrozen = 0x1000 };

// Node code -> node slot (negative: the owner's position). Start-up data; the program's own values
// map codes 0..4 to slots 0..4 and code 7 to slot 5.
extern s32 gEftEmitNodeSlot[kEftEmitNodeCodes];

// ---- Binding ----------------------------------------------------------------------------------

// Binds entry `idx` (common pack when common is 1, else `pack`), or `given` when not 0 (then no
// resources). A set past the record's limits (40 parts or pairs, 32 resources, kinds 0..18) or
// whose tables pass the entry's end binds nothing (one "qor: effect: set" line). The entry's
// extent is its game-heap block; LoadSetSized takes it from the caller.
void EftEmit_LoadSet(GAddr owner, GAddr set, GAddr given, GAddr pack, int common, int idx);
void EftEmit_LoadSetSized(GAddr owner, GAddr set, GAddr given, GAddr pack, int common, int idx, u32 bytes);
void EftEmit_FreeSet(GAddr set);
void EftEmit_BeginFrame(GAddr set);
int EftEmit_TypeToResKind(int type);
// Getters: 0 for a set that bound nothing.
int EftEmit_GetPartFlags(GAddr set, int type, int idx);
f32 EftEmit_GetEndFrames(GAddr set);
int EftEmit_GetPhaseMask(GAddr set);
int EftEmit_GetAimKind(GAddr set);
int EftEmit_HasWidth2(GAddr set);
int EftEmit_GetHead21(GAddr set);
int EftEmit_GetHead22(GAddr set);
int EftEmit_GetHead25(GAddr set);
int EftEmit_GetHead26(GAddr set);
f32 EftEmit_GetHead28(GAddr set);
// Part types present (the header's mask) and the parts of one type's group (0 without a group).
u32 EftEmit_PartMask(GAddr set);
int EftEmit_PartCount(GAddr set, int part);
// The part's definition, null outside its group.
const EftEmitDef *EftEmit_GetDef(GAddr set, int type, int idx);
// The texture-set record of category `cat`, number n, 0 outside the array.
GAddr EftEmit_GetTexSet(GAddr set, int cat, int n);

// ---- Playback ---------------------------------------------------------------------------------

void EftEmit_InitState(GAddr set, GAddr state);
void EftEmit_TermState(GAddr state);
u32 EftEmit_GetFlags(GAddr set, GAddr state, int objId, int type, int idx, int ending, int kill, u32 req);
u32 EftEmit_GetFlagsFromReq(GAddr set, GAddr state, int objId, int type, int idx, int ending, int kill);
u32 EftEmit_GetFlagsFromMask(GAddr set, GAddr state, int objId, int type, int idx, int ending, int kill, u32 mask);
u32 EftEmit_GetResetFlags(GAddr set, GAddr state, int type, int idx);
int EftEmit_IsPartDeferred(GAddr set, int type, int idx);
void EftEmit_Spawn(GAddr set, GAddr state, GAddr nodes, const Vec4 *pos, const Vec4 *dir, int objId, int node, int cls,
                   int type, int idx, u32 flags, f32 scale);
void EftEmit_SpawnOwn(GAddr set, GAddr state, GAddr nodes, const Vec4 *pos, const Vec4 *dir, int type, int idx,
                      u32 flags, f32 scale);
void EftEmit_KillAll(GAddr set, GAddr state);
// Bit t: a live effect of type t belongs to a part that does not start at the end.
u32 EftEmit_UpdateAlive(GAddr set, GAddr state);
void EftEmit_MarkKind6(GAddr set, GAddr state);
void EftEmit_MarkCond(int objId, int extra, GAddr set, GAddr state);
void EftEmit_UpdateTrailWidth(GAddr set, GAddr state);
void EftEmit_UpdateWidth2(GAddr set, GAddr state);
f32 EftEmit_GetTrailWidth(GAddr state);
f32 EftEmit_GetWidth2(GAddr state);

// ---- Node slots -------------------------------------------------------------------------------

// Slot `slot` follows body node `node` of the owner, or stays at `fixed` when node < 0. Slots
// outside 0..5 are ignored.
void EftEmit_SetNode(GAddr nodes, int slot, int node, const Vec4 *fixed);
void EftEmit_SetNodePos(GAddr nodes, int slot, const Vec4 *pos);
void EftEmit_RefreshFixedNodes(int objId, GAddr nodes);
void EftEmit_UpdateNodes(GAddr owner, GAddr nodes, u32 req);
void EftEmit_UpdateNodesReq(GAddr owner, GAddr nodes);
// The node slot of a node code, -1 for none (codes past the table included).
int EftEmit_NodeSlot(int code);

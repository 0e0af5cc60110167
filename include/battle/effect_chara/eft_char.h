// Character and energy effects: what the effect hit code tells ki bombs.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/fx_req.h"

struct BtlTask;
// Gives a ki bomb task the contact frame of its hit.
void EftKiBomb_SetContact(BtlTask *task, const EftMtx *mtx);

// ---- the character effect root: one task per scene character, each owning up to ten kind
// managers (one per kind slot) whose lists hold that fighter's effects of the kind ----

constexpr int kEftCharKinds = 10;  // kind slots 0..9 of a character
constexpr int kEftCharKindClasses = 11;  // the class table's rows (row 10 is never created)
constexpr int kEftCharRootPoolSlot = 6;

// Kind slots.
enum EftCharKind : int {
    kEftCharKindCharge = 0,
    kEftCharKindKiBlast1 = 1,  // or ki objects
    kEftCharKindKiBlast2 = 2,  // or ki bombs
    kEftCharKindBlastCharge = 3,
    kEftCharKindShock = 4,
    kEftCharKindRushBurst = 5,
    kEftCharKindNone6 = 6,
    kEftCharKindCharaFx = 7,
    kEftCharKindNull = 8,
    kEftCharKindAbsorb = 9,
};

// CreateKind modes.
constexpr int kEftCharKindModeKiObj = 0x2, kEftCharKindModeKiBomb = 0x4;

struct EftCharRoot {
    GAddr list;   // the root task's list of character tasks (capacity count)
    GAddr chars;  // EftCharEntry[count]
    s32 count;
    s32 pad;
};

struct EftCharEntry {
    GAddr task;  // the character's task, 0 after EftChar_Kill
    GAddr list;  // its list of kind managers (capacity 10)
    GAddr lists[kEftCharKinds];  // each kind slot's effect list, 0 without a manager
};

// A kind manager's argument record.
struct EftCharKindArg {
    s32 chr, kind;
};

// The root of this battle (0 when there is none).
GAddr EftChar_Root();
// The kind managers' classes by kind slot (rows 6 and 10 are never created) and a closing null.
// A kind whose manager has not landed in this program has a null row: its slot is skipped like one
// whose pack bit is clear.
extern const BtlTaskCls *const gEftCharKindClass[kEftCharKindClasses + 1];
const BtlTaskCls *EftChar_KindClass(int kind);

extern const BtlTaskCls gEftCharRootClass;
extern const BtlTaskCls gEftCharClass;
extern const BtlTaskCls gEftCharNullMgrClass;
extern const BtlTaskCls gEftCharNullClass;
// The ki-object and ki-bomb managers (eft_kiobj.h, eft_kibomb.h).
extern const BtlTaskCls gEftKiObjMgrClass;
extern const BtlTaskCls gEftKiBombMgrClass;

void EftCharRoot_Update(BtlTask *task);
void EftCharRoot_Init(BtlTask *task, u32 arg);
void EftCharRoot_Term(BtlTask *task);
// Re-creates character chr's root after EftChar_Kill; nothing while it lives or for a bad index.
void EftChar_Create(int chr);
// Ends character chr's effects and its root (its kind managers and pool slot); nothing for a bad
// index or a killed root.
void EftChar_Kill(int chr);
// The task list of effect kind `kind` of fighter chr from its effect root, 0 when none (or for a
// bad index).
struct BtlTaskList;
BtlTaskList *EftChar_GetList(int chr, int kind);
// Registers a manager's child list as the fighter's list of that kind (nothing for a bad index).
void EftChar_SetList(int chr, int kind, BtlTaskList *list);
// Battle-pool slot of character chr's effects: 7, 8, then 2c + 6.
int EftChar_PoolSlot(int chr);
void EftChar_SetPool(int chr);
void EftChar_ResetPool(int chr);
// Adds a manager for kind slot `kind` to chr's root: the table's class when mode is 0, the ki-bomb
// manager with mode 4, else the ki-object manager with mode 2.
void EftChar_CreateKind(int chr, int kind, int mode);
void EftChar_Update(BtlTask *task);
void EftChar_Init(BtlTask *task, u32 arg);
void EftChar_Term(BtlTask *task);

// The null kind (slot 8): an effect that lives until its first update.
BtlTask *EftCharNull_Start(int chr);
void EftCharNullMgr_Update(BtlTask *task);
void EftCharNullMgr_Init(BtlTask *task, u32 arg);
void EftCharNullMgr_Term(BtlTask *task);
void EftCharNull_Update(BtlTask *task);
void EftCharNull_Init(BtlTask *task, u32 arg);
void EftCharNull_Term(BtlTask *task);
void EftCharNull_PostUpdate(BtlTask *task);
void EftCharNull_Reset(BtlTask *task, u32 mask);
void EftCharNull_Draw(BtlTask *task);

// What the root reads of the scene and the fighters; tests install their own (null: the real ones).
struct EftCharNeighbours {
    int (*charCount)();                // BtlScene_GetCharCount
    int (*packBit)(int chr, int bit);  // BtlScene_TestCharPackBit
    int (*kiBlastType2)(int chr);      // BtlCharApi_HasKiBlastType2
    int (*kiBlastType3)(int chr);      // BtlCharApi_HasKiBlastType3
    void (*sceneReset)(int mode);      // BtlScene_Reset
};
void EftChar_SetNeighboursForTest(const EftCharNeighbours *n);

// Where entry `entry` of a fighter's character pack lies (a count, then one offset a entry; each
// entry runs to the next, the last to the pack's end). `bytes` is how far the pack may be read
// (0xFFFFFFFF for the program's own data). 1 with the entry's offset and size; 0 when the pack has
// no such entry (past the count, offset 0, no bytes); -1 when the table or the offsets pass the
// pack, `why` saying which.
enum class EftCharPackEntry : s8 { Bad = -1, None = 0, Found = 1 };
EftCharPackEntry EftCharPack_Entry(GAddr pack, u32 bytes, int entry, u32 *start, u32 *size, const char **why);

// ---- what the fighters request of the character and energy effects ----
// Aura commands: 0 start, 1 end, 2 and 3 charge start and end, 4 burst, 5 and 6 power-up look
// off and on, 7 forced end.
void EftAura_Command(int objId, int cmd);
void EftAura_SetLevel(int objId, f32 level);
// Body glow: 0 start, 1 fade out, 2 stop.
int EftGlow_Request(int objId, int cmd);
int EftCharge_IsActive(int objId);
// Ki charge (slot 0): 1 when a task was created / the request was set, else 0.
int EftCharge_Start(const s32 *objId);
int EftCharge_Stop(int objId);
int EftCharge_Burst(int objId);
void EftKiBlast_Fire(FxHitArg2 req);
void EftKiBomb_Fire(FxHitArg2 req);
void EftKiObj_Create(FxHitArg2 req);
void EftDisc_Throw(const FxHitArg2 *req);
void EftDisc_SpawnFromNode(const FxHitArg2 *req);
int EftBlastCharge_Start(const FxHitArg *req);
void EftDisc_SpawnHeld(const FxHitArg *req, int side);
void EftRushBurst_Start(const FxDirArg *req);
int EftRushBurst_Stage2(int objId);
int EftRushBurst_Stop(int objId);
// Body effects (eft_bodyfx.h): 1 when started / stopped, else 0.
int EftBodyFx_Start(int objId, f32 scale);
int EftBodyFx_Stop(int objId);
int EftCharaFx_Start(const FxObjScale *req);
int EftCharaFx_Stop(int objId);
// Speed lines (eft_spdline.h): 1 when spawned, 0 without the layer's record or its textures.
int EftSpdLine_SpawnBodyTrails(int objId);
int EftSpdLine_SpawnPartStreaks(int objId, const Vec4 *dir, int node);

struct BtlMgrChr;
// The beam struggle effect: 1 while it runs; a new one at pos between two meeting beams' records;
// ends it (-1: no winner's object); the camera distances it asks for the struggle's orbit (type 0..2)
// and middle cuts.
int EftStruggle_IsActive();
void EftStruggle_Start(const Vec4 *pos, const struct EftHitRec *a, const struct EftHitRec *b);
void EftStruggle_End(int winnerObjId);
f32 EftStruggle_GetCamDist(BtlMgrChr *chr, int type);
f32 EftStruggle_GetMidDist();

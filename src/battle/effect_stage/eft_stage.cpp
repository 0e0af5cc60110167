// The stage layer (see battle/effect_stage/eft_stage.h): its record in battle pool slot 2, the
// kinds table and its tests, the draw switch, the stage sprite, the tint factor, the screen
// position tests, and the checked reader of the stage pack's effect entries.
#include "battle/effect_stage/eft_stage.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_stage/eft_bound.h"
#include "battle/effect_stage/eft_bubble.h"
#include "battle/effect_stage/eft_geyser.h"
#include "battle/effect_stage/eft_scroll.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_steam.h"
#include "battle/effect_stage/eft_storm.h"
#include "battle/effect_stage/eft_surf.h"
#include "battle/effect_stage/eft_water.h"
#include "battle/effect_stage/eft_weather.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "battle/stage/stg_fx.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "port/gs/gpu_services.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

// A row without a class starts nothing.
EftStageKind gEftStageKinds[kEftStageKindRows] = {
    {&gEftStageScrollClass, 0},  // scroll layer
    {&gEftSurfClass, 0},         // surface
    {&gEftWeatherClass, 0},      // weather
    {&gEftStormClass, 0},        // storm
    {&gEftSmokeMgrClass, 0},     // smoke
    {&gEftSteamMgrClass, 0},     // steam vents
    {&gEftGeyserMgrClass, 0},    // geysers
    {&gEftWaterClass, 0},        // water
    {&gEftBubbleClass, 0},       // underwater bubbles
    {&gEftBoundMgrClass, 0},     // bound walls
};

namespace {
// Row for row these match gEftStageKinds, so a new effect needs an entry at the same index in
// both. Two rows may share a kind: the water and the underwater bubbles both start on
// kEftStageKindWater.
constexpr s32 kDefaultKinds[kEftStageKindRows] = {
    kEftStageKindScroll, kEftStageKindSurf,   kEftStageKindWeather, kEftStageKindStorm, kEftStageKindSmoke,
    kEftStageKindSteam,  kEftStageKindGeyser, kEftStageKindWater,   kEftStageKindWater, kEftStageKindWalls};
constexpr int kKindListRoom = kEftStageKindRows;
// The visible box of a projected position, bounds exclusive of the pixel edge.
constexpr s32 kScreenMinX = 26625, kScreenMaxX = 38911;
// Both ranges are centred on 32768, reaching 6143 to each side in x and 5375 in y. The limits
// themselves still count as inside.
constexpr s32 kScreenMinY = 27393, kScreenMaxY = 38143;
constexpr f32 kTintDiv = F32(0xC2C80000);  // -100
constexpr f32 kSpriteHalf = F32(0x41800000);  // 16
constexpr f32 kSpriteGrey = F32(0x43000000);  // 128
constexpr u32 kOfsFlagBits = 3;

// Battle lifetime: the layer record (pool slot 2), 0 while none exists.
GAddr sStage;
// The stage file a test installed, else the loaded one.
GAddr sTestPack;
// Read only while sTestPack is set; a loaded file gets its size in Pack instead.
u32 sTestPackSize;
// Bad entries already reported for this layer.
u32 sSaid;

int Ready() { return BtlStage_IsReady(); }
// Bit 0 of the stage record's flags means hidden. Without a record the answer is 0, so callers
// treat a missing stage as not hidden.
int StageHidden() {
    const GAddr r = BtlStage_GetRecord();
    return r ? Port_Ptr<BtlStage>(r)->flags & 1 : 0;
}
int TimeStopped() { return BtlScene_IsTimeStopped(); }
void Tint(s32 out[4]) { StgTint_GetColor0(out); }
int TintOn() { return StgTint_IsOn(0); }
int Paused() { return Battle_WorkFlags() & kBwPaused ? 1 : 0; }

// The entries are matched to the members of EftStageNeighbours by position. Several of them share
// a signature, so two swapped lines would still compile and quietly answer the wrong question.
const EftStageNeighbours kReal = {Ready,
                                  StageHidden,
                                  TimeStopped,
                                  BtlStage_GetFxResA,
                                  BtlStage_GetFxResB,
                                  BtlStage_GetFxResB2,
                                  BtlStage_GetFxResC,
                                  BtlStage_GetList90,
                                  BtlStage_GetLightVecB,
                                  BtlStage_GetInnerRadius,
                                  Tint,
                                  BtlCharApi_GetNodePos,
                                  BtlCharApi_GetRadius,
                                  BtlCharApi_IsInTechnique,
                                  BtlCharApi_IsRushConnected,
                                  BtlCharApi_IsHidden,
                                  BtlCharApi_IsLockedOn,
                                  BtlCharApi_GetOpponentObjId,
                                  BtlStage_GetList60,
                                  TintOn,
                                  BtlStage_GetList80,
                                  Paused,
                                  Battle_IsSplitScreen,
                                  BtlScene_IsSecondView,
                                  Port_FxOff,
                                  BtlStage_GetFxResA2,
                                  BtlStage_GetFxResC2};
// Points at kReal or at the filled sTestN and is never null, so callers use its members without a
// test.
const EftStageNeighbours *sN = &kReal;
// A test's neighbours with its unset members taken from the real ones.
EftStageNeighbours sTestN;

EftStage *Rec() { return sStage ? Port_Ptr<EftStage>(sStage) : nullptr; }
BtlTask *Task(GAddr a) { return a ? Port_Ptr<BtlTask>(a) : nullptr; }

// The stage file and the bytes it may be read over.
GAddr Pack(u32 *size) {
    // An installed test file hides the loaded one completely, and its size is taken as the test
    // gave it.
    if (sTestPack) {
        *size = sTestPackSize;
        return sTestPack;
    }
    *size = 0;
    BattleRes *res = BtlLoad_Res();
    if (!res || !res->stage) return 0;
    // The heap's own count of bytes is preferred, and the recorded stageSize stands in when that
    // count is 0. If neither gives a size the bound stays 0, and EftStage_PackEntry then finds no
    // entry at all, since even entry 0 needs 12 bytes of table.
    u32 bytes = Heap_BytesFrom(res->stage);
    if (!bytes && res->stageSize > 0) bytes = static_cast<u32>(res->stageSize);
    *size = bytes;
    return res->stage;
}

// Reports an entry once per layer by setting its bit in sSaid, because the readers may ask for the
// same entry again and again. The test against 32 also keeps the shift inside the word; an index
// from 32 up has no bit and is logged each time.
void SayBad(int idx, GAddr file, u32 a, u32 b, u32 size) {
    if (idx < 32 && (sSaid >> idx & 1)) return;
    if (idx < 32) sSaid |= 1u << idx;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: stage effects: entry %d of the stage file at %08x (%u bytes) is refused: [%u, %u) leaves it\n", idx,
             file, size, a, b);
}
}  // namespace

// ---- the stage pack ----

void EftStage_SetPackForTest(GAddr file, u32 size) {
    // Passing 0 as the file goes back to the loaded stage. The report bits are cleared because
    // they belong to the file that was read before.
    sTestPack = file;
    sTestPackSize = size;
    sSaid = 0;
}

// Returns the entry's address and its length in bytes, or 0 with a length of 0 on every refusal.
// The table check wants words 0 to idx + 2 inside the file: entry 4 reads words 5 and 6, so at
// least 28 bytes must be there.
GAddr EftStage_PackEntry(int idx, u32 *size) {
    *size = 0;
    u32 bytes;
    const GAddr file = Pack(&bytes);
    // The offset table: word 1 + idx starts the entry, the next word ends it.
    if (!file || idx < 0 || idx >= kEftStageEntries || 4u * (static_cast<u32>(idx) + 3) > bytes) return 0;
    // The words and floats of every entry are read in place: a file off its word grid has none.
    if (file & kOfsFlagBits) {
        SayBad(idx, file, 0, 0, bytes);
        return 0;
    }
    const u32 *w = Port_Ptr<u32>(file);
    // The low two bits of an offset are not part of the position. With them cleared, 0x103 reads
    // as 0x100, and since the file itself is on a word boundary the entry is too.
    const u32 a = w[1 + idx] & ~kOfsFlagBits, b = w[2 + idx] & ~kOfsFlagBits;
    // Equal or reversed offsets count as an empty entry and are not logged. Past this point b - a
    // cannot wrap below zero.
    if (b <= a) return 0;  // empty
    // The end is exclusive, so an entry may finish exactly at the last byte of the file.
    if (a > bytes || b > bytes) {
        SayBad(idx, file, a, b, bytes);
        return 0;
    }
    *size = b - a;
    return file + a;
}

// Works because EftStage_PackEntry writes the size on every path, with 0 for a missing entry. A
// mere presence test can therefore also log a bad entry.
s32 EftStage_PackEntrySize(int idx) {
    u32 size;
    EftStage_PackEntry(idx, &size);
    return static_cast<s32>(size);
}

void EftStage_SetNeighboursForTest(const EftStageNeighbours *n) {
    if (!n) {
        sN = &kReal;
        return;
    }
    // The struct is copied, so the test's own one need not outlive this call. Every member needs a
    // fill below: one added to the struct without it could stay null and be called.
    sTestN = *n;
    EftStageNeighbours &t = sTestN;
    // Generic parameters let one helper serve members of different function types.
    auto fill = [](auto &mine, auto real) {
        if (!mine) mine = real;
    };
    const EftStageNeighbours &r = kReal;
    fill(t.stageReady, r.stageReady), fill(t.stageHidden, r.stageHidden), fill(t.timeStopped, r.timeStopped);
    fill(t.fxResA, r.fxResA), fill(t.fxResB, r.fxResB), fill(t.fxResB2, r.fxResB2), fill(t.fxResC, r.fxResC);
    fill(t.waterList, r.waterList), fill(t.lightVecB, r.lightVecB), fill(t.innerRadius, r.innerRadius);
    fill(t.tint, r.tint), fill(t.nodePos, r.nodePos), fill(t.charRadius, r.charRadius);
    fill(t.inTechnique, r.inTechnique), fill(t.rushConnected, r.rushConnected), fill(t.hidden, r.hidden);
    fill(t.lockedOn, r.lockedOn), fill(t.opponent, r.opponent), fill(t.weatherRec, r.weatherRec);
    fill(t.tintOn, r.tintOn), fill(t.tintParam, r.tintParam), fill(t.paused, r.paused);
    fill(t.splitScreen, r.splitScreen), fill(t.secondView, r.secondView), fill(t.fxOff, r.fxOff);
    fill(t.fxResA2, r.fxResA2), fill(t.fxResC2, r.fxResC2);
    // Switched over last, once no member is left unset.
    sN = &sTestN;
}
const EftStageNeighbours *EftStage_Neighbours() { return sN; }

// ---- kinds ----

s32 EftStage_KindOf(int row) {
    // A row outside the table gets the value just below kEftStageKindAlways instead of a read past
    // the array.
    if (row < 0 || row >= kEftStageKindRows) return kEftStageKindAlways - 1;
    // A single nonzero kind anywhere makes gEftStageKinds count for all rows, including those
    // still at 0. Setting only row 3 would make row 0 answer 0, not the scroll kind; the defaults
    // apply while the whole column is 0.
    for (const EftStageKind &k : gEftStageKinds)
        if (k.kind) return gEftStageKinds[row].kind;
    return kDefaultKinds[row];
}

// Decides from the current stage's own data whether an effect has something to work on: a pack
// entry that is not empty, or a positive count from the stage. A kind without a case counts as
// absent.
int EftStage_HasKind(s32 kind) {
    auto Present = [](int idx) { return EftStage_PackEntrySize(idx) > 0; };
    switch (kind) {
    case kEftStageKindAlways:
        return 1;
    case kEftStageKindScroll:
        return Present(kEftEntryScroll);
    case kEftStageKindSurf:
        return Present(kEftEntrySurf);
    case kEftStageKindWeather:
        return Present(kEftEntryWeatherTex);
    case kEftStageKindStorm:
        return Present(kEftEntryStorm);
    case kEftStageKindSmoke:
        return sN->fxResB() > 0;
    case kEftStageKindSteam:
        return sN->fxResC() > 0;
    case kEftStageKindGeyser:
        return sN->fxResA() > 0;
    case kEftStageKindWater: {
        const GAddr water = sN->waterList();
        // Water needs a list whose first byte has bit 0 set as well as its pack block. The null
        // test has to come first, as the byte is read through the list's address.
        return water && (*Port_Ptr<u8>(water) & 1) && Present(kEftEntryFxBlock);
    }
    case kEftStageKindWalls:
        // The walls need their texture, colour and parameter entries together; one missing entry
        // drops the effect.
        return Present(kEftEntryWallTex) && Present(kEftEntryWallColor) && Present(kEftEntryWallParam);
    default:
        return 0;
    }
}

// ---- the layer ----

EftStage *EftStage_Get() { return Rec(); }

void EftStage_Init(BtlTask *task, u32) {
    PENDING_NOTE();
    BtlPool_SetCurrent(kEftStagePoolSlot);
    const GAddr a = BtlPool_Alloc(kEftStagePoolSlot, sizeof(EftStage));
    if (!a) return;
    EftStage *s = Port_Ptr<EftStage>(a);
    // The zeroed list field is what lets EftStage_CreateKinds run; it returns at once when a list
    // is already recorded.
    std::memset(static_cast<void *>(s), 0, sizeof(EftStage));
    s->slot = kEftStagePoolSlot;
    s->task = Port_Addr(task);
    // The address must be set before EftStage_CreateKinds, which finds the record through it.
    sStage = a;
    sSaid = 0;
    EftStage_CreateKinds();
    // This bit is added and not assigned, because loading the sprite inside EftStage_CreateKinds
    // may already have set kEftStageSprite in the same word.
    s->flags |= kEftStageDrawOn;
}

// The effects go before the record and the slot's rewind: their terms free into slot 2 while it
// still holds them.
void EftStage_Term(BtlTask *) {
    PENDING_NOTE();
    BtlPool_SetCurrent(kEftStagePoolSlot);
    EftStage_FreeKinds();
    if (EftStage *s = Rec()) BtlPool_Free(s->slot, sStage);
    // From here Rec gives null, and the calls that go through it do nothing or answer 0.
    sStage = 0;
    BtlPool_Reset(kEftStagePoolSlot);
}

void EftStage_Update(BtlTask *) { PENDING_NOTE(); }

void EftStage_CreateKinds() {
    EftStage *s = Rec();
    // A second call while the effects exist changes nothing. EftStage_FreeKinds clears the list,
    // after which they can be built again.
    if (!s || s->list) return;
    BtlTaskList *list = BtlTask_CreateChildList(Task(s->task), kKindListRoom, 0);
    if (!list) return;
    s->list = Port_Addr(list);
    // Tasks are appended in table order, and the list has room for one per row, so a stage with
    // every effect still fits.
    for (int row = 0; row < kEftStageKindRows; row++)
        if (gEftStageKinds[row].cls && EftStage_HasKind(EftStage_KindOf(row)))
            BtlTaskList_AddTail(list, gEftStageKinds[row].cls, 0);
    EftStage_LoadSprite();
}

void EftStage_FreeKinds() {
    EftStage *s = Rec();
    if (!s || !s->list) return;
    // EftStage_ResetAll comes here without choosing a slot itself, so the choice is repeated here
    // and not left to EftStage_Term.
    BtlPool_SetCurrent(kEftStagePoolSlot);
    BtlTask_DestroyChildList(Task(s->task));
    s->list = 0;
}

// Ends the effects but keeps the layer's record with its flags, so the draw switch survives the
// reset.
void EftStage_ResetAll() {
    PENDING_NOTE();
    BtlScene_Reset(0);
    EftStage_FreeKinds();
}

void EftStage_Recreate() {
    PENDING_NOTE();
    BtlScene_FreeLayer0();
    BtlScene_CreateLayer0();
    EftGndDust_InitTemplate();
}

// Changes a flag and nothing else. Effects that obey it ask EftStage_IsDrawOn when they draw, as
// the steam does; the storm does not ask.
void EftStage_SetDrawOn(int on) {
    PENDING_NOTE(1, on);
    EftStage *s = Rec();
    if (!s) return;
    if (on) s->flags |= kEftStageDrawOn;
    else s->flags &= ~kEftStageDrawOn;
}

// Without a layer the answer is 0, so effects that ask draw nothing.
int EftStage_IsDrawOn() {
    const EftStage *s = Rec();
    return s && (s->flags & kEftStageDrawOn) ? 1 : 0;
}

// ---- the stage sprite ----

void EftStage_LoadSprite() {
    EftStage *s = Rec();
    // While the stage is not ready the old flag and textures are left as they were.
    if (!s || !sN->stageReady()) return;
    u32 size;
    const GAddr e = EftStage_PackEntry(kEftEntrySprite, &size);
    // Cleared before the entry is looked at, so a stage without a sprite entry cannot keep showing
    // an earlier sprite.
    s->flags &= ~kEftStageSprite;
    if (!e) return;
    // The flag needs a positive result from the loader, since EftStage_DrawSprite reads tex[0] on
    // the strength of it.
    if (EftTexSet_LoadSized(s->sprite.tex, &s->sprite.count, 4, e, size) > 0) s->flags |= kEftStageSprite;
}

void EftStage_UpdateSprite() {
    EftStage *s = Rec();
    if (s && (s->flags & kEftStageSprite) && sN->stageReady()) EftTexSet_Keep4(&s->sprite, 1, 0);
}

void EftStage_DrawSprite(const Vec4 *pos) {
    EftStage *s = Rec();
    const View *view = EftGfx_Neighbours()->view();
    // Every early return stands before Vu0Cur_Push, which keeps the push and pop paired.
    if (!s || !pos || !view || !(s->flags & kEftStageSprite) || !sN->stageReady()) return;
    const Vec4 grey{kSpriteGrey, kSpriteGrey, kSpriteGrey, kSpriteGrey};
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    EftPrim_DrawQuadDepth(pos, &grey, 0, 0, s->sprite.tex[0].tex0, kSpriteHalf, kSpriteHalf, kZero, kZero, kOne, kOne,
                          kZero);
    Vu0Cur_Pop();
}

// ---- shared services ----

f32 EftStage_GetTintScale() {
    // Turns the fourth tint value into a brightness of 1 - c[3] / 100, held between 0.5 and 1. A
    // value of 30 gives 0.7, 80 would give 0.2 and is raised to 0.5, and -20 would give 1.2 and is
    // cut to 1.
    s32 c[4] = {};
    sN->tint(c);
    f32 k = f32::fromInt(c[3]) / kTintDiv + kOne;
    if (k > kOne) k = kOne;
    if (k < kHalf) k = kHalf;
    return k;
}

void EftStage_Nop() {}

// The depth must be positive as well, since a point with z at or below 0 is rejected whatever its
// x and y are. The pointer is not tested, so callers must pass a real one.
int Eft_IsScreenPosVisible(const EftScreenPos *p) {
    return p->z > 0 && p->x >= kScreenMinX && p->x <= kScreenMaxX && p->y >= kScreenMinY && p->y <= kScreenMaxY;
}

// Tests depth alone; a point far outside the visible box still passes.
int Eft_IsScreenPosInFront(const EftScreenPos *p) { return p->z > 0; }

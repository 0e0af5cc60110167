// The fighter manager: the header and the records in the game heap, their allocation and resets,
// and the record lookups every other subsystem goes through.
#include "battle/fighter/btl_char.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_change.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_char_private.h"
#include "port/audio/audio.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/fpu/mathf.h"
#include "port/gs/input.h"
#include "port/netplay/net_session.h"
#include "port/online/replay_clip.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {
GAddr sHeader;  // 0 outside a battle
u32 sPromptBytes;  // bytes of the common file from the prompt row table on; 0 outside a battle

template <class T>
T *At(GAddr a) {
    return static_cast<T *>(Port_Ptr(a));
}

// The console never checks these; a heap that cannot hold the fighters cannot run the battle.
GAddr AllocOrStop(int size, const char *what) {
    GAddr a = Heap_Alloc(size, 32, 0, kHeapAny);
    if (!a) {
        Port_Fatal(ExitStatus::Fatal, LogArea::Battle, LogStream::Err,
                   "qor: battle: the game heap cannot hold the fighters' %s (%d bytes); the battle cannot go on\n",
                   what, size);
    }
    memset(Port_Ptr(a), 0, static_cast<size_t>(size));
    return a;
}

// The common file begins with 32-bit words that hold table offsets from the file's start. If the
// file is not there, the header's table addresses stay as they are, 0 after allocation, and the
// lookups test for that.
void FillTables(BtlChars *h) {
    if (!gCommonRes.get()) return;
    GAddr f = gCommonRes->data[0];
    if (!f) return;
    const u32 *w = At<u32>(f);
    GAddr *dst[6] = {&h->animFlags, &h->attackMoves, &h->voiceTable, &h->attackActions, &h->charaTable, &h->promptRows};
    const int k[6] = {3, 5, 6, 7, 8, 9};
    // The two low bits of an offset are dropped to keep the table word-aligned: 0x1236 becomes
    // 0x1234.
    for (int i = 0; i < 6; ++i) *dst[i] = f + (w[k[i]] & ~3u);
    // Prompt rows are read only inside the file (a row number comes from the character's data).
    const u32 size = gCommonRes->size[0] > 0 ? static_cast<u32>(gCommonRes->size[0]) : 0;
    const u32 at = w[9] & ~3u;
    // A table starting at or past the end of the file gives 0 bytes, so BtlChar_GetPromptRow
    // refuses every row.
    sPromptBytes = at < size ? size - at : 0;
    // The attack tables are read by row without further checks: a table that leaves the file is
    // none (every attack then prepares empty and names attack record 0).
    const u32 attackBytes = kBtlAttackRows * kBtlAttackRowBytes;
    for (int i : {5, 7}) {
        const u32 from = w[i] & ~3u;
        // The start is compared first, because size - from is unsigned and would wrap to a huge
        // value for a table beginning past the end.
        if (from <= size && size - from >= attackBytes) continue;
        Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
                 "qor: battle: the common file's attack table (word %d) leaves the file; no attack uses it\n", i);
        *(i == 5 ? &h->attackMoves : &h->attackActions) = 0;
    }
    // Comes after the check above, so the action code receives 0 rather than the address of a
    // table that was rejected.
    BtlAct_SetAttackTable(h->attackMoves);
}

const BattleMember *SetupMember(int side, int i) { return BattleSide_GetMember(side, i); }

int TraceStage(const Vec4 *a, const Vec4 *b) {
    StgColSeg seg{*a, *b};
    return StgCol_TraceSegment(&seg);
}

// An override from QorSwiftCounter2_ModelOverride comes before the object that objId names, so
// BtlChar_GetObj may return a different object from a plain BtlObj_Get.
BtlObj *ShownObject(BtlChar *chr) {
    if (BtlObj *o = QorSwiftCounter2_ModelOverride(chr)) return o;
    return BtlObj_Get(chr->objId);
}

// Calls into other subsystems that go through BtlChar_N(), so that a test can put its own
// functions in their place. The entries are positional and must keep the order of the fields in
// BtlCharNeighbours.
constexpr BtlCharNeighbours kRealNeighbours = {
    BtlSeq_GetState,       TagBattle_Active, TagBattle_Preparing,
    TagBattle_Target,      TagBattle_Pair,   TagBattle_PairAttacker,
    BtlCharApi_GetBasePos, BtlAtk_GetId,     BtlParam_GetUnkAD,
    Port_RankedActive,     TraceStage,       ShownObject,
};
BtlCharNeighbours sNeighbours = kRealNeighbours;

void SetObjVariantBit(BtlChar *chr) {
    BtlObj *obj = BtlChar_GetObj(chr);
    if (!obj) return;
    if (BtlChar_ActiveMember(chr)->gauge.variant) obj->state.flags |= kBtlObjFlagVariant;
    else obj->state.flags &= ~kBtlObjFlagVariant;
}

// The matrices are calculated last, after the pose is sampled and the fighter's position passed
// on. Without an object only BtlChar_PoseToObj runs.
void SampleAndPlace(BtlChar *chr) {
    BtlObj *obj = BtlChar_GetObj(chr);
    if (obj) BtlObjAnim_SamplePose(obj);
    BtlChar_PoseToObj(chr, 1);
    if (obj) BtlObjPose_CalcMatrices(obj);
}

void ZeroRetarget(BtlChar *chr) {
    if (GAddr w = BtlObj_GetCharaWork(chr->objId)) At<BobjWork>(w)->retarget = 0;
}
}  // namespace

namespace {
// Gives 0, no flags, when there is no table or the current animation is out of range.
u32 AnimFlags(BtlChar *chr) {
    BtlChars *h = BtlChar_Header();
    int a = chr->anim.cur;
    if (!h || !h->animFlags || a < 0 || a >= kBtlAnimCount) return 0;
    return At<u32>(h->animFlags)[a];
}
}  // namespace

const BtlCharNeighbours &BtlChar_N() { return sNeighbours; }
void BtlChar_SetNeighboursForTest(const BtlCharNeighbours *n) { sNeighbours = n ? *n : kRealNeighbours; }

BtlObj *BtlChar_GetObj(BtlChar *chr) { return BtlChar_N().object(chr); }

BtlPose *BtlChar_GetPos(BtlChar *chr) { return &chr->pose; }

// Only pads 0 and 1 exist here. Any other number, such as -1, gives null, which callers must test
// for.
Pad *BtlChar_GetPad(BtlChar *chr) { return chr->pad >= 0 && chr->pad < 2 ? &gPad[chr->pad] : nullptr; }

// The mark stays on the member until SwapForm clears it, when action 260 takes the same character
// to costume 1. Ranked battles do not set it.
void Krv_MarkBeamClashLoss(int player) {
    BtlChar *c = BtlChar_Get(player);
    if (!c || BtlChar_N().rankedActive()) return;
    BtlMember &m = *BtlChar_ActiveMember(c);
    if (m.chara == 76 && m.costume == 0 && m.gauge.health > 0) m.clashCorruption = 1;
}

int BtlChar_TestMemberUnk70(BtlChar *chr) { return BtlChar_ActiveMember(chr)->gauge.commonForm != 0; }

void BtlChar_ResetObjWork(BtlChar *chr) {
    if (BtlObj *obj = BtlChar_GetObj(chr)) BtlObj_InitChains(obj);
}

BtlChars *BtlChar_Header() { return sHeader ? At<BtlChars>(sHeader) : nullptr; }

int BtlChar_GetCount() {
    BtlChars *h = BtlChar_Header();
    return h ? h->count : 0;
}

// The address points into one block of count records and stays valid until BtlChar_FreeAll.
// Indexes out of range and calls outside a battle give null.
BtlChar *BtlChar_Get(int i) {
    BtlChars *h = BtlChar_Header();
    if (!h || i < 0 || i >= h->count) return nullptr;
    return At<BtlChar>(h->chars) + i;
}

BtlChar *BtlChar_FindBySide(int side) {
    for (int i = 0; i < BtlChar_GetCount(); ++i)
        if (BtlChar_Get(i)->side == side) return BtlChar_Get(i);
    return nullptr;
}

BtlChar *BtlChar_FindByObjId(int objId) {
    for (int i = 0; i < BtlChar_GetCount(); ++i)
        if (BtlChar_Get(i)->objId == objId) return BtlChar_Get(i);
    return nullptr;
}

// An active index out of range falls back to member 0, so the result is never null and callers use
// it unchecked.
BtlMember *BtlChar_ActiveMember(BtlChar *chr) {
    int a = chr->active;
    return &chr->members[a >= 0 && a < kBtlMembers ? a : 0];
}

int BtlChar_HasAbility(const BtlMember *m, int k) {
    if (k < 0 || k >= 128) return 0;
    // Four 32-bit words hold 128 abilities: ability 67 is bit 3 of word 2, and ability 97 is bit 1
    // of word 3. The unsigned cast keeps the shift from dragging the sign bit along.
    return (static_cast<u32>(m->ability[k / 32]) >> (k % 32)) & 1;
}

int BtlChar_IsFrozen(const BtlChar *chr) { return chr->freeze > 0; }
int BtlChar_IsDead(BtlChar *chr) { return BtlChar_ActiveMember(chr)->gauge.health <= 0; }
int BtlChar_IsFree(BtlChar *chr) {
    return BtlChar_ActiveMember(chr)->gauge.health > 0 && !BtlChar_TestFlag(chr, BtlFlag::GuardCrushed) &&
           chr->react.stunTimer <= 0;
}

int BtlChar_GetFrame() {
    BtlChars *h = BtlChar_Header();
    return h ? h->frame : 0;
}

// A divisor below 2 gives 0, which also avoids dividing by zero.
int BtlChar_FrameMod(int n) { return n >= 2 ? BtlChar_GetFrame() % n : 0; }

int BtlChar_IsStage4Or27() {
    int s = Battle_GetStage();
    return s == 4 || s == 27;
}

namespace {
// A linear congruential generator with results from 0 to 150888. From seed 0, as BtlChar_ResetAll
// leaves it, the first two numbers are 4096 and 119898. The product can pass 32 bits, hence the
// u64.
int NextRand() {
    BtlChars *h = BtlChar_Header();
    u32 seed = h ? static_cast<u32>(h->seed) : 0;
    int next = static_cast<int>((static_cast<u64>(seed) * 714025u + 4096u) % 150889u);
    // While a change stops time the seed is not stored, so repeated calls return the same number
    // and the sequence resumes where it stood.
    if (h && !BtlChars_IsTimeStopped()) h->seed = next;
    return next;
}
}  // namespace

int BtlChar_Rand() { return NextRand(); }

// At least 0 and always below 1, because the largest number is one less than the divisor.
f32 BtlChar_RandF() { return f32::fromInt(NextRand()) / F32(0x48135A40); }  // 150,889.0

void BtlChar_AddStageTimer(f32 seconds) {
    BtlChars *h = BtlChar_Header();
    if (!h || !BtlChar_IsStage4Or27()) return;
    int t = h->stageTimer + (seconds * F32(0x41F00000)).toInt();  // 30.0 frames a second
    // The cap is 150 frames, five seconds: with 100 on the timer, adding two seconds gives 160 and
    // stores 150.
    h->stageTimer = t < 150 ? t : 150;
}

const BtlVoiceEntry *BtlChar_GetVoiceEntry(int kind) {
    BtlChars *h = BtlChar_Header();
    if (!h || !h->voiceTable || kind < 0 || kind >= kBtlVoiceKinds) return nullptr;
    return At<BtlVoiceEntry>(h->voiceTable) + kind;
}

void BtlChar_TickVoiceTimers(BtlChar *chr) {
    for (s32 &t : chr->voice.timer)
        if (t > 0) --t;
}

void BtlChar_CopyMemberBonus(BtlChar *chr, int i) {
    if (i < 0 || i >= kBtlMembers) return;
    const BattleMember *m = SetupMember(chr->player, i);
    // The setup's bonus list is shifted by one: its entries 1 to 7 become the record's 0 to 6, and
    // its entry 0 is not copied.
    for (int k = 0; k < 7; ++k) chr->members[i].bonus[k] = m->bonus[k + 1];
}

void BtlChar_CopyAllBonus(BtlChar *chr) {
    for (int i = 0; i < kBtlMembers; ++i) BtlChar_CopyMemberBonus(chr, i);
}

void BtlChar_CopyMemberAbility(BtlChar *chr, int i) {
    if (i < 0 || i >= kBtlMembers) return;
    const BattleMember *m = SetupMember(chr->player, i);
    for (int k = 0; k < 4; ++k) chr->members[i].ability[k] = m->ability[k];
}

void BtlChar_CopyAllAbility(BtlChar *chr) {
    for (int i = 0; i < kBtlMembers; ++i) BtlChar_CopyMemberAbility(chr, i);
}

// Ties the record to its side's object. It runs at a full reset and again after each model load,
// so whatever it clears here is also lost on a change of form or member.
void BtlChar_BindObject(BtlChar *chr) {
    // Must come first, since the normal object lookup works from objId.
    chr->objId = BattleSide_GetObjId(chr->player);
    BtlObj *obj = BtlChar_GetObj(chr);
    chr->anim.sub = -1;
    // The placement tables are checked against their files here, once: the getters read them
    // without bounds. A file that cannot hold its table gives the class no placements.
    for (int k = 0; obj && k < 3; ++k) {
        u32 size = 0;
        GAddr f = BtlObj_GetCharaFile(obj, k, &size);
        if (f) chr->objTbl[k] = BtlCharParam_PlaceTable(KrvPack_CharaOf(obj), k, f, size);
    }
    BtlChar_ClearFlag(chr, BtlFlag::GuardCrushed);
    BtlChar_ClearFlagRange(chr, BtlFlag::PoweredState, BtlFlag::F153);
    if (obj) BtlObj_InitChains(obj);
    // the skill and dodge block and the four status on-words after it
    memset(&chr->dodges, 0, offsetof(BtlChar, techDelay) - offsetof(BtlChar, dodges));
    BtlStat_Reset(chr);
    ZeroRetarget(chr);
}

void BtlChar_Reset(BtlChar *chr) {
    int side = chr->player;
    BtlChar_SetStage(chr, 1);
    chr->cam.distMode = BattleSide_GetOptionA(side);
    chr->cam.camShakeOn = BattleSide_GetOptionB(side) == 0;
    // bit pad + 1 of the save's option word switches the pad's motors on
    u32 opts = gSaveData.get() ? static_cast<u32>(gSaveData->flags) : 0;
    // Pad 0 reads bit 1, pad 1 reads bit 2 and pad -1 reads bit 0. The range test keeps the shift
    // between 0 and 31.
    chr->vib.enabled = chr->pad >= -1 && chr->pad < 31 ? static_cast<s32>((opts >> (chr->pad + 1)) & 1) : 0;
    chr->dirHeld = chr->switchPrompt = -1;
    // The dash factor starts at its base; the action update keeps it there outside dashes.
    chr->pose.unkAC = kOne;

    BtlInput_Init(chr);
    BtlAct_ClearQueue(chr);
    chr->injectOn = BattleSide_IsCpu(side);
    BtlChar_PlaceAtStart(chr);
    BtlReplayChr rc{chr->player};
    BtlReplay_Rewind(&rc);
    BtlChar_ResetLook(chr);
    BtlChar_SetHeldFlag(chr, BtlFlag::LockOn);

    BtlChar_PoseToObj(chr, 1);
    BtlAnim_Play(chr, 0, kZero);
    BtlObj *obj = BtlChar_GetObj(chr);
    if (obj) {
        BtlObjAnim_SamplePose(obj);
        BtlObjPose_CalcMatrices(obj);
    }

    chr->memberCount = BattleSide_GetMemberCount(side);
    chr->form.allowed = BattleSide_GetUnk1FC(side);
    chr->switchGaugeRule = BattleSide_GetUnk200(side);
    // The side may report more members than the record has room for; the loops stop at
    // kBtlMembers, while memberCount keeps the full number.
    int n = chr->memberCount < kBtlMembers ? chr->memberCount : kBtlMembers;
    for (int i = 0; i < n; ++i) BtlChar_CopyMemberBonus(chr, i);
    for (int i = 0; i < n; ++i) BtlChar_CopyMemberAbility(chr, i);
    for (int i = 0; i < n; ++i) {
        BtlMember &m = chr->members[i];
        const BattleMember *s = SetupMember(side, i);
        m.present = 1;
        m.chara = BattleSide_GetMemberChara(side, i);
        m.costume = BattleSide_GetMemberCostume(side, i);
        m.cpuLevel = s->cpuLevel;
        m.aiType = s->aiType;
        if (obj) BtlObj_ResetFaceTables(obj);
        // By now the bonuses and abilities of all members are copied and this member's character
        // and costume are set, so the load works on a complete setup.
        BtlMember_LoadParams(chr, i, 1, s->health, BattleSide_GetMemberVariant(side, i));
    }
    // Ability 27 of the starting member begins the battle with 100000 on the switch gauge. Switch
    // puts it back to 0.
    chr->switchGauge = BtlChar_HasAbility(BtlChar_ActiveMember(chr), 27) ? 100000 : 0;

    if (BattleResult *r = Battle_GetResult()) {
        // Only the low bit of the team number is kept, so the index is 0 or 1.
        int team = TagBattle_Team(chr->player) & 1;
        r->maxComboDamage[team] = r->maxComboHits[team] = 0;
    }
    if (obj && BtlChar_ActiveMember(chr)->gauge.variant) obj->state.flags |= kBtlObjFlagVariant;
}

// Prepares a fighter for the next round without rebuilding it: members, their gauges and the
// object binding are kept, unlike in BtlChar_Reset.
void BtlChar_ResetRound(BtlChar *chr) {
    if (chr->partner.active) BtlPartner_Release(chr);
    BtlChar_ClearFlag(chr, BtlFlag::Hovering);
    BtlChar_SetHeldFlag(chr, BtlFlag::OnGround);
    BtlChar_SetHeldFlag(chr, BtlFlag::LockOn);
    BtlChar_ClearFlag(chr, BtlFlag::CinematicLevel2);
    BtlChar_PlaceAtStart(chr);
    // The old action has to be saved before 249 replaces it.
    chr->act.prev = chr->act.current;
    chr->act.current = 249;
    chr->act.request = -1;
    BtlAct_ClearQueue(chr);
    chr->react.reaction = 1;
    chr->resetF0 = kHalf;
    chr->resetF1 = F32(0x43FA0000);  // 500.0
    chr->freeze = chr->freezeNext = chr->freezeDelay = 0;
    BtlChar_ResetLook(chr);
    // In mode 3 the first player gets 10000 health back between rounds.
    if (Battle_GetMode() == 3 && chr->player == 0) BtlMember_AddHealth(chr, 10000);
}

void BtlChar_ResetAll() {
    BtlChars *h = BtlChar_Header();
    if (!h) return;
    KrvBodyChange_Reset();
    BtlChars_ResetCutOwner();
    QorSwiftCounter2_Reset();
    // Partners are released while the records still name them; the memset below wipes that
    // knowledge.
    for (int i = 0; i < h->count; ++i) BtlPartner_Release(BtlChar_Get(i));
    h->started = h->frame = h->seed = h->stageTimer = 0;
    memset(&h->clash, 0, sizeof h->clash);
    memset(&h->snd, 0, sizeof h->snd);
    memset(&h->change, 0, sizeof h->change);
    memset(Port_Ptr(h->chars), 0, sizeof(BtlChar) * static_cast<size_t>(h->count));
    BtlChange_Reset();
    BtlReplay_ResetViewer();
    for (int i = 0; i < h->count; ++i) {
        BtlChar *c = BtlChar_Get(i);
        // The number and the pad are set before the two calls below: BtlChar_BindObject finds the
        // object by player, and BtlChar_Reset uses both.
        c->player = i;
        c->pad = BattleSide_GetPad(i);
        c->side = i;
        BtlChar_BindObject(c);
        BtlChar_Reset(c);
    }
}

void BtlChar_AllocAll(int n) {
    if (sHeader) BtlChar_FreeAll();
    // The count is held between 2 and kBtlMaxChars, so a request for one fighter still allocates
    // two records.
    if (n < 2) n = 2;
    if (n > kBtlMaxChars) n = kBtlMaxChars;
    GAddr h = AllocOrStop(sizeof(BtlChars), "header");
    GAddr chars = AllocOrStop(static_cast<int>(sizeof(BtlChar)) * n, "records");
    GAddr sounds = AllocOrStop(static_cast<int>(sizeof(BtlFlagSoundSet)) * n, "sound slots");
    GAddr loops = AllocOrStop(static_cast<int>(sizeof(BtlFlagSoundSet)) * n, "sound loops");
    // Set before anything below runs, because the tables, resets and lookups all reach the header
    // through it. The record address and count must likewise be in place before BtlChar_ResetAll.
    sHeader = h;
    BtlChars *hd = BtlChar_Header();
    hd->chars = chars;
    hd->sounds = sounds;
    hd->loopSounds = loops;
    hd->count = n;
    FillTables(hd);
    BtlChar_ResetAll();
    BtlCharSnd_Init();
    QorGameplay_EndMatch();
    // The added rules of the settings apply to local duels only.
    if (!Port_NetSession() && !Port_NetActive() && !BtlChar_N().tagActive()) {
        int counter = Port_Setting("tech_swiftcounter2", 0);
        int bombardment = Port_Setting("tech_bombardment", 0);
        u64 rules = QorGameplay_MakeRules(counter != 0, bombardment != 0, kQorGameplayOffline);
        // A rules value whose upper 32 bits are all 0 starts no match.
        if (rules >> 32) QorGameplay_BeginMatch(&rules, 0);
    }
}

const u8 *BtlChar_GetPromptRow(int row) {
    BtlChars *h = BtlChar_Header();
    // The division counts whole rows only, so a row cut off by the end of the file is refused.
    if (!h || !h->promptRows || row < 0 || static_cast<u32>(row) >= sPromptBytes / kBtlPromptRowBytes) return nullptr;
    return At<u8>(h->promptRows + kBtlPromptRowBytes * static_cast<u32>(row));
}

// Which of the common file's tables holds the cut table shared by every character is not
// settled: there is none, and cuts of the shared table do nothing.
constexpr GAddr kBtlSharedCutTableNone = 0;
namespace {
// Process lifetime: a test's table in place of none.
GAddr (*sSharedCutForTest)(u32 *count);
}  // namespace
void BtlChar_SetSharedCutTableForTest(GAddr (*table)(u32 *count)) { sSharedCutForTest = table; }
GAddr BtlChar_GetSharedCutTable(u32 *count) {
    if (sSharedCutForTest) return sSharedCutForTest(count);
    *count = 0;
    return kBtlSharedCutTableNone;
}

void BtlChar_FreeAll() {
    BtlChars *h = BtlChar_Header();
    if (!h) return;
    sPromptBytes = 0;
    KrvBodyChange_Reset();
    QorGameplay_EndMatch();
    // The three blocks go before the header, because their addresses are stored in it. Clearing
    // sHeader at the end makes later lookups return null and a second call do nothing.
    Heap_Free(h->loopSounds);
    Heap_Free(h->sounds);
    Heap_Free(h->chars);
    Heap_Free(sHeader);
    sHeader = 0;
}

// Resets the fighters once when the sequence reaches state 2 or 3, and returns 1 only on the call
// that did so. Bit 0 of started remembers it; mode 1 sets the bit without a reset.
int BtlChars_CheckStart() {
    BtlChars *h = BtlChar_Header();
    int state = BtlChar_SeqState();
    if (!h || (state != 2 && state != 3)) return 0;
    int reset = 0;
    if (!(h->started & 1) && Battle_GetMode() != 1) {
        BtlChar_ResetAll();
        reset = 1;
    }
    // Must follow BtlChar_ResetAll, which sets started to 0.
    h->started |= 1;
    return reset;
}

void BtlChar_ResetForTest() {
    sHeader = 0;
    sPromptBytes = 0;
    sNeighbours = kRealNeighbours;
    BtlChars_ResetCutOwner();
    BtlChars_ResetCutTrace();
}

namespace {
constexpr f32 kFramesPerSecond = F32(0x41F00000);  // 30.0

int Frames(f32 seconds) { return (seconds * kFramesPerSecond).toInt(); }
f32 CapPower(f32 p) { return kOne < p ? kOne : p; }
}  // namespace

void BtlChar_SetVibration(BtlChar *chr, f32 power, f32 seconds) {
    power = CapPower(power);
    // A running vibration gives way only to a stronger one: at power 0.8, a request for 0.5 or
    // another 0.8 is dropped and does not lengthen it.
    if (chr->vib.time > 0 && !(chr->vib.power < power)) return;
    chr->vib.power = power;
    chr->vib.time = Frames(seconds);
}

void BtlChar_SetSmallVibration(BtlChar *chr, f32 seconds) {
    int f = Frames(seconds);
    // The small motor has no strength, so the longer of the remaining and the requested time wins.
    if (f > chr->vib.smallTime) chr->vib.smallTime = f;
}

// Drives both motors from one request. Each keeps its own rule, so a call too weak for the large
// motor can still lengthen the small one.
void BtlChar_Vibrate(BtlChar *chr, f32 power, f32 seconds) {
    power = CapPower(power);
    int f = Frames(seconds);
    if (chr->vib.time < 1 || chr->vib.power < power) {
        chr->vib.power = power;
        chr->vib.time = f;
    }
    if (f > chr->vib.smallTime) chr->vib.smallTime = f;
}

void BtlChar_OnStageLoaded(BtlChar *chr) {
    memset(&chr->pose, 0, sizeof chr->pose);
    memset(&chr->prevPose, 0, sizeof chr->prevPose);
    memset(&chr->poseSpare, 0, sizeof chr->poseSpare);
    BtlChar_PlaceAtStart(chr);
    BtlChar_ClearFlag(chr, BtlFlag::Hovering);
    BtlChar_SetHeldFlag(chr, BtlFlag::OnGround);
    // The switch comes from the save's options, so it has to outlive the clearing of the vibration
    // block.
    s32 enabled = chr->vib.enabled;
    chr->vib = BtlCharVib{};
    chr->vib.enabled = enabled;
    BtlChar_ResetLook(chr);
    BtlChar_PoseToObj(chr, 1);

    bool tag = BtlChar_N().tagActive() != 0;
    bool alive = BtlChar_ActiveMember(chr)->gauge.health > 0;
    if (tag) {
        for (BtlFlag f :
             {BtlFlag::StartStanding, BtlFlag::StartDown, BtlFlag::CinematicLevel2, BtlFlag::CinematicLevel1})
            BtlChar_ClearFlag(chr, f);
        if (alive && !TagFusion_Absent(chr->player)) BtlChar_ClearFlag(chr, BtlFlag::Invisible);
        chr->freeze = chr->freezeNext = chr->freezeDelay = 0;
    }
    // Decided before the reaction is set to 1 and animation 0 starts, because both tests outside
    // tag battles read those old values. In a tag battle only an actor without health starts down.
    bool down = tag ? !alive : (AnimFlags(chr) & 0x10) || chr->react.reaction > 2;
    BtlChar_SetHeldFlag(chr, down ? BtlFlag::StartDown : BtlFlag::StartStanding);
    chr->react.reaction = 1;
    BtlAnim_Play(chr, 0, kZero);
    BtlObj *obj = BtlChar_GetObj(chr);
    if (obj) {
        BtlObjAnim_SamplePose(obj);
        BtlObjPose_CalcMatrices(obj);
    }
}

void BtlChars_OnStageLoaded() {
    for (int i = 0; i < BtlChar_GetCount(); ++i) BtlChar_OnStageLoaded(BtlChar_Get(i));
}

namespace {
bool IsOneOf(int v, std::initializer_list<int> set) {
    for (int x : set)
        if (v == x) return true;
    return false;
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Word 3 of the per-character table row: the character's blast stocks.
int BlastStocks(int chara) {
    // Rows are 16 bytes, four words. The -1 for a missing table or a number out of range tells
    // Fuse to leave the blast maximum alone.
    BtlChars *h = BtlChar_Header();
    if (!h || !h->charaTable || chara < 0 || chara > 0xFFFF) return -1;
    return static_cast<s32>(At<u32>(h->charaTable + 16u * static_cast<u32>(chara))[3]);
}

void TakeForm(BtlMember &m, const BtlForm &f) {
    m.chara = f.chara;
    m.costume = f.costume;
    m.gauge.variant = f.variant;
}

// Actions 236..240: the active member becomes the form's character; health keeps its share of the
// bar unless the side plays under a health rule.
void Transform(BtlChar *chr, const TagHealthRule *rule) {
    BtlMember &m = *BtlChar_ActiveMember(chr);
    BtlMemberGauge &g = m.gauge;
    const BtlForm &f = chr->form;
    // Kept now because TakeForm and BtlMember_LoadParams overwrite the member; the rules below
    // compare old and new.
    int c0 = m.chara, h0 = g.health, ki0 = g.ki;
    bool online = KrvBalance_UsesOnlineRules() != 0;

    int bonus = 0;
    // Characters 76 and 151 gain 10000 on both health and its maximum when they go into costume 2
    // from another costume, except in ranked battles.
    if (!BtlChar_N().rankedActive() && c0 == f.chara && m.costume != f.costume && (c0 == 76 || c0 == 151) &&
        f.costume == 2)
        bonus = 10000;
    TakeForm(m, f);
    int c1 = m.chara;
    int active = chr->active;

    int ad;
    if (rule) {
        BtlMember_LoadParams(chr, active, 0, kZero, 0);
        ad = BtlChar_N().formBonus(chr);
    } else {
        // Must be taken before the load replaces healthMax. With 15000 of 30000 the ratio is 0.5,
        // and a new maximum of 40000 gives 20000; the added half rounds to the nearest whole
        // number.
        f32 ratio = g.healthMax < 1 ? kZero : f32::fromInt(h0) / f32::fromInt(g.healthMax);
        BtlMember_LoadParams(chr, active, 0, kZero, 0);
        ad = BtlChar_N().formBonus(chr);
        g.health = (ratio * f32::fromInt(g.healthMax) + kHalf).toInt();
        bool heavy0 = c0 == 43 || c0 == 67, heavy1 = c1 == 43 || c1 == 67;
        // For characters 43 and 67 the share is replaced by a fixed step from the old health: up
        // 10000 on entering one of them, down 10000 on leaving for another character.
        if (c0 != c1 && (heavy0 || heavy1)) g.health = heavy1 ? h0 + 10000 : h0 - 10000;
        if (ad & 1) g.health += 5000;
        if (ad & 2) g.health += 10000;
        // Comes last and sets the health from the old value, so the share and the form bonuses
        // above do not count for these two pairs.
        if (online && ((c0 == 197 && c1 == 147) || (c0 == 166 && c1 == 136))) g.health = h0 + 10000;
    }

    // These pairs carry their old ki over, cut to the new maximum. Other changes keep what the
    // load left, unless a rule fills the gauge.
    bool keepKi = (c0 == 94 && c1 == 70) || (c0 == 199 && c1 == 200) || (c0 == 126 && c1 == 127) ||
                  (!online && c0 == 197 && c1 == 147) || (online && c0 >= 91 && c0 <= 95 && c1 == 70);
    if (ad & 4) g.ki = g.kiMax;
    else if (online && c0 == 197 && c1 == 147) g.ki = g.kiMax;
    else if (keepKi) g.ki = ClampInt(ki0, 0, g.kiMax);

    g.healthMax += bonus;
    // The maximum is raised first, so the bonus is not cut off. Without a health rule the change
    // cannot leave the member below 1; under a rule 0 is allowed.
    g.health = ClampInt(g.health + bonus, rule ? 0 : 1, g.healthMax);
    g.blast = ClampInt(g.blast, 0, g.blastMax);
}

// Actions 241, 242: the partner member merges into the active one and leaves the team.
void Fuse(BtlChar *chr) {
    BtlMember &m = *BtlChar_ActiveMember(chr);
    BtlMemberGauge &g = m.gauge;
    int pi = chr->form.partner;
    // The partner must be a present member other than the active one. Otherwise the gauges stay
    // untouched and only the fused mark and the new form are set.
    if (pi >= 0 && pi < kBtlMembers && &chr->members[pi] != &m && chr->members[pi].present) {
        BtlMember &p = chr->members[pi];
        // Bonuses add up within -20 to 40: 30 and 25 give 40, not 55.
        for (int k = 0; k < 7; ++k) m.bonus[k] = ClampInt(m.bonus[k] + p.bonus[k], -20, 40);
        for (int k = 0; k < 4; ++k) m.ability[k] |= p.ability[k];
        g.health += p.gauge.health;
        g.healthMax += p.gauge.healthMax;
        int stocks = BlastStocks(m.chara);
        // Each stock is worth 100000, so three stocks give 300000. The row read is that of the
        // character before the fusion, as TakeForm runs at the end.
        if (stocks >= 0) g.blastMax = 100000 * stocks;
        int ad = BtlChar_N().formBonus(chr);
        if (ad & 1) g.health += 5000;
        if (ad & 2) g.health += 10000;
        if (ad & 4) g.ki = g.kiMax;
        if (ad & 8) {
            BtlChar_SetHeldFlag(chr, BtlFlag::MaxPower);
            g.maxPower = 30000;
            g.ki = g.kiMax;
        }
        g.health = ClampInt(g.health, 1, g.healthMax);
        g.blast = ClampInt(g.blast, 0, g.blastMax);
        // Without presence or health the partner no longer counts as a fighter to switch to or to
        // keep the team alive.
        p.present = 0;
        p.gauge.health = 0;
    }
    g.fused = 1;
    TakeForm(m, chr->form);
}

// Actions 243..248: the member the switch named comes in.
void Switch(BtlChar *chr) {
    // A number out of range keeps the present member. The change comes before the lines below,
    // which all work on the new active member.
    if (chr->switchMember >= 0 && chr->switchMember < kBtlMembers) chr->active = chr->switchMember;
    chr->switchTarget = BtlMember_GetSwitchTarget(chr);
    chr->switchGauge = 0;
    BtlMember &m = *BtlChar_ActiveMember(chr);
    BtlMemberGauge &g = m.gauge;
    if (BtlChar_HasAbility(&m, 67)) {
        BtlChar_SetHeldFlag(chr, BtlFlag::MaxPower);
        g.ki = g.kiMax;
        g.maxPower = 30000;
    } else {
        BtlChar_ClearFlag(chr, BtlFlag::MaxPower);
        g.maxPower = 0;
    }
    if (BtlChar_HasAbility(&m, 97)) g.blast = g.blastMax;
    // BtlChar_OnModelLoaded has just bound the object anew, so a member in the common form needs
    // its common tables bound again.
    if (g.commonForm)
        if (BtlObj *obj = BtlChar_GetObj(chr)) BtlObj_BindCommonTables(obj);
}

void SwapForm(BtlChar *chr, const TagHealthRule *rule) {
    BtlMember &m = *BtlChar_ActiveMember(chr);
    // Tested before TakeForm, which overwrites the costume this compares.
    if (chr->act.current == 260 && m.clashCorruption == 1 && m.chara == 76 && m.costume == 0 && chr->form.costume == 1)
        m.clashCorruption = 0;
    TakeForm(m, chr->form);
    // Without this flag only character, costume and variant change, and the gauges are left as
    // they were.
    if (!BtlChar_TestFlag(chr, BtlFlag::FormSwapBind)) return;
    m.gauge.commonForm = 1;
    if (BtlObj *obj = BtlChar_GetObj(chr)) BtlObj_BindCommonTables(obj);
    BtlMember_LoadParams(chr, chr->active, 0, kZero, 0);
    if (!rule) m.gauge.health = m.gauge.healthMax;
}
}  // namespace

// Finishes a change once the new model is in memory: the object is bound and posed first, then the
// current action decides what happens to the member. The action must therefore still be the one
// that asked for the model.
void BtlChar_OnModelLoaded(BtlChar *chr) {
    const TagHealthRule *rule = TagBattle_HealthRule(chr->player);
    TagFusion_BeforeModelLoaded(chr);
    BtlChar_BindObject(chr);
    BtlChar_SetFlag(chr, BtlFlag::ModelReloaded);
    BtlAnim_FlushRequest(chr);
    SampleAndPlace(chr);
    // A body change that handles the load itself ends it here, without the form rules, the colour
    // preset or the variant bit.
    if (KrvBodyChange_OnModelLoaded(chr)) return;

    if (!TagFusion_OnModelLoaded(chr)) {
        int a = chr->act.current;
        if (a >= 236 && a <= 240) Transform(chr, rule);
        else if (a == 241 || a == 242) Fuse(chr);
        else if (a >= 243 && a <= 248) Switch(chr);
        else if (IsOneOf(a, {260, 262, 263, 264, 301, 302, 303, 313, 314, 315})) SwapForm(chr, rule);
    }
    TagFusion_AfterModelLoaded(chr);
    // Done after the form rules, since those may have changed the character and the variant that
    // the last two steps show.
    if (BtlObj *obj = BtlChar_GetObj(chr)) BtlObj_SetColorPreset(obj, BtlParam_GetAuraKind(chr), -1);
    SetObjVariantBit(chr);
}

void BtlChars_OnModelLoaded(int player) {
    if (BtlChar *c = BtlChar_Get(player)) BtlChar_OnModelLoaded(c);
}

void BtlChar_UpdateVibration(BtlChar *chr) {
    BtlCharVib &v = chr->vib;
    if (!v.enabled || (BattleReplay_IsActive() && !Port_RumbleTest()) || chr->injectOn) {
        // The remaining times are dropped, not paused, so nothing resumes when vibration is
        // allowed again.
        v.time = v.smallTime = 0;
        return;
    }
    f32 level = kZero;
    if (v.time < 1) {
        v.phase = 0;
    } else {
        // pulses between half and full power every five frames (12 pi over 30 frames)
        f32 wave = Port_sinf(f32::fromInt(v.phase) * F32(0x4216CBE3) / F32(0x41F00000));
        // The sine is brought from -1..1 to 0..1 and then to 0.5..1: phase 1 gives about 0.99 of
        // the power, phase 4 about 0.51.
        level = v.power * ((wave * kHalf + kHalf) * kHalf + kHalf);
        ++v.phase;
    }
    // Counts up while the small motor runs and its low bit is sent, so the motor is on every other
    // frame, starting with the first.
    v.toggle = v.smallTime >= 1 ? v.toggle + 1 : 0;
    if (Pad *pad = BtlChar_GetPad(chr)) Pad_AddVibration(pad, v.toggle & 1, level);
    v.time = v.time > 1 ? v.time - 1 : 0;
    v.smallTime = v.smallTime > 1 ? v.smallTime - 1 : 0;
}

void BtlChar_PlayVoice(BtlChar *chr, int kind) {
    const BtlVoiceEntry *e = BtlChar_GetVoiceEntry(kind);  // null for a kind outside the table
    // A fighter without health stays silent, and a kind is refused until its own timer has run
    // out.
    if (!e || BtlChar_ActiveMember(chr)->gauge.health <= 0 || chr->voice.timer[kind] >= 1) return;
    if (Battle_GetMode() == 1 && IsOneOf(kind, {14, 15, 16, 34})) return;
    int line = e->first;
    if (e->count >= 2) {
        // Draws from one line fewer than there are, then steps over the last one. With first 100,
        // count 4, last 101 and frame 7, 7 % 3 gives 101, which becomes 102.
        line = e->first + BtlChar_GetFrame() % (e->count - 1);
        if (line >= chr->voice.last[kind]) ++line;  // never the same line twice running
    }
    BtlObj *obj = BtlChar_GetObj(chr);
    if (kind > 14) {
        BtlCharSnd_PlayVoice(chr, line);
        if (obj) BtlObj_SetSubState(obj, 2, line);
    } else {
        BtlCharSnd_PlayOwn(chr, line);
        if (obj) BtlObj_SetSubState(obj, 4, 0);
    }
    chr->voice.last[kind] = line;
    chr->voice.timer[kind] = (e->interval * F32(0x41F00000)).toInt();  // 30.0 frames a second
}

// Plays nothing: it stops the fighter's own sound for a kind that has a single line. Kinds with
// more lines are left alone.
void BtlChar_PlayVoiceSingle(BtlChar *chr, int kind) {
    const BtlVoiceEntry *e = BtlChar_GetVoiceEntry(kind);
    if (e && e->count <= 1) BtlCharSnd_StopOwn(chr, e->first);
}

void BtlChar_StopVoiceOnFlag(BtlChar *chr) {
    if (Battle_GetMode() == 1 && BtlScript_IsTextShown()) return;
    if (!BtlChar_TestFlag(chr, BtlFlag::StopVoice)) return;
    if (BtlChar_N().tagActive()) {
        Port_ActorAdxStop(chr->player, 1);
        return;
    }
    // Outside tag battles there are two voice channels, picked by the low bit of the player
    // number.
    int ch = chr->player & 1;
    if (!Voice_IsStopped(ch)) Voice_Stop(ch);
}

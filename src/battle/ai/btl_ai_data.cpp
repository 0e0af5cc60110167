// The computer opponent's data: binding of the shared AI data block, rate lookups by CPU level,
// columns and totals, and the set-up of one actor's AI work from its fighter.
#include "battle/ai/btl_ai_data.h"

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_nb.h"

// Start-up data (filled from the user's disc programs at start).
s32 D_002EDA70[128];
// One row of eight codes per class. A code's position in its row is the column that picks the
// matching rate, so the order of the bytes matters as much as their values.
u8 D_002EDC70[14][8];
// Codes for plan.next 0. AiThink_BuildTotals also pairs them with tblA, so the column found here
// and the totals rest on the same order.
u8 D_002EDCE0[14][8];
u8 D_002EDD50[14][8];
u8 D_002EDDC0[24];
u8 D_002EDDD8[14][4];
// Indexed by plan.sub (20 rows), not by class, unlike the tables around it.
u8 D_002EDE10[20][8];
u8 D_002EDEB0[14][4];
// Four rows by plan.sub, used for plan.next 5 and for the tblF totals.
u8 D_002EDEE8[4][8];

#include <cstdio>
#include <cstring>

#include "battle/ai/btl_ai_seq.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "sys/heap.h"

namespace {

constexpr f32 kLevelRoundUp = F32(0x3C23D70A);  // 0.01
// 30,000, the power that counts as a full share in BtlAi_ScaleByGauge.
constexpr f32 kPowerFull = F32(0x46EA6000);
// One float step below the nearest value to 0.1. A misc rate of 10 thus gives a factor just under
// 1, and ScaleBoth turns 50 into 49. Changing the last bit would change rates.
constexpr f32 kMiscRateScale = F32(0x3DCCCCCC);  // 0.1
// 20 and, below, 40: the limits that pick the misc rate in BtlAi_GetLowGaugeFactor.
constexpr f32 kKiLowPercent = F32(0x41A00000);
constexpr f32 kKiMidPercent = F32(0x42200000);
constexpr int kCondIdLowGauge = 38;

template <typename T>
T *At(GAddr base, u32 offset) {
    return Port_Ptr<T>(base + offset);
}

// The table is looked up by objId, so objId must be set before anything that asks for a move or
// skill kind. Null means there is no table, and callers test for it.
const u8 *MoveTable(const BtlAiWork *w) {
    const GAddr t = BtlAi_Nb().moveTable(w->objId);
    return t ? Port_Ptr<u8>(t) : nullptr;
}
const u8 *SkillTable(const BtlAiWork *w) {
    const GAddr t = BtlAi_Nb().skillTable(w->objId);
    return t ? Port_Ptr<u8>(t) : nullptr;
}
// Copied bytewise because the value sits inside a byte table, where a direct s32 read would depend
// on alignment.
s32 ReadS32(const u8 *p) {
    s32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A level-scaled rate whose two bytes are truncated by a float factor first.
void ScaleBoth(f32 k, s32 *lo, s32 *hi) {
    *lo = (k * f32::fromInt(*lo)).toInt();
    *hi = (k * f32::fromInt(*hi)).toInt();
}

}  // namespace

// Maps a code of 0 to 127 to a condition id. A code outside the table, or an entry outside 0 to
// kAiCondIds - 1, gives -1, so callers can use the result as a range-checked id.
int AiThink_CondId(int code) {
    if (code < 0 || code >= 128) return -1;
    const s32 id = D_002EDA70[code];
    return id >= 0 && id < kAiCondIds ? id : -1;
}

// ---- binding ----

int AiThink_CheckData(const u8 *block, u32 bytes) {
    // Walks the block by its size table, without following or writing an address, and returns 1
    // when each part fits. AiThink_BindData relies on this before it patches the block, so a new
    // part needs its check here too.
    if (bytes < sizeof(AiThData)) return 0;
    AiThData head;
    std::memcpy(&head, block, sizeof head);
    // Summed in 64 bits so that large sizes cannot wrap round and pass the comparison with bytes.
    u64 total = sizeof(AiThData);
    for (s32 s : head.size) {
        if (s < 0) return 0;
        total += static_cast<u64>(s);
    }
    if (total > bytes) return 0;
    if (head.size[0] < static_cast<s32>(sizeof(AiThActTable))) return 0;
    // Running offset from the block's start: header, then action table, then the rule lists, then
    // the profiles, in the same order in which AiThink_BindData lays out addresses.
    u64 at = sizeof(AiThData) + static_cast<u64>(head.size[0]);
    for (int i = 0; i < kAiThLists; ++i) {
        const s32 size = head.size[1 + i];
        // Each list needs room for its header even when it has no rules, and must start on a
        // multiple of 4.
        if (size < static_cast<s32>(sizeof(AiThRuleList)) || at % 4 != 0) return 0;
        s16 count;
        std::memcpy(&count, block + at, sizeof count);
        // The count is read from the data, so the rules it promises are measured against the
        // list's own size. Otherwise AiThink_Rule could hand out entries beyond the list.
        if (count < 0 || sizeof(AiThRuleList) + static_cast<u64>(count) * sizeof(AiThRule) > static_cast<u64>(size))
            return 0;
        at += static_cast<u64>(size);
    }
    for (int k = 0; k < kAiThProfiles; ++k) {
        const s32 size = head.size[9 + k];
        // Size 0 is allowed and means that this type has no profile. Other sizes must hold a whole
        // profile.
        if (size != 0 && (size < static_cast<s32>(sizeof(AiThProfile)) || at % 4 != 0)) return 0;
        at += static_cast<u64>(size);
    }
    return 1;
}

// Finds the AI block in the common pack, checks it, and turns its sizes into addresses stored in
// the block itself. The sizes stay as they are, so binding again computes the same layout.
void AiThink_BindData(int owned) {
    if (owned == 1 || !gBtlAi) return;
    const GAddr pack = BtlAi_Nb().commonPack();
    const u32 packSize = BtlAi_Nb().commonPackSize();
    // The pack's word 4 is tested before it is used: 0 means no AI data.
    if (pack == 0 || packSize < 20) return;
    // Word 4 occupies bytes 16 to 19, hence the 20-byte minimum above. The low two bits are
    // dropped, so 0x1237 is used as 0x1234, and 1 to 3 count as no data.
    const u32 offset = *At<u32>(pack, 16) & ~3u;
    if (offset == 0) return;
    BtlAi *ai = gBtlAi.get();
    ai->frame = 0;
    // The block belongs to the common pack, so the ownership bit is cleared to keep FreeOwned from
    // returning it to the heap.
    ai->own &= ~1;
    // Sizes are checked against the pack before any address is written into it.
    if (offset >= packSize || !AiThink_CheckData(Port_Ptr<u8>(pack + offset), packSize - offset)) {
        Port_Log(
            LogArea::Ai, LogLevel::Warn, LogStream::Err,
            "qor: ai: the AI data at %u in the common pack (%u bytes) does not fit it; no computer opponent data\n",
            offset, packSize);
        // With data at 0, AiThink_Data returns null, and the lookups built on it fall back to
        // their defaults, such as a rate of 0.
        ai->data = 0;
        return;
    }
    // Test runs have no disc program to fill the condition map: each code may name its own id.
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::AiConditionMap))
        for (int c = 0; c < 128; ++c) D_002EDA70[c] = c < kAiCondIds ? c : 0;
    const GAddr d = pack + offset;
    AiThData *data = Port_Ptr<AiThData>(d);
    data->act = d + sizeof(AiThData);
    Port_Ptr<AiThActTable>(data->act)->steps = d + kAiThStepsOffset;
    // Each part starts where the previous one ends. With size[0] = 400 and size[1] = 100, the
    // first list is at act + 400 and the second at act + 500.
    GAddr list = data->act + static_cast<u32>(data->size[0]);
    for (int i = 0; i < kAiThLists; ++i) {
        data->rules[i] = list;
        Port_Ptr<AiThRuleList>(list)->rules = list + sizeof(AiThRuleList);
        list += static_cast<u32>(data->size[1 + i]);
    }
    GAddr a = list;
    for (int k = 0; k < kAiThProfiles; ++k) {
        // An absent profile gets address 0, which BtlAi_Profile tests. It adds nothing to the
        // running address.
        data->profile[k] = data->size[9 + k] != 0 ? a : 0;
        a += static_cast<u32>(data->size[9 + k]);
    }
    // Set last, once the addresses inside the block are filled in, because this field is what
    // makes the data visible to AiThink_Data.
    ai->data = d;
}

AiThData *AiThink_Data() { return gBtlAi && gBtlAi->data ? Port_Ptr<AiThData>(gBtlAi->data) : nullptr; }

AiThActTable *AiThink_ActTable() {
    AiThData *data = AiThink_Data();
    return data ? Port_Ptr<AiThActTable>(data->act) : nullptr;
}

AiThRuleList *AiThink_RuleList(int list) {
    AiThData *data = AiThink_Data();
    if (!data || list < 0 || list >= kAiThLists) return nullptr;
    return Port_Ptr<AiThRuleList>(data->rules[list]);
}

// Null for a bad list, a negative index or one at or past the list's count, so a caller can step n
// upwards until it gets null.
AiThRule *AiThink_Rule(int list, int n) {
    AiThRuleList *l = AiThink_RuleList(list);
    if (!l || n < 0 || n >= l->count) return nullptr;
    return Port_Ptr<AiThRule>(l->rules + static_cast<u32>(n) * sizeof(AiThRule));
}

// Null covers missing data, a type out of range and a type without a profile. The rate functions
// turn it into 0.
AiThProfile *BtlAi_Profile(const BtlAiWork *w) {
    AiThData *data = AiThink_Data();
    // Types come from item and menu data that reach far beyond the 32 profiles.
    if (!data || !w || w->type < 0 || w->type >= kAiThProfiles || data->profile[w->type] == 0) return nullptr;
    return Port_Ptr<AiThProfile>(data->profile[w->type]);
}

// Unknown states give -1, not 0, because 0 is a real class: BtlAiMove_End pops its entry on it.
int AiThink_StateClass(int state) {
    const AiThActTable *t = AiThink_ActTable();
    return t && state >= 0 && state < kAiThStates ? t->stateClass[state] : -1;
}

int AiThink_StateFlags(int state) {
    const AiThActTable *t = AiThink_ActTable();
    return t && state >= 0 && state < kAiThStates ? t->stateFlags[state] : 0;
}

int AiThink_SeqFlags(int id) {
    const AiThActTable *t = AiThink_ActTable();
    return t && id >= 0 && id < kAiThSeqIds ? t->seqFlags[id] : 0;
}

// ---- set-up of one actor ----

void AiThink_ResetSide(int side, int owned) {
    // Clears one actor's work and fills it again from its fighter. The shared data should be bound
    // first, since the level and type setters build their rates from it.
    BtlAiWork *w = BtlAi_ActorWork(side);
    if (!w) return;
    // Must come before the memset, which wipes both the address and the bit that says it is owned.
    if ((w->own & 1) && w->param) Heap_Free(w->param);
    std::memset(w, 0, sizeof *w);
    if (owned != 0) return;
    const BtlAiNeighbours &nb = BtlAi_Nb();
    const GAddr p = nb.objParam(side);
    // param stays 0 here, and BtlAiMgr_Update skips an actor without it.
    if (p == 0) return;
    w->param = p;
    // Set before the setters below, because their totals look up move and skill tables by objId.
    w->objId = side;
    w->own &= ~1;
    // The type is still 0 from the memset during this first rebuild. The rebuild in
    // BtlAiMgr_SetType then sees both final values.
    BtlAiMgr_SetLevel(side, nb.cpuLevel(side));
    BtlAiMgr_SetType(side, nb.aiType(side));
    // The setters reset the sequence only when AI data is bound, so it is also done here.
    BtlAiSeq_Reset(&w->seq);
    const f32 radius = nb.getRadius(side);
    const f32 sum = radius + nb.getRadius(nb.target(side));
    gBtlAi->radiusSum = sum;
    w->move.dist[0] = sum;
    // Close range less the actor's own radius. With a close range of 30 and a radius of 10, d is
    // 20, and dist[1] to dist[4] become 20, 100, 200 and 200.
    const f32 d = nb.getCloseRange(side) - radius;
    w->move.dist[1] = d;
    w->move.dist[2] = F32(0x40A00000) * d;                    // 5
    w->move.dist[3] = w->move.dist[4] = F32(0x41200000) * d;  // 10
    AiThink_ReadKit(w);
}

// Packs the fighter's abilities into kit: the low two bits hold 1 for move kind 6 or 2 for kind 7,
// with 6 winning if both are present, and bit 2 holds the parameter flag.
void AiThink_ReadKit(BtlAiWork *w) {
    w->kit = 0;
    if (const u8 *m = MoveTable(w)) {
        const s8 kindA = static_cast<s8>(m[kAiMoveKind]), kindB = static_cast<s8>(m[kAiMoveKind + 1]);
        w->kit = (kindA == 6 || kindB == 6) ? 1 : (kindA == 7 || kindB == 7) ? 2 : 0;
    }
    if (BtlAi_Nb().hasParamBit80(w->objId)) w->kit |= 4;
    s32 c0 = 0, c1 = 0;
    if (const u8 *s = SkillTable(w)) {
        c0 = ReadS32(s + kAiSkillCost);
        c1 = ReadS32(s + kAiSkillCost + 4);
    }
    // Costs are kept in whole thousands, rounded down: 20,500 and 9,999 give a maximum of 20 and a
    // minimum of 9. Without a skill table both are 0.
    w->costMin = (c0 < c1 ? c0 : c1) / 1000;
    w->costMax = (c0 < c1 ? c1 : c0) / 1000;
}

// ---- rates ----

s32 BtlAi_ScaleByLevel(int level, int lo, int hi) {
    // Linear step from lo to hi per level. Level 0 or below gives lo, and halfway up the levels a
    // pair of 10 and 50 gives 30.
    const f32 step = f32::fromInt(hi - lo) / kAiLevelSteps;
    return lo + (step * f32::fromInt(level > 0 ? level : 0) + kLevelRoundUp).toInt();
}

s32 BtlAi_MiscRate(const BtlAiWork *w, int m) {
    const AiThProfile *p = BtlAi_Profile(w);
    if (!p || m < 0 || m >= 28) return 0;
    return BtlAi_ScaleByLevel(w->level, p->lo.misc[m], p->hi.misc[m]);
}

s32 BtlAi_ActRate(const BtlAiWork *w, int j) {
    const AiThProfile *p = BtlAi_Profile(w);
    if (!p || j < 0 || j >= 36) return 0;
    return BtlAi_ScaleByLevel(w->level, p->lo.act[j], p->hi.act[j]);
}

s32 BtlAi_ParamRate(const BtlAiWork *w, int p) {
    // The parameter block holds the low values first and the high value of entry p at p +
    // kAiParamHiOffset. The upper bound keeps p inside the low half.
    if (!w || w->param == 0 || p < 0 || p >= kAiParamHiOffset) return 0;
    const s8 *param = Port_Ptr<s8>(w->param);
    return BtlAi_ScaleByLevel(w->level, param[p], param[p + kAiParamHiOffset]);
}

// Lowers both ends of a rate as maximum power rises above misc rate 4. Halfway between that limit
// and kAiPercent the factor is 0.5, so 40 and 61 become 20 and 30.
void BtlAi_ScaleByGauge(BtlAiWork *w, s32 *lo, s32 *hi) {
    const f32 limit = f32::fromInt(BtlAi_MiscRate(w, 4));
    const f32 p = f32::fromInt(BtlAi_Nb().getMaxPower(w->objId)) / kPowerFull * kAiPercent;
    if (!(p > limit)) return;
    ScaleBoth(kOne - (p - limit) / (kAiPercent - limit), lo, hi);
}

// Share of ki decides the factor: below 20 misc rate 15, from 20 to below 40 misc rate 14, and
// from 40 up no change. A misc rate of 5 means about one half.
f32 BtlAi_GetLowGaugeFactor(BtlAiWork *w) {
    const f32 q = f32::fromInt(BtlAi_Nb().getKi(w->objId)) / kAiKiFull * kAiPercent;
    if (q < kKiLowPercent) return f32::fromInt(BtlAi_MiscRate(w, 15)) * kMiscRateScale;
    if (q < kKiMidPercent) return f32::fromInt(BtlAi_MiscRate(w, 14)) * kMiscRateScale;
    return kOne;
}

namespace {

// Both scalings truncate to whole numbers before the level is applied, so changing their order can
// change the result.
s32 TableRate(BtlAiWork *w, int idx, const s8 *lo, const s8 *hi, int byGauge, bool lowGauge) {
    s32 l = lo[idx], h = hi[idx];
    if (byGauge == 1) BtlAi_ScaleByGauge(w, &l, &h);
    // The low-gauge factor applies just to plans whose condition maps to id 38.
    if (lowGauge && AiThink_CondId(w->plan.cond) == kCondIdLowGauge) ScaleBoth(BtlAi_GetLowGaugeFactor(w), &l, &h);
    return BtlAi_ScaleByLevel(w->level, l, h);
}

}  // namespace

s32 BtlAi_GetPairRate(BtlAiWork *w, int cls, int col, const s8 *lo, const s8 *hi, int byGauge) {
    if (cls < 0 || cls >= kBtlAiClasses || col < 0 || col >= 8) return 0;
    // The tables are flat with eight columns per class: class 2, column 3 is entry 19.
    return TableRate(w, cls * 8 + col, lo, hi, byGauge, true);
}

s32 BtlAi_GetQuadRate(BtlAiWork *w, int cls, int col, const s8 *lo, const s8 *hi, int byGauge) {
    if (cls < 0 || cls >= kBtlAiClasses || col < 0 || col >= 4) return 0;
    // Four columns per class here, so class 2, column 3 is entry 11. The low-gauge factor is left
    // out.
    return TableRate(w, cls * 4 + col, lo, hi, byGauge, false);
}

// The row comes from the current plan's sub, not from an argument, so plan.sub must be set before
// the call. No gauge scaling takes part.
s32 AiThink_GetSubRate(BtlAiWork *w, int col, const s8 *lo, const s8 *hi) {
    const int sub = w->plan.sub;
    if (sub < 0 || sub >= 20 || col < 0 || col >= 8) return 0;
    return BtlAi_ScaleByLevel(w->level, lo[sub * 8 + col], hi[sub * 8 + col]);
}

s32 AiThink_GetSubRate4(BtlAiWork *w, int col, const s8 *lo, const s8 *hi) {
    const int sub = w->plan.sub;
    if (sub < 0 || sub >= 4 || col < 0 || col >= 8) return 0;
    return BtlAi_ScaleByLevel(w->level, lo[sub * 8 + col], hi[sub * 8 + col]);
}

// ---- columns ----

namespace {

// The first match wins when a row repeats a code.
int Find(const u8 *codes, int n, int code) {
    for (int j = 0; j < n; ++j)
        if (codes[j] == code) return j;
    return -1;
}

}  // namespace

int AiThink_FindBasicColumn(int cls, int code) {
    // -2 tells "no class at all" apart from -1, "code not in this class's row".
    if (cls == kBtlAiNoClass) return -2;
    if (code < 0 || cls < 0 || cls > kBtlAiNoClass) return -1;
    return Find(D_002EDC70[cls], 8, code);
}

int AiThink_FindWeightColumn(const BtlAiPlan *plan) {
    // Weight codes count from condition 40: condition 45 searches for code 5, and conditions below
    // 40 have no column.
    const int code = plan->cond - 40;
    const int cls = plan->cls, sub = plan->sub;
    if (code < 0) return -1;
    const bool byClass = cls >= 0 && cls < kBtlAiClasses;
    // next selects the table, and the table decides the row: cases 0, 1, 2 and 4 use the class, 3
    // and 5 use sub. Each index is checked before its row is touched.
    switch (plan->next) {
    case 0: return byClass ? Find(D_002EDCE0[cls], 8, code) : -1;
    case 1: return byClass ? Find(D_002EDD50[cls], 8, code) : -1;
    case 2: return byClass ? Find(D_002EDDD8[cls], 4, code) : -1;
    case 3: return sub >= 0 && sub < 20 ? Find(D_002EDE10[sub], 8, code) : -1;
    case 4: return byClass ? Find(D_002EDEB0[cls], 4, code) : -1;
    case 5: return sub >= 0 && sub < 4 ? Find(D_002EDEE8[sub], 8, code) : -1;
    default: return -1;
    }
}

int AiThink_HasMoveKind(BtlAiWork *w, int kind) {
    const u8 *m = MoveTable(w);
    return m && (static_cast<s8>(m[kAiMoveKind]) == kind || static_cast<s8>(m[kAiMoveKind + 1]) == kind) ? 1 : 0;
}

int AiThink_HasSkillKind(BtlAiWork *w, int kind) {
    const u8 *s = SkillTable(w);
    if (!s) return 0;
    for (int slot = 0; slot < 3; ++slot)
        if (static_cast<s8>(s[kAiSkillKind + slot]) == kind) return 1;
    return 0;
}

int AiThink_HasAbility(BtlAiWork *w, u32 mask) { return (BtlAi_Nb().paramUnk18(w->objId) & mask) ? 1 : 0; }

// Tells whether the fighter has what a code requires. Codes 52 to 60 stand for move kinds 0 to 8
// and 61 to 67 for skill kinds 0 to 6, so 58 asks for move kind 6 and 65 for skill kind 4.
int AiThink_IsCodeUsable(BtlAiWork *w, int code) {
    if (code == 0) return (BtlAi_Nb().paramUnk14(w->objId) & 1) ? 1 : 0;
    if (code >= 52 && code <= 60) return AiThink_HasMoveKind(w, code - 52);
    if (code >= 61 && code <= 67) return AiThink_HasSkillKind(w, code - 61);
    switch (code) {
    case 73: return AiThink_HasSkillKind(w, 3);
    case 74: return AiThink_HasSkillKind(w, 1) || AiThink_HasSkillKind(w, 2) ? 1 : 0;
    case 82: return AiThink_HasAbility(w, 1u << 4);
    case 83: return AiThink_HasAbility(w, 1u << 9);
    case 84: return AiThink_HasAbility(w, 1u << 5);
    case 85: return AiThink_HasAbility(w, 1u << 3);
    // Codes without a listed requirement are usable by every fighter.
    default: return 1;
    }
}

// ---- totals ----

namespace {

// Leaves out codes the fighter cannot use, so the sum covers just the choices open to it. The
// pointers must already stand at the wanted row.
s32 SumRow(BtlAiWork *w, const s8 *lo, const s8 *hi, const u8 *codes, int n) {
    s32 sum = 0;
    for (int j = 0; j < n; ++j)
        if (AiThink_IsCodeUsable(w, codes[j])) sum += BtlAi_ScaleByLevel(w->level, lo[j], hi[j]);
    return sum;
}

}  // namespace

s32 AiThink_SumPairRates(BtlAiWork *w, int cls, const s8 *lo, const s8 *hi, const u8 *codes) {
    if (cls < 0 || cls >= kBtlAiClasses) return 0;
    return SumRow(w, lo + cls * 8, hi + cls * 8, codes, 8);
}

s32 AiThink_SumQuadRates(BtlAiWork *w, int cls, const s8 *lo, const s8 *hi, const u8 *codes) {
    if (cls < 0 || cls >= kBtlAiClasses) return 0;
    return SumRow(w, lo + cls * 4, hi + cls * 4, codes, 4);
}

// Takes sub as an argument instead of plan.sub, so the totals can be built for all four rows at
// once.
s32 AiThink_SumSubRates(BtlAiWork *w, int sub) {
    const AiThProfile *p = BtlAi_Profile(w);
    if (!p || sub < 0 || sub >= 4) return 0;
    return SumRow(w, p->lo.tblF[sub], p->hi.tblF[sub], D_002EDEE8[sub], 8);
}

void AiThink_BuildTotals(BtlAiWork *w) {
    // Layout: 0 to 13 tblA, 14 to 27 tblB, 28 to 41 tblC, each by class, then 42 to 45 tblF by
    // sub. Readers must use the same offsets.
    s8 *total = w->plan.total;
    // Cleared before the profile test, so a type without a profile ends with totals of 0 and not
    // with those of its previous type.
    std::memset(total, 0, sizeof w->plan.total);
    const AiThProfile *p = BtlAi_Profile(w);
    if (!p) return;
    for (int cls = 0; cls < kBtlAiClasses; ++cls) {
        total[cls] =
            static_cast<s8>(AiThink_SumPairRates(w, cls, &p->lo.tblA[0][0], &p->hi.tblA[0][0], D_002EDCE0[cls]));
        total[14 + cls] =
            static_cast<s8>(AiThink_SumPairRates(w, cls, &p->lo.tblB[0][0], &p->hi.tblB[0][0], D_002EDD50[cls]));
        total[28 + cls] =
            static_cast<s8>(AiThink_SumQuadRates(w, cls, &p->lo.tblC[0][0], &p->hi.tblC[0][0], D_002EDDD8[cls]));
    }
    for (int sub = 0; sub < 4; ++sub) total[42 + sub] = static_cast<s8>(AiThink_SumSubRates(w, sub));
}

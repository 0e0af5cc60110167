// The computer opponent's data: the shared AI data block from the common battle pack (state
// classes, sequence steps, eight rule lists, up to 32 rate profiles), the column code tables of
// the start-up data, the rate lookups that blend a low and a high table by CPU level, the weight
// totals, and the set-up of one actor's AI work from its fighter.
#pragma once
#include <cstddef>

#include "battle/ai/btl_ai_work.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Rates and gauges the AI reads as percentages; a full ki gauge; the CPU levels 0..29 as 29 steps.
constexpr f32 kAiPercent = F32(0x42C80000);     // 100
constexpr f32 kAiKiFull = F32(0x47C35000);      // 100000
constexpr f32 kAiLevelSteps = F32(0x41E80000);  // 29

// ---- the AI data block (disc layout, little-endian) ----

constexpr int kAiThLists = 8;
constexpr int kAiThProfiles = 32;
constexpr int kAiThStates = 512;
constexpr int kAiThSeqIds = 128;

struct AiThData {
    s32 size[41];  // [0] state-class block, [1..8] rule lists 0..7, [9..40] profiles (0 absent)
    GAddr act;     // written at binding: the state-class block (this + 328)
    GAddr rules[kAiThLists];
    GAddr profile[kAiThProfiles];  // 0 when absent
};
static_assert(sizeof(AiThData) == 328 && offsetof(AiThData, act) == 164);
static_assert(offsetof(AiThData, rules) == 168 && offsetof(AiThData, profile) == 200);

// State-class table block; the sequence steps follow it directly.
struct AiThActTable {
    s32 unk0;
    GAddr steps;  // written at binding: this + 1928
    u16 first[kAiThSeqIds];
    u8 count[kAiThSeqIds];
    s8 pick[kAiThSeqIds];
    s8 timeout[kAiThSeqIds];
    u16 seqFlags[kAiThSeqIds];
    s8 stateClass[kAiThStates];
    u8 stateFlags[kAiThStates];  // bit 0: the AI counts the fighter as busy
};
static_assert(sizeof(AiThActTable) == 1928);
static_assert(offsetof(AiThActTable, seqFlags) == 648 && offsetof(AiThActTable, stateClass) == 904);
static_assert(offsetof(AiThActTable, stateFlags) == 1416);
constexpr int kAiThStepsOffset = 2256;  // from the data block

struct AiThRule {
    s16 group;  // also the situation bit (mod 64) the rule needs
    u16 spare;
    u8 cond[8];  // 255 no further condition, 254 repeat this position's earlier result
    u8 arg[8];
    u8 act[4];    // act[0]: 0 fire only, 4 select weight table, else sequence ids (255 ends)
    u8 param[4];  // action arguments + 127
};
static_assert(sizeof(AiThRule) == 28);

struct AiThRuleList {
    s16 count;
    u16 spare;
    GAddr rules;  // written at binding: this + 8
};
static_assert(sizeof(AiThRuleList) == 8);

struct AiThRates {
    s8 basic[14][8];
    s8 tblA[14][8];
    s8 tblB[14][8];
    u8 act[36];
    s8 tblC[14][4];
    s8 tblD[20][8];
    s8 tblE[14][4];
    s8 tblF[4][8];
    u8 misc[28];
};
static_assert(sizeof(AiThRates) == 704);
static_assert(offsetof(AiThRates, act) == 336 && offsetof(AiThRates, tblC) == 372);
static_assert(offsetof(AiThRates, tblD) == 428 && offsetof(AiThRates, tblE) == 588);
static_assert(offsetof(AiThRates, tblF) == 644 && offsetof(AiThRates, misc) == 676);

struct AiThProfile {
    s32 unk0;
    AiThRates lo, hi;
};
static_assert(sizeof(AiThProfile) == 1412 && offsetof(AiThProfile, lo) == 4);

// Fighter AI parameter block: level-scaled bytes have their high value 248 bytes on.
constexpr int kAiParamHiOffset = 248;
constexpr int kAiParamBytes = 2 * kAiParamHiOffset;

// Fighter move and skill tables as the AI reads them (byte offsets).
constexpr int kAiMoveId = 16, kAiMoveStock = 148, kAiMoveKind = 158, kAiMoveTableBytes = 160;
constexpr int kAiSkillState = 0, kAiSkillFlags = 12, kAiSkill640 = 24, kAiSkillPower = 30;
constexpr int kAiSkillRank = 147, kAiSkillKind = 357, kAiSkillCost = 412, kAiSkillTableBytes = 424;

// ---- start-up data: zero here, filled from the user's disc programs ----

extern s32 D_002EDA70[128];   // condition code -> condition id (0..117)
extern u8 D_002EDC70[14][8];  // basic columns by class
extern u8 D_002EDCE0[14][8];  // table A columns by class
extern u8 D_002EDD50[14][8];  // table B columns by class
extern u8 D_002EDDC0[24];     // act entries
extern u8 D_002EDDD8[14][4];  // table C columns by class
extern u8 D_002EDE10[20][8];  // table D columns by sub
extern u8 D_002EDEB0[14][4];  // table E columns by class
extern u8 D_002EDEE8[4][8];   // table F columns by sub
constexpr int kAiCondIds = 118;
// The condition id of a code; -1 for a code outside 0..127 or an id outside 0..117.
int AiThink_CondId(int code);

// ---- the bound data ----

// Binds the AI data of the common battle pack in place (does nothing when owned = 1). A block
// whose sizes do not fit the pack is refused (one "qor: ai:" line) and leaves no data bound.
void AiThink_BindData(int owned);
// Checks an AI data block of `bytes` bytes at `block` without binding it: 1 when every size,
// rule list and profile lies inside it.
int AiThink_CheckData(const u8 *block, u32 bytes);
// The bound block and its parts; null while none is bound (or the list is outside 0..7).
AiThData *AiThink_Data();
AiThActTable *AiThink_ActTable();
AiThRuleList *AiThink_RuleList(int list);
// Rule n of a bound list (null outside 0..count-1).
AiThRule *AiThink_Rule(int list, int n);
// The profile the work's type selects: null for a type outside 0..31 or an absent profile.
AiThProfile *BtlAi_Profile(const BtlAiWork *w);
// Class and flags of a fighter state number; -1 and 0 for numbers outside 0..511 or no data.
int AiThink_StateClass(int state);
int AiThink_StateFlags(int state);
// The sequence flags of an id; 0 outside 0..127 or no data.
int AiThink_SeqFlags(int id);

// ---- set-up of one actor ----

void AiThink_ResetSide(int side, int owned);
void AiThink_ReadKit(BtlAiWork *w);

// ---- rates ----

// lo + trunc((hi - lo) / 29 * max(level, 0) + 0.01) in console floats.
s32 BtlAi_ScaleByLevel(int level, int lo, int hi);
// Level-scaled single entries of the work's profile (0 without one): misc m (0..27), act j
// (0..35), and of its parameter block byte p (0..247, signed).
s32 BtlAi_MiscRate(const BtlAiWork *w, int m);
s32 BtlAi_ActRate(const BtlAiWork *w, int j);
s32 BtlAi_ParamRate(const BtlAiWork *w, int p);
// Rate of column col of class cls of an 8-column (pair) or 4-column (quad) table whose low and
// high halves start at lo and hi; 0 for a class outside 0..13. byGauge = 1 applies the gauge
// scaling; pair rates also take the low-gauge factor while plan.cond maps to condition id 38.
s32 BtlAi_GetPairRate(BtlAiWork *w, int cls, int col, const s8 *lo, const s8 *hi, int byGauge);
s32 BtlAi_GetQuadRate(BtlAiWork *w, int cls, int col, const s8 *lo, const s8 *hi, int byGauge);
// Column col of row plan.sub of table D (sub 0..19) / table F (sub 0..3); 0 for other subs.
s32 AiThink_GetSubRate(BtlAiWork *w, int col, const s8 *lo, const s8 *hi);
s32 AiThink_GetSubRate4(BtlAiWork *w, int col, const s8 *lo, const s8 *hi);
void BtlAi_ScaleByGauge(BtlAiWork *w, s32 *lo, s32 *hi);
f32 BtlAi_GetLowGaugeFactor(BtlAiWork *w);

// ---- columns ----

// -2 for class 14, -1 for a negative code or a code the class lacks, else its column 0..7.
int AiThink_FindBasicColumn(int cls, int code);
// Column of code plan.cond - 40 in weight table plan.next (by class, or by sub for tables 3 and
// 5), or -1.
int AiThink_FindWeightColumn(const BtlAiPlan *plan);
int AiThink_IsCodeUsable(BtlAiWork *w, int code);
int AiThink_HasMoveKind(BtlAiWork *w, int kind);
int AiThink_HasSkillKind(BtlAiWork *w, int kind);
int AiThink_HasAbility(BtlAiWork *w, u32 mask);

// ---- totals ----

s32 AiThink_SumPairRates(BtlAiWork *w, int cls, const s8 *lo, const s8 *hi, const u8 *codes);
s32 AiThink_SumQuadRates(BtlAiWork *w, int cls, const s8 *lo, const s8 *hi, const u8 *codes);
s32 AiThink_SumSubRates(BtlAiWork *w, int sub);
void AiThink_BuildTotals(BtlAiWork *w);

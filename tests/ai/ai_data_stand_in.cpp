// Test-only stand-ins for the AI data lookups that rule evaluation calls, doing what the data
// layer's interface promises, until the data layer's own definitions replace them (then this
// file goes).
#include "battle/btl_ai.h"
#include "battle/btl_ai_data.h"
#include "battle/btl_ai_nb.h"

// Answers rule evaluation's questions about the AI data block at gBtlAi->data. AiThink_BindData
// has to run first: it walks the block's size table, writes the address of each part into the
// block and then publishes it. The lookups index through those addresses and give null, -1 or 0
// for an index out of range. Rates are blended from a low and a high value by BtlAi_ScaleByLevel,
// using the actor's level.
int AiThink_CondId(int code) {
    if (code < 0 || code > 127) return -1;
    const int id = D_002EDA70[code];
    return id >= 0 && id < kAiCondIds ? id : -1;
}

// The addresses come from d and the stored sizes alone, so binding the same pack again writes the
// same values. gBtlAi->data is set last, once the walk is done.
void AiThink_BindData(int owned) {
    if (owned == 1 || !gBtlAi) return;
    const GAddr pack = BtlAi_Nb().commonPack();
    if (!pack) return;
    const GAddr d = pack + (Port_Ptr<u32>(pack)[4] & ~3u);
    AiThData *data = Port_Ptr<AiThData>(d);
    gBtlAi->frame = 0;
    gBtlAi->own &= ~1;
    data->act = d + 328;
    Port_Ptr<AiThActTable>(data->act)->steps = d + kAiThStepsOffset;
    GAddr at = d + 328 + static_cast<u32>(data->size[0]);
    for (int i = 0; i < kAiThLists; ++i) {
        data->rules[i] = at;
        Port_Ptr<AiThRuleList>(at)->rules = at + 8;
        at += static_cast<u32>(data->size[1 + i]);
    }
    for (int k = 0; k < kAiThProfiles; ++k) {
        // Size 0 marks an absent profile: its address is 0 and the next profile starts at the same
        // place.
        data->profile[k] = data->size[9 + k] ? at : 0;
        at += static_cast<u32>(data->size[9 + k]);
    }
    gBtlAi->data = d;
}

AiThData *AiThink_Data() { return gBtlAi ? Port_Ptr<AiThData>(gBtlAi->data) : nullptr; }
AiThActTable *AiThink_ActTable() {
    AiThData *d = AiThink_Data();
    return d ? Port_Ptr<AiThActTable>(d->act) : nullptr;
}
AiThRuleList *AiThink_RuleList(int list) {
    AiThData *d = AiThink_Data();
    return d && list >= 0 && list < kAiThLists ? Port_Ptr<AiThRuleList>(d->rules[list]) : nullptr;
}
AiThRule *AiThink_Rule(int list, int n) {
    AiThRuleList *h = AiThink_RuleList(list);
    return h && n >= 0 && n < h->count ? Port_Ptr<AiThRule>(h->rules) + n : nullptr;
}
AiThProfile *BtlAi_Profile(const BtlAiWork *w) {
    AiThData *d = AiThink_Data();
    if (!d || w->type < 0 || w->type >= kAiThProfiles) return nullptr;
    return Port_Ptr<AiThProfile>(d->profile[w->type]);
}
int AiThink_StateClass(int state) {
    AiThActTable *a = AiThink_ActTable();
    return a && state >= 0 && state < kAiThStates ? a->stateClass[state] : -1;
}
int AiThink_SeqFlags(int id) {
    AiThActTable *a = AiThink_ActTable();
    return a && id >= 0 && id < kAiThSeqIds ? a->seqFlags[id] : 0;
}

// Runs from lo at level 0 to hi at level 29; levels below 0 count as 0. The small constant keeps a
// product just under a whole number from losing one: 20 to 95 gives 95 at level 29, and 20 + 15 =
// 35 at level 6.
s32 BtlAi_ScaleByLevel(int level, int lo, int hi) {
    const f32 step = f32::fromInt(hi - lo) / f32::fromInt(29);
    return lo + (step * f32::fromInt(level > 0 ? level : 0) + F32(0x3C23D70A)).toInt();
}
s32 BtlAi_MiscRate(const BtlAiWork *w, int m) {
    const AiThProfile *p = BtlAi_Profile(w);
    return p ? BtlAi_ScaleByLevel(w->level, p->lo.misc[m], p->hi.misc[m]) : 0;
}
s32 BtlAi_ActRate(const BtlAiWork *w, int j) {
    const AiThProfile *p = BtlAi_Profile(w);
    return p ? BtlAi_ScaleByLevel(w->level, p->lo.act[j], p->hi.act[j]) : 0;
}
s32 BtlAi_ParamRate(const BtlAiWork *w, int p) {
    if (!w->param) return 0;
    const s8 *b = Port_Ptr<s8>(w->param);
    return BtlAi_ScaleByLevel(w->level, b[p], b[p + kAiParamHiOffset]);
}
s32 BtlAi_GetPairRate(BtlAiWork *w, int cls, int col, const s8 *lo, const s8 *hi, int) {
    if (cls < 0 || cls > 13) return 0;
    return BtlAi_ScaleByLevel(w->level, lo[cls * 8 + col], hi[cls * 8 + col]);
}
// Class 14 is tested before the code, so it gives -2 even for a negative code; -1 means that no
// column was found.
int AiThink_FindBasicColumn(int cls, int code) {
    if (cls == 14) return -2;
    if (code < 0 || cls < 0 || cls > 13) return -1;
    for (int j = 0; j < 8; ++j)
        if (D_002EDC70[cls][j] == code) return j;
    return -1;
}
// plan->next picks the table; tables 3 and 5 take their row from sub, the others from cls. With
// next 0, cls 2 and cond 93, code 53 is looked for in row 2 of D_002EDCE0.
int AiThink_FindWeightColumn(const BtlAiPlan *plan) {
    static const int kCount[6] = {8, 8, 4, 8, 4, 8};
    const int t = plan->next, code = plan->cond - 40;
    if (t < 0 || t > 5) return -1;
    const bool bySub = t == 3 || t == 5;
    const int row = bySub ? plan->sub : plan->cls;
    if (row < 0 || row >= (t == 3 ? 20 : t == 5 ? 4 : 14)) return -1;
    const u8 *codes = t == 0   ? D_002EDCE0[row]
                      : t == 1 ? D_002EDD50[row]
                      : t == 2 ? D_002EDDD8[row]
                      : t == 3 ? D_002EDE10[row]
                      : t == 4 ? D_002EDEB0[row]
                               : D_002EDEE8[row];
    for (int j = 0; j < kCount[t]; ++j)
        if (codes[j] == code) return j;
    return -1;
}

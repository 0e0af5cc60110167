// The battle setup record: the menus' setters, the fix-ups per mode, finishing, and the queries
// the battle reads it through. Side numbers are actor numbers; an actor without a side record
// (negative, or beyond the battle's actors) is ignored by the setters and reads as 0.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "port/core/extras.h"
#include "port/core/platform_random.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "sys/save.h"

// Builds the setup record in gBattleWork and answers the battle's questions about it.
// BattleSetup_Clear comes first because it wipes the whole record; the setters then fill in rule,
// sides, members and options. BattleSetup_FinishEx applies the mode's fix-ups, derives start
// forms, usable characters and default options, then passes the record to the replay recorder.
// Member and form queries go through BattleSide_Get, which also reaches the extra sides of a tag
// battle. During the battle form and curStage can change, while startForm and stage keep the
// starting values.
s16 gBattleTimeLimitTbl[8];

namespace {

BattleSetup &Setup() { return gBattleWork.setup; }

// The save's three unlocked-character words, or none without a save image.
void SaveCharaBits(BattleCharaBits *dst) {
    std::memset(dst, 0, sizeof *dst);
    if (const SaveData *save = gSaveData.get())
        for (int i = 0; i < 3; i++) dst->bits[i] = save->charaBits[i];
}
void SavedOptions(s32 *camera, s32 *shake) {
    const SaveData *save = gSaveData.get();
    *camera = save ? save->unk1694 : 0;
    *shake = save ? save->unk1698 : 0;
}

void SetIfDiffers(s32 &field, s32 value) {
    if (field != value) field = value;
}
}  // namespace

s16 *Battle_TimeLimitTable() { return gBattleTimeLimitTbl; }

BattleSide *BattleSide_Get(int side) {
    if (side == 0 || side == 1) return &Setup().sides[side];
    // Extra sides live outside the setup record, so BattleSetup_Clear does not reset them. The
    // result is null for an actor without a side, and callers have to check for it.
    return TagBattle_ExtraSide(side);
}

void BattleSetup_Clear() {
    std::memset(&Setup(), 0, sizeof(BattleSetup));
    std::memcpy(Setup().magic, "btls", 4);
    Setup().version = kBattleSetupVersion;
}

void BattleSetup_SetRule(int screenMode, int mode, int bgm, int timeLimit, int announcer, int stage,
                         int stageDestruction) {
    // A negative test value means no override, so 0 is a valid forced choice.
    if (int v = Port_TestScreen(); v >= 0) screenMode = v;
    if (int v = Port_TestBgm(); v >= 0) bgm = v;
    if (int v = Port_TestStage(); v >= 0) stage = v;
    // 24 asks for a random track and becomes 0 to 23. The draw comes after the test override, so a
    // forced 24 is drawn as well.
    if (bgm == 24) bgm = static_cast<int>(Port_Rand() % 24);
    BattleRule &r = Setup().rule;
    r.screenMode = screenMode;
    r.mode = mode;
    r.bgm = bgm;
    r.timeLimit = timeLimit;
    r.announcer = announcer;
    r.stageDestruction = stageDestruction;
    r.stage = stage;
    // Both stages start equal, so Battle_IsStageChanged reads 0 until Battle_SetStage picks
    // another one.
    r.curStage = stage;
}

// Stored plus one so that a cleared record, holding 0, reads back as -1 from Battle_GetScript;
// script 0 is stored as 1.
void BattleSetup_SetScript(int script) { Setup().script = script + 1; }

void BattleSetup_SetOptions(int optA0, int optA1, int optB0, int optB1) {
    BattleOption &o = Setup().option;
    std::memset(&o, 0, sizeof o);
    // Marks the options as chosen, which makes BattleSetup_DefaultOptions leave them alone when
    // the setup is finished.
    o.isSet = 1;
    o.optA[0] = optA0;
    o.optA[1] = optA1;
    o.optB[0] = optB0;
    o.optB[1] = optB1;
}

void BattleSetup_SetOption14(int value) {
    BattleOption &o = Setup().option;
    std::memset(&o, 0, sizeof o);
    // The saved values written below count as chosen, so the network session's per-side options do
    // not replace them at finish.
    o.isSet = 1;
    o.extraOption = value;
    s32 camera, shake;
    SavedOptions(&camera, &shake);
    o.optA[0] = o.optA[1] = camera;
    o.optB[0] = o.optB[1] = shake;
}

void BattleSetup_DefaultOptions() {
    BattleOption &o = Setup().option;
    if (o.isSet) return;
    std::memset(&o, 0, sizeof o);
    s32 camera, shake;
    SavedOptions(&camera, &shake);
    o.optA[0] = o.optA[1] = camera;
    o.optB[0] = o.optB[1] = shake;
    s32 peerCamera[2] = {}, peerShake[2] = {};
    // The session's values replace the saved ones side by side. isSet stays 0, so another finish
    // of the same record reads the defaults afresh.
    if (Port_NetSideOptions(peerCamera, peerShake)) {
        for (int i = 0; i < 2; i++) {
            o.optA[i] = peerCamera[i];
            o.optB[i] = peerShake[i];
        }
    }
}

// A null source means the unlocks of the save, or no characters at all without a save image.
void BattleSetup_InitCharaBits(BattleCharaBits *dst, const BattleCharaBits *src) {
    if (src)
        std::memmove(dst, src, sizeof *dst);
    else
        SaveCharaBits(dst);
}

void BattleSetup_SetSide(int side, int control, int pad, int memberCount, int formAllowed, int switchGaugeRule,
                         int lead, const BattleCharaBits *charaBits) {
    BattleSide *s = BattleSide_Get(side);
    if (!s) return;
    s->control = control;
    s->pad = pad;
    s->memberCount = memberCount;
    s->switchGaugeRule = switchGaugeRule;
    s->formAllowed = formAllowed;
    s->lead = lead;
    BattleSetup_InitCharaBits(&s->charaBits, charaBits);
}

void BattleSetup_SetMember(int side, int idx, int chara, int costume, int variant, int cpuLevel, f32 health,
                           const BattleItemSet *items) {
    BattleSide *s = BattleSide_Get(side);
    if (!s || idx < 0 || idx >= 5) return;
    BtlMember_Init(&s->members[idx], chara, costume, variant, cpuLevel, health, items);
}

void BattleSetup_SetMemberByItemIds(int side, int idx, int chara, int costume, int variant, int cpuLevel,
                                    f32 health, const s32 *itemIds) {
    BattleItemSet items{};
    // Callers count items from -1 while the record counts from 0: -1 becomes 0, which adds nothing
    // to the item sum of the result, and 4 becomes 5. Eight entries are read, so the array must
    // hold that many.
    for (int k = 0; k < 8; k++) items.id[k] = static_cast<u16>(itemIds[k] + 1);
    BattleSetup_SetMember(side, idx, chara, costume, variant, cpuLevel, health, &items);
}

void BattleSetup_SetPoolMember(int count, int idx, int chara, int costume, int variant, int cpuLevel, f32 health,
                               const BattleItemSet *items) {
    BattleMemberPool &pool = gBattleWork.pool;
    // Count and cursor are set before the index check, so a call with an index outside 0 to 49
    // still resizes and rewinds the pool.
    pool.count = count;
    pool.cur = 0;
    if (idx < 0 || idx >= 50) return;
    BtlMember_Init(&pool.members[idx], chara, costume, variant, cpuLevel, health, items);
}

void BattleSetup_FixForMode() {
    BattleRule &r = Setup().rule;
    // Only modes 0 and 4 may keep screen mode 1, the value Battle_IsSplitScreen tests for.
    if (r.mode != 0 && r.mode != 4 && r.screenMode == 1) r.screenMode = 0;
    if (r.mode == 9) SetIfDiffers(r.timeLimit, 0);
    // The limit is an index into gBattleTimeLimitTbl, not a time; the 0 given to mode 9 above
    // turns the limit off.
    if (r.mode == 7) SetIfDiffers(r.timeLimit, 5);
    for (int side = 0; side < 2; side++) {
        BattleSide &s = Setup().sides[side];
        switch (r.mode) {
        case 3:
            if (side == 0) {
                SetIfDiffers(s.memberCount, 1);
                // Control 0 is a human side and 2 a CPU side, as Battle_GetHumanSide and
                // BattleSide_IsCpu read them.
                SetIfDiffers(s.control, 0);
            } else {
                SetIfDiffers(s.control, 2);
            }
            break;
        case 4: SetIfDiffers(s.memberCount, 1); break;
        case 6:
            SetIfDiffers(s.memberCount, 1);
            SetIfDiffers(s.control, side == 0 ? 0 : 2);
            if (side == 1) SetIfDiffers(s.members[0].cpuLevel, -1);
            break;
        case 7: SetIfDiffers(s.control, 2); break;
        case 9:
            SetIfDiffers(s.control, 2);
            // Covers all five slots, not just the first memberCount.
            for (BattleMember &m : s.members) {
                SetIfDiffers(m.cpuLevel, 29);
                SetIfDiffers(m.aiType, 0);
            }
            break;
        default: break;
        }
    }
    // Mode 9 shares the rest of its path with mode 6, so the change waits until its own fix-ups
    // are done. A second pass over the record would take the mode 6 case and turn side 0 into a
    // human side with one member, so a mode 9 setup should be finished once only.
    if (r.mode == 9) r.mode = 6;
}

void BattleSetup_Finish() { BattleSetup_FinishEx(0); }

void BattleSetup_FinishEx(int wide) {
    // Must run first: the code below branches on the mode and on each side's control, and both can
    // change here.
    BattleSetup_FixForMode();
    BattleSetup &st = Setup();
    const int mode = st.rule.mode;
    if (mode == 3) {
        BattleMemberPool &pool = gBattleWork.pool;
        pool.cur = 0;
        for (BattleMember &m : pool.members) BtlMember_ClampBonus(&m, 1);
        // The first pool member becomes side 1's first member before the loop below, which copies
        // the start form from the lead member.
        st.sides[1].members[0] = pool.members[0];
    }
    for (int actor = 0; actor < TagBattle_Count(); actor++) {
        BattleSide *s = BattleSide_Get(actor);
        if (!s) continue;
        // A lead outside the team starts from the first member rather than reading past it.
        const int lead = (s->lead >= 0 && s->lead < 5) ? s->lead : 0;
        const BattleMember &lm = s->members[lead];
        s->startForm = BattleForm{lm.chara, lm.costume, lm.variant};
        s->form = s->startForm;
        const bool cpu = s->control == 2;
        // CPU sides in modes 2, 3, 4 and 7, and both kinds of side in mode 1, may use any
        // character the three words cover, ids 0 to 191.
        if (((mode == 2 || mode == 3 || mode == 4 || mode == 7) && cpu) || mode == 1)
            for (int i = 0; i < 3; i++) s->charaBits.bits[i] = ~u64{0};
        // A CPU side gets the high setting in modes 1 to 4, a human side only when the caller
        // passes wide. A CPU side in mode 6 therefore gets the low one.
        const bool high = (cpu && mode >= 1 && mode <= 4) || (!cpu && wide);
        for (BattleMember &m : s->members) BtlMember_ClampBonus(&m, high);
    }
    st.rule.nextUnlock = 0;
    if (mode == 1) {
        const SaveData *save = gSaveData.get();
        const s32 unlock = save ? save->unlockFlags : 0;
        for (int n = 1; n <= 7; n++) {
            // Finds the lowest clear bit: flags 5 have bits 0 and 2 set, so nextUnlock is 2. With
            // all seven set it stays 0; without a save it is 1.
            if (!(unlock & (1 << (n - 1)))) {
                st.rule.nextUnlock = n;
                break;
            }
        }
    }
    BattleSetup_DefaultOptions();
    st.finished = 1;
    // Comes last so that the recorder is handed a record with fix-ups, forms and options already
    // in place.
    BattleReplay_BeginRecord(&st);
}

// ---- queries ----

int Battle_GetMode() { return Setup().rule.mode; }
int Battle_GetBgm() { return Setup().rule.bgm; }
int Battle_GetTimeLimit() {
    const int i = Setup().rule.timeLimit;
    return (i >= 0 && i < 8) ? gBattleTimeLimitTbl[i] : 0;
}
// A limit index outside the table means no limit, never an instant time-up.
int Battle_IsTimeLimitOff() { return Setup().rule.timeLimit <= 0 || Setup().rule.timeLimit >= 8; }
int Battle_GetAnnouncer() { return Setup().rule.announcer; }
int Battle_GetRuleUnk10() { return Setup().rule.stageDestruction; }
int Battle_GetStartStage() { return Setup().rule.stage; }
int Battle_GetStage() { return Setup().rule.curStage; }
void Battle_SetStage(int stage) { Setup().rule.curStage = stage; }
int Battle_IsStageChanged() { return Setup().rule.stage != Setup().rule.curStage; }
void Battle_ResetStage() { Setup().rule.curStage = Setup().rule.stage; }
int Battle_IsSplitScreen() {
    // Split drawing by the presentation layer counts as split screen whatever the rule says.
    if (Port_PresentationSplitDrawing(-1)) return 1;
    return Setup().rule.screenMode == 1;
}
int Battle_GetScript() { return Setup().script - 1; }
int Battle_GetOption14() { return Setup().option.extraOption; }
// Side 0 wins when both sides are human; -1 means neither is.
int Battle_GetHumanSide() {
    if (Setup().sides[0].control == 0) return 0;
    if (Setup().sides[1].control == 0) return 1;
    return -1;
}

// Options exist for two sides only, so the low bit folds the actor number: actor 4 reads side 0's
// value.
int BattleSide_GetOptionA(int side) { return Setup().option.optA[side & 1]; }
int BattleSide_GetOptionB(int side) { return Setup().option.optB[side & 1]; }
int BattleSide_GetPad(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? TagFusion_Pad(side, s->pad) : 0;
}
int BattleSide_GetControl(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->control : 0;
}
int BattleSide_IsCpu(int side) { return BattleSide_GetControl(side) == 2; }
int BattleSide_GetUnk1FC(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->formAllowed : 0;
}
int BattleSide_GetUnk200(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->switchGaugeRule : 0;
}
int BattleSide_GetMemberCount(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->memberCount : 0;
}
BattleMember *BattleSide_GetMember(int side, int idx) {
    BattleSide *s = BattleSide_Get(side);
    // The limit is the five slots of the record, not memberCount, so unused slots can be reached
    // too.
    if (!s || idx < 0 || idx >= 5) return nullptr;
    return &s->members[idx];
}
int BattleSide_GetMemberChara(int side, int idx) {
    const BattleMember *m = BattleSide_GetMember(side, idx);
    return m ? m->chara : 0;
}
int BattleSide_GetMemberCostume(int side, int idx) {
    const BattleMember *m = BattleSide_GetMember(side, idx);
    return m ? m->costume : 0;
}
int BattleSide_GetMemberVariant(int side, int idx) {
    const BattleMember *m = BattleSide_GetMember(side, idx);
    return m ? m->variant : 0;
}
void BattleSide_SetMemberItems(int side, int idx, const BattleItemSet *items) {
    BattleMember *m = BattleSide_GetMember(side, idx);
    if (!m || !items) return;
    m->items = *items;
    BtlMember_ApplyItems(m);
}
int BattleSide_GetStartChara(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->startForm.chara : 0;
}
int BattleSide_GetStartCostume(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->startForm.costume : 0;
}
int BattleSide_GetStartVariant(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->startForm.variant : 0;
}
int BattleSide_GetChara(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->form.chara : 0;
}
void BattleSide_SetChara(int side, int chara) {
    if (BattleSide *s = BattleSide_Get(side)) s->form.chara = chara;
}
int BattleSide_IsCharaChanged(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->form.chara != s->startForm.chara : 0;
}
void BattleSide_ResetChara(int side) {
    // Only the character goes back. After BattleSide_SetForm changed the costume as well,
    // BattleSide_IsCharaChanged reads 0 here while BattleSide_IsFormChanged still reads 1.
    if (BattleSide *s = BattleSide_Get(side)) s->form.chara = s->startForm.chara;
}
void BattleSide_SetForm(int side, int chara, int costume, int variant) {
    if (BattleSide *s = BattleSide_Get(side)) s->form = BattleForm{chara, costume, variant};
}
int BattleSide_IsFormChanged(int side) {
    const BattleSide *s = BattleSide_Get(side);
    if (!s) return 0;
    return s->form.chara != s->startForm.chara || s->form.costume != s->startForm.costume ||
           s->form.variant != s->startForm.variant;
}
int BattleSide_GetObjId(int side) {
    const BattleSide *s = BattleSide_Get(side);
    // 0 stands for a missing side, while TagBattle_Prepare gives extra sides -1 to begin with.
    return s ? s->objId : 0;
}
void BattleSide_SetObjId(int side, int id) {
    if (BattleSide *s = BattleSide_Get(side)) s->objId = id;
}
int BattleSide_GetModelSlot(int side) {
    const BattleSide *s = BattleSide_Get(side);
    return s ? s->modelSlot : 0;
}
void BattleSide_SetModelSlot(int side, int slot) {
    if (BattleSide *s = BattleSide_Get(side)) s->modelSlot = slot;
}
int BattleSide_IsCharaUsable(int side, int chara) {
    // This range needs no unlock, and as the test precedes the lookup it holds even for an actor
    // without a side.
    if (chara >= 165 && chara <= 249) return 1;
    const BattleSide *s = BattleSide_Get(side);
    if (!s || chara < 0 || chara >= 512) return 0;
    // Character 70 is bit 6 of word 1.
    return static_cast<int>((s->charaBits.bits[chara / 64] >> (chara % 64)) & 1);
}
int TagBattle_VoiceBank(int chara) {
    const SaveData *save = gSaveData.get();
    // Bit 0 of the save flags picks the bank: character 5 gives 119057 with it, 118807 without it
    // or without a save.
    return ((save && (save->flags & 1)) ? 119052 : 118802) + chara;
}

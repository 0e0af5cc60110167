// The battle watch (see devtest/battle_watch.h). Reads only: the battle runs the same with it on.
#include "devtest/battle_watch.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "battle/action/btl_tech.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "common/startup_list_format.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"

namespace {
constexpr int kMaxActors = 10;

// One battle per process: the health seen at the last frame and the frames counted.
int sLastHp[kMaxActors];
int sLastAction[kMaxActors], sLastAnim[kMaxActors];
// The battle's stage and the id of the stage bound, as last seen (a stage change moves both).
int sLastStage = -2, sLastStageId = -2;
bool sSeen;
int sFrames;
// The first judgement of the battle (winner and reason), before a result menu may change it.
int sJudgedAt, sJudgedWinner, sJudgedReason;

bool On() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::BattleWatch); }

int Actors() {
    const int n = TagBattle_Active() ? TagBattle_Count() : 2;
    return n < 0 ? 0 : n > kMaxActors ? kMaxActors : n;
}

// Who hit `actor`: its tag target's attacker in tag battles, else the other side.
int Opponent(int actor) { return TagBattle_Active() ? TagBattle_Target(actor) : 1 - actor; }

void Actions() {
    for (int a = 0; a < Actors(); a++) {
        BtlChar *chr = BtlChar_Get(a);
        const int action = chr ? chr->act.current : -1, anim = chr ? chr->anim.cur : -1;
        if (sSeen && (action != sLastAction[a] || anim != sLastAnim[a]))
            TEST_LINE(BattleWatchAction, sFrames, a, action, anim);
        sLastAction[a] = action;
        sLastAnim[a] = anim;
    }
}

void Stage() {
    const int stage = Battle_GetStage(), id = BtlStage_GetId();
    if (stage != sLastStage || id != sLastStageId) TEST_LINE(BattleWatchStage, sFrames, stage, id);
    sLastStage = stage;
    sLastStageId = id;
}

void Hits() {
    for (int a = 0; a < Actors(); a++) {
        const int hp = BtlCharApi_GetHp(a);
        if (sSeen && hp < sLastHp[a]) {
            const int by = Opponent(a);
            BtlChar *chr = by >= 0 ? BtlChar_Get(by) : nullptr;
            // The combo count after the fall: the damage rule scales a blow by the hits before it.
            const BtlChar *hit = BtlChar_Get(a);
            TEST_LINE(BattleWatchHit, sFrames, a, sLastHp[a], hp, by, chr ? chr->act.current : -1,
                      chr ? chr->anim.cur : -1, chr ? BtlAtk_GetId(chr) : -1, hit ? hit->combo.hits : 0);
        }
        sLastHp[a] = hp;
    }
    sSeen = true;
}

void Judgement() {
    if (sJudgedAt || !(BattleResult_GetFlags() & 7)) return;
    sJudgedAt = sFrames;
    sJudgedWinner = BattleResult_GetFlags();
    sJudgedReason = BattleResult_GetReason();
}

// The recorded replay in the file layout the replay runs read: 56 bytes, the record, 32 bytes.
void SaveReplay() {
    const char *path = Port_GetEnv(Sw::ReplayOut);
    if (!path || !*path) return;
    static const u8 kZeros[56] = {};
    FILE *f = std::fopen(path, "wb");
    const bool ok = f && std::fwrite(kZeros, 1, 56, f) == 56 &&
                    std::fwrite(BattleReplay_Record(), 1, sizeof(BtlReplay), f) == sizeof(BtlReplay) &&
                    std::fwrite(kZeros, 1, 32, f) == 32;
    if (f) std::fclose(f);
    if (!ok) TEST_LINE(BattleWatchReplayUnwritten, path);
}

void End() {
    u64 hash = kStartupHashBasis;
    for (int a = 0; a < Actors(); a++)
        if (BtlChar *chr = BtlChar_Get(a)) {
            // Everything but the computer's injected pad words: a replay drives the fighters from
            // its tracks while the computer still runs and injects what it would have pressed,
            // rolled from a generator whose state the replay does not carry (the attract demo
            // draws its match-up and music from it first), so those words never replay.
            const auto *bytes = reinterpret_cast<const u8 *>(chr);
            const size_t skipFrom = offsetof(BtlChar, injectButtons), skipTo = offsetof(BtlChar, actBits);
            hash = Port_Fnv1a64(hash, bytes, skipFrom);
            hash = Port_Fnv1a64(hash, bytes + skipTo, sizeof *chr - skipTo);
        }
    std::string sides;
    for (int a = 0; a < Actors(); a++) {
        Vec4 p;
        BtlCharApi_GetPos(a, &p);
        char part[96];
        std::snprintf(part, sizeof part, " hp%d=%d pos%d=%08x,%08x,%08x", a, BtlCharApi_GetHp(a), a, p.x.bits,
                      p.y.bits, p.z.bits);
        sides += part;
    }
    TEST_LINE(BattleWatchEnd, sFrames, BattleResult_GetFlags(), BattleResult_GetReason(), sJudgedAt, sJudgedWinner,
              sJudgedReason, sides.c_str(), static_cast<unsigned long long>(hash));
    std::fflush(stdout);
    SaveReplay();
}
}  // namespace

void BattleWatch_Frame(int done) {
    if (!On()) return;
    sFrames++;
    Actions();
    Stage();
    Hits();
    Judgement();
    if (done) End();
}

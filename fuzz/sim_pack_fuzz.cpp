// The board game's six rule tables from the day screen's pack. Input: six 32-bit sizes, then the
// tables back to back (weekly battles, opponents, pools, event weights, training, levels). With
// the tables accepted, a run is played over them: event draws, training rolls, changes of every
// stat, items, each day's event (questions answered and clip triggers drawn at random), day
// starts and each week's battle set-up. Properties: a refused pack says one
// "qor:" line and nothing more happens; with an accepted pack every stat stays in range, events
// are 0..37, outcomes 0..5, and the battle's item ids and fighters stay inside their tables.
#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "maths/rand.h"
#include "menu_records_fuzz.h"
#include "menu/challenge/sim_events.h"
#include "menu/challenge/sim_games.h"
#include "menu/challenge/sim_rules.h"
#include "menu/challenge/ub_main.h"
#include "menu/core/progress.h"
#include "sys/heap.h"
#include "sys/save.h"

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    FuzzMenu_ZeroRecord(gSaveData);
    FuzzMenu_ZeroRecord(gProgress);
    static const SimShowHooks kQuiet = {[](int, int) {}, [](const char *, const char *) {}, [](int) {},
                                         [](int) {}};
    Sim_SetShowHooksForTest(&kQuiet);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    constexpr size_t kHead = 4 * kSimTblCount;
    if (size < kHead) return 0;
    // Each table in a buffer of its own size, so a read past it is caught.
    std::vector<std::vector<u8>> parts(kSimTblCount);
    SimPackView view{};
    size_t at = kHead;
    for (int t = 0; t < kSimTblCount; t++) {
        u32 n;
        memcpy(&n, data + 4 * t, 4);
        n = static_cast<u32>(std::min<size_t>(n, size - at));
        parts[t].assign(data + at, data + at + n);
        at += n;
        view.data[t] = parts[t].empty() ? nullptr : parts[t].data();
        view.size[t] = parts[t].size();
    }
    SimTables tables;
    if (!SimPack_Read(view, &tables)) return 0;

    Rand_Seed(static_cast<u32>(size));
    memset(gProgress.get(), 0, sizeof(ViewProgress));
    Sim_ResetRun();
    SimState *run = Sim_State();
    Ub_Team()[0].chara = static_cast<s32>(size % kSimFaces);
    gSaveData->item[34] = static_cast<u8>(size & 1);
    SimDay day;
    SimDay_Reset(&day, &tables);
    SimDay_Use(&day);
    SimDay_ListItems();
    auto applyAll = [&day] {
        for (int guard = 0; SimDay_NextChange() >= 0 && guard < 64; guard++) {
            SimDay_ShowChange();
            SimDay_ApplyShownStep();
            SimDay_StartApplying();
            for (int f = 0; SimDay_ApplyFrame() && f < 20000; f++) day.chg.mask &= ~kSimMaskLevelUp;
        }
        day.chg.mask = 0;
    };
    for (s32 turn = 0; turn <= kSimLastTurn; turn++) {
        day.cur[0] = static_cast<s32>(Rand_Range(kSimCommands));
        day.cur[1] = static_cast<s32>(Rand_Range(kSimTrainKinds));
        day.eventSet = static_cast<s32>(Rand_Range(kSimEventSets));
        SimDay_PickEvent();
        FUZZ_CHECK(day.event >= 0 && day.event <= kSimEventNone, "event %d", day.event);
        FUZZ_CHECK(day.repeat >= 0 && day.repeat <= 2, "repeat %d", day.repeat);
        const s32 o = SimDay_TrainRoll(day.cur[1]);
        FUZZ_CHECK(o >= 0 && o <= 5, "outcome %d", o);
        const SimTrainTbl &t = tables.train[day.cur[1]];
        SimDay_AddChange(kSimStatAttack, t.atkMin[o] + static_cast<s32>(Rand_Range(t.atkMax[o] - t.atkMin[o] + 1)));
        SimDay_AddChange(kSimStatDefence, t.defMin[o] + static_cast<s32>(Rand_Range(t.defMax[o] - t.defMin[o] + 1)));
        SimDay_AddChange(kSimStatHealth, t.hp[o]);
        SimDay_AddChange(kSimStatPoints, static_cast<s32>(Rand_Range(40000)) - 10000);
        applyAll();
        // The day's event as the day screen runs it, with the mini-games' clips raising random
        // triggers and the pad pressing at random.
        day.state = kSimStateEvent;
        for (int call = 0; call < 4000; call++) {
            day.flags &= ~(kSimDayWaitConfirm | kSimDayInputHeld);
            if (day.state == kSimStateQuestion) day.answer = static_cast<s32>(Rand_Range(2));
            if (day.state != kSimStateEvent) {
                applyAll();
                day.state = kSimStateEvent;
            }
            day.gameTrig = static_cast<s32>(Rand_Range(64));
            day.padPressed = Rand_Range(2) ? 0x200u : 0u;
            day.padRepeat = Rand_Range(4);
            if (SimEvent_Run(&day, day.event)) break;
            FUZZ_CHECK(day.cur[3] >= 0 && day.cur[3] < kSimCardDeck, "cursor %d", day.cur[3]);
        }
        day.chg = SimChange{};
        if (Rand_Range(4) == 0) SimDay_GiveItem();
        if (Rand_Range(8) == 0) SimDay_TakeItem();
        FUZZ_CHECK(run->level >= 0 && run->level <= kSimLevelMax, "level %d", run->level);
        FUZZ_CHECK(run->stat[kSimStatPoints] >= 0 && run->stat[kSimStatPoints] <= kSimPointsMax, "points %d",
                   run->stat[kSimStatPoints]);
        FUZZ_CHECK(run->stat[kSimStatHealth] >= kSimHealthFloor && run->stat[kSimStatHealth] <= kSimHealthMax,
                   "health %d", run->stat[kSimStatHealth]);
        for (int s = 0; s < 2; s++)
            FUZZ_CHECK(run->stat[s] >= 0 && run->stat[s] < kSimItemIds - kSimDefenceItemBase, "stat %d is %d", s,
                       run->stat[s]);
        if (run->turn % kSimWeekDays == kSimWeekDays - 1) {
            SimDay_SetupBattle();
            const BattleSetup *b = Battle_GetSetup();
            for (int side = 0; side < 2; side++) {
                const BattleMember &m = b->sides[side].members[0];
                FUZZ_CHECK(m.chara >= 0 && m.chara < kSimFaces, "side %d fighter %d", side, m.chara);
                for (u16 id : m.items.id) FUZZ_CHECK(id <= kSimItemIds, "side %d item %u", side, id);
            }
        }
        day.flags = Rand_Range(8) == 0 ? kSimDayWeekSkip : 0;
        SimDay_StartDay();
        FUZZ_CHECK(run->turn >= 0 && run->turn <= kSimLastTurn, "turn %d", run->turn);
        FUZZ_CHECK(run->wait >= 0 && run->wait <= kSimFullRestWait, "wait %d", run->wait);
    }
    SimDay_Use(nullptr);
    return 0;
}

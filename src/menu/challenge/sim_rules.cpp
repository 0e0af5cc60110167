// The board game's rules: run record, pack tables, pending changes, levels, held items, the day's
// event, day advance and the weekly battle.
#include "menu/challenge/sim_rules.h"

#include <algorithm>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "maths/rand.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_main.h"
#include "port/core/log.h"
#include "port/fpu/f32.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Holds the rules behind the board's days: it checks the pack's tables, chooses each day's event,
// moves stats, and prepares the weekly battle. Two records are shared throughout: the run, which
// persists inside the progress record, and the current day, which SimDay_Use must set before the
// day functions are called. A gain or loss is first queued by SimDay_AddChange, then taken up by
// SimDay_ShowChange, and reaches the run through SimDay_ApplyShownStep or, frame by frame,
// SimDay_ApplyFrame. Sounds, clips and commands leave through replaceable hooks.
const s32 gSimEventItems[kSimEventItemCount] = {34, 35, 38, 40, 42, 45, 46, 48, 50, 51, 53, 55, 58, 62,
                                                63, 68, 69, 73, 75, 76, 77, 78, 80, 83, 84, 87, 88, 91,
                                                93, 94, 96, 100, 101, 102, 104, 106, 107, 108, 109, 110, 111, 112};
const s32 gSimBgm[8] = {4, 1, 2, 0, 6, 4, 8, 0};

namespace {

constexpr int kSeBankGame = 2;
constexpr int kSeDayStart = 18, kSeStatLoss = 37, kSeStatGain = 36, kSeHealthLoss = 27, kSeHealthGain = 26, kSePoints = 28;
// Points are stored in hundreds, so a step of 7 moves the displayed value by 700.
constexpr s32 kPointsStep = 7;  // hundreds a frame
constexpr s32 kWholePerHundred = 100;
constexpr s32 kMissionPagesAll = 20;  // the save's unlocked mission pages when all are open
// Highest attack and defence the battle's item table has a row for.
constexpr s32 kAttackItemTop = kSimItemIds - 1 - kSimAttackItemBase;
constexpr s32 kDefenceItemTop = kSimItemIds - 1 - kSimDefenceItemBase;
constexpr s32 kStages = 35, kAnnouncers = 8, kRandomMusic = 24;
constexpr s32 kPoolWeekFrom[2] = {30, 50};  // pool 1 for turn 30..39, pool 2 for 50..59
constexpr s32 kCostumeMax = 15;
constexpr s32 kCpuLevelMax = 99;
constexpr s32 kTrainSwingMax = 100;  // a training outcome moves a stat by at most this much
constexpr s32 kTimeLimitMax = 999;

// Not owned here. Most day functions use it without a null check.
SimDay *sDay;

void RealSe(int bank, int id) { Snd_PlaySe(bank, id); }
// The board's clips belong to the day screen; without it nothing is shown.
void ScreenClip(const char *name, const char *label) { SimDay_ShowClip(name, label); }
void ScreenCmd(int cmd) { SimDay_ShowCmd(cmd); }
constexpr int kGameStream = 350, kGameStreamPlayer = 0;
// Switches between the week's track and the mini-game stream: on returns to the week's music, off
// starts the stream and stops the track.
void RealMusic(int on) {
    if (on) {
        StreamSe_Stop(kGameStreamPlayer);
        const SimState *s = Sim_State();
        Bgm_Play(Sim_WeekBgm(s ? s->turn : 0));
    } else {
        StreamSe_PlayDefault(kGameStreamPlayer, kGameStream);
        Bgm_Stop();
    }
}
const SimShowHooks kRealShow = {RealSe, ScreenClip, ScreenCmd, RealMusic};
SimShowHooks sShow = kRealShow;

SimState *Run() { return Sim_State(); }

// The level is clamped, so asking for one past the top returns the top row again. Callers that
// look at level + 1 must therefore test against kSimLevelMax first.
const SimLevel &LevelRow(s32 level) {
    return sDay->tables->level[std::clamp<s32>(level, 0, kSimLevels - 1)];
}

// Returns 0 so that a failed check can log and leave SimPack_Read in one statement.
s32 Fault(const char *table, const char *what) {
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
             "qor: the board game's %s table %s; back to the main menu\n", table, what);
    return 0;
}

bool InRange(s32 v, s32 lo, s32 hi) { return v >= lo && v <= hi; }
bool FaceOrRandom(s32 c) { return InRange(c, 0, kSimFaces - 1) || c == kSimRandomPick; }
bool ItemOrNone(s32 i) { return InRange(i, 0, kSimItemIds - 1) || i == kSimNone; }
bool RandomOr(s32 v, s32 lo, s32 hi) { return InRange(v, lo, hi) || v == kSimRandomPick; }

template <typename T>
bool Whole(const SimPackView &v, SimPackTable t, size_t count) {
    // A table may be longer than needed; it is refused only when absent or too short for count
    // records.
    return v.data[t] && v.size[t] >= sizeof(T) * count;
}

}  // namespace

// The run has no storage of its own: it is laid over the spare bytes of the progress record, so
// writing to it changes that record directly. Without a progress record the result is null.
SimState *Sim_State() {
    UbProgress *u = Ub_Progress();
    return u ? reinterpret_cast<SimState *>(u->spare) : nullptr;
}
// The overlay is valid only while both sizes agree; a field added to SimState must be matched
// there.
static_assert(sizeof(SimState) == sizeof(UbProgress::spare));

void Sim_ResetRun() {
    SimState *s = Run();
    if (!s) return;
    s->turn = 0;
    s->level = 0;
    s->stat[kSimStatAttack] = 0;
    s->stat[kSimStatDefence] = 0;
    s->stat[kSimStatHealth] = kSimHealthMax;
    s->stat[kSimStatPoints] = 0;
    // Slots need their own empty value, because 0 is a real item.
    for (s32 &i : s->item) i = kSimEmptySlot;
    s->itemHead = 0;
    s->wait = 0;
    s->off = 0;
    UbProgress *u = Ub_Progress();
    u->teamSize = 1;
    u->dpRule = 0;
}

// With ten days a week, turn 25 falls in week 2, whose entry in gSimBgm is 2, giving kSimBgmBase +
// 2.
s32 Sim_WeekBgm(s32 turn) { return kSimBgmBase + gSimBgm[std::clamp<s32>(turn, 0, kSimLastTurn) / kSimWeekDays]; }

// Copies the pack's tables and checks them, returning 1 if they can be used and 0 otherwise. Sizes
// are tested before any copy, so a short table is not read past its end. After a failure out may
// be partly filled and must not be used.
int SimPack_Read(const SimPackView &v, SimTables *out) {
    std::memset(out, 0, sizeof *out);
    if (!Whole<SimRound>(v, kSimTblRound, kSimRounds)) return Fault("weekly battle", "is short");
    if (!Whole<SimEnemy>(v, kSimTblEnemy, 1)) return Fault("opponent", "is empty");
    if (!Whole<SimPool>(v, kSimTblPool, kSimPools)) return Fault("pool", "is short");
    if (!Whole<SimEventRow>(v, kSimTblEvents, kSimEventRows)) return Fault("event", "is short");
    if (!Whole<SimTrainTbl>(v, kSimTblTrain, kSimTrainKinds)) return Fault("training", "is short");
    if (!Whole<SimLevel>(v, kSimTblLevel, kSimLevels)) return Fault("level", "is short");
    std::memcpy(out->round, v.data[kSimTblRound], sizeof out->round);
    // A trailing partial record is dropped by the division, and the cap keeps the copy within the
    // enemy array.
    out->enemyCount = static_cast<s32>(std::min<size_t>(v.size[kSimTblEnemy] / sizeof(SimEnemy), kSimEnemiesMax));
    std::memcpy(out->enemy, v.data[kSimTblEnemy], sizeof(SimEnemy) * out->enemyCount);
    std::memcpy(out->pool, v.data[kSimTblPool], sizeof out->pool);
    std::memcpy(out->events, v.data[kSimTblEvents], sizeof out->events);
    std::memcpy(out->train, v.data[kSimTblTrain], sizeof out->train);
    std::memcpy(out->level, v.data[kSimTblLevel], sizeof out->level);

    for (const SimRound &r : out->round) {
        // Opponents are named by index, so this can be checked only once enemyCount is known.
        if (!InRange(r.enemy, 0, out->enemyCount - 1)) return Fault("weekly battle", "names an opponent it lacks");
        if (!RandomOr(r.stage, 0, kStages - 1) || !RandomOr(r.announcer, 0, kAnnouncers - 1) ||
            !RandomOr(r.bgm, 0, kRandomMusic) || !InRange(r.timeLimit, 0, kTimeLimitMax))
            return Fault("weekly battle", "holds a value out of range");
    }
    for (s32 e = 0; e < out->enemyCount; e++) {
        const SimEnemy &n = out->enemy[e];
        bool ok = FaceOrRandom(n.chara) && InRange(n.color, 0, kCostumeMax) && InRange(n.cpuLevel, 0, kCpuLevelMax) &&
                  ItemOrNone(n.lastItem);
        for (s32 i : n.item) ok = ok && ItemOrNone(i);
        if (!ok) return Fault("opponent", "holds a value out of range");
    }
    for (const SimPool &p : out->pool) {
        // The first entry must be a fighter: SimDay_SetupBattle draws from the entries before the
        // first empty one, and needs at least one.
        if (p.chara[0] == kSimNone) return Fault("pool", "holds an empty pool");
        for (s32 c : p.chara) {
            if (c == kSimNone) break;
            if (!InRange(c, 0, kSimFaces - 1)) return Fault("pool", "names a fighter out of range");
        }
    }
    // The event roll runs from 0 to 255, so a weight of 256 makes its row certain and 0 rules it
    // out.
    for (const SimEventRow &r : out->events)
        for (s32 w : r.weight)
            if (!InRange(w, 0, 256)) return Fault("event", "holds a weight out of range");
    for (const SimTrainTbl &t : out->train) {
        // The training roll runs from 0 to 100, which is why 101 is the full weight here.
        for (const auto &row : t.weight)
            for (s32 w : row)
                if (!InRange(w, 0, 101)) return Fault("training", "holds a weight out of range");
        // Each maximum is checked against its own minimum, so a reversed range is refused along
        // with values that swing too far.
        for (int o = 0; o < kSimTrainOutcomes; o++) {
            const bool ok = InRange(t.hp[o], -kTrainSwingMax, kTrainSwingMax) &&
                            InRange(t.atkMin[o], -kTrainSwingMax, kTrainSwingMax) &&
                            InRange(t.atkMax[o], t.atkMin[o], kTrainSwingMax) &&
                            InRange(t.defMin[o], -kTrainSwingMax, kTrainSwingMax) &&
                            InRange(t.defMax[o], t.defMin[o], kTrainSwingMax);
            if (!ok) return Fault("training", "holds a change out of range");
        }
    }
    // Stats are capped by the level's max, so keeping it within the defence rows means a capped
    // defence has an item to stand for it.
    for (const SimLevel &l : out->level)
        if (!InRange(l.max, 0, kDefenceItemTop) || !InRange(l.need, 0, kSimPointsMax))
            return Fault("level", "holds a value out of range");
    return 1;
}

// Null restores the real hooks, so a test can put back what it replaced.
void Sim_SetShowHooksForTest(const SimShowHooks *hooks) { sShow = hooks ? *hooks : kRealShow; }

void SimDay_Use(SimDay *day) { sDay = day; }
SimDay *SimDay_Get() { return sDay; }

// Clears a day and fills it from the run. Only the pointer to the tables is kept, so they must
// outlive the day. The current day is restored at the end, so the caller still has to select the
// new one with SimDay_Use.
void SimDay_Reset(SimDay *day, const SimTables *tables) {
    std::memset(day, 0, sizeof *day);
    day->tables = tables;
    day->msgLine = -1;
    day->lastEvent = -1;
    const SimDay *was = sDay;
    sDay = day;
    const SimState *s = Run();
    day->day = s ? s->turn % kSimWeekDays : 0;
    for (s32 k = 0; k < 3; k++) day->rank[k] = SimDay_GetTrainRank(k);
    sDay = const_cast<SimDay *>(was);
}

// Run points come back in whole points, so a stored 12 reads as 1200. Preview values are returned
// as they are stored.
s32 SimDay_GetStat(s32 stat, s32 preview) {
    if (!InRange(stat, 0, kSimStatCount - 1)) return 0;
    if (preview) return sDay->preview[stat];
    const s32 v = Run()->stat[stat];
    return stat == kSimStatPoints ? v * kWholePerHundred : v;
}

// Queues a change without touching the run. A second call for the same stat replaces the first
// instead of adding to it. Points are given whole and stored in hundreds, rounded towards zero:
// 1000 becomes 10 and -250 becomes -2.
void SimDay_AddChange(s32 stat, s32 amount) {
    if (!InRange(stat, 0, kSimStatCount - 1)) return;
    sDay->chg.mask |= 1 << stat;
    sDay->chg.delta[stat] = stat == kSimStatPoints ? amount / kWholePerHundred : amount;
}

// Changes are served from the lowest stat number up. The result is -1 when no stat is waiting.
s32 SimDay_NextChange() {
    for (s32 s = 0; s < kSimStatCount; s++)
        if (sDay->chg.mask & (1 << s)) return s;
    return -1;
}

// Takes the next queued change and prepares it for display. Attack and defence go in random steps
// of 1 or 2 and stay queued until nothing is left, so they need repeated calls; other stats are
// taken whole.
void SimDay_ShowChange() {
    SimChange &c = sDay->chg;
    const s32 s = SimDay_NextChange();
    if (s < 0) return;
    c.stat = s;
    if (s <= kSimStatDefence) {
        const s32 k = static_cast<s32>(Rand_Range(2)) + 1;
        const s32 d = c.delta[s];
        // The step is held to what remains, so it cannot overshoot zero. With 5 left and k = 2 it
        // is 2 and leaves 3; with -1 left and k = 2 it is -1.
        const s32 step = d > 0 ? std::min(d, k) : d < 0 ? std::max(d, -k) : 0;
        c.delta[s] -= step;
        // Stored with an offset of 2 so that steps from -2 to 2 become 0 to 4.
        // SimDay_ApplyShownStep takes the 2 off again.
        c.shown = step + 2;
        c.mark = static_cast<s32>(Rand_Range(3));
        if (c.delta[s] == 0) c.mask &= ~(1 << s);
        sShow.clip("mc_at_df", "fl_at_df_in");
    } else {
        c.shown = c.delta[s];
        // Only the queue bit is cleared: the delta must survive, because SimDay_ApplyFrame counts
        // it down.
        c.mask &= ~(1 << s);
        sShow.clip(s == kSimStatHealth ? "mc_pt_up_down" : "mc_score_up_down", "fl_start");
    }
}

// Adds the step last shown to attack or defence, held between 0 and the current level's max. It
// depends on SimDay_ShowChange having set stat and shown, and does nothing for other stats.
void SimDay_ApplyShownStep() {
    SimChange &c = sDay->chg;
    SimState *run = Run();
    if (c.stat > kSimStatDefence) return;
    for (int m = 0; m < 3; m++) sShow.clip("mc_mark", "fl_start");
    s32 &v = run->stat[c.stat];
    v = std::clamp<s32>(v + c.shown - 2, 0, LevelRow(run->level).max);
    sShow.se(kSeBankGame, c.shown <= 1 ? kSeStatLoss : kSeStatGain);
}

// Starts the frame-by-frame part for health or points. Attack and defence return early, since
// their steps land through SimDay_ApplyShownStep.
void SimDay_StartApplying() {
    SimChange &c = sDay->chg;
    if (c.stat == kSimStatHealth)
        sShow.se(kSeBankGame, c.shown < 0 ? kSeHealthLoss : kSeHealthGain);
    else if (c.stat == kSimStatPoints)
        sShow.se(kSeBankGame, kSePoints);
    else
        return;
    c.applying = 1;
}

// Gives the level the points allow, counting up from the present one, so lost points do not lower
// it. The need must be exceeded: with a need of 50, 50 points are not enough and 51 are.
s32 SimDay_LevelDue() {
    const SimState *run = Run();
    s32 level = run->level;
    while (level < kSimLevelMax && run->stat[kSimStatPoints] > LevelRow(level + 1).need) level++;
    return level;
}

void SimDay_LevelUp() {
    SimState *run = Run();
    if (run->level >= kSimLevelMax) return;
    run->level++;
    // After the one certain level, any further level already earned is taken in the same go, so
    // one big gain raises a single notice.
    run->level = SimDay_LevelDue();
    sDay->chg.mask |= kSimMaskLevelUp;
    sDay->flags |= kSimDayLevelUp;
    sDay->msgLine = kSimLineLevelUp;
    sShow.clip("mc_level_up", "fl_start");
}

// Moves the running change by one frame and returns 1 while it goes on. Points move by up to 7
// stored units, so a delta of 10 takes two frames, 7 and then 3; health moves by 1.
s32 SimDay_ApplyFrame() {
    SimChange &c = sDay->chg;
    SimState *run = Run();
    if (!c.applying) return 0;
    if (c.stat == kSimStatPoints) {
        const s32 step = std::clamp<s32>(c.delta[kSimStatPoints], -kPointsStep, kPointsStep);
        s32 &p = run->stat[kSimStatPoints];
        const s32 to = std::clamp<s32>(p + step, 0, kSimPointsMax);
        // A bound reached ends the change: the rest would never land.
        c.delta[kSimStatPoints] = to == p + step ? c.delta[kSimStatPoints] - step : 0;
        p = to;
        // Tested on gains only, and not while an earlier level-up is still marked, so the notice
        // is not restarted on every frame.
        if (step > 0 && !(c.mask & kSimMaskLevelUp) && run->level < kSimLevelMax &&
            LevelRow(run->level + 1).need < p)
            SimDay_LevelUp();
    } else if (c.stat == kSimStatHealth) {
        s32 &h = run->stat[kSimStatHealth];
        s32 &d = c.delta[kSimStatHealth];
        if (d > 0) {
            h++;
            d--;
            if (h >= kSimHealthMax) h = kSimHealthMax, d = 0;
        } else if (d < 0) {
            h--;
            d++;
            // The floor ends the change early and drops the rest of the loss.
            if (h < kSimHealthFloor) h = kSimHealthFloor, d = 0;
        }
        // Called during the count, so the commands switch on the very frame health crosses the
        // floor.
        SimDay_CheckHealthButtons();
    }
    // A marked level-up keeps the change open even when the delta is used up. The extra frames
    // then add nothing.
    if (c.delta[c.stat] == 0 && !(c.mask & kSimMaskLevelUp)) {
        sShow.clip(c.stat == kSimStatHealth ? "mc_pt_up_down" : "mc_score_up_down", "fl_out");
        c.applying = 0;
    }
    return c.applying;
}

// Gives one random owned item to the run. The held slots form a ring: the item goes in at
// itemHead, which then moves on, so with the ring full the oldest item is overwritten. The same
// item can be drawn more than once.
void SimDay_GiveItem() {
    SimState *run = Run();
    // Nothing owned: no item to give (item 0 is a real item, not an empty hand).
    if (sDay->ownCount <= 0) return;
    const s32 id = sDay->own[Rand_Range(static_cast<u32>(std::min<s32>(sDay->ownCount, kSimItemIds)))];
    const s32 head = std::clamp<s32>(run->itemHead, 0, kSimHeld - 1);
    run->item[head] = id;
    run->itemHead = (head + 1) % kSimHeld;
    // Plates show how many items are held, not which slot they are in: the first unlit one is lit,
    // and none changes when all are lit.
    for (s32 p = 0; p < kSimHeld; p++) {
        if (sDay->itemPlates & (1 << p)) continue;
        static const char *const kPlate[kSimHeld] = {"mc_plate_vossel0", "mc_plate_vossel1", "mc_plate_vossel2"};
        sShow.clip(kPlate[p], "fl_on_start");
        sDay->itemPlates |= 1 << p;
        break;
    }
}

// Removes the item held longest. The search starts at itemHead, where the oldest entry of a full
// ring lies, and skips empty slots. The head stays in place, so the order of the remaining items
// is kept; with nothing held nothing happens.
void SimDay_TakeItem() {
    SimState *run = Run();
    const s32 head = std::clamp<s32>(run->itemHead, 0, kSimHeld - 1);
    for (s32 k = 0; k < kSimHeld; k++) {
        const s32 slot = (head + k) % kSimHeld;
        if (run->item[slot] == kSimEmptySlot) continue;
        run->item[slot] = kSimEmptySlot;
        // The last lit plate goes out, so the lit ones stay together from the start.
        for (s32 p = kSimHeld - 1; p >= 0; p--) {
            if (!(sDay->itemPlates & (1 << p))) continue;
            static const char *const kPlate[kSimHeld] = {"mc_plate_vossel0", "mc_plate_vossel1", "mc_plate_vossel2"};
            sShow.clip(kPlate[p], "fl_off_start");
            sDay->itemPlates &= ~(1 << p);
            break;
        }
        return;
    }
}

s32 SimDay_CountItems() {
    s32 n = 0;
    for (s32 i : Run()->item) n += i != kSimEmptySlot;
    return n;
}
s32 SimDay_CountItems2() { return SimDay_CountItems(); }

s32 SimDay_IsEventItem(s32 item) {
    return std::find(std::begin(gSimEventItems), std::end(gSimEventItems), item) != std::end(gSimEventItems);
}

void SimDay_ListItems() {
    sDay->ownCount = 0;
    const SaveData *save = gSaveData.get();
    for (s32 i = 0; i < kSimItemIds && save; i++)
        if ((save->item[i] & 1) && SimDay_IsEventItem(i)) sDay->own[sDay->ownCount++] = i;
    // Forms a column number for the event weights: 1 is added for owning an event item and 2 for
    // having every mission page, so both together give 3.
    sDay->eventSet = (sDay->ownCount > 0 ? 1 : 0) + (save && save->unk20C == kMissionPagesAll ? 2 : 0);
}

// Enables or disables a command, where a set bit in off means disabled. The clip is played only on
// a real change, so repeated calls do not restart it.
void SimDay_SetButton(s32 on, s32 button) {
    if (!InRange(button, 0, kSimCommands - 1)) return;
    SimState *run = Run();
    const s32 bit = 1 << button;
    static const char *const kButton[kSimCommands] = {"mc_sim_botan00", "mc_sim_botan01", "mc_sim_botan02",
                                                      "mc_sim_botan03"};
    if (on && (run->off & bit)) {
        run->off &= ~bit;
        sShow.clip(kButton[button], "fl_off_start");
    } else if (!on && !(run->off & bit)) {
        run->off |= bit;
        sShow.clip(kButton[button], "fl_no_select");
    }
}

// At or below the floor, training and events are closed and a cursor on either is moved to rest.
// Above it, both are opened again if one was closed.
void SimDay_CheckHealthButtons() {
    const SimState *run = Run();
    static const char *const kButton[2] = {"mc_sim_botan00", "mc_sim_botan01"};
    if (run->stat[kSimStatHealth] <= kSimHealthFloor) {
        SimDay_SetButton(0, kSimCmdTrain);
        SimDay_SetButton(0, kSimCmdEvent);
        if (sDay->cur[0] == kSimCmdTrain || sDay->cur[0] == kSimCmdEvent) sDay->cur[0] = kSimCmdRest;
    } else if (run->off & ((1 << kSimCmdTrain) | (1 << kSimCmdEvent))) {
        SimDay_SetButton(1, kSimCmdTrain);
        SimDay_SetButton(1, kSimCmdEvent);
        // Reopening has just sent the button to its unselected look, so the one under the cursor
        // must be lit again.
        if (sDay->cur[0] == kSimCmdTrain || sDay->cur[0] == kSimCmdEvent) sShow.clip(kButton[sDay->cur[0]], "fl_on_start");
    }
}

void SimDay_PassWait(s32 turns) {
    SimState *run = Run();
    if (run->wait != 0) run->wait = std::max(run->wait - turns, 0);
}

// Turns the chosen command into the day's event and resets the event's progress. Training and the
// two rests map directly; the remaining command draws from the weight column for eventSet.
void SimDay_PickEvent() {
    SimDay &d = *sDay;
    const s32 r = static_cast<s32>(Rand_Range(256));
    d.seq = 0;
    d.seqTimer = 0;
    const s32 cmd = d.cur[0];
    if (cmd == kSimCmdTrain) {
        d.event = std::clamp<s32>(d.cur[1], 0, kSimTrainKinds - 1);
    } else if (cmd == kSimCmdRest) {
        d.event = kSimEventRest;
    } else if (cmd == kSimCmdFullRest) {
        d.event = kSimEventFullRest;
    } else {
        d.event = kSimEventNone;
        const s32 col = std::clamp<s32>(d.eventSet, 0, kSimEventSets - 1);
        s32 sum = 0;
        for (s32 row = 0; row < kSimEventRows; row++) {
            const s32 w = d.tables->events[row].weight[col];
            if (w == 0) continue;
            sum += w;
            // Weights add up row by row until they pass the roll. With weights 100, 0 and 156, a
            // roll of 99 gives row 0 and 100 gives row 2. If the sum stays at or below the roll,
            // the event remains kSimEventNone.
            if (r < sum) {
                d.event = row + kSimEventFirstRandom;
                break;
            }
        }
    }
    d.answer = 0;
    // Counts the same event in a row, stopping at 2, because it selects one of three weight rows
    // in SimDay_TrainRoll.
    d.repeat = d.event == d.lastEvent ? std::min(d.repeat + 1, 2) : 0;
    d.lastEvent = d.event;
    d.cur[3] = 0;
    d.msgLine = -1;
}

// Opens a day by moving the turn on, unless a flag holds it back for one call. The hold is tested
// before the week skip, so if both are set the skip stays waiting.
void SimDay_StartDay() {
    SimDay &d = *sDay;
    SimState *run = Run();
    // A wait still at its full value means the full rest was just taken. This must be tested
    // before SimDay_PassWait lowers it.
    if (run->wait == kSimFullRestWait) SimDay_SetButton(0, kSimCmdFullRest);
    if (d.flags & kSimDayNoAdvance) {
        d.flags &= ~kSimDayNoAdvance;
    } else if (d.flags & kSimDayWeekSkip) {
        d.flags &= ~kSimDayWeekSkip;
        const s32 day = run->turn % kSimWeekDays;
        // Moves five days on, but not past the last day of the week: turn 23 goes to 28, and turn
        // 27 goes to 29.
        run->turn = day < 5 ? run->turn + 5 : run->turn - day + (kSimWeekDays - 1);
        SimDay_PassWait(kSimWeekSkipWait);
    } else {
        run->turn++;
        SimDay_PassWait(1);
    }
    run->turn = std::min<s32>(run->turn, kSimLastTurn);
    d.day = run->turn % kSimWeekDays;
    sShow.clip("mc_icon_timer", "fl_start");
    sShow.clip("mc_icon_sorvel_00", "fl_turn_on");
    sShow.clip("mc_sim_board", "fl_botan_in");
    sShow.se(kSeBankGame, kSeDayStart);
    // Ranks depend on the turn, so they are read again after it has moved.
    for (s32 k = 0; k < 3; k++) d.rank[k] = SimDay_GetTrainRank(k);
}

// Turns the turn number into a row of the mini-game tables. Kind 0 rises every ten turns and kinds
// 1 and 2 sooner: on turn 13 kind 0 has rank 1 while the others have rank 2.
s32 SimDay_GetTrainRank(s32 kind) {
    const s32 t = Run()->turn;
    if (kind == 0) return t < 10 ? 0 : t < 20 ? 1 : t < 30 ? 2 : t < 40 ? 3 : 4;
    if (kind == 1 || kind == 2) return t < 6 ? 0 : t < 13 ? 1 : t < 20 ? 2 : t < 27 ? 3 : 4;
    return 4;
}

// Draws a training outcome from 0 to 5. The row has weights for the first five, and the last takes
// what is left: if they add up to 90, rolls 90 to 100 give 5. The forcing flags override the roll,
// best before worst.
s32 SimDay_TrainRoll(s32 kind) {
    const SimDay &d = *sDay;
    const s32 r = static_cast<s32>(Rand_Range(101));
    if (d.flags & kSimDayForceBest) return 5;
    if (d.flags & kSimDayForceWorst) return 0;
    const s32 *w = d.tables->train[std::clamp<s32>(kind, 0, kSimTrainKinds - 1)].weight[std::clamp<s32>(d.repeat, 0, 2)];
    s32 sum = 0;
    for (s32 i = 0; i < 5; i++) {
        sum += w[i];
        if (r < sum) return i;
    }
    return 5;
}

// Checks the price in whole points and queues the cost; the points themselves fall only when the
// change is applied. Having exactly the price is enough.
s32 SimDay_Buy(s32 price) {
    if (SimDay_GetStat(kSimStatPoints, 0) < price) {
        sDay->msgLine = kSimLineTooPoor;
        return 0;
    }
    SimDay_AddChange(kSimStatPoints, -price);
    return 1;
}

// Expresses the run as battle items: attack and defence each select a row from their own range,
// followed by the held items from the oldest on.
void SimDay_PlayerItems(u16 out[8]) {
    const SimState *run = Run();
    std::memset(out, 0, sizeof(u16) * 8);
    out[0] = static_cast<u16>(kSimAttackItemBase + std::clamp<s32>(run->stat[kSimStatAttack], 0, kAttackItemTop));
    out[1] = static_cast<u16>(kSimDefenceItemBase + std::clamp<s32>(run->stat[kSimStatDefence], 0, kDefenceItemTop));
    const s32 head = std::clamp<s32>(run->itemHead, 0, kSimHeld - 1);
    for (s32 k = 0; k < kSimHeld; k++) {
        const s32 id = run->item[(head + k) % kSimHeld];
        // Held items are passed one higher than their number, so that 0 can mean no item while
        // item 0 becomes 1.
        out[2 + k] = InRange(id, 0, kSimItemIds - 1) ? static_cast<u16>(id + 1) : 0;
    }
}

// Builds the week's battle from the round row, the opponent and the run. The old setup is cleared
// first and the sides and members are filled in before the closing call. Random picks are settled
// here, except music, which is passed on as its own random value.
void SimDay_SetupBattle() {
    SimDay &d = *sDay;
    const SimState *run = Run();
    const SimRound &row = d.tables->round[std::clamp<s32>(run->turn, 0, kSimLastTurn) / kSimWeekDays];
    const s32 announcer = row.announcer == kSimRandomPick ? static_cast<s32>(Rand_Range(kAnnouncers)) : row.announcer;
    const s32 stage = row.stage == kSimRandomPick ? static_cast<s32>(Rand_Range(kStages)) : row.stage;
    const s32 bgm = row.bgm == kSimRandomPick ? kRandomMusic : row.bgm;
    Battle_ClearWork();
    BattleSetup_SetRule(0, 2, bgm, row.timeLimit, announcer, stage, row.unk4 != 0);

    const SimEnemy &foe = d.tables->enemy[std::clamp<s32>(row.enemy, 0, d.tables->enemyCount - 1)];
    s32 chara = foe.chara;
    if (chara == kSimRandomPick) {
        const s32 p = InRange(run->turn, kPoolWeekFrom[1], kPoolWeekFrom[1] + kSimWeekDays - 1)   ? 2
                      : InRange(run->turn, kPoolWeekFrom[0], kPoolWeekFrom[0] + kSimWeekDays - 1) ? 1
                                                                                                  : 0;
        const SimPool &pool = d.tables->pool[p];
        s32 n = 0;
        while (n < 16 && pool.chara[n] != kSimNone) n++;
        // n is at least 1, because SimPack_Read refuses a pool whose first entry is empty.
        chara = pool.chara[Rand_Range(static_cast<u32>(n))];
    }
    d.enemyChara = chara;

    BattleItemSet mine{}, theirs{};
    SimDay_PlayerItems(mine.id);
    s32 at = 0;
    // Empty entries are skipped, so the opponent's items are packed from the front, while lastItem
    // has the final place to itself.
    for (s32 i : foe.item)
        if (i != kSimNone) theirs.id[at++] = static_cast<u16>(i + 1);
    theirs.id[7] = foe.lastItem == kSimNone ? 0 : static_cast<u16>(foe.lastItem + 1);

    BattleSetup_SetSide(0, 0, 0, 1, 1, 1, 0, nullptr);
    BattleSetup_SetSide(1, 2, 1, 1, row.unk14 != 0, 1, 0, nullptr);
    const UbMember *me = Ub_Team();
    const s32 myChara = me ? me[0].chara : 0, myColor = me ? me[0].color : 0;
    s32 color = foe.color;
    // If both sides would look the same, the opponent changes costume: 0 becomes 1 and any other
    // becomes 0.
    if (chara == myChara && color == myColor) color = color == 0 ? 1 : 0;
    // The player enters with the health left in the run, while the opponent starts full.
    BattleSetup_SetMember(0, 0, myChara, myColor, 0, 0, f32::fromInt(run->stat[kSimStatHealth]), &mine);
    BattleSetup_SetMember(1, 0, chara, color, 0, foe.cpuLevel, f32::fromInt(kSimHealthMax), &theirs);
    BattleSetup_FinishEx(1);
}

// The lower bound of 1 keeps a run alive after a battle that ended at 0, and a missing result is
// treated the same way.
s32 Sim_HealthAfterBattle(const BattleResult *result) {
    const s32 h = result ? result->health[0].toInt() : 0;
    return std::clamp<s32>(h, 1, static_cast<s32>(kSimHealthMax));
}

// Carries the battle's health back into the run and closes the commands it no longer allows. The
// turn itself is left to SimDay_StartDay.
void SimDay_AfterBattle(const BattleResult *result) {
    SimState *run = Run();
    SimDay &d = *sDay;
    run->stat[kSimStatHealth] = Sim_HealthAfterBattle(result);
    SimDay_PassWait(1);
    d.day = run->turn % kSimWeekDays;
    if (run->wait != 0) SimDay_SetButton(0, kSimCmdFullRest);
    if (run->stat[kSimStatHealth] < kSimHealthFloor + 1) {
        SimDay_SetButton(0, kSimCmdTrain);
        SimDay_SetButton(0, kSimCmdEvent);
        d.cur[0] = kSimCmdRest;
    }
    // Only noted here; the level is raised by SimDay_LevelUp.
    d.levelUp = SimDay_LevelDue() > run->level;
}

s32 SimDay_UnlockMissionPage() {
    SaveData *save = gSaveData.get();
    if (!save) return 0;
    // Past 20 pages the mission select would index beyond its 100 missions.
    save->unk20C = std::clamp<s32>(save->unk20C + 1, 0, kMissionPagesAll);
    return save->unk20C;
}

// Applies a command's effect on the day's flags and state, then passes the number to the display
// hook. Commands without a case here are simply passed on.
void SimDay_Cmd(s32 cmd) {
    SimDay &d = *sDay;
    enum : s32 {
        kCmdMonitorDown = 5,
        kCmdPortraitIn = 6,
        kCmdPortraitOut = 7,
        kCmdQuestion = 17,
        kCmdAnswered = 18,
        kCmdSurprise = 25,
        kCmdShowChange = 26,
        kCmdLevelUp = 33,
    };
    switch (cmd) {
    case kCmdMonitorDown:
        d.flags &= ~kSimDayMonitorUp;
        d.flags |= kSimDayInputHeld;
        break;
    case kCmdPortraitIn: d.flags |= kSimDayMonitorUp; break;
    case kCmdPortraitOut: d.flags &= ~kSimDayMonitorUp; break;
    case kCmdQuestion:
        d.state = kSimStateQuestion;
        d.cur[2] = 0;
        break;
    case kCmdAnswered: d.state = kSimStateEvent; break;
    case kCmdSurprise: d.state = kSimStateChange; break;
    case kCmdShowChange:
        // Must run before the hook below, so that the shown amount is ready when the display
        // receives the command.
        SimDay_ShowChange();
        d.state = kSimStateChange;
        break;
    case kCmdLevelUp: SimDay_LevelUp(); break;
    default: break;
    }
    sShow.cmd(cmd);
}

// A hook set without a music entry falls back to the real one instead of calling null.
void Sim_Music(s32 on) { (sShow.music ? sShow.music : RealMusic)(on); }

s32 SimDay_MoveCommand(s32 dir) {
    SimDay &d = *sDay;
    const s32 off = Run()->off;
    s32 at = std::clamp<s32>(d.cur[0], 0, kSimCommands - 1);
    // At most a full turn: with every other command disabled the cursor comes back where it was.
    for (s32 k = 0; k < kSimCommands; k++) {
        // Adding one less than the count steps backwards without a negative remainder: from 0 it
        // lands on the last command.
        at = (at + (dir < 0 ? kSimCommands - 1 : 1)) % kSimCommands;
        if (!(off & (1 << at))) break;
    }
    d.cur[0] = at;
    return at;
}

// Acts on the command under the cursor. Training first asks for its kind, so its event is picked
// later by SimDay_ChooseTraining; the others pick theirs at once.
void SimDay_ChooseCommand() {
    SimDay &d = *sDay;
    if (d.cur[0] == kSimCmdTrain) {
        d.state = kSimStateTrainKinds;
        d.cur[1] = 0;
        return;
    }
    if (d.cur[0] == kSimCmdFullRest) Run()->wait = kSimFullRestWait;
    SimDay_PickEvent();
    // The cursor leaves the full rest only after SimDay_PickEvent, which reads it to know what was
    // chosen.
    if (d.cur[0] == kSimCmdFullRest) d.cur[0] = kSimCmdTrain;
    d.state = kSimStateEvent;
}

void SimDay_ChooseTraining() {
    sDay->state = kSimStateEvent;
    // The cursor still stands on training, so this takes the kind from cur[1] as the event.
    SimDay_PickEvent();
}

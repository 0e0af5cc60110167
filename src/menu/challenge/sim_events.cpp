// The board game's day events. Training, rest and full rest are small step machines; the random
// events are scripts of steps (lines, questions, changes, purchases) run one visible step a call.
#include "menu/challenge/sim_events.h"

#include <algorithm>
#include <iterator>

#include "maths/rand.h"
#include "menu/challenge/sim_games.h"
#include "menu/challenge/sim_rules.h"
#include "sys/snd.h"

// Advances one event of the day by a single step per call to SimEvent_Run, which returns 0 while
// more remains and 1 once the event is over. Progress lives in the SimDay: seq selects the step
// and seqTimer tracks progress inside it, so both must be 0 when an event begins. Steps write the
// line, portraits and flags there, send display commands and queue stat changes. Training and the
// rests switch on seq directly, while the random events share one interpreter, RunScript, reading
// constant Step arrays picked from kScripts by event number. The three globals hold each training
// kind's rolled outcome between calls.
s32 gSimTrainOutcome0, gSimTrainOutcome1, gSimTrainOutcome2;

namespace {

constexpr int kSeBankGame = 2;
constexpr s32 kSeTrainA = 22, kSeTrainB = 21, kSeOpener = 23, kSeRest = 24, kSePaid = 29, kSeWin = 31,
              kSeBonus = 34, kSeThief = 35;
constexpr s32 kCmdMonitorDown = 5, kCmdPortraitIn = 6, kCmdPortraitOut = 7, kCmdQuestion = 17, kCmdSurprise = 25,
              kCmdShowChange = 26, kCmdLevelUp = 33;
constexpr s32 kFaceSurprise = 11, kFaceRest = 10, kFaceCells = 12;
// Counted in calls to Rest, not in a unit of time.
constexpr s32 kRestDelay = 60;
// Scripts write prices in hundreds, so a price of 100 becomes 10000 whole points.
constexpr s32 kWholePerHundred = 100;

// Only raises the flag; nothing in the event code lowers it again, so the caller has to deal with
// it before the next step is run.
void Wait(SimDay *d, s32 line) {
    d->msgLine = line;
    d->flags |= kSimDayWaitConfirm;
}

void Se(s32 id) { Snd_PlaySe(kSeBankGame, id); }

// ---- training, rest, full rest ----

s32 Train(SimDay *d, s32 kind) {
    static s32 *const kOutcome[3] = {&gSimTrainOutcome0, &gSimTrainOutcome1, &gSimTrainOutcome2};
    s32 &o = *kOutcome[kind];
    switch (d->seq) {
    case 0:
        o = SimDay_TrainRoll(kind);
        d->faceA = kind + 1;
        SimDay_Cmd(kCmdMonitorDown);
        break;
    case 1:
        d->msgLine = kSimLineTrain;
        Se(Rand_Range(2) == 0 ? kSeTrainA : kSeTrainB);
        Wait(d, kSimLineTrain);
        break;
    case 2: {
        const SimTrainTbl &t = d->tables->train[kind];
        // The + 1 counts both ends of the span: a minimum of 3 and a maximum of 7 pass 5 to
        // Rand_Range. The maximum must not be below the minimum, or the cast to u32 turns a
        // negative span into a huge one. Health comes straight from the table, with no roll.
        const s32 atk = t.atkMin[o] + static_cast<s32>(Rand_Range(static_cast<u32>(t.atkMax[o] - t.atkMin[o] + 1)));
        const s32 def = t.defMin[o] + static_cast<s32>(Rand_Range(static_cast<u32>(t.defMax[o] - t.defMin[o] + 1)));
        SimDay_AddChange(kSimStatAttack, atk);
        SimDay_AddChange(kSimStatDefence, def);
        SimDay_AddChange(kSimStatHealth, t.hp[o]);
        Wait(d, kSimLineTrainOutcome + o);
        SimDay_Cmd(kCmdShowChange);
        break;
    }
    default: d->msgLine = -1; return 1;
    }
    d->seq++;
    return 0;
}

// Recovers part of the current health, then takes a fixed 1 from attack and from defence, unlike
// the random wear that closes many scripts.
s32 Rest(SimDay *d) {
    const s32 health = SimDay_GetStat(kSimStatHealth, 0);
    switch (d->seq) {
    case 0:
        d->faceA = kFaceRest;
        SimDay_Cmd(kCmdMonitorDown);
        Se(kSeRest);
        break;
    case 1:
        // The early return skips the seq++ and the timer reset below, so this step is entered
        // again: 59 calls return here and the 60th goes on to the healing.
        if (++d->seqTimer < kRestDelay) return 0;
        // The gain depends on the health held now: 40 gives 20 + 5 = 25, and 0 still gives 5.
        SimDay_AddChange(kSimStatHealth, health / 2 + 5);
        Wait(d, kSimLineRest);
        SimDay_Cmd(kCmdShowChange);
        break;
    case 2:
        SimDay_AddChange(kSimStatAttack, -1);
        SimDay_AddChange(kSimStatDefence, -1);
        Wait(d, kSimLineWear);
        SimDay_Cmd(kCmdShowChange);
        break;
    default: d->msgLine = -1; return 1;
    }
    d->seq++;
    d->seqTimer = 0;
    return 0;
}

// Queues exactly the gap up to kSimHealthMax, and has no wear step after it.
s32 FullRest(SimDay *d) {
    switch (d->seq) {
    case 0:
        d->faceA = kFaceRest;
        SimDay_Cmd(kCmdMonitorDown);
        break;
    case 1:
        SimDay_AddChange(kSimStatHealth, kSimHealthMax - SimDay_GetStat(kSimStatHealth, 0));
        Wait(d, kSimLineFullRest);
        SimDay_Cmd(kCmdShowChange);
        break;
    default: d->msgLine = -1; return 1;
    }
    d->seq++;
    return 0;
}

// ---- random events as scripts ----

enum Op : u8 {
    kOpOpen,       // left portrait 11, monitor down
    kOpOpener,     // line 98 with its sound
    kOpSurprise,   // the surprise icon
    kOpFaces,      // a, b: the event's portraits (a -1: a random cell), monitor down
    kOpIn,         // a: line with the right portrait coming in; b: a sound or 0
    kOpOut,        // the right portrait goes
    kOpLine,       // a: line; b: a sound or 0
    kOpAsk,        // a: the question's line
    kOpShow,       // a: line with the queued changes shown
    kOpLevelUp,    // a forced level-up
    kOpEnd,        // ends without the wear
    kOpCardGame,   // the card game, one step a call until done
    kOpRockGame,
    kOpSwapGame,
    kOpWear,       // the closing wear (portrait out first)
    kOpWearStay,   // the closing wear, the portrait already gone
    // Steps that show nothing run on within the same call.
    kOpAdd,        // a: stat, b: kind of amount
    kOpIfNo,       // a: label taken when the answer was no
    kOpBuy,        // a: price in hundreds; b: label taken when too poor (line 215 first)
    kOpGive,
    kOpTake,
    kOpIfItem,     // a: label taken with an item held
    kOpIfPoor,     // a: label taken with points under 100
    kOpFlags,      // a: flags set, b: flags cleared
    kOpPage,       // one more unlocked mission page
    kOpSetFaceB,   // a: the right portrait's cell
    kOpJump,       // a: label
    kOpLabel,      // a: label
};

// Amounts of kOpAdd, in the stat's unit (whole points for points).
enum Amount : s16 {
    kAmtTurnPoints,  // 100 x (R(turn) + 1)
    kAmtFifthHealth,  // health / 5
    kAmtRand5,       // R(5) + 1
    kAmtLossPercent,  // -(health x (R(16) + 5) / 100)
    kAmtLuckyPoints,  // 1000 + R(4001)
    kAmtToFull,      // 100 - health
    kAmtHalfHealth,  // -(health / 2)
    kAmtThreeTenths,  // -(health x 3 / 10)
    kAmtTenthPoints,  // -(points / 10)
    kAmtWear,        // -R(3)
    kAmtConst,       // 1000 + c: the constant c (from -1000)
};
// Packs a constant into the same field as the amount kinds; Amount undoes it in its default case.
// kAmtConst is 10, so Const(-5) is 1005 and decodes to -5. Below -1000 the result would collide
// with the named kinds, and above 31757 it no longer fits an s16.
constexpr s16 Const(s32 v) { return static_cast<s16>(kAmtConst + 1000 + v); }

// What a and b mean depends on op. Both are s16, so every line, price, label and flag mask in a
// script has to fit that range.
struct Step {
    Op op;
    s16 a, b;
};

// Divisions truncate, so small stats can lose nothing: 80 health with a roll of 7 loses 80 x 12 /
// 100 = 9, but 4 health loses 0 even at the top rate. turn matters only to kAmtTurnPoints.
s32 Amount(s16 kind, s32 turn) {
    const s32 health = SimDay_GetStat(kSimStatHealth, 0);
    switch (kind) {
    case kAmtTurnPoints: return kWholePerHundred * (static_cast<s32>(Rand_Range(static_cast<u32>(turn))) + 1);
    case kAmtFifthHealth: return health / 5;
    case kAmtRand5: return static_cast<s32>(Rand_Range(5)) + 1;
    case kAmtLossPercent: return -(health * (static_cast<s32>(Rand_Range(16)) + 5) / 100);
    case kAmtLuckyPoints: return 1000 + static_cast<s32>(Rand_Range(4001));
    case kAmtToFull: return kSimHealthMax - health;
    case kAmtHalfHealth: return -(health / 2);
    case kAmtThreeTenths: return -(health * 3 / 10);
    case kAmtTenthPoints: return -(SimDay_GetStat(kSimStatPoints, 0) / 10);
    case kAmtWear: return -static_cast<s32>(Rand_Range(3));
    default: return kind - kAmtConst - 1000;
    }
}

#define OPEN(l, r, first) {kOpOpen, 0, 0}, {kOpOpener, 0, 0}, {kOpSurprise, 0, 0}, {kOpFaces, l, r}, {kOpIn, first, 0}
#define OPEN_QUIET(l, r, first) {kOpOpen, 0, 0}, {kOpOpener, 0, 0}, {kOpFaces, l, r}, {kOpIn, first, 0}
#define ADD(stat, amt) {kOpAdd, stat, amt}
#define LINE(n) {kOpLine, n, 0}
#define LINE_SE(n, se) {kOpLine, n, se}
#define SHOW(n) {kOpShow, n, 0}
#define ASK(n) {kOpAsk, n, 0}
#define IFNO(l) {kOpIfNo, l, 0}
#define LABEL(l) {kOpLabel, l, 0}
#define WEAR {kOpWear, 0, 0}
#define END {kOpEnd, 0, 0}
#define POINTS(v) ADD(kSimStatPoints, Const(v))
// A purchase of `hundreds` (events 13..17): the price shown on 118, then line 120.
#define BUY_118(hundreds) ASK(117), IFNO(1), {kOpBuy, hundreds, 1}, SHOW(118), LINE_SE(120, kSePaid)
// Has to follow a WEAR or END, since labels do not stop a script and the buyer would otherwise run
// on into the refusal.
#define NOT_BOUGHT LABEL(1), LINE(119), WEAR, END

constexpr Step kEv05[] = {{kOpOpen, 0, 0}, {kOpOpener, 0, 0}, LINE(100), {kOpWearStay, 0, 0}};
constexpr Step kEv06[] = {OPEN(-1, 11, 101), ADD(kSimStatPoints, kAmtTurnPoints), SHOW(102), WEAR};
// The portrait leaves before the answer is tested, so it goes on yes and no alike and the ending
// must be kOpWearStay. The answer survives the extra call because only kOpAsk resets it here.
constexpr Step kEv07[] = {OPEN(-1, 10, 103), ASK(104), {kOpOut, 0, 0}, IFNO(1), {kOpGive, 0, 0}, LINE(105),
                          LABEL(1), {kOpWearStay, 0, 0}};
constexpr Step kEv08[] = {OPEN_QUIET(0, 7, 106), LINE(107), ADD(kSimStatHealth, kAmtFifthHealth), SHOW(108), LINE(110),
                          WEAR};
constexpr Step kEv09[] = {OPEN_QUIET(0, 7, 106), LINE(107), ADD(kSimStatHealth, kAmtFifthHealth), SHOW(108),
                          ADD(kSimStatAttack, kAmtRand5), SHOW(109), LINE(110), END};
constexpr Step kEv10[] = {OPEN_QUIET(0, 7, 106), LINE(107), ADD(kSimStatHealth, kAmtFifthHealth), SHOW(108),
                          ADD(kSimStatDefence, kAmtRand5), SHOW(109), LINE(110), END};
constexpr Step kEv11[] = {OPEN_QUIET(0, 7, 106), LINE(107), ADD(kSimStatHealth, kAmtFifthHealth), SHOW(108),
                          ADD(kSimStatAttack, kAmtRand5), ADD(kSimStatDefence, kAmtRand5), SHOW(109), LINE(110), END};
constexpr Step kEv12[] = {OPEN(0, 7, 106), LINE(111), LINE(112), ADD(kSimStatHealth, kAmtLossPercent), SHOW(113),
                          ADD(kSimStatPoints, kAmtLuckyPoints), SHOW(102), LINE(114), WEAR};
constexpr Step kEv13[] = {OPEN(4, 6, 115), LINE(116), BUY_118(100), LINE_SE(121, kSeBonus), LINE(122), WEAR,
                          NOT_BOUGHT};
// The prize is 30000 against a price of 10000. Packed by Const it is 31010, close to the top of an
// s16.
constexpr Step kEv14[] = {OPEN(4, 6, 115), LINE(116), BUY_118(100), LINE_SE(129, kSeWin), POINTS(30000), SHOW(102),
                          LINE(125), WEAR, NOT_BOUGHT};
constexpr Step kEv15[] = {OPEN(4, 6, 115), LINE(116), BUY_118(100), LINE_SE(126, kSeWin), ADD(kSimStatAttack, Const(5)),
                          ADD(kSimStatDefence, Const(5)), SHOW(127), LINE(125), END, NOT_BOUGHT};
// The second question needs label 2 because NOT_BOUGHT already owns label 1, and Find stops at the
// first match.
constexpr Step kEv16[] = {OPEN(4, 6, 115), LINE(116), BUY_118(100), LINE_SE(128, kSeWin), ASK(104), IFNO(2),
                          {kOpGive, 0, 0}, LINE(105), LABEL(2), LINE(125), WEAR, NOT_BOUGHT};
constexpr Step kEv17[] = {OPEN(4, 6, 115), LINE(116), BUY_118(100), LINE_SE(123, kSeWin), {kOpPage, 0, 0}, LINE(124),
                          LINE(125), WEAR, NOT_BOUGHT};
constexpr Step kEv18[] = {OPEN(5, 5, 130), LINE(131), ADD(kSimStatHealth, kAmtToFull), SHOW(132), LINE(133), END};
#define GIFT(n) OPEN(5, 5, 130), LINE(n), POINTS(300), SHOW(102), LINE(133), WEAR
constexpr Step kEv19[] = {GIFT(134)};
constexpr Step kEv20[] = {GIFT(135)};
constexpr Step kEv21[] = {GIFT(136)};
constexpr Step kEv22[] = {GIFT(137)};
// Each use sets one of the two forcing flags and clears the other, so buying one kind replaces the
// effect of the other. The price is 200 hundreds, or 20000 points.
#define COACH(set, clear, line)                                                                                      \
    OPEN(6, 8, 138), LINE(139), ASK(140), IFNO(1), {kOpBuy, 200, 1}, SHOW(142), {kOpFlags, set, clear},               \
        LINE_SE(line, kSeWin), LINE(144), WEAR, LABEL(1), LINE(141), WEAR
constexpr Step kEv23[] = {COACH(kSimDayForceBest, kSimDayForceWorst, 143)};
constexpr Step kEv24[] = {COACH(kSimDayForceWorst, kSimDayForceBest, 145)};
// The variadic part is what happens on yes. It must finish with WEAR or END, or it would run
// through label 1 into the line for no.
#define OLD_MAN(...) OPEN(1, 1, 146), LINE(147), ASK(148), IFNO(1), LINE(150), LINE(151), __VA_ARGS__, LABEL(1), LINE(149), WEAR
constexpr Step kEv25[] = {OLD_MAN(LINE(152), LINE(153), POINTS(500), SHOW(157), WEAR)};
constexpr Step kEv26[] = {
    OLD_MAN(LINE(154), ADD(kSimStatHealth, kAmtHalfHealth), POINTS(500), SHOW(157), WEAR)};
constexpr Step kEv27[] = {OLD_MAN(LINE(155), ADD(kSimStatAttack, Const(15)), ADD(kSimStatDefence, Const(15)),
                                  ADD(kSimStatHealth, kAmtHalfHealth), POINTS(700), SHOW(156), LINE(157), END)};
constexpr Step kEv28[] = {OPEN(1, 1, 146), ASK(158), IFNO(1), {kOpCardGame, 0, 0}, END, LABEL(1), LINE(159), WEAR};
constexpr Step kEv29[] = {OPEN(8, 9, 164), LINE(165), LINE(166), ASK(167), IFNO(1), LINE(169), LINE(170), LINE(171),
                          LINE(152), LINE(152), LINE(172), ADD(kSimStatAttack, Const(15)), ADD(kSimStatDefence, Const(15)),
                          {kOpFlags, kSimDayWeekSkip, 0}, SHOW(173), {kOpLevelUp, 0, 0}, LINE(174), END, LABEL(1),
                          LINE(168), WEAR};
// Named for its place in event 30. Event 31 asks the same question with the two branches
// exchanged, so there this one runs on no.
#define STRAY_YES                                                                                                    \
    LINE(177), {kOpOut, 0, 0}, {kOpSetFaceB, 2, 0}, {kOpIn, 178, 0}, ADD(kSimStatDefence, Const(-5)), SHOW(179),      \
        LINE(180), END
#define STRAY_NO LINE(181), POINTS(1000), SHOW(182), WEAR
constexpr Step kEv30[] = {OPEN(6, 3, 175), ASK(176), IFNO(1), STRAY_YES, LABEL(1), STRAY_NO};
constexpr Step kEv31[] = {OPEN(6, 3, 175), ASK(176), IFNO(1), STRAY_NO, LABEL(1), STRAY_YES};
constexpr Step kEv32[] = {OPEN(2, 0, 184), LINE(185), ASK(186), IFNO(1), {kOpRockGame, 0, 0}, END, LABEL(1), LINE(187),
                          WEAR};
constexpr Step kEv34[] = {OPEN(5, 4, 193), ASK(199), IFNO(1), {kOpSwapGame, 0, 0}, END, LABEL(1), LINE(200), WEAR};
constexpr Step kEv33[] = {OPEN(5, 4, 193), ASK(194), IFNO(1), LINE(196), {kOpOut, 0, 0}, {kOpFaces, 9, 4},
                          {kOpFlags, kSimDayNoAdvance, 0}, ADD(kSimStatAttack, Const(10)), ADD(kSimStatDefence, Const(10)),
                          ADD(kSimStatHealth, kAmtThreeTenths), SHOW(197), {kOpFaces, 5, 4}, {kOpIn, 198, 0}, END,
                          LABEL(1), LINE(195), WEAR};
// An item held is tested first, so it is taken whatever the points are. Without one, under 100
// points leads to label 2 and costs 5 defence; otherwise a tenth of the points goes, so 950 loses
// 95. Both tests are silent and run in the same call.
constexpr Step kEv35[] = {{kOpOpen, 0, 0}, {kOpOpener, 0, 0}, {kOpSurprise, 0, 0}, {kOpFaces, 2, 2},
                          {kOpIn, 175, kSeThief}, LINE(206), LINE(207), {kOpIfItem, 1, 0}, {kOpIfPoor, 2, 0},
                          ADD(kSimStatPoints, kAmtTenthPoints), SHOW(209), LINE(210), WEAR, LABEL(1), {kOpTake, 0, 0},
                          LINE(208), LINE(210), WEAR, LABEL(2), ADD(kSimStatDefence, Const(-5)), SHOW(179), LINE(180),
                          {kOpOut, 0, 0}, END};
constexpr Step kEv36[] = {OPEN(7, 3, 175), LINE(211), LINE(212), POINTS(5000), SHOW(213), LINE(214), WEAR};

// Points into one of the constant arrays above and owns nothing.
struct Script {
    const Step *steps;
    s32 count;
};
template <size_t N>
constexpr Script S(const Step (&s)[N]) {
    return {s, static_cast<s32>(N)};
}
// Events 5..36.
constexpr Script kScripts[] = {S(kEv05), S(kEv06), S(kEv07), S(kEv08), S(kEv09), S(kEv10), S(kEv11), S(kEv12),
                               S(kEv13), S(kEv14), S(kEv15), S(kEv16), S(kEv17), S(kEv18), S(kEv19), S(kEv20),
                               S(kEv21), S(kEv22), S(kEv23), S(kEv24), S(kEv25), S(kEv26), S(kEv27), S(kEv28),
                               S(kEv29), S(kEv30), S(kEv31), S(kEv32), S(kEv33), S(kEv34), S(kEv35), S(kEv36)};
static_assert(std::size(kScripts) == kSimEventLast - kSimEventFirstRandom + 1);

// A label that does not exist gives the step count, which RunScript takes as the end of the
// script.
s32 Find(const Script &s, s32 label) {
    for (s32 i = 0; i < s.count; i++)
        if (s.steps[i].op == kOpLabel && s.steps[i].a == label) return i;
    return s.count;
}

// The wear takes three visible steps: portrait out (unless gone), the losses shown, the end.
s32 Wear(SimDay *d, bool portraitOut) {
    switch (d->seqTimer) {
    case 0:
        if (portraitOut) {
            SimDay_Cmd(kCmdPortraitOut);
            d->seqTimer = 1;
            return 0;
        }
        [[fallthrough]];
    case 1:
        // Attack and defence are rolled separately, so they can lose different amounts.
        SimDay_AddChange(kSimStatAttack, Amount(kAmtWear, 0));
        SimDay_AddChange(kSimStatDefence, Amount(kAmtWear, 0));
        Wait(d, kSimLineWear);
        SimDay_Cmd(kCmdShowChange);
        d->seqTimer = 2;
        return 0;
    default: d->msgLine = -1; return 1;
    }
}

s32 RunScript(SimDay *d, const Script &s) {
    // The bound lets a call pass over every step once and still reach the end test, while a loop
    // of silent jumps cannot hang the game; running out counts as finished.
    for (s32 guard = 0; guard <= s.count; guard++) {
        if (d->seq >= s.count) return 1;
        const Step &st = s.steps[d->seq];
        s32 next = d->seq + 1;
        // Steps count as visible unless their case says otherwise, so a new silent op must clear
        // this or it will use up a call.
        bool shown = true;
        switch (st.op) {
        case kOpOpen:
            d->faceA = kFaceSurprise;
            SimDay_Cmd(kCmdMonitorDown);
            break;
        case kOpOpener:
            Se(kSeOpener);
            Wait(d, kSimLineOpener);
            break;
        case kOpSurprise: SimDay_Cmd(kCmdSurprise); break;
        case kOpFaces:
            d->faceA = st.a < 0 ? static_cast<s32>(Rand_Range(kFaceCells)) : st.a;
            d->faceB = st.b;
            SimDay_Cmd(kCmdMonitorDown);
            break;
        case kOpIn:
            if (st.b) Se(st.b);
            SimDay_Cmd(kCmdPortraitIn);
            Wait(d, st.a);
            break;
        case kOpOut: SimDay_Cmd(kCmdPortraitOut); break;
        case kOpLine:
            if (st.b) Se(st.b);
            Wait(d, st.a);
            break;
        case kOpAsk:
            d->msgLine = st.a;
            // Clearing the old answer makes no the default; a yes must be stored before the next
            // call, when kOpIfNo usually reads it.
            d->answer = 0;
            SimDay_Cmd(kCmdQuestion);
            break;
        case kOpShow:
            Wait(d, st.a);
            SimDay_Cmd(kCmdShowChange);
            break;
        case kOpLevelUp: SimDay_Cmd(kCmdLevelUp); break;
        case kOpEnd: d->msgLine = -1; return 1;
        case kOpCardGame:
        case kOpRockGame:
        case kOpSwapGame: {
            // seqTimer is 0 only on the first entry, so gameSeq is reset once and the game then
            // keeps its own place across calls.
            if (d->seqTimer == 0) d->gameSeq = 0;
            d->seqTimer = 1;
            s32 (*const play)(SimDay *) =
                st.op == kOpCardGame ? SimEv28_Play : st.op == kOpRockGame ? SimEv32_Play : SimEv34_Play;
            // Returning before seq advances brings the next call back to this same game. When play
            // reports it is done, the step still ends the call, and the following step waits for
            // the next one.
            if (!play(d)) return 0;
            break;
        }
        case kOpWear:
        case kOpWearStay:
            if (Wear(d, st.op == kOpWear)) return 1;
            return 0;
        // The amount is worked out as the step runs, from the stats and turn at that moment, and
        // stays queued for a later kOpShow.
        case kOpAdd: shown = false, SimDay_AddChange(st.a, Amount(st.b, Sim_State()->turn)); break;
        case kOpIfNo:
            shown = false;
            if (!d->answer) next = Find(s, st.a);
            break;
        case kOpBuy:
            if (SimDay_Buy(st.a * kWholePerHundred)) {
                shown = false;
            } else {
                // Here shown stays true, so the call ends on the too-poor line and the script
                // resumes at the label on the next call.
                d->flags |= kSimDayWaitConfirm;  // line 215 first
                next = Find(s, st.b);
            }
            break;
        case kOpGive: shown = false, SimDay_GiveItem(); break;
        case kOpTake: shown = false, SimDay_TakeItem(); break;
        case kOpIfItem:
            shown = false;
            if (SimDay_CountItems() > 0) next = Find(s, st.a);
            break;
        case kOpIfPoor:
            shown = false;
            if (SimDay_GetStat(kSimStatPoints, 0) < kWholePerHundred) next = Find(s, st.a);
            break;
        case kOpFlags:
            shown = false;
            // Bits are set before others are cleared, so a bit named in both a and b ends up
            // cleared.
            d->flags = (d->flags | st.a) & ~st.b;
            break;
        case kOpPage: shown = false, SimDay_UnlockMissionPage(); break;
        case kOpSetFaceB: shown = false, d->faceB = st.a; break;
        case kOpJump: shown = false, next = Find(s, st.a); break;
        case kOpLabel: shown = false; break;
        }
        d->seq = next;
        // The games and Wear both take 0 to mean a first entry, so the timer must not carry over
        // from the step before.
        d->seqTimer = 0;
        if (shown) return 0;
    }
    return 1;
}

}  // namespace

// Call repeatedly with the same event until it returns 1. A number out of range also returns 1 at
// once, so a caller waiting for the end does not get stuck. Events below kSimEventRest are passed
// to Train as the kind, which ties their numbers to its table of three.
s32 SimEvent_Run(SimDay *day, s32 event) {
    if (event < 0 || event > kSimEventLast) return 1;
    if (event < kSimEventRest) return Train(day, event);
    if (event == kSimEventRest) return Rest(day);
    if (event == kSimEventFullRest) return FullRest(day);
    const Script &s = kScripts[event - kSimEventFirstRandom];
    return RunScript(day, s);
}

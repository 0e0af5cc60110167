// The computer opponent's per-actor work record and its parts. Every operation of the AI takes
// one of these; the records live in game memory (the shared AI record and a static array for the
// extra actors of a tag-team battle), so rollback and replays copy them with the rest.
#pragma once
#include <cstddef>

#include "battle/stage/stage.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

using BtlAiVec = Vec4;
using BtlAiMovePoint = StgNavPoint;
// The movement path is what the navigation search fills: pts[count - 1] is the next point.
using BtlAiMovePath = StgNavPath;

struct BtlAiSeqEntry {
    u32 id;  // sequence id 0..127
    s8 arg;
    u8 spare[3];
};
static_assert(sizeof(BtlAiSeqEntry) == 8);

constexpr int kBtlAiSeqDepth = 8;

// Sequence runner state.
struct BtlAiSeq {
    s32 flags;  // runner bits (0x80 instant marker, 0x100 combo branch, ...)
    s32 depth;  // entries on the stack; 0 idle
    s32 phase;  // of the top entry: 0 init, 1 start, 2 run, 3 end
    s32 group;
    s32 step;
    BtlAiSeqEntry stack[kBtlAiSeqDepth];  // top = stack[depth - 1]
    s32 timer;
    s32 waitTimer;
    s32 startState;
    f32 charge;
    f32 startDist;
    // Rule evaluation: the list being evaluated, the last fired rule and the last roll.
    s32 ruleSet, firedSet, firedRule, roll, threshold, firedGroup;
    s32 skip;
    f32 dirX, dirZ;
    s32 prevId;
};
static_assert(sizeof(BtlAiSeq) == 144);
static_assert(offsetof(BtlAiSeq, stack) == 20 && offsetof(BtlAiSeq, timer) == 84);
static_assert(offsetof(BtlAiSeq, ruleSet) == 104 && offsetof(BtlAiSeq, skip) == 128);

// Movement state; dist[] are the five reference distances set when the side is reset.
struct BtlAiMoveWork {
    f32 dist[5];  // 0 contact, 1 close range, 2 five times close, 3 and 4 ten times close
    BtlAiMovePath path;
    s32 pathTimer;
    s32 type;
    BtlAiVec target;
    f32 remain;
    s32 mode;
    s32 dir;
    s32 flags;  // bit 0: stood still for 30 frames
    BtlAiVec lastPos;
    s32 stillTimer;
    s32 stuckTimer;
    s32 spare[2];
};
static_assert(sizeof(BtlAiMoveWork) == 352);
static_assert(offsetof(BtlAiMoveWork, path) == 20 && offsetof(BtlAiMoveWork, target) == 288);
static_assert(offsetof(BtlAiMoveWork, lastPos) == 320 && offsetof(BtlAiMoveWork, stuckTimer) == 340);

// State of the combo, follow-up and action-36 runners.
struct AiActAtk {
    s32 hold;
    s32 press;
    f32 charge;
    s32 state;
    s32 flags;
    s32 waitTimer, idleTimer;
    s32 oppKind;
    s32 step;
    s32 choice;
};
static_assert(sizeof(AiActAtk) == 40);

// The virtual pad handed to the fighter as injected input.
struct AiActPad {
    s32 buttons;
    f32 stickX, stickY;
    s32 mark[14];  // per button: bit 0 press pulse, bit 1 once given, bit 2 (mark[3]) special 3
    s32 flip;
    f32 accX, accY;
    s32 unk50;
    s32 timer;
};
static_assert(sizeof(AiActPad) == 88 && offsetof(AiActPad, unk50) == 0x50);

// The sensed situation (rebuilt each frame) and the reaction memory (kept).
struct BtlAiStatus {
    u64 flags;  // situation bits
    s32 downTimer;
    s32 oppClass;                   // target's state class at the last noted reaction
    s32 oppAction;                  // target's state number at the last noted reaction
    s32 react;                      // reaction bits
    s32 timer18, timer1C, timer20;  // transform, fuse and switch test countdowns
    f32 unk24;                      // distance noted when a sequence entry 10 starts
};
static_assert(sizeof(BtlAiStatus) == 40);
static_assert(offsetof(BtlAiStatus, timer18) == 0x18 && offsetof(BtlAiStatus, unk24) == 0x24);

struct BtlAiRoll {
    s32 roll;
    s32 acc;
};

constexpr int kBtlAiClasses = 14;  // class 14 means "no class"
constexpr int kBtlAiNoClass = 14;
constexpr int kBtlAiNextTables = 6;

// Rule evaluation state.
struct BtlAiPlan {
    s32 cls;     // class 0..13 of the current group, 14 none
    s32 next;    // weight table selector 0..5
    s32 slot;    // chosen move or skill slot, -1 none
    s32 cond;    // condition code being tested
    s32 condNo;  // its position 0..7 in the rule
    BtlAiRoll rolls[8];
    s32 sub;
    s8 rate[kBtlAiClasses];  // basic rate of each class, rebuilt when type or level change
    // Rows of 14: weight totals of tables A, B, C by class, then table F by sub 0..3.
    s8 total[56];
    u8 spare9E[2];
    s32 cooldown;
    s32 unkA4;
    u8 ruleNo;  // index of the last rule examined
    u8 unkA9;   // low byte of the roll of the last passing basic test
    u8 unkAA;   // low byte of the group of the last weight-selecting rule
    u8 range;   // range of the last rolls
    s32 clsCount[kBtlAiClasses];
    s32 nextCount[kBtlAiClasses][kBtlAiNextTables];
};
static_assert(sizeof(BtlAiPlan) == 564);
static_assert(offsetof(BtlAiPlan, slot) == 8 && offsetof(BtlAiPlan, sub) == 0x54);
static_assert(offsetof(BtlAiPlan, rate) == 88 && offsetof(BtlAiPlan, total) == 102);
static_assert(offsetof(BtlAiPlan, cooldown) == 0xA0 && offsetof(BtlAiPlan, ruleNo) == 0xA8);
static_assert(offsetof(BtlAiPlan, unkA9) == 0xA9 && offsetof(BtlAiPlan, unkAA) == 0xAA);
static_assert(offsetof(BtlAiPlan, clsCount) == 172 && offsetof(BtlAiPlan, nextCount) == 228);

// One actor's AI work.
struct BtlAiWork {
    s32 objId;             // the actor index, the id the character API takes
    s32 type;              // AI type: rate profile 0..31
    s32 level;             // CPU level 0..29; -1 no thinking past list 7; below -1 training-dummy modes
    s32 kit;               // bits 0, 1 move kit, bit 2 parameter bit
    s32 costMin, costMax;  // skill ki costs / 1000
    GAddr param;           // the fighter's AI parameter block; 0: not driven by the AI
    s32 own;               // bit 0: `param` is the AI's to free
    BtlAiSeq seq;
    BtlAiMoveWork move;
    AiActAtk atk;
    AiActPad pad;
    BtlAiStatus status;
    BtlAiPlan plan;
};
static_assert(offsetof(BtlAiWork, seq) == 32 && offsetof(BtlAiWork, move) == 176);
static_assert(offsetof(BtlAiWork, atk) == 528 && offsetof(BtlAiWork, pad) == 568);
static_assert(offsetof(BtlAiWork, status) == 656 && offsetof(BtlAiWork, plan) == 696);
static_assert(sizeof(BtlAiWork) == 1264 && alignof(BtlAiWork) == 16);

// The shared record, one per battle (game heap, 32-byte aligned).
struct BtlAi {
    GAddr data;    // the bound AiThData, 0 none
    f32 distance;  // between the body centres of the last sight update's actor and its target
    f32 radiusSum;
    s32 sight;  // bit 0 the line hits stage collision, bit 1 the hit is a stage object
    BtlAiWork work[2];
    s32 frame;  // AI frames run; reset when data is bound
    s32 own;    // bit 0: `data` is the AI's to free
    s32 spare[2];
};
static_assert(offsetof(BtlAi, work) == 16 && offsetof(BtlAi, frame) == 2544);
static_assert(sizeof(BtlAi) == 2560);

// Situation bits (status.flags) and reaction bits (status.react) by number.
constexpr u64 BtlAiBit(int n) { return u64{1} << n; }

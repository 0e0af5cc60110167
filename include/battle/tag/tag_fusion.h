// Fusion of two allies in a local tag battle: the per-actor slots, their queries and the frame
// steps beyond those tag_battle.h already names for its callers.
#pragma once
#include "battle/fighter/btl_mgr_chr.h"
#include "port/core/types.h"

// A slot's state: what the actor is doing in a fusion.
enum class TagFusionState : s32 {
    None = 0,
    Inviting = 1,   // invitation open (inviter: index >= 0; invited partner: index -1)
    Absorbed = 2,   // partner: out of play while the fused fighter fights
    Starting = 3,   // inviter: the fusion action and the fused character's load run
    Fused = 4,      // inviter: the fused character fights
    Separate = 5,   // inviter: separation ordered
    Requested = 6,  // the pre-fusion character was asked of the loader
    Loaded = 7,     // ... has loaded
    Reloaded = 8,   // ... its member parameters were reloaded
    Done = 9,       // separation done; the partner returns as the action ends
};

struct TagFusionSlot {
    s32 state;
    s32 peer;
    s32 index;  // fusion entry 0..2 of the inviter; -1 in the invited partner's slot
    s32 ticks;  // inviting: frames left to accept; fused: frames of fusion left
    s32 total;
    s32 press;    // this frame's decision of the slot's player: 1 accept, 2 separate
    s32 consume;  // the decision's button, hidden from the fighter until released
    s32 originalCount, originalActive;
    s32 result;  // character of the fused fighter
    BtlMember original;  // the actor's active member when the fusion started
    BtlMember shadow;    // the inviter's second member slot before the fusion borrowed it
    s32 health, maximum, ki, blast;
    s32 pad, inject;
    s32 controller;
    s32 accepted;
    s32 startup;
};

// The slot of an actor 0..9, null outside.
const TagFusionSlot *TagFusion_Slot(int actor);
// 1 while the actor's separation runs (the separating action hands its steps to TagFusion_Action).
int TagFusion_Separating(int actor);
// Tests set a slot as a state they stand on (0..9 only).
void TagFusion_SetSlotForTest(int actor, const TagFusionSlot &slot);
// The actor a view of `actor` shows (the fused fighter for an absorbed partner), and the actor
// that steers it.
int TagFusion_ViewActor(int actor);
int TagFusion_Controller(int actor);
// The separating action's steps (phase 0 enter, 1 run, 3 exit).
void TagFusion_Action(BtlMgrChr *chr, int phase);
// The HUD's view: 0 none, 1 inviting, 2 invited, 3 fused, 4 absorbed, 5 accepted; peer, ticks
// and total filled unless 0.
int TagFusion_Hud(int actor, int *peer, int *ticks, int *total);
// Fusion length in seconds this battle, and the frames the fusion update has counted.
int TagFusion_Seconds();
u32 TagFusion_Clock();

// One gauge shared at a separation: the fused fighter's value `now` (already within the caps)
// split between the two fighters in proportion to their maxima, from their values at the start.
struct TagFusionShare {
    s32 a, b;
};
TagFusionShare TagFusion_ShareGauge(s64 now, s32 startA, s32 maxA, s32 startB, s32 maxB);

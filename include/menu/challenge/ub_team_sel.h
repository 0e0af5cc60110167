// The team pick of team missions: up to teamSize members under the mission's cost rule, each
// fighter (or a related form) once. The rule, the members and the slot row's cursor.
#pragma once
#include "menu/challenge/ub_main.h"
#include "port/core/types.h"

enum : s32 {
    kUbTeamDone = 5,         // cursor on the done plate
    kUbTeamNoChara = -1,     // an empty slot
    kUbTeamMarkerFrom = 161, // grid markers: cost nothing
    kUbTeamClosedChip = 165, // chip of a slot beyond teamMax
};

struct UbTeam {
    UbMember member[kUbTeamMax];
};

struct UbTeamState {
    UbTeam team;
    s32 cur;  // slot 0..4, or kUbTeamDone
    s32 cost;
    s32 memberCount;
    s32 chara;
    s32 step;
};

struct UbTeamRule {
    s32 on;
    s32 level;  // 0..2
    s32 max;    // 10, 15 or 20
    s32 teamMax;
};

// The rule of a progress dpRule and teamSize (teamMax clamped to 1..5).
UbTeamRule UbTeamSel_Rule(s32 dpRule, s32 teamSize);

// The state the functions below work on (the screen's; tests set their own).
void UbTeamSel_Use(UbTeamState *state, const UbTeamRule *rule);

// With the rule on: cost = the members' costs, member cur left out when skipCur.
void UbTeamSel_SumCost(s32 skipCur);
// 0 when a member other than cur is the same or a related fighter.
s32 UbTeamSel_IsCharaFree(s32 chara);
// 1 when chara fits the limit (always without the rule, and for the random and custom cells).
s32 UbTeamSel_FitsDp(s32 chara);
// Clears slot idx, moves later members up and clears the last slot of the old count.
void UbTeamSel_RemoveMember(s32 idx);
// The slot row's cursor moves.
void UbTeamSel_SlotLeft();
void UbTeamSel_SlotRight();
// Confirm on the grid for fighter `chara` of member cur: kUbPickRefused (SE (1, 7)) when it breaks
// the limit or is already in the team, kUbPickForms (SE (2, 41)) for a cell with forms (the form
// step checks again), else kUbPickCustom (SE (1, 1)).
enum : s32 { kUbPickRefused = -1, kUbPickForms = 1, kUbPickCustom = 2 };
s32 UbTeamSel_GridConfirm(s32 chara, s32 hasForms);
// Confirm on the form step: kUbPickRefused or kUbPickCustom.
s32 UbTeamSel_FormConfirm(s32 chara);

// The team pick screen ------------------------------------------------------------------------

#include "gfx/flash.h"
#include "menu/challenge/solo_sel.h"
#include "menu/challenge/ub_pick_steps.h"

enum : s32 { kUbTeamTex0 = 20, kUbTeamTex1 = 11, kUbTeamTex2 = 25, kUbTeamTex3 = 13 };
// Screen flags beyond the pattern's.
enum : s32 { kUbTeamDecided = 0x10, kUbTeamRuleOn = 0x20, kUbTeamGreeted = 0x80 };

struct UbTeamSel {
    GAddr pack, res;
    GAddr faceFile, faceRes;
    GAddr chips;
    GAddr nameText, formText, msgText, subtitles;
    Flash flash[4];  // 0 guide and portrait, 1 team slots, 2 grid, 3 custom and colour plates
    GAddr bg;
    GAddr tex0[kUbTeamTex0], tex1[kUbTeamTex1], tex2[kUbTeamTex2], tex3[kUbTeamTex3];
    GAddr costTex[3];
    s32 flags;
    s32 voiceLine;
    s32 timer;
    s32 result;
    UbTeamState state;
    UbTeamRule rule;
    UbPickState pick;  // the member being edited (the team keeps it as it was until it is whole)
    UbPortrait portrait;
    s32 gridCount;
    ChrGridCell grid[kSoloGridRoom];
    s32 rows;
    f32 faceAlpha;
    s32 endStep;
    s32 talker;
    UbGuides guides;
    TextBox box[2];
};

extern GamePtr<UbTeamSel> gUbTeamSel;

int UbTeamSel_Init(int section);
void UbTeamSel_Term();
void UbTeamSel_Update();
void UbTeamSel_Draw();
void UbTeamSel_Input(s32 *result);
void UbTeamSel_UpdateEnd();
void UbTeamSel_UpdateFaceLoad();
void UbTeamSel_RequestFace();
void UbTeamSel_SetChips();
void UbTeamSel_SetFormChips();
void UbTeamSel_SetTeamTex();
// Kinds 0, 1, 2, 5 as the single pick's on the member being edited; 6 the slot plate of cur.
void UbTeamSel_ClipGoto(Flash *clip, s32 kind, const char *label);

// Tests: a record over a grid without an archive, under the progress record's rule.
void UbTeamSel_UseForTest(const ChrGridCell *grid, s32 count);
void UbTeamSel_ResetForTest();

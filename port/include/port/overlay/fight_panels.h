// The fight-panel feed: once per vertical blank the game thread publishes two snapshots of the
// running battle (the duel's two sides, the tag-team actors) that the overlay's side panels and the
// script mods copy out on their own threads without locks. Battle code reports HUD values and the
// tag roster's ally markers here. The records are copied whole, by value; every field is a 32-bit
// int unless noted, texts are NUL-terminated UTF-8.
#pragma once
#include "port/core/types.h"

constexpr int kFpMembers = 5, kFpMoves = 5, kFpMoveName = 64, kFpPath = 260;
constexpr int kFpActors = 10, kFpPanes = 2, kFpFloating = 4;

struct FpMove {
    char name[kFpMoveName];  // empty when the slot has no name
    s32 cost;                // 0 when the name is empty
};

struct FpMember {
    s32 present;  // takes part in the battle
    s32 chara;    // the live object's character (below 256) for the active member
    s32 costume;
    s32 hp, hpMax;
    char path[kFpPath];  // the portrait file, or empty
};

struct FpSide {
    s32 found;  // the viewed fighter exists with 1..5 members and a valid active index
    s32 active, count;
    s32 next;  // the member the fighter will switch to, or -1
    s32 ki, kiMax, blast, blastMax, maxPower;
    s32 poweredUp;
    s32 comboHits, comboDamage, comboTimer;  // the combo this side deals
    s32 action;
    s32 chargeHeld;
    s32 cpu;
    s32 switchGauge;
    s32 promptShown;
    FpMove moves[kFpMoves];  // 0, 1 blast skills; 2..4 super attacks
    s32 statMask, statUp;    // 4 bits each, as the HUD last reported
    s32 hudHits, hudDamage;
    u32 hitSeq;  // counts the changes of hudHits
    s32 msg;
    u32 msgSeq;  // counts the combo messages
    FpMember m[kFpMembers];  // zero from `count` on
};

struct FpState {
    s32 battle;      // both sides found
    s32 gauges;      // battle and the HUD shows its gauges
    s32 timer;       // the clock's last value
    s32 timerClock;  // 1 seconds, 0 a count
    s32 timerSet;    // the clock reported during this battle
    FpSide side[2];
};

struct TagHudActor {
    FpMember portrait;  // the active member; present 0 while merged into a fusion
    s32 found;
    s32 team;  // 0 allied with the viewed actor, 1 an opponent
    s32 cpu;
    s32 ki, kiMax, blast, blastMax, maxPower, poweredUp;
};

struct TagHudFloating {
    s32 actor, x, y;
};

struct TagHudState {
    s32 active;  // a tag-team battle runs
    s32 count;   // actors, 1..10, else 0
    s32 view, target;
    s32 split;
    s32 local;  // the actor this machine plays in an online tag room, -1 none
    TagHudActor actor[kFpActors];
    s32 views[kFpPanes];
    s32 spectating[kFpPanes];
    s32 floatingCount[kFpPanes];
    TagHudFloating floating[kFpPanes][kFpFloating];
};

// Takes this blank's snapshots; once per blank on the game thread, after the pacing wait.
void PortPanels_GameTick();
// The battle's start-up (1) and shut-down (0).
void PortPanels_SetBattleActive(int on);
// 1 while a battle runs with fighters.
int PortPanels_BattleActive();
// A consistent copy of the duel snapshot: 1, or 0 before the first publication or when no
// consistent copy came in 64 tries.
int PortPanels_Read(FpState *out);
// A consistent copy of the tag snapshot: its `active`; 0 with `out` zeroed after 64 tries.
int PortPanels_TagRead(TagHudState *out);

// HUD values for the fight panels: kind 1 clock (side 0; a = value, b = 1 seconds), 2 status icons,
// 3 hits, 4 damage, 5 message. Ignored for a side other than 0 or 1 and while frames are re-run.
void Port_HudFeed(int kind, int side, int a, int b);

// 1 while the battle HUD shows side 0 or 1 a button prompt, a command row or a technique name.
int Port_HudPromptVisible(int side);

// The tag roster's floating ally plates: clears both panes' anchors; adds one (at most four per
// pane; x, y in 0..100000 of the pane's page).
void Port_TagAllyHudReset();
void Port_TagAllyHudFeed(int pane, int viewer, int ally, int x, int y);
// Copies the display name of a tag battle's actor into out (cap bytes with the 0); 0 when it has none.
int Port_TagActorName(int actor, char *out, int cap);
// The portrait file of a character (0..255): 1 with its host path, else 0.
int Port_ProfilePortraitPath(int chara, char *out, int capacity);

// The names of the five special moves in a fighter's skill text (16-bit units, `units` of them
// readable): slot j is the j-th entry that starts with '*'. Names cut at 62 bytes of UTF-8.
void PortPanels_MoveNames(const u16 *text, int units, char names[kFpMoves][kFpMoveName]);

// ---- the battle as the feed reads it (the game answers; tests put in their own) ----

// One fighter of a side or a tag actor.
struct FpFighterView {
    s32 count, active;
    struct {
        s32 present, chara, costume, hp, hpMax;
    } m[kFpMembers];
    s32 liveChara;  // the battle object's character id, -1 without an object
    s32 ki, kiMax, blast, blastMax, maxPower, poweredUp;
    s32 switchTarget, action, chargeHeld, cpu, switchGauge;
    s32 cost[kFpMoves];  // blast costs of slots 0, 1; ki costs of slots 2..4
    s32 comboHits, comboDamage, comboTimer;  // this fighter's combo record
    const u16 *skill;  // the object's skill text, or null
    s32 skillUnits;
};

struct PortPanelsSource {
    int (*running)();        // the fighter table and the sequence exist
    int (*tagActive)();
    int (*actorCount)();
    int (*viewActor)();
    int (*target)(int actor);
    int (*split)();          // the battle's split screen
    int (*splitView)(int pane);
    int (*splitSpectating)(int pane);
    int (*sideActor)(int side);  // the actor a side's view follows
    int (*allied)(int a, int b);
    int (*fused)(int actor);     // merged into a fusion
    int (*fighter)(int actor, FpFighterView *out);  // 0 without a fighter
    int (*hudGauges)();          // the HUD's show-all flag
    int (*actorChara)(int actor);  // the actor's battle object's character, -1 none
    int (*localActor)();           // the actor this machine plays in an online tag room (null: none)
};
// The game's answers.
const PortPanelsSource *PortPanels_GameSource();
// Tests: another source (null: the game's); every state of the feed back to its start.
void PortPanels_SetSourceForTest(const PortPanelsSource *source);
void PortPanels_ResetForTest();
// Tests: the tag roster's marker calls and the actor names go to `hooks` (null: the feed's own).
struct PortTagAllyHooks {
    void (*reset)();
    void (*feed)(int pane, int viewer, int ally, int x, int y);
    int (*name)(int actor, char *out, int cap);
};
void PortPanels_SetTagAllyHooksForTest(const PortTagAllyHooks *hooks);

// ---- the side panels' portrait art (presenting thread) ----
// The cached art of a portrait file for the mods' HUD: the overlay texture (256 x 1536: colour,
// grey and silhouette bands of 256 x 512; an SDL GPU texture or a GL texture name, whichever back
// end runs), the head box and the face point for that character and costume, in portrait pixels.
// False for a null or empty path or when the art cannot be had this frame. Null outputs are skipped.
bool FightPanels_Art(const char *path, int chara, int costume, u64 *tex, float *hx, float *hy, float *hs, float *fx,
                     float *fy);
// A character's portrait as 256 x 512 RGBA into `rgba` (524,288 bytes): 1, or 0 without a portrait
// file or when it does not decode. Any thread.
int Port_ProfileRosterPortrait(int chara, unsigned char *rgba);
// A character's display name for the profile roster (translated for the Portuguese data): 1, or 0
// without a portrait file or a name. Any thread.
int Port_ProfileRosterName(int chara, char *name, int capacity);

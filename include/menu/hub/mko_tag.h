// The online hub's tag-team pages: the tag page with its sections (9), the tag room (10), the tag
// rules and option pages (15-20), training (21) and the tag tutorial (22); the stored forms of the
// per-fighter health rules, the combat word and the battle rules word; their drawing with the
// option lists' shared panel and rows. The page dispatcher (mko_pages.h) calls the pages' update,
// shapes and texts; the page loop calls the section switch.
#pragma once
#include "battle/tag/tag_battle.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// ---- stored forms ----
enum : u32 {
    kTagCombatStandard = 51300,  // dealt 100 %, received 100 %, no boss
    kTagCombatBoss = 287894,     // boss, dealt 150 %, received 50 %
    kTagCombatBossBit = 1u << 18,
    kTagCombatPercentMask = 0x1FF,
    kTagCombatReceivedShift = 9,
};
enum : s32 { kTagCombatMin = 25, kTagCombatMax = 400 };
// The health fields' ranges.
enum : s32 { kTagHpMax = 9999999, kTagHpMultiplierMax = 100 };

// A combat word from its parts (each percent clamped to 25..400).
u32 Mk_TagCombatWord(s32 dealt, s32 received, s32 boss);
// A combat word with both percents clamped to 25..400 (room data and stored settings).
u32 Mk_TagCombatClamp(u32 word);
// 0 "Standard", 1 "Boss", 2 "Custom".
s32 Mk_TagCombatPreset(u32 word);
// A health rule with every field in its range (out-of-range fields take their defaults).
TagHealthRule Mk_TagHealthSane(const TagHealthRule &rule);
// The rules word of a new online room from the settings "tag_net_referee", "tag_net_destroy_stage",
// "tag_net_cpu_forms_1" and "tag_net_cpu_forms_2".
u32 Mk_TagNetworkRules();
// A battle rule row's value (rows 0 referee, 1 stage destruction, 2 and 3 the teams' CPU
// transformations, 4 minimum input delay, 5 local rollback): from the room in a room, else the
// setting of the current section.
s32 Mk_TagBattleRuleValue(s32 row);
// An option of the room (while its settings are edited) or of the settings store.
s32 Mk_TagOptionValue(const char *key, s32 fallback);
void Mk_TagOptionSave(const char *key, s32 value);
// The combat word of a fighter (team 0..1, slot 0..4): read, or saved when `save` is 1.
u32 Mk_TagFighterCombat(s32 team, s32 slot, u32 value, s32 save);
// The per-fighter health rules being edited (team 1 at 0..4, team 2 at 5..9).
TagHealthRule *Mk_TagHealth();
// Goes back to the tag page's online section (the room setup with the cursor on `row` when the
// hub was entered for a tag section).
void Mk_TagOnlineBack(s32 row);
// The room access page confirmed for a new tag room: opens it (listed: the "Open Room" row).
void Mk_TagRoomCreate(s32 listed);

// ---- the pages (their update, shapes and texts are the dispatcher's, mko_pages.h) ----
// The help caption of pages 21 and 22 ("" elsewhere).
const char *Mk_TagHelp();

// ---- the option lists' geometry and rows (also drawn by the room pages 23-25) ----
f32 Mk_TagDetailLeft();
f32 Mk_TagDetailRight();
// The panel and `rows` bars; the bar `cursor` is selected (none outside 0..rows-1).
void Mk_TagOptionsPlate(s32 cursor, s32 rows);
// One row's label and, when not empty, its right-aligned value.
void Mk_TagOptionText(s32 row, s32 selected, const char *label, const char *value);
// The same with label and value drawn untranslated (names and other data).
void Mk_TagOptionTextRaw(s32 row, s32 selected, const char *label, const char *value);

// The public rooms page's rows (23): up to eight rooms of the directory from `top`, `row` selected,
// or one line on the directory's state when it lists none.
struct KrvPublicDirectory;
void Mk_DirectoryDraw(s32 shapes, const KrvPublicDirectory *d, s32 top, s32 row);
// The room access (24: "By Code", "Open Room") and rooms (25: "Public Rooms", "Private Rooms") rows.
void Mk_TwoRowsDraw(s32 shapes, s32 row, const char *first, const char *second);

// ---- tests ----
// Everything the tag pages ask outside the hub: the room, the settings store, sounds, the second
// pad, the battle's health table, the camera options. Each member starts as the real one.
struct MkoTagNeighbours;
void Mk_TagSetNeighboursForTest(const MkoTagNeighbours *n);
// Forgets the pages' file-level state (cursors, health rules, the room-settings mark).
void Mk_TagResetForTest();
// File-level cursors and marks, for tests.
struct MkoTagState {
    s32 configRoom, detailReturn, battleRuleReturn, settingsRow, sharedCur;
    s32 healthRow, healthSlot, healthStep, fighterPage;
    s32 recoveryRow, fusionRow, battleRuleRow;
    s32 practiceRow, tutorialRow, tutorialBack;
};
MkoTagState &Mk_TagStateForTest();

// The synthetic game data set every whole-program test runs on: generated here at test time, in
// the layouts the game reads, from nothing but this code. Two fighters (4 and 9) with parameter
// and attack tables and drawable models, stage 12 with a floor to stand on and a texture, the
// HUD file, the common battle pack with the computer opponent's data, the start-up data list that
// fills the game's tables (the time limits among them) and the boot files. What each file holds is
// said where it is written (synthetic_data.cpp).
#pragma once
#include <string>
#include <vector>

#include "port/core/types.h"

namespace synth {

// The duel the set is made for.
constexpr int kStage = 12;
constexpr int kCharas[2] = {4, 9};
// Seconds per time-limit index (index 0: no limit), as the start-up list fills the table. Demo
// battles take index 5: 75 seconds, some 2,250 battle frames of fight.
constexpr s16 kTimeLimits[8] = {0, 30, 45, 60, 90, 75, 120, 180};
// Health every fighter starts a battle with (the per-character table's base): more than a whole
// demo battle of blows takes.
constexpr s32 kHealth = 2000000;

// Attack actions 112..173 each name their own attack record in the common pack's attack action
// table: records 100..161 in order (MeleeRecord answers -1 for other actions).
constexpr int kFirstAttackAction = 112, kLastAttackAction = 173, kMeleeFirstRecord = 100;
int MeleeRecord(int action);
// The computer's strings: a rush whose fifth blow lands goes on into attack action 123 (low)
// or 124 (high), and each of those follows with the action nine on while it lands, for
// kStringLinks actions in all (123, 132, 141, 150 and 124, 133, 142, 151).
constexpr int kStringLinks = 4;

// The damage and guard damage of attack record `id` (0..162) of fighter `chara`: every record of
// both fighters differs (and is a multiple of 10, which the damage rule rounds up to), so a
// health fall names the record that caused it.
int AttackDamage(int chara, int id);
int AttackGuardDamage(int chara, int id);

// Writes the whole set into a release folder: the start-up data list ("Zarnoth.dat") with the
// disc programs it reads from, and every game file under "gamedata". `program` is the game program
// whose tables the list fills (its symbol table gives their addresses); without one the list is
// left empty and the game's tables stay as the program holds them.
void WriteDataSet(const std::string &releaseDir, const std::string &program);

// The start-up data list and the menu program it copies from, for `program`, with the given
// time-limit table; `extra` adds tables of a test's own (bytes copied to a program address) after
// the set's.
struct StartupFiles {
    std::string list, menu;
};
struct StartupTable {
    u32 addr;
    std::string bytes;
};
StartupFiles StartupData(const std::string &program, const s16 (&limits)[8] = kTimeLimits,
                         const std::vector<StartupTable> &extra = {});
// Rewrites a release folder's start-up list and menu program with another time-limit table (for
// runs that want the battles of a mode shorter or longer than the set's) or more tables: the
// game reads one list, so a test's tables go in beside the set's, never instead of them.
void WriteStartupData(const std::string &releaseDir, const std::string &program, const s16 (&limits)[8],
                      const std::vector<StartupTable> &extra = {});

// Single files of the set, as written (tests that change one start from these).
std::string CommonPack();
std::string FighterPack(int chara);
std::string FighterModel();
std::string AnimPackage();
// Stage `stage`'s file; `changeTo` is the stage a destruction changes it to (-1: none).
std::string StageFile(int stage = kStage, int changeTo = -1);
// Every palette of the HUD file is this one colour (RGBA, alpha in the top byte), so that a picture
// tells the HUD's sprites from the fighters and the stage.
constexpr u32 kHudColour = 0x80D0C060;
std::string HudFile();

}  // namespace synth

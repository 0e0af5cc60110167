// What the mods' own files share: the per-slot script records, the sandbox's services, the qor
// and qor_hud tables' builders and the tick's requests. Other modules include port/mods/mods.h.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "port/mods/mods.h"

struct lua_State;

// Budgets of the game thread's CPU time: about 200 million virtual-machine instructions for the
// entry script and 20 million for each later hook call on this machine's Lua.
enum class ModsBudget { Load, Call, Keep };  // Keep: a call that goes on with the current run's budget
constexpr long long kModsLoadBudgetNs = 500'000'000;
constexpr long long kModsCallBudgetNs = 50'000'000;
constexpr size_t kModsMemoryCap = size_t{64} << 20;
constexpr long kModsFileMax = 4L << 20;  // scripts and modules
constexpr int kModsPathMax = 512;        // "%s/%s/mod.lua" and module paths, terminator included
constexpr int kModsNoRef = -2;

// One script state per listed mod (parallel to ModsInfo). Lives from the load to the next reload.
struct Mod {
    lua_State *L;
    size_t mem;    // bytes the state holds
    long long cpuStart;   // the game thread's CPU time at the run's start
    long long cpuBudget;  // CPU time the run may take
    int tripped;          // the budget fired in this run: every further instruction raises
    int table;     // registry reference of the mod's table
    int game;      // registry reference of the last game table
    // Registry slots of the state's own objects, made at its set-up: the tick function, the
    // values (their metatable) and the move names of its last game table, the qor_hud table
    // (false until used).
    int tickFn, tableValues, tableNames, hud;
    ModsShared<int> dead;
    ModsShared<int> live;  // a state is present (read by the overlay's questions)
};

// ---- list (mods_list.cpp) ----
Mod &Mods_Slot(int i);
// Slot i's entry, also while it is being filled beyond the listed count.
ModsInfo &Mods_Entry(int i);
int Mods_Current();          // the mod whose code runs, -1 none
void Mods_SetCurrent(int i);
// Reloads when asked or not loaded yet, then saves the settings when they changed.
void ModsList_Refresh();
// Mod i has a state, is not stopped and is enabled.
bool ModsList_Runs(int i);
// 1 once the first load of this run has happened.
bool ModsList_Loaded();
void ModsList_ResetForTest();

// ---- game side (mods_game.cpp) ----
// The game's answers (or a test's).
const PortModsSource &ModsGame_Source();
void ModsGame_ResetForTest();

// ---- tick (mods_tick.cpp) ----
// The state's tick function and its qor_hud slot (at its set-up).
void ModsTick_Setup(lua_State *L);

// ---- game table (mods_game_table.cpp) ----
// The state's metatable of game tables not filled yet; rawget, rawset, rawlen, next and
// getmetatable wrapped to fill a game table first (at the state's set-up, after the base library).
void ModsTable_Setup(lua_State *L);
// Takes this blank's values (fight panels, summary, tag HUD, session); once a tick, before the mods.
void ModsTable_BeginTick();
// Pushes a new game table of this blank for the running mod (filled at its first use).
void ModsTable_Push(lua_State *L, Mod &m);
// Fills the table at idx when it is a game table (or one of its sub-tables) not filled yet: for
// code that reads a mod's tables raw.
void ModsTable_Fill(lua_State *L, int idx);

// ---- sandbox (mods_state.cpp) ----
// The record of the mod whose state (or one of its threads) L is.
Mod &ModsState_Of(lua_State *L);
// A new state for slot i with the libraries, print, require and qor; null when out of memory.
lua_State *ModsState_Open(int i);
void ModsState_Close(int i);
// Starts a run with a fresh budget (a new run for the watchdog; no system call).
void ModsState_Arm(Mod &m, ModsBudget budget);
// Calls the function below nargs arguments on mod i's stack, protected, under `budget`.
// 1 on success; 0 after stopping the mod (an error, or a budget that fired even if caught).
int ModsState_Call(int i, int nargs, int nres, ModsBudget budget);
// Stops mod i: its error text, the dead flag and one log line.
void ModsState_Fail(int i, const char *why);
// One log line: "qor: mods: " (i < 0) or "qor: mod <folder>: ", the text and a line break.
void ModsState_Say(int i, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The full path of a file in mod i's folder; 0 when it does not fit or resolves (through links)
// outside that folder.
int ModsState_Inside(int i, const char *rel, char *out, int size);
// 1 when something exists at the path.
bool ModsState_Exists(const char *path);
// A regular file opened for reading without blocking on a pipe or device; null otherwise.
FILE *ModsState_OpenRegular(const char *path);
// Reads a whole file of at most kModsFileMax bytes (terminated); null when it cannot. Free with free().
char *ModsState_ReadFile(const char *path, long *size);

// ---- qor table (mods_qor.cpp) ----
void ModsQor_Build(lua_State *L, int i);  // the global "qor"
void ModsQor_BeginTick();                 // neutral look, no split request
void ModsQor_PublishTick();               // the tick's look and split become the published ones
void ModsQor_ClearPictures();             // reload: empty list, next generation
const ModsLook &ModsQor_BuiltLook();
bool ModsQor_LookNeutral();               // the published look is neutral
void ModsQor_ResetForTest();

// ---- HUD list (mods_hud.cpp) ----
float ModsHud_Width();
void ModsHud_Begin();
void ModsHud_Publish();
bool ModsHud_PublishedEmpty();            // no command and no hide flag published
void ModsHud_PushTable(lua_State *L);     // the state's "qor_hud" table (made at first use)
void ModsHud_ResetForTest();
void ModsHud_BuildForTest(const ModsHud &list);  // the list being built becomes `list` (benchmarks, fuzz)

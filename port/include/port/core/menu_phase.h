// The menu framework's platform side: the menu-phase wrapper's state, the attract demo, the
// battle-state reporters, the online state digest and the per-blank trace.
#pragma once
#include <atomic>

#include "port/core/types.h"

// 1 while the menu phase runs, 0 in battles and while a menu shows a 3D scene. Written by the game
// thread between frames, read by the render thread and the overlay.
extern std::atomic<int> gPortMenuMode;
// An unlock request raised by the overlay, and its answer once done (other threads set/read them).
extern std::atomic<int> gPortUnlockAll;
extern std::atomic<int> gPortUnlockDone;

// Stage replacements of the select screens: a picked stage gPortReplaceOld[i] becomes
// gPortReplaceNew[i]. Process lifetime, filled once from QOR_STAGE_REPLACE.
enum { kPortStageReplaceMax = 16 };
extern int gPortStageReplaceCount;
extern int gPortReplaceOld[kPortStageReplaceMax];
extern int gPortReplaceNew[kPortStageReplaceMax];
// 1 when id names a stage: 0..34, 39..98 or one of the `extraStages` added stages from 99.
int Port_IsStageId(long id, int extraStages);
// Appends the pairs of `text` ("old=new" with any base prefix, blanks around '=' skipped, '=' optional,
// pairs split by commas or blanks) to old/new from *count on; stops at the text's end, at the first
// number that cannot be read, or when `max` pairs are stored. A pair naming a non-stage is skipped.
void Port_ParseStageReplace(const char *text, int extraStages, int *oldIds, int *newIds, int *count, int max);

// The wrapper the game loop calls for every menu phase; runs Progress_Main or an unattended run.
int __wrap_Progress_Main(int arg);
// Fills the battle setup record with the next attract-demo battle (never the last matchup again).
void Demo_SetupBattle();
// 1 while the game's progress differs from the memory card (a menu family changed it unsaved).
// Any thread: one word of the progress record.
int Port_ProgressUnsaved();
// Menus with a 3D scene: 1 when the scene comes into view, 0 when it goes.
void Port_MenuScene3D(int on);
// Forgets every once-only mark, the replacements and the unlock snapshot (tests).
void MenuPhase_ResetForTest();
// Puts back the unlock fields of the save held when online rules or a test sub-menu unlocked
// everything; nothing when none is held.
void MenuPhase_RestoreUnlocks();

// Battle-state reporters: "none" (-1 or 0) when no battle runs.
int Port_BattleSeqState();
int Port_BattleOutcome(int *winner);
int Port_BattleRoster(int side, int *ids, int capacity);
int Port_SpecLineShown();
void Port_SongDebug(int state, int idx, int px, int py, int cx, int cy);
// The state digest online peers compare each tick: FNV-1a 64 of the tag or plain record.
u64 Port_NetDigest();
u64 Port_Fnv1a64(const void *bytes, u32 size);
// Per-blank work and traces (the running blank count).
void Port_Trace(u32 blanks);
// Forgets the trace's and reporters' state (tests).
void PortTrace_ResetForTest();
// The trace's camera lines inside the periodic battle line ("QOR_TRACE_CAM", "QOR_CAMCHECK") and
// its battle fixtures, in their fixed order (some end the process).
void PortTrace_CamLines(u32 blanks);
void PortTrace_Fixtures(u32 blanks);
void PortTraceFixtures_ResetForTest();
// 1 with the segment fraction in *t when the segment from->to crosses the triangle (a, b, c) in
// double precision; a determinant within 1e-9 of zero never counts.
int PortTrace_SegmentCrossesTri(const double from[3], const double to[3], const double a[3], const double b[3],
                                const double c[3], double *t);
// 1 while the battle running came from the menus or from an unattended run (the trace and the
// digest report only those).
int MenuPhase_BattleReported();
// 1 once the online session's rules were applied (the arrival report waits for it).
int MenuPhase_NetEntered();
// The vertical blank at which the online session arrived at the menus (0 until then).
u32 PortTrace_NetArrivedAt();
// A switch value read as a decimal int: anything else (empty, other text, out of range) is 0.
int PortTrace_DecimalSwitch(const char *value);
void PortReport_ResetForTest();

// What the wrapper asks of the online session and hands to the dispatcher; tests hand in their
// own (null: the real ones).
struct MenuPhaseNeighbours {
    int (*netSession)();
    int (*netRules)(int *type, int *tpLevel, int *timeIndex);
    u32 (*netSeed)();
    int (*progressMain)(int arg);
};
void MenuPhase_SetNeighboursForTest(const MenuPhaseNeighbours *n);

// What the digest and the reporters read of the running battle; tests hand in their own (null:
// the real ones).
struct DigestSource {
    int (*seqState)();      // -1: no battle
    int (*tagNetwork)();    // an online tag battle runs
    int (*reported)();      // the battle came from the menus or an unattended run
    u32 (*clockTicks)();
    int (*actorCount)();
    int (*hp)(int actor);
    int (*ki)(int actor);
    int (*chara)(int actor);
    int (*costume)(int actor);
    int (*action)(int actor);
    int (*target)(int actor);
    int (*team)(int actor);
    void (*pos)(int actor, u32 xyz[3]);  // f32 bits
    int (*members)(int side);
    int (*memberChara)(int side, int idx);
    int (*winner)();  // the battle result's winner word
};
void PortDigest_SetSourceForTest(const DigestSource *s);

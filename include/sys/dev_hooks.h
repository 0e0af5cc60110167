// The frame's named points where test code (src/devtest) may act: fixtures, self-tests, traces and
// the heap check. The game fills nothing here: the table starts empty and src/devtest fills it when
// it is linked in. Every point does nothing while its entry is empty, and each devtest entry does
// nothing without its switches, so a run without test switches is the game's own.
#pragma once
#include "port/core/types.h"

// The menu-phase wrapper's points (the `point` of DevHooks::menuPhase).
enum class DevMenuPoint {
    Start,        // the wrapper's entry, before any set-up (a self-test may end the process here)
    MoreBattles,  // arg: battles run so far; answer 1 to run one more unattended battle
    Unattended,   // an unattended battle is about to be set up; answer 1 when the set-up is done
    DemoRules,    // the attract demo's set-up record is filled and its line printed
    DemoSides,    // after the demo run's own fighter choice
    DemoStage,    // arg: the demo's stage; the answer is the stage to use
    Overrides,    // arg: 1 in an online session; the start overrides before the session's rules
    MenusBegin,   // the menus are about to run
    MenusEnd,     // the menus returned
    Reset,        // the wrapper forgot its state (tests)
};

struct DevHooks {
    // ---- the battle frame loop (in loop order), its herbs and its drawing ----
    void (*spectatorPad)();          // first of the tag pad steps
    void (*padSteps)();              // after the offline herbs
    void (*inputSteps)();            // after the AI, before the tag layer's input steps
    void (*coopInput)();             // after the tag layer's input steps
    void (*afterFrame)();            // after the battle update
    int (*endBattle)(int frames);    // frames run so far; 1 ends the battle (result set)
    void (*battleFrame)(int done);   // after the end judgement; done: the battle ends this frame
    void (*healthStep)();            // after the online transition
    void (*offlineCapture)();        // after drawing, before the frame ends
    void (*herbUsed)(int actor, int left);  // an offline herb healed the actor
    int (*stageOnly)();              // 1: the battle's picture is the stage alone

    // ---- the online tag-team frame exchange ----
    void (*pauseScript)(u32 frame, int host, int sent);  // a running pass, before its packet
    void (*scriptPacket)(u32 frame, int seat, int pausePending, u8 *packet);  // may rewrite it
    int (*holdPass)();  // after the packet went out; 1 holds this pass
    void (*frameTaken)(u32 frame, u8 *packets, int actors);  // before the packets become the pads
    void (*passBegin)();  // every pass's start
    void (*heldPass)();   // a held pass's end
    void (*captures)(u32 frame);  // first step of the trace after a networked frame
    void (*afterHash)(u32 frame, u32 hash, int seat);  // after each state hash of the trace
    int (*replayAudit)();  // 1 when the exchange replays recorded input (read at battle start)

    // ---- between the battle's update steps: the heap check of tag battles ----
    void (*heapCheck)(int phase);

    // ---- the menu-phase wrapper ----
    int (*menuPhase)(DevMenuPoint point, int arg);

    // ---- once per vertical blank, after the game's per-blank work ----
    void (*blank)(u32 blanks);
};

// Empty in the game; filled by src/devtest at start-up. Tests may swap it whole.
extern DevHooks gDevHooks;

// The calls the frame makes: each is a null check when its entry is empty.
inline void DevHook_SpectatorPad() { if (gDevHooks.spectatorPad) gDevHooks.spectatorPad(); }
inline void DevHook_PadSteps() { if (gDevHooks.padSteps) gDevHooks.padSteps(); }
inline void DevHook_InputSteps() { if (gDevHooks.inputSteps) gDevHooks.inputSteps(); }
inline void DevHook_CoopInput() { if (gDevHooks.coopInput) gDevHooks.coopInput(); }
inline void DevHook_AfterFrame() { if (gDevHooks.afterFrame) gDevHooks.afterFrame(); }
inline bool DevHook_EndBattle(int frames) { return gDevHooks.endBattle && gDevHooks.endBattle(frames); }
inline void DevHook_BattleFrame(int done) { if (gDevHooks.battleFrame) gDevHooks.battleFrame(done); }
inline void DevHook_HealthStep() { if (gDevHooks.healthStep) gDevHooks.healthStep(); }
inline void DevHook_OfflineCapture() { if (gDevHooks.offlineCapture) gDevHooks.offlineCapture(); }
inline void DevHook_HerbUsed(int actor, int left) { if (gDevHooks.herbUsed) gDevHooks.herbUsed(actor, left); }
inline bool DevHook_StageOnly() { return gDevHooks.stageOnly && gDevHooks.stageOnly(); }

inline void DevHook_PauseScript(u32 frame, int host, int sent) {
    if (gDevHooks.pauseScript) gDevHooks.pauseScript(frame, host, sent);
}
inline void DevHook_ScriptPacket(u32 frame, int seat, int pausePending, u8 *packet) {
    if (gDevHooks.scriptPacket) gDevHooks.scriptPacket(frame, seat, pausePending, packet);
}
inline bool DevHook_HoldPass() { return gDevHooks.holdPass && gDevHooks.holdPass(); }
inline void DevHook_FrameTaken(u32 frame, u8 *packets, int actors) {
    if (gDevHooks.frameTaken) gDevHooks.frameTaken(frame, packets, actors);
}
inline void DevHook_PassBegin() { if (gDevHooks.passBegin) gDevHooks.passBegin(); }
inline void DevHook_HeldPass() { if (gDevHooks.heldPass) gDevHooks.heldPass(); }
inline void DevHook_Captures(u32 frame) { if (gDevHooks.captures) gDevHooks.captures(frame); }
inline void DevHook_AfterHash(u32 frame, u32 hash, int seat) {
    if (gDevHooks.afterHash) gDevHooks.afterHash(frame, hash, seat);
}
inline bool DevHook_ReplayAudit() { return gDevHooks.replayAudit && gDevHooks.replayAudit(); }

inline void DevHook_HeapCheck(int phase) { if (gDevHooks.heapCheck) gDevHooks.heapCheck(phase); }

// Without an entry every menu point answers `fallback`.
inline int DevHook_MenuPhase(DevMenuPoint point, int arg, int fallback = 0) {
    return gDevHooks.menuPhase ? gDevHooks.menuPhase(point, arg) : fallback;
}

inline void DevHook_Blank(u32 blanks) { if (gDevHooks.blank) gDevHooks.blank(blanks); }

// In-battle test fixtures of the tag-team features. Each acts only under its environment switch
// and "KRV_RENDER_TEST"; with none set, every hook here returns without touching the battle.
// Each fixture serves one battle per process: its state is never reset.
#pragma once
#include "port/core/types.h"

struct Pad;

// ---- hooks of the battle frame loop, in loop order ----
// Step 9.1: the spectator-cycling pad script.
void TagFixture_SpectatorPad();
// Step 9.4: the co-op set-up, then the pad steps of the case fixtures.
void TagFixture_PadSteps();
// Step 12: the case fixtures' empty inputs for computer-controlled actors.
void TagFixture_InputSteps();
// Step 13 (after the tag layer's input steps): the co-op input step.
void TagFixture_CoopInput();
// Step 16: the case fixtures' after-frame steps (checks, result line, exit).
void TagFixture_AfterFrame();
// Step 19: the tag health audit (ends the process).
void TagFixture_HealthStep();
// Step 23: the offline battle capture.
void TagFixture_OfflineCapture();

// ---- hooks of the online tag-team frame exchange (it calls them at the points named) ----
// Running step 6: replaces the local 18-byte packet of online frame `frame` when a scripted
// fixture is on (the co-op test, then the online test); `pausePending` keeps the exchange's own
// packet for the online test.
void TagFixture_ScriptPacket(u32 frame, int seat, int pausePending, u8 *packet);
// Running step 11, after frame `frame` was taken, over the `actors` packets of 18 bytes each: the
// delivered-input audit, the hit reproduction (which makes every packet neutral) and the net cut.
void TagFixture_FrameTaken(u32 frame, u8 *packets, int actors);
// Running step 2 (`sent`: this pass has sent its packet): the pause button script, host only.
void TagFixture_PauseScript(u32 frame, int host, int sent);
// Running step 7: 1 when the wait test holds this pass.
int TagFixture_HoldPass();
// The start of every exchange pass and the end of a held one: the held-frame audit checks that a
// held pass moved neither the effect texture cursors nor the AI frame.
void TagFixture_PassBegin();
void TagFixture_HeldPass();
// The first step of the trace after a networked frame: the two capture fixtures.
void TagFixture_Captures(u32 frame);
// After each state hash of the trace: the online test's line and its end at frame 2,100.
void TagFixture_AfterHash(u32 frame, u32 hash, int seat);

// The online test's scripted buttons and byte 6 of online frame `frame`.
u32 TagFixture_OnlineButtons(u32 frame);
int TagFixture_OnlineByte6(u32 frame);
// FNV-1a over the delivered packets (basis 0x811C9DC5, prime 0x01000193).
u32 TagFixture_PacketHash(const u8 *packets, int actors);

// Tests: frames a fixture waits for free fighting before it gives up with status 2.
void TagFixture_SetFightBoundForTest(int frames);
// Tests: where the fixtures read the online frame (null: the exchange's counter).
void TagFixture_SetOnlineFrameForTest(u32 (*frame)());
// Tests: every fixture back to its start (a process serves one battle otherwise).
void TagFixture_ResetForTest();

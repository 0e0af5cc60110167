// The battle side of the online tag-team frame exchange: the start handshake with the room, the
// 18-byte input packet, sending with input delay, taking or predicting a frame's inputs, the wait
// screen, the confirmation fence, the state hash every 30 online frames and the disconnect path.
// The room, its transport and the rollback snapshots sit behind the Port_Tag* calls.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct Pad;

constexpr int kTagPacketBytes = 18;
constexpr int kTagSeats = 10;

// Outcome of one pass of the exchange at the start of a frame.
enum TagOnlineOutcome : int {
    kTagReady = 0,  // the frame's inputs are in place
    kTagHeld = 1,   // no frame can run; the wait screen was shown
    kTagLost = 2,   // the room is gone; the battle ends
};

// The loop's step 3 in a networked tag battle: pads, spectator step, then TagOnline_Tick and, when
// held, the wait screen. Returns a TagOnlineOutcome.
int TagOnline_FrameExchange();
int TagOnline_Tick();
// The wait screen of a held pass (sound keeps running, the banner after 750 ms in phase 5).
void TagOnline_WaitDraw(int phase);
// 1 when the frame may run on predicted inputs.
int TagOnline_CanPredict();
// The replay self-check's checksum over every actor.
u32 TagOnline_ReplayChecksum();
// Fences the rollback at the current online frame (sequence changes rest on confirmed inputs).
void TagOnline_ConfirmTransition();
// After the update of a networked tag frame: the state hash at every confirmed multiple of 30.
void TagOnline_Trace();
// A position coordinate as the hash carries it: x 16, rounded half away from zero, truncated.
s32 TagOnline_PositionHashWord(f32 v);
// The state hash of the current frame (as TagOnline_Trace reports it), reporting each actor when
// `report` is non-zero.
u32 TagOnline_StateHash(int report);
// The local seat's packet for this pass from the first pad; neutral for a machine without a seat.
void TagOnline_BuildPacket(u8 out[kTagPacketBytes]);
void TagOnline_NeutralPacket(u8 out[kTagPacketBytes]);
// Clears the exchange's state (the tag layer's TagOnline_Reset calls it at battle start and restart).
void TagOnline_ExchangeReset();
// 1 once the battle is leaving the room: no more exchange.
int TagOnline_Ending();
// Marks the battle as leaving the room (the tag result screen's choice).
void TagOnline_SetEnding();
// The online frame counter: the number of the next frame to run.
u32 TagOnline_Frame();
// The ten seats' packets of the frame about to run (TagOnline_CommandPads reads them).
const u8 *TagOnline_Pads();

// What the exchange reads of the battle, as a table so that tests can answer for fighters that do
// not exist. Defaults are the real battle modules.
struct TagOnlineNeighbours {
    void (*padUpdate)();
    void (*soundUpdate)();
    int (*seqState)();
    int (*actorCount)();
    int (*hp)(int actor);
    int (*action)(int actor);
    void (*pos)(int actor, Vec4 *out);
    int (*ki)(int actor);
    int (*target)(int actor);
    int (*team)(int actor);
    int (*chara)(int actor);
    int (*costume)(int actor);
    int (*stageReady)();
    int (*cutScene)();
    int (*timeLeft)();
    const u32 *(*buttonMask)(int actor);  // the actor's 31-entry button table, null without a fighter
    int (*resultActive)();
    void (*commandPads)();
};
void TagOnline_SetNeighboursForTest(const TagOnlineNeighbours *n);


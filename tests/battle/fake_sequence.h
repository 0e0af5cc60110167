// The battle sequence's state and clocks and the network session's answers as the battle tests
// set them (their owners are not built yet). Reset by BattleFixture.
#pragma once
#include "battle/flow/battle_work.h"

struct FakeSequence {
    int state;
    BtlClock clock, subClock;
    int fighting;  // BtlSeq_IsFighting
    int endAt;     // BtlSeq_Update ends the battle on this update (0: never)
    int updates;
    void (*onUpdate)(int update);  // called by each BtlSeq_Update with its number
    int endCheckOff;               // BtlSeq_SetEndCheckOff
};
FakeSequence &Fake_Sequence();
// The fakes' sequence hooks, installed at start; a test of the real sequence takes them out and
// puts them back.
struct BtlSeqTestHooks;
const BtlSeqTestHooks *Fake_SequenceHooks();

// The netplay session the battle sees, written into the session state that the real queries read
// whenever a change through Fake_Net() ends: active a player's session (the host), spectating a
// spectator's, online with view a spectator showing that view (2: both, so no one side); sideOptions
// both sides' options words from camera and shake (each 0..2 as the words carry them).
struct FakeNet {
    int sideOptions;
    s32 camera[2], shake[2];
    int active = 0, spectating = 0;
    int online = 0, view = 0;
};
struct FakeNetRef {
    FakeNet &net;
    int &sideOptions;
    s32 (&camera)[2];
    s32 (&shake)[2];
    int &active, &spectating, &online, &view;
    explicit FakeNetRef(FakeNet &n)
        : net(n), sideOptions(n.sideOptions), camera(n.camera), shake(n.shake), active(n.active),
          spectating(n.spectating), online(n.online), view(n.view) {}
    FakeNetRef(const FakeNetRef &) = delete;
    FakeNetRef &operator=(const FakeNet &n) {
        net = n;
        return *this;
    }
    ~FakeNetRef();
};
FakeNetRef Fake_Net();

// The tag layer and the gauges as the loop's healing items see them (actors 0..9).
struct FakeTag {
    int active;
    int herbsEach;  // Port_TagOfflineHerbs
    int herbs[10];
    int hp[10], hpMax[10];
    int network;       // TagBattle_Network
    int netPadOn;      // TagBattle_NetPad answers netPad, else null
    u8 netPad[10][18];
};
FakeTag &Fake_Tag();
// The tag layer's activity and targets answer from Fake_Tag and Fake_Relay (installed at start-up).
void Fake_InstallTagHooks();
void Fake_NeighboursReset();

// The fighters and the stage as the scene's stop and hide rules see them (object ids 0..11).
struct FakeChars {
    int frozen[12], rush[12], hidden[12], changing[12];
    int anyFrozen, camPriority;
    int stageReady;  // 1 after Fake_NeighboursReset
};
FakeChars &Fake_Chars();

// The fighters' control answers the facade reads: each side's active member and whether a
// transformation, fusion or member change starts.
struct FakeCtrl {
    int active[2];
    int changeStarts;
};
FakeCtrl &Fake_Ctrl();
// Puts the fakes above back in place of the character queries (tests of the real queries clear
// them first); with `realHealth` the fighters' own gauges answer the health queries (by actor).
void Fake_InstallCharHooks(bool realHealth = false);

// The tag layer's answers the relay step reads (actors 0..9): joint attacks on, a local battle,
// who may pursue whom, targets, current actions and squared distances.
struct FakeRelay {
    int joint, local, freeForAll;
    int eligible[10][10];
    int target[10];
    f32 dist[10][10];
    f32 radius;
};
FakeRelay &Fake_Relay();
// The relay fakes above (and a camera partner, null: the real one) as the tag layer's seams.
void Fake_InstallCoopHooks(int (*cameraPartner)(int));

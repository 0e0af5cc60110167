// The online frame exchange against a two-seat room on a socket pair: the input packet, when a
// frame may run, what is sent and when, the pause rule, the state hash and the disconnect path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "fake_room.h"
#include "fake_world.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "tagnet/tag_net_session.h"

namespace {
class TagExchange : public ::testing::Test {
protected:
    void SetUp() override { World_Reset(); }
    void TearDown() override { World_Release(); }

    // One pass of the loop's step 3; a ready frame is then traced as the loop does after its update.
    static int Pass() {
        const int r = TagOnline_FrameExchange();
        if (r == kTagReady) TagOnline_Trace();
        return r;
    }
    static std::vector<unsigned> SentFrames() {
        std::vector<unsigned> f;
        for (auto &s : Room().sent) f.push_back(s.first);
        return f;
    }
    static int Notes(const std::string &call) {
        const auto &n = World_Notes();
        return static_cast<int>(std::count(n.begin(), n.end(), call));
    }
};

struct PacketCase {
    const char *name;
    u32 held, pressed;  // raw bits held now / pressed since the last send
    u8 status, d16, d17;
    int seqState;
    Packet want;
};

Packet P(std::initializer_list<std::pair<int, u8>> bytes) {
    Packet p = Neutral();
    for (auto [i, v] : bytes) p[i] = v;
    return p;
}

TEST_F(TagExchange, PacketCarriesThePadAsLaidOut) {
    const PacketCase cases[] = {
        {"idle pad is neutral", 0, 0, 0, 0, 0, 3, Neutral()},
        // Held R3, L2, SELECT, cross and L3 fill byte 17's bits 0 to 4 (and the button word).
        {"byte 17 bits", kPadR3 | kPadL2 | kPadSelect | kPadCross | kPadL3, 0, 0, 0, 0, 3,
         P({{0, 0x07}, {1, 0x41}, {17, 0x1F}})},
        {"R3 alone", kPadR3, 0, 0, 0, 0, 3, P({{0, 0x04}, {17, 0x01}})},
        {"cross pressed only", 0, kPadCross, 0, 0, 0, 3, P({{1, 0x40}, {17, 0x08}})},
        // L3 newly pressed also marks byte 6 bit 0; held only does not.
        {"L3 pressed", 0, kPadL3, 0, 0, 0, 3, P({{0, 0x02}, {6, 0x01}, {17, 0x10}})},
        {"L3 held", kPadL3, 0, 0, 0, 0, 3, P({{0, 0x02}, {17, 0x10}})},
        // Data byte 17: low three bits only with its bit 7; bits 4-5 copied; bit 3 to byte 17 bit 5.
        {"data 17 with bit 7", 0, 0, 0, 0, 0x85, 3, P({{6, 0x0A}})},
        {"data 17 without bit 7", 0, 0, 0, 0, 0x05, 3, Neutral()},
        {"data 17 bits 3 4 5", 0, 0, 0, 0, 0x38, 3, P({{6, 0x30}, {17, 0x20}})},
        {"data 16 copied", 0, 0, 0, 0x5A, 0, 3, P({{16, 0x5A}})},
        {"status capped", 0, 0, 255, 0, 0, 3, P({{7, 2}})},
        {"status 1 kept", 0, 0, 1, 0, 0, 3, P({{7, 1}})},
        // START pressed outside the fight asks to skip the intro; in the fight it does not.
        {"skip intro", 0, kPadStart, 0, 0, 0, 2, P({{0, 0x08}, {8, 1}})},
        {"no skip in fight", 0, kPadStart, 0, 0, 0, 3, P({{0, 0x08}})},
    };
    for (const PacketCase &c : cases) {
        World_Reset();
        World().next.held = c.held;
        World().next.pressed = c.pressed;
        World().next.status = c.status;
        World().next.data[16] = c.d16;
        World().next.data[17] = c.d17;
        World().seqState = c.seqState;
        Pass();
        ASSERT_EQ(Room().sent.size(), 1u) << c.name;
        EXPECT_EQ(Room().sent[0].second, c.want) << c.name;
    }
}

TEST_F(TagExchange, SticksBecomeBytes) {
    World().next.left[0] = kOne;
    World().next.left[1] = kMinusOne;
    Pass();
    EXPECT_EQ(Room().sent[0].second[4], 254);
    EXPECT_EQ(Room().sent[0].second[5], 0);
}

TEST_F(TagExchange, AMachineWithoutASeatSendsNeutral) {
    // A spectator (seat -1) and a seat whose fighter is missing have no pad to describe.
    for (int seat : {-1, 1}) {
        World_Reset();
        Room().seat = seat;
        World().hasFighter[1] = 0;
        World().next.held = kPadButtons;
        World().next.data[17] = 0xFF;
        Pass();
        ASSERT_EQ(Room().sent.size(), 1u) << seat;
        EXPECT_EQ(Room().sent[0].second, Neutral()) << seat;
    }
}

TEST_F(TagExchange, TwoSeatsRunAFrameOnlyWithBothPackets) {
    // Frame 0's packet goes out for frame 0 + delay in the first pass, and not again while held.
    EXPECT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(SentFrames(), std::vector<unsigned>{2});
    EXPECT_EQ(Peer_Receive(), std::vector<unsigned>{2});
    // Both packets of frames 0 and 1 come from the room before the local seat's own for them.
    for (unsigned f : {0u, 1u}) Room().inputs[f][0] = Neutral();
    Peer_Send(0, Neutral());
    EXPECT_EQ(Pass(), kTagReady);
    EXPECT_EQ(TagOnline_Frame(), 1u);
    EXPECT_EQ(World().commandPads, 1);
    // Frame 1: the peer's packet arrives late.
    EXPECT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(SentFrames(), (std::vector<unsigned>{2, 3}));
    Peer_Send(1, Neutral());
    EXPECT_EQ(Pass(), kTagReady);
    EXPECT_EQ(TagOnline_Frame(), 2u);
    // Frame 2: the local packet came back confirmed; a lost peer packet holds until it is sent again.
    Peer_Send(5, Neutral());
    EXPECT_EQ(Pass(), kTagHeld);
    Peer_Send(2, Neutral());
    EXPECT_EQ(Pass(), kTagReady);
    // Rollback off: never asked to predict.
    for (int p : Room().getPermissions) EXPECT_EQ(p, 0);
}

TEST_F(TagExchange, AHeldPassTouchesNoGameState) {
    World().next.pressed = kPadRight;
    std::vector<u8> before(sizeof gBattleWork);
    std::memcpy(before.data(), &gBattleWork, before.size());
    const int pads = World().commandPads;
    for (int i = 0; i < 5; i++) ASSERT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(0, std::memcmp(before.data(), &gBattleWork, before.size()));
    EXPECT_EQ(World().commandPads, pads);
    EXPECT_EQ(TagOnline_Frame(), 0u);
    // The sound keeps running on every held pass.
    EXPECT_EQ(World().soundUpdates, 5);
}

TEST_F(TagExchange, TheWaitBannerShowsAtOnceWhileLoadingAndAfter750MsLater) {
    struct Case {
        int phase;
        unsigned startMs, nowMs;
        int show;
    };
    const Case cases[] = {{3, 0, 0, 1}, {4, 100, 100, 1}, {5, 1000, 1749, 0}, {5, 1000, 1750, 1}, {7, 5, 5, 0}};
    for (const Case &c : cases) {
        World_Reset();
        Port_TagWaitClear();
        Room().phase = c.phase;
        Room().millis = c.startMs;
        Pass();
        Room().millis = c.nowMs;
        EXPECT_EQ(Pass(), kTagHeld) << c.phase;
        // The room's wait shows its banner exactly when the exchange asks for it ("Connecting
        // players..." before the fight, "Waiting for players..." from it on).
        const int shown = c.show ? (c.phase > 4 ? 2 : 1) : 0;
        EXPECT_EQ(TagNet_State().tag_wait_banner, shown) << c.phase << " " << c.nowMs;
    }
}

TEST_F(TagExchange, AStartPressSendsNeutralUntilTheFrameIsTaken) {
    World().next.held = kPadSelect | kPadL3 | kPadR3 | kPadStart;
    World().next.pressed = kPadStart;
    World().next.gamePressed = kGameStart;
    World().next.gameRepeat = kGameRsLeft;
    EXPECT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(Room().sent.back().second, Neutral());
    // The press is held back while the frame waits; the pause menu gets it with the frame.
    World().next.gamePressed = kGameRsDown;
    World().next.gameRepeat = 0;
    Peer_Send(0, Neutral());
    Room().inputs[0][0] = Neutral();
    EXPECT_EQ(Pass(), kTagReady);
    EXPECT_EQ(gPad[0].gamePressed, kGameStart | kGameRsDown);
    EXPECT_EQ(gPad[0].gameRepeat, u32{kGameRsLeft});
    // Pause menu up: still neutral, even with buttons held.
    gBattleWork.flags |= kBwPauseMenu;
    World().next.gamePressed = 0;
    EXPECT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(Room().sent.back().second, Neutral());
    // Closed again: the pad is sent.
    gBattleWork.flags &= ~u64{kBwPauseMenu};
    Peer_Send(1, Neutral());
    Room().inputs[1][0] = Neutral();
    EXPECT_EQ(Pass(), kTagReady);
    EXPECT_EQ(Pass(), kTagHeld);
    EXPECT_NE(Room().sent.back().second, Neutral());
}

TEST_F(TagExchange, ARerunFrameIsNotSentAgain) {
    Room().skipSend = {0};
    Room().inputs[0][0] = Neutral();
    Peer_Send(0, Neutral());
    EXPECT_EQ(Pass(), kTagReady);
    EXPECT_TRUE(Room().sent.empty());
    EXPECT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(SentFrames(), std::vector<unsigned>{3});
}

TEST_F(TagExchange, TheStateHashComesAtConfirmedMultiplesOf30) {
    Room().delay = 0;
    for (unsigned f = 0; f < 95; f++) {
        Peer_Send(f, Neutral());
        Room().unconfirmed = f >= 55 && f < 65;  // frame 60 rests on a prediction
        ASSERT_EQ(Pass(), kTagReady) << f;
    }
    ASSERT_EQ(Room().hashes.size(), 2u);
    EXPECT_EQ(Room().hashes[0].first, 30u);
    EXPECT_EQ(Room().hashes[1].first, 90u);
    EXPECT_EQ(Room().hashes[0].second, TagOnline_StateHash(0));
    // Every value of an actor moves the hash.
    const u32 h = TagOnline_StateHash(0);
    int *fields[] = {World().hp, World().ki, World().action, World().target, World().team, World().chara,
                     World().costume};
    for (int *f : fields) {
        f[1]++;
        EXPECT_NE(TagOnline_StateHash(0), h);
        f[1]--;
    }
    World().pos[1].y = F32(0x3F000000);
    EXPECT_NE(TagOnline_StateHash(0), h);
}

TEST_F(TagExchange, PositionWordsRoundHalfAwayFromZero) {
    struct Case {
        u32 bits;
        s32 word;
    };
    const Case cases[] = {{0x40000000, 32},  {0xBD23D70A, -1},  {0x3F83D70A, 16}, {0xBF83D70A, -16},
                          {0x00000000, 0},   {0x80000000, 0},   {0x3D000000, 1},  {0xBD000000, -1},
                          {0x3CF5C28F, 0},   {0x42C80000, 1600}};
    for (const Case &c : cases) EXPECT_EQ(TagOnline_PositionHashWord(F32(c.bits)), c.word) << std::hex << c.bits;
}

TEST_F(TagExchange, TheHandshakeSendsEachCommandOnce) {
    Room().phase = 3;
    Pass();
    Pass();
    EXPECT_EQ(Room().commands, std::vector<int>{6});
    Room().host = 1;
    Room().allLoaded = 1;
    Pass();
    Pass();
    EXPECT_EQ(Room().commands, (std::vector<int>{6, 7}));
    Room().phase = 4;
    Pass();
    Room().allArmed = 1;
    Pass();
    Pass();
    EXPECT_EQ(Room().commands, (std::vector<int>{6, 7, 8, 9}));
    EXPECT_TRUE(Room().sent.empty());
    // A guest never arms or starts.
    World_Reset();
    Room().allLoaded = Room().allArmed = 1;
    Room().phase = 3;
    Pass();
    Room().phase = 4;
    Pass();
    EXPECT_EQ(Room().commands, (std::vector<int>{6, 8}));
}

TEST_F(TagExchange, LosingTheRoomEndsTheBattle) {
    struct Case {
        int phase, linkDown;
    };
    for (Case c : {Case{0, 0}, Case{6, 0}, Case{5, 1}}) {
        World_Reset();
        Room().phase = c.phase;
        Room().linkDown = c.linkDown;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Pass(), kTagLost);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("tag online disconnected: peer left\n"), std::string::npos) << err;
        EXPECT_EQ(Battle_GetResult()->winner, 8);
        EXPECT_EQ(Battle_GetResult()->reason, 0);
        EXPECT_EQ(Notes("TagBattle_SetReturn 2"), 1);
        EXPECT_EQ(Room().closed, 1);
        EXPECT_EQ(Room().stopped, 1);
        EXPECT_TRUE(TagOnline_Ending());
        // No more exchange: the battle goes on locally to its end.
        EXPECT_EQ(Pass(), kTagReady);
        EXPECT_EQ(Room().closed, 1);
    }
}

TEST_F(TagExchange, TheResultMenuStopsTheExchange) {
    World().result = 1;
    Room().phase = 0;
    World().next.gamePressed = kGameStart;
    EXPECT_EQ(Pass(), kTagReady);
    EXPECT_EQ(Room().closed, 0);
    EXPECT_EQ(Battle_GetResult()->winner, 0);
    EXPECT_TRUE(Room().sent.empty());
    EXPECT_TRUE(Room().hashes.empty());
}

TEST_F(TagExchange, PredictionNeedsACalmFight) {
    struct Case {
        const char *name;
        void (*set)();
        int predict;
    };
    const Case cases[] = {
        {"calm", [] {}, 1},
        {"paused", [] { gBattleWork.flags |= kBwPaused; }, 0},
        {"pause menu", [] { gBattleWork.flags |= kBwPauseMenu; }, 0},
        {"stage not ready", [] { World().stageReady = 0; }, 0},
        {"cut scene", [] { World().cutScene = 1; }, 0},
        {"3 seconds left", [] { World().timeLeft = 3; }, 0},
        {"4 seconds left", [] { World().timeLeft = 4; }, 1},
        {"no time limit", [] { World().timeLeft = -1; }, 1},
        {"health 10000", [] { World().hp[1] = 10000; }, 0},
        {"health 10001", [] { World().hp[1] = 10001; }, 1},
        {"action 175", [] { World().action[1] = 175; }, 1},
        {"action 176", [] { World().action[1] = 176; }, 0},
        {"action 99", [] { World().action[0] = 99; }, 0},
        {"action 103", [] { World().action[0] = 103; }, 0},
        {"action 104", [] { World().action[0] = 104; }, 1},
    };
    for (const Case &c : cases) {
        World_Reset();
        c.set();
        EXPECT_EQ(TagOnline_CanPredict(), c.predict) << c.name;
        // With rollback on the room is asked to predict only in the fight state.
        Room().rollback = 1;
        Pass();
        ASSERT_FALSE(Room().getPermissions.empty());
        EXPECT_EQ(Room().getPermissions.back(), c.predict) << c.name;
    }
    World_Reset();
    Room().rollback = 1;
    World().seqState = 2;
    Pass();
    EXPECT_EQ(Room().getPermissions.back(), 0);
}

TEST_F(TagExchange, TheFenceIsAtTheCurrentFrame) {
    Room().delay = 0;
    for (unsigned f = 0; f < 3; f++) {
        Peer_Send(f, Neutral());
        ASSERT_EQ(Pass(), kTagReady);
    }
    TagOnline_ConfirmTransition();
    EXPECT_EQ(Room().lastFence, 3u);
}

TEST_F(TagExchange, TheReplayChecksumFoldsEveryActor) {
    // FNV-1a over words from 0x811C9DC5: one actor of all-zero values folds seven zero words.
    World().actors = 1;
    World().pos[0] = Vec4{};
    World().hp[0] = World().ki[0] = World().action[0] = World().target[0] = 0;
    u32 h = 0x811C9DC5u;
    for (int i = 0; i < 7; i++) h *= 0x01000193u;
    EXPECT_EQ(TagOnline_ReplayChecksum(), h);
    World().pos[0].x = kOne;
    EXPECT_NE(TagOnline_ReplayChecksum(), h);
}
}  // namespace

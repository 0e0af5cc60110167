// The battle input over the session: the input delay, catch-up, what paced and unpaced sending
// puts on the wire, and the rollback's bookkeeping (predictions, confirmations, rewinds, re-runs,
// the fence) with the snapshot calls stood in for; also the state-hash report and the replay
// self-check's switches. The rewinds on real snapshots are the tag_net tests'.
#include <csetjmp>

#include "port/core/settings.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"
#include "session_fixture.h"

namespace {

using namespace tagsession_test;
using Pad = std::array<std::uint8_t, kTtPadBytes>;

// The snapshot layer and the sound as the rollback calls them.
struct Snapshots {
    int can = 1;
    int saves = 0;
    std::vector<int> backs;
    std::vector<std::uint32_t> blanks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    std::jmp_buf rewound;
} sSnap;

const TagRollHooks kHooks = {
    [] { return sSnap.can; },
    [] { return (sSnap.saves++, 0); },
    [](int k) {
        sSnap.backs.push_back(k);
        std::longjmp(sSnap.rewound, 1);
    },
    [](std::uint32_t tick) { sSnap.blanks.push_back(tick); },
    [](std::uint32_t first, std::uint32_t live) { sSnap.runs.emplace_back(first, live); },
};

Pad PadOf(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    Pad p{};
    Tt_NeutralPad(p.data());
    for (auto [i, v] : bytes) p[i] = v;
    return p;
}

class TagInput : public RingSession {
protected:
    void SetUp() override {
        RingSession::SetUp();
        Test_ClearSwitches();
        setenv("QOR_SETTINGS", "", 1);
        Port_SettingsResetForTest();
        sSnap = Snapshots{};
        TagInput_SetRollHooksForTest(&kHooks);
        gPortVBlanks = 1000;
        FightAsGuest();
    }
    void TearDown() override {
        Port_TagRollbackReset();  // rollback off again for the next test (no setting)
        TagInput_SetRollHooksForTest(nullptr);
        Port_SettingsResetForTest();
        RingSession::TearDown();
    }
    // The inputs sent since the last look: frame and pad.
    static std::vector<std::pair<std::uint32_t, Pad>> Inputs() {
        std::vector<std::pair<std::uint32_t, Pad>> out;
        for (const Record &r : Sent()) {
            if (Ttw_Read(r.data() + ttw::kKind) != TTW_INPUT) continue;
            Pad p;
            std::memcpy(p.data(), r.data() + ttw::kArg1, kTtPadBytes);
            out.emplace_back(Ttw_Read(r.data() + ttw::kArg0), p);
        }
        return out;
    }
    static Pad Sending(Pad p) {
        p[10] = static_cast<std::uint8_t>(TagNet_OwnCamera() | 0x80);
        return p;
    }
    // A backlog of `n` frames received and not yet taken.
    static void Backlog(int n) {
        TagNetState &s = S();
        s.tag_received_valid = n > 0;
        s.tag_received_epoch = s.received.epoch;
        s.tag_received_latest = s.received.next + static_cast<std::uint32_t>(n) - 1;
    }
    void RollbackOn(int depth = 3) {
        Port_SettingSave("tag_net_rollback", depth);
        Port_TagRollbackReset();
        ASSERT_EQ(Port_TagRollbackEnabled(), 1);
    }
    // Frame `f` from the authority with the given pads for seats 0 and 1.
    void Confirmed(std::uint32_t f, const Pad &seat0, const Pad &seat1) {
        Record r = room.Frame(f);
        std::memcpy(r.data() + ttw::kFramePads, seat0.data(), kTtPadBytes);
        std::memcpy(r.data() + ttw::kFramePads + kTtPadBytes, seat1.data(), kTtPadBytes);
        Arrive(r);
        Port_TagPoll();
    }
    // One battle frame as the battle loop runs it: reconcile, send unless a re-run, get.
    int Step(std::uint32_t f, const Pad &own, std::uint8_t *pads, int allow = 1) {
        Port_TagRollbackReconcile(f);
        if (!Port_TagRollbackSkipSend(f)) {
            EXPECT_EQ(Port_TagSendInput(f + 2, own.data()), 1);
            Port_TagRollbackSent(f);
        }
        return Port_TagRollbackGet(f, allow, pads);
    }
};

TEST_F(TagInput, TheDelayFollowsTheRoundTrip) {
    S().state.delay = 2;
    struct Case {
        int ping, margin, backlog, delay;
    };
    const Case cases[] = {
        {200, 1, 0, 5}, {200, 8, 0, 7}, {100, 1, 0, 3}, {0, 1, 0, 2},
        {-1, 1, 0, 2},  {30, 1, 0, 2},  {200, 1, 4, 9}, {200, 1, 500, 120},
    };
    for (const Case &c : cases) {
        S().tag_ping = c.ping;
        S().tag_delay_margin = c.margin;
        Backlog(c.backlog);
        EXPECT_EQ(Port_TagDelay(), c.delay) << c.ping << " " << c.margin << " " << c.backlog;
    }
    // Unpaced rooms keep the room's delay; a host on a direct route adds only the backlog.
    Backlog(3);
    S().tag_paced = 0;
    EXPECT_EQ(Port_TagDelay(), 2);
    S().tag_paced = 1;
    S().tag_direct_route = 1;
    S().member = S().state.host;
    EXPECT_EQ(Port_TagDelay(), 5);
    Backlog(500);
    EXPECT_EQ(Port_TagDelay(), 120);
}

TEST_F(TagInput, CatchUpGoesOnAboveFiveAndOffAtTwo) {
    const struct {
        int backlog, catchup;
    } steps[] = {{3, 0}, {5, 0}, {6, 1}, {5, 1}, {3, 1}, {2, 0}, {4, 0}, {9, 1}, {0, 0}};
    for (const auto &s : steps) {
        Backlog(s.backlog);
        TagNet_UpdateCatchup();
        EXPECT_EQ(Port_TagCatchup(), s.catchup) << s.backlog;
    }
}

TEST_F(TagInput, PacedPadsForSentFramesMergeIntoTheNextAndSkippedFramesGetFillers) {
    const Pad a = PadOf({{0, 0x01}, {6, 0x30}});
    ASSERT_EQ(Port_TagSendInput(5, a.data()), 1);
    auto sent = Inputs();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 5u);
    EXPECT_EQ(sent[0].second, Sending(a));
    // Frame 5 again: kept for the next frame sent, nothing goes out now.
    const Pad b = PadOf({{0, 0x02}, {6, 0x05}, {8, 1}, {17, 0xFF}});
    ASSERT_EQ(Port_TagSendInput(5, b.data()), 1);
    EXPECT_TRUE(Inputs().empty());
    // Frame 6 carries both: buttons joined, the press and its direction kept, skip and co-op bits.
    const Pad c = PadOf({{0, 0x04}, {6, 0x30}, {17, 0x40}});
    ASSERT_EQ(Port_TagSendInput(6, c.data()), 1);
    sent = Inputs();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 6u);
    const Pad merged = Sending(PadOf({{0, 0x06}, {6, 0x35}, {8, 1}, {17, 0x4D}}));
    EXPECT_EQ(sent[0].second, merged);
    // Three frames on: two fillers repeat the last pad (held bits of byte 6 only, no skip).
    const Pad d = PadOf({{0, 0x08}});
    ASSERT_EQ(Port_TagSendInput(9, d.data()), 1);
    sent = Inputs();
    ASSERT_EQ(sent.size(), 3u);
    Pad filler = merged;
    filler[6] = 0x30;
    filler[8] = 0;
    EXPECT_EQ(sent[0], std::make_pair(7u, filler));
    EXPECT_EQ(sent[1], std::make_pair(8u, filler));
    EXPECT_EQ(sent[2], std::make_pair(9u, Sending(d)));
    EXPECT_EQ(S().tag_input_first, 5u);
    EXPECT_EQ(S().tag_input_latest, 9u);
    // A new epoch starts over: no fillers back to the old frames, the delay margin back to 1.
    S().tag_delay_margin = 5;
    S().state.epoch++;
    ASSERT_EQ(Port_TagSendInput(3, d.data()), 1);
    sent = Inputs();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 3u);
    EXPECT_EQ(S().tag_delay_margin, 1);
}

TEST_F(TagInput, AMergedDirectionKeepsTheOldOneUnlessTheNewOneIsOneToFour) {
    const struct {
        std::uint8_t previous, current, merged;
    } cases[] = {
        {0x04, 0x00, 0x04},  // no direction now: the earlier one stays
        {0x04, 0x06, 0x06},  // 3 replaces 2
        {0x04, 0x0E, 0x04},  // 7 is no direction
        {0x01, 0x20, 0x21},  // the press stays, the held bits are the new ones
        {0x30, 0x00, 0x00},
    };
    for (const auto &c : cases) {
        TagNet_Close();
        ASSERT_EQ(TagNet_AttachRingsForTest("https://coordinator.example"), 1);
        room = Authority();
        FightAsGuest();
        const Pad first = PadOf({}), previous = PadOf({{6, c.previous}}), current = PadOf({{6, c.current}});
        Port_TagSendInput(1, first.data());
        Port_TagSendInput(1, previous.data());
        Port_TagSendInput(2, current.data());
        auto sent = Inputs();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].second[6], c.merged) << int(c.previous) << " " << int(c.current);
    }
}

TEST_F(TagInput, UnpacedEachPadGoesOutOnItsOwn) {
    S().tag_paced = 0;
    const Pad a = PadOf({{0, 1}}), b = PadOf({{0, 2}});
    ASSERT_EQ(Port_TagSendInput(5, a.data()), 1);
    ASSERT_EQ(Port_TagSendInput(5, b.data()), 1);
    ASSERT_EQ(Port_TagSendInput(8, a.data()), 1);
    auto sent = Inputs();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], std::make_pair(5u, Sending(b)));
    EXPECT_EQ(sent[2].first, 8u);
    // Outside the fight, or with the link gone, nothing can be sent.
    S().state.phase = TT_LOADING;
    EXPECT_EQ(Port_TagSendInput(9, a.data()), 0);
    S().state.phase = TT_FIGHT;
    S().failed = 1;
    EXPECT_EQ(Port_TagSendInput(9, a.data()), 0);
    EXPECT_TRUE(Inputs().empty());
}

TEST_F(TagInput, RollbackNeedsADepthOfOneToFourASeatAndSnapshots) {
    const struct { int depth, can, on; } cases[] = {{0, 1, 0}, {5, 1, 0}, {-1, 1, 0}, {1, 1, 1}, {4, 1, 1}, {3, 0, 0}};
    for (const auto &c : cases) {
        sSnap.can = c.can;
        Port_SettingSave("tag_net_rollback", c.depth);
        Port_TagRollbackReset();
        EXPECT_EQ(Port_TagRollbackEnabled(), c.on) << c.depth << " " << c.can;
    }
    sSnap.can = 1;
    S().member = 99;  // a watcher holds no seat
    Port_TagRollbackReset();
    EXPECT_EQ(Port_TagRollbackEnabled(), 0);
    // Off: the next complete frame or nothing, never a prediction.
    S().member = kGuestId;
    Port_SettingSave("tag_net_rollback", 0);
    Port_TagRollbackReset();
    std::uint8_t pads[kTtSeats * kTtPadBytes];
    EXPECT_EQ(Port_TagRollbackGet(0, 1, pads), 0);
    Confirmed(0, PadOf({}), PadOf({}));
    EXPECT_EQ(Port_TagRollbackGet(0, 1, pads), 1);
    EXPECT_EQ(Port_TagRollbackGet(1, 1, pads), 0);
    EXPECT_EQ(sSnap.saves, 0);
    EXPECT_EQ(Port_TagRollbackSkipSend(0), 0);
}

TEST_F(TagInput, PredictionsWithinTheDepthAndConfirmationsThatMatchThemCauseNoRewind) {
    RollbackOn(3);
    std::uint8_t pads[kTtSeats * kTtPadBytes];
    const Pad own = PadOf({{0, 0x10}});
    // Nothing confirmed yet: no prediction to make.
    EXPECT_EQ(Step(0, own, pads), 0);
    const Pad host = PadOf({{0, 0x80}, {6, 0x31}, {8, 1}});
    Confirmed(0, host, PadOf({}));
    EXPECT_EQ(Step(0, own, pads), 1);
    EXPECT_EQ(std::memcmp(pads, host.data(), kTtPadBytes), 0);
    // Frames 1..3 run ahead on the last confirmed frame, held calm; frame 4 is beyond the depth.
    for (std::uint32_t f = 1; f <= 3; f++) EXPECT_EQ(Step(f, own, pads), 1) << f;
    Pad calm = host;
    calm[6] = 0x30;
    calm[8] = 0;
    EXPECT_EQ(std::memcmp(pads, calm.data(), kTtPadBytes), 0);
    EXPECT_EQ(Step(4, own, pads), 0);
    EXPECT_EQ(sSnap.saves, 3);
    EXPECT_EQ(Port_TagRollbackUnconfirmed(4), 1);
    EXPECT_EQ(gPortResim, 0);
    // Frame 1 as predicted (the guest's own pad for frame 2 is the one it sent); frame 2 differing
    // only beyond the ring's two seats: no rewind.
    Confirmed(1, calm, PadOf({}));
    Confirmed(2, calm, Sending(own));
    S().received.ring[2].pad[5][0] = 0x55;
    Port_TagRollbackReconcile(4);
    EXPECT_TRUE(sSnap.backs.empty());
    EXPECT_EQ(S().received.next, 3u);
    EXPECT_EQ(Port_TagRollbackUnconfirmed(3), 0);
    EXPECT_EQ(Port_TagRollbackUnconfirmed(4), 1);
    // A fence with nothing unconfirmed does nothing.
    Port_TagRollbackFence(3);
    EXPECT_TRUE(sSnap.backs.empty());
}

TEST_F(TagInput, AMispredictionRewindsAndReRunsWithoutSendingAgain) {
    RollbackOn(3);
    std::uint8_t pads[kTtSeats * kTtPadBytes];
    Confirmed(0, PadOf({}), PadOf({}));
    for (std::uint32_t f = 0; f <= 2; f++) ASSERT_EQ(Step(f, PadOf({{0, 1}}), pads), 1) << f;
    gPortVBlanks += 6;
    EXPECT_EQ(Inputs().size(), 3u);
    // Frames 1 and 2 come back with the host's button held: a rewind to frame 1.
    const Pad pressed = PadOf({{0, 0x40}});
    Confirmed(1, pressed, PadOf({}));
    Confirmed(2, pressed, PadOf({}));
    const std::uint32_t live = gPortVBlanks;
    if (setjmp(sSnap.rewound) == 0) {
        Port_TagRollbackReconcile(3);
        FAIL() << "no rewind";
    }
    ASSERT_EQ(sSnap.backs, std::vector<int>{2});
    EXPECT_EQ(Port_TagRollbackReplay(), 1);
    EXPECT_EQ(gPortResim, 1);
    // The re-run: frames 1 and 2 on the confirmed pads, nothing sent again.
    gPortVBlanks = live - 4;  // a restore puts the blank count back
    for (std::uint32_t f = 1; f <= 2; f++) {
        ASSERT_EQ(Step(f, PadOf({{0, 1}}), pads), 1) << f;
        EXPECT_EQ(std::memcmp(pads, pressed.data(), kTtPadBytes), 0) << f;
        EXPECT_EQ(gPortResim, 1) << f;
        gPortVBlanks += 2;
    }
    EXPECT_TRUE(Inputs().empty());
    // Frame 3 is live again: the re-run's sounds are settled once, the pad goes out.
    const std::size_t blanks = sSnap.blanks.size();
    EXPECT_EQ(Step(3, PadOf({{0, 1}}), pads), 1);
    ASSERT_EQ(sSnap.runs.size(), 1u);
    EXPECT_EQ(sSnap.runs[0], std::make_pair(live - 4, live));
    EXPECT_EQ(Port_TagRollbackReplay(), 0);
    EXPECT_EQ(gPortResim, 0);
    EXPECT_EQ(Inputs().size(), 1u);
    EXPECT_EQ(sSnap.blanks.size(), blanks + 1) << "the new frame's sound record";
    EXPECT_EQ(TagInput_Rewinds(), 1u);
}

TEST_F(TagInput, TheFenceRewindsToTheFirstUnconfirmedFrame) {
    RollbackOn(4);
    std::uint8_t pads[kTtSeats * kTtPadBytes];
    Confirmed(0, PadOf({}), PadOf({}));
    for (std::uint32_t f = 0; f <= 3; f++) ASSERT_EQ(Step(f, PadOf({}), pads), 1) << f;
    if (setjmp(sSnap.rewound) == 0) {
        Port_TagRollbackFence(4);
        FAIL() << "no rewind";
    }
    EXPECT_EQ(sSnap.backs, std::vector<int>{3});
    // The re-run waits for the confirmed frames: nothing is predicted while it runs.
    EXPECT_EQ(Port_TagRollbackGet(1, 1, pads), 0);
    Confirmed(1, PadOf({}), PadOf({}));
    EXPECT_EQ(Port_TagRollbackGet(1, 1, pads), 1);
    Port_TagRollbackStop();
    EXPECT_EQ(Port_TagRollbackReplay(), 0);
    EXPECT_EQ(gPortResim, 0);
    EXPECT_EQ(Port_TagRollbackEnabled(), 0);
}

TEST_F(TagInput, TheSyncReportCarriesEveryActorsWords) {
    for (int a = 0; a < 2; a++) Port_TagHashActor(a, 16 * a, -3, 5, 30000, 100, 7, 1 - a, a, 10 + a, 0);
    Port_TagHash(30, 0xDEADBEEF);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::uint8_t *p = sent[0].data();
    EXPECT_EQ(Ttw_Read(p + ttw::kKind), static_cast<std::uint32_t>(TTW_HASH));
    EXPECT_EQ(Ttw_Read(p + ttw::kEpoch), S().state.epoch);
    EXPECT_EQ(Ttw_Read(p + ttw::kArg0), 30u);
    EXPECT_EQ(Ttw_Read(p + ttw::kArg1), 0xDEADBEEFu);
    EXPECT_EQ(Ttw_Read(p + ttw::kArg2), 2u);
    EXPECT_EQ(Ttw_Read(p + ttw::kHashDetailTag), kTtwPacedTag);
    EXPECT_EQ(static_cast<std::int32_t>(Ttw_Read(p + ttw::kHashDetails + 4)), -3);
    EXPECT_EQ(Ttw_Read(p + ttw::kHashDetails + 4 * (10 + 0)), 16u);
    EXPECT_EQ(Ttw_Read(p + ttw::kHashDetails + 4 * (10 + 8)), 11u);
    EXPECT_EQ(S().tag_sync_last_frame, 30u);
    // The authority compares it with the host's.
    EXPECT_EQ(room.Apply(sent[0], kGuestId), TT_OK);
    // One actor recorded in a room of two: the plain hash only.
    Port_TagHashActor(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    Port_TagHash(60, 1);
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Ttw_Read(sent[0].data() + ttw::kHashDetailTag), 0u);
    // Outside the fight nothing goes out; a test run says so.
    S().state.phase = TT_LOADING;
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_TAG_ONLINE_TEST=1"});
    testing::internal::CaptureStderr();
    Port_TagHash(90, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tag hash deferred: frame=90 epoch=" + std::to_string(S().state.epoch) + " phase=3\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagInput, TheReplayCheckActsOnlyInItsTestRuns) {
    std::uint8_t pads[kTtSeats * kTtPadBytes] = {};
    // Without its switches: never at the check, nothing recorded, no exit even without snapshots.
    sSnap.can = 0;
    Port_TagReplayAuditReset();
    Port_TagReplayAuditRecord(800, pads);
    EXPECT_EQ(Port_TagReplayAuditAtCheck(802), 0);
    EXPECT_EQ(Port_TagReplayAuditActive(), 0);
    Test_SetSwitches({"KRV_TAG_REPLAY_AUDIT=1"});
    Port_TagReplayAuditRecord(800, pads);
    EXPECT_EQ(Port_TagReplayAuditAtCheck(802), 0) << "KRV_RENDER_TEST too";
    // With them: no snapshots ends the run.
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_TAG_REPLAY_AUDIT=1"});
    EXPECT_EXIT(Port_TagReplayAuditRecord(800, pads), testing::ExitedWithCode(3),
                "tag replay test failed: missing executable snapshots");
    Port_TagReplayAuditRecord(799, pads);  // outside the recorded frames: nothing asked
}

TEST_F(TagInput, TheReplayCheckReRunsThreeFramesAndComparesTheChecksums) {
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_TAG_REPLAY_AUDIT=1"});
    Port_TagReplayAuditReset();
    std::uint8_t pads[kTtSeats * kTtPadBytes];
    for (std::uint32_t f = 800; f <= 802; f++) {
        std::memset(pads, static_cast<int>(f - 790), sizeof pads);
        Port_TagReplayAuditRecord(f, pads);
    }
    EXPECT_EQ(sSnap.saves, 3);
    ASSERT_EQ(Port_TagReplayAuditAtCheck(802), 1);
    if (setjmp(sSnap.rewound) == 0) {
        Port_TagReplayAuditCheck(802, 0xC0FFEE);
        FAIL() << "no rewind";
    }
    EXPECT_EQ(sSnap.backs, std::vector<int>{3});
    EXPECT_EQ(Port_TagReplayAuditActive(), 1);
    EXPECT_EQ(gPortResim, 1);
    EXPECT_EQ(Port_TagReplayAuditInput(800, pads), 0);
    for (std::uint32_t f = 801; f <= 802; f++) {
        ASSERT_EQ(Port_TagReplayAuditInput(f, pads), 1) << f;
        EXPECT_EQ(pads[0], f - 790) << f;
    }
    testing::internal::CaptureStderr();
    Port_TagReplayAuditCheck(802, 0xC0FFEE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tag replay test: frames=3 original=00c0ffee replay=00c0ffee\n");
    EXPECT_EQ(Port_TagReplayAuditAtCheck(802), 0) << "done";
    EXPECT_EQ(gPortResim, 0);
}

TEST_F(TagInput, ADifferentReplayChecksumEndsTheRun) {
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_TAG_REPLAY_AUDIT=1"});
    EXPECT_EXIT(
        {
            Port_TagReplayAuditReset();
            std::uint8_t pads[kTtSeats * kTtPadBytes] = {};
            for (std::uint32_t f = 800; f <= 802; f++) Port_TagReplayAuditRecord(f, pads);
            if (setjmp(sSnap.rewound) == 0) Port_TagReplayAuditCheck(802, 1);
            Port_TagReplayAuditCheck(802, 2);
        },
        testing::ExitedWithCode(3), "tag replay test: frames=3 original=00000001 replay=00000002");
}

}  // namespace

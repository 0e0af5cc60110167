// The test fixtures of networked tag battles over the two-seat room: the online test's scripted
// packets and its end at frame 2,100, the co-op packets, the held-frame audit and the captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/eft_vram.h"
#include "devtest/tag_fixture.h"
#include "fake_room.h"
#include "fake_world.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {
class TagFixtureOnline : public ::testing::Test {
protected:
    void SetUp() override {
        World_Reset();
        TagFixture_ResetForTest();
    }
    void TearDown() override {
        World_Release();
        TagFixture_ResetForTest();
        Test_ClearSwitches();
    }
    static void Env(std::initializer_list<const char *> vars) { Test_SetSwitches(vars); }
    // One pass of the loop's step 3, traced as the loop does after a ready frame.
    static int Pass() {
        const int r = TagOnline_FrameExchange();
        if (r == kTagReady) TagOnline_Trace();
        return r;
    }
    // Runs frames until the exchange has taken `frames` of them; both seats' inputs are confirmed.
    static void RunTo(unsigned frames) {
        while (TagOnline_Frame() < frames) {
            const unsigned f = TagOnline_Frame();
            Room().inputs[f][0] = Room().inputs[f][1] = Neutral();
            ASSERT_EQ(Pass(), kTagReady) << f;
            Peer_Receive();  // the peer's end of the socket pair never fills
        }
    }
    static int Notes(const std::string &call) {
        const auto &n = World_Notes();
        return static_cast<int>(std::count(n.begin(), n.end(), call));
    }
};

u32 Buttons(const Packet &p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// The online test's script as the fixture promises it: buttons by the frame within each 240,
// byte 6 on multiples of 150.
u32 OnlineButtons(unsigned f) {
    f %= 240;
    return f < 70 ? 0x12 : f < 140 ? 0x40100008 : f < 190 ? 0x200 : 0x21000004;
}

TEST_F(TagFixtureOnline, OnlineTestScriptsEveryPacketAndEndsAtFrame2100) {
    Env({"KRV_RENDER_TEST=1", "KRV_TAG_ONLINE_TEST=1"});
    // The pad holds buttons and data the script must hide; the peer plays two frames behind.
    World().next.held = kPadButtons;
    World().next.data[16] = 0x5A;
    World().next.status = 1;
    Room().neutralStart = 1;
    testing::internal::CaptureStderr();
    for (unsigned f = 0; f < 2099; f++) {
        Peer_Send(f, Neutral());
        ASSERT_EQ(Pass(), kTagReady) << f;
        Peer_Receive();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // One packet per frame run, sent for the frame two ahead, scripted by the frame that sent it.
    ASSERT_EQ(Room().sent.size(), 2099u);
    for (unsigned f = 0; f < 2099; f++) {
        const Packet &p = Room().sent[f].second;
        ASSERT_EQ(Room().sent[f].first, f + 2);
        ASSERT_EQ(Buttons(p), OnlineButtons(f)) << f;
        ASSERT_EQ(p[4], 0x7F) << f;
        ASSERT_EQ(p[5], 0x7F) << f;
        ASSERT_EQ(p[6], f % 150 == 0 ? 1 : 0) << f;
        ASSERT_EQ(p[7], 0) << f;
        // The rest of the packet is the pad's own.
        ASSERT_EQ(p[16], 0x5A) << f;
    }
    // The edges of the script, spelled out.
    const struct {
        unsigned frame;
        u32 buttons;
    } edges[] = {{69, 0x12},   {70, 0x40100008},  {139, 0x40100008}, {140, 0x200},
                 {189, 0x200}, {190, 0x21000004}, {239, 0x21000004}, {240, 0x12}};
    for (auto e : edges) EXPECT_EQ(Buttons(Room().sent[e.frame].second), e.buttons) << e.frame;
    // One line per state hash, every 30 frames, with the hash the room was given.
    size_t lines = 0;
    for (size_t at = 0; (at = err.find("tag online frame=", at)) != std::string::npos; at++) lines++;
    EXPECT_EQ(lines, 69u);
    ASSERT_EQ(Room().hashes.size(), 69u);
    char want[64];
    std::snprintf(want, sizeof want, "tag online frame=2070 hash=%08X actors=", Room().hashes.back().second);
    EXPECT_NE(err.find(want), std::string::npos) << err.substr(err.size() > 400 ? err.size() - 400 : 0);
    EXPECT_EQ(err.find("tag online test completed"), std::string::npos);
    // The frame that makes 2,100 ends the process with status 0.
    EXPECT_EXIT(
        {
            Peer_Send(2099, Neutral());
            Pass();
            std::exit(99);
        },
        testing::ExitedWithCode(0), "tag online frame=2100 hash=[0-9A-F]{8} [^\n]*\ntag online test completed\n$");
}

TEST_F(TagFixtureOnline, APendingPauseKeepsTheNeutralPacket) {
    Env({"KRV_RENDER_TEST=1", "KRV_TAG_ONLINE_TEST=1"});
    Room().delay = 0;
    World().next.gamePressed = kGameStart;  // in the fight
    Pass();
    ASSERT_EQ(Room().sent.size(), 1u);
    EXPECT_EQ(Room().sent[0].second, Neutral());
}

// Co-op packets by mode, local seat and online frame; every other frame is neutral.
TEST_F(TagFixtureOnline, CoopTestScriptsItsPacketsByModeSeatAndFrame) {
    struct Span {
        unsigned from, to;
        u32 buttons;
        u8 byte6, byte17;
    };
    struct Case {
        const char *mode;
        int seat;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        {"1", 0, {{600, 603, 0x2200, 0, 3}}},
        {"1", 2, {{610, 613, 0x2000, 0, 1}}},
        {"2", 2, {{610, 613, 0x2000, 0, 1}, {1000, 1003, 0x0800000C, 0, 0}, {1050, 1053, 0xA000, 0, 0x11}}},
        // Mode 4 plays mode 2's script.
        {"4", 0, {{1000, 1003, 0x0800000C, 0, 0}, {1050, 1053, 0xA000, 0, 0x11}}},
        {"3", 0, {}},
        {"5",
         0,
         {{600, 600, 0x800000, 0, 4},
          {620, 620, 0, 1, 0x10},
          {640, 640, 0x200, 1, 0x12},
          {655, 655, 0x4000, 1, 0x10},
          {675, 675, 0, 0x21, 0x10},
          {690, 690, 0, 0x11, 0x10},
          {705, 705, 0xA000, 1, 0x11}}},
        {"5", 2, {}},
    };
    for (const Case &c : cases) {
        World_Reset();
        TagFixture_ResetForTest();
        Env({"KRV_RENDER_TEST=1"});
        setenv("KRV_TAG_COOP_TEST", c.mode, 1);
        Port_EnvResetForTest();
        Room().delay = 0;
        Room().seat = c.seat;
        World().next.held = kPadSelect | kPadL3 | kPadR3 | kPadStart | kPadUp | kPadRight;  // never shown
        RunTo(1060);
        ASSERT_EQ(Room().sent.size(), 1060u);
        for (unsigned f = 0; f < 1060; f++) {
            Packet want = Neutral();
            for (const Span &s : c.spans) {
                if (f < s.from || f > s.to) continue;
                for (int i = 0; i < 4; i++) want[i] = static_cast<u8>(s.buttons >> (8 * i));
                want[6] = s.byte6;
                want[17] = s.byte17;
            }
            ASSERT_EQ(Room().sent[f].second, want) << "mode " << c.mode << " seat " << c.seat << " frame " << f;
        }
    }
}

TEST_F(TagFixtureOnline, HeldFrameAuditCountsCleanWaitsAndStopsOnAMovedCursor) {
    Env({"KRV_RENDER_TEST=1", "KRV_TAG_RENDER_AUDIT=1"});
    Heap_ResetForTest();
    EftVram_Init();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 250; i++) {
        ASSERT_EQ(Pass(), kTagHeld);
        Peer_Receive();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tag held-frame audit: waits=100 no-scene-redraw=1 cursors-stable=1 ai-stable=1\n"
              "tag held-frame audit: waits=200 no-scene-redraw=1 cursors-stable=1 ai-stable=1\n");
    // A ready frame may move the cursors: only a held pass is judged.
    EftVram_SetCursor(0x2C00, 0x2A10);
    Room().inputs[0][0] = Room().inputs[0][1] = Neutral();
    EXPECT_EQ(Pass(), kTagReady);
    // A held pass that draws into the effect textures fails the run.
    World().onSound = [] { EftVram_SetCursor(0x2C10, 0x2A10); };
    EXPECT_EXIT(Pass(), testing::ExitedWithCode(3),
                "^tag held-frame audit FAILED: wait modified effect cursors or AI\n$");
    // Without KRV_RENDER_TEST nothing is judged.
    Test_ClearSwitches();
    Env({"KRV_TAG_RENDER_AUDIT=1"});
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; i++) ASSERT_EQ(Pass(), kTagHeld);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    World().onSound = nullptr;
    EftVram_Term();
}

TEST_F(TagFixtureOnline, CapturesComeOnTheirFrames) {
    struct Case {
        const char *sw;
        unsigned frames;
        int captures;
    };
    const Case cases[] = {
        {"KRV_TAG_RENDER_SEQUENCE=1", 599, 0},
        {"KRV_TAG_RENDER_SEQUENCE=1", 700, 60},
        {"KRV_TAG_ONLINE_CAPTURE=1", 1049, 0},
        {"KRV_TAG_ONLINE_CAPTURE=1", 1200, 1},
    };
    for (const Case &c : cases) {
        World_Reset();
        TagFixture_ResetForTest();
        Env({"KRV_RENDER_TEST=1", c.sw});
        Room().delay = 0;
        RunTo(c.frames);
        EXPECT_EQ(Notes("Port_TagCapture"), c.captures) << c.sw << " to " << c.frames;
    }
    // Without KRV_RENDER_TEST no picture is asked for.
    World_Reset();
    TagFixture_ResetForTest();
    Env({"KRV_TAG_RENDER_SEQUENCE=1", "KRV_TAG_ONLINE_CAPTURE=1"});
    Room().delay = 0;
    RunTo(1100);
    EXPECT_EQ(Notes("Port_TagCapture"), 0);
}
}  // namespace

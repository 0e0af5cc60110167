// The front door: renderer mode, the render thread and its jobs, the frozen copy of a frame.
#include <atomic>
#include <chrono>
#include <string>

#include "gs_fixture.h"

namespace {
using Writes = std::vector<std::pair<u32, u64>>;

struct ModeCase {
    const char *name;
    const char *qorGs;  // null: unset
    int initResult;     // what the draw layer's start returns
    // `on` means packets reach the registers, and `gpu` means the draw layer is in use. Software
    // mode is `on` without `gpu`.
    bool on, gpu;
};
class ModeTest : public GsFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, FirstPacketDecidesTheMode) {
    const ModeCase &c = GetParam();
    Start(c.qorGs, "0");
    // Has to come before the first Reg call, because that packet starts the draw layer and fixes
    // the mode.
    FakeDraw_SetInitResult(c.initResult);
    EXPECT_EQ(FakeDraw_Log().inits, 0) << "nothing starts before the first packet";
    Reg(kGsTest_1, 0x1234);
    EXPECT_EQ(GsGpu_Enabled(), c.gpu ? 1 : 0);
    EXPECT_EQ(gGs.test[0].raw, c.on ? 0x1234u : 0u);
    EXPECT_EQ(Gs_Mode() != kGsModeOff, c.on);
    // Changing the variable and resetting the environment layer after the first packet must have
    // no effect: a mode that was off still leaves the register at 0.
    setenv("QOR_GS", "soft", 1);
    Port_EnvResetForTest();
    Reg(kGsTest_1, 0x5678);
    EXPECT_EQ(gGs.test[0].raw, c.on ? 0x5678u : 0u) << "the decision is final";
}
const ModeCase kModes[] = {
    {"UnsetWithDiscDataIsGpu", nullptr, 1, true, true},
    {"Gpu", "gpu", 1, true, true},
    {"GpuThatCannotStartDrawsInSoftware", "gpu", 0, true, false},
    {"Soft", "soft", 1, true, false},
    {"AnyOtherValueIsSoft", "reference", 1, true, false},
    {"None", "none", 1, false, false},
    {"Off", "off", 1, false, false},
    {"Zero", "0", 1, false, false},
};
INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::ValuesIn(kModes),
                         [](const auto &info) { return std::string(info.param.name); });

struct ThreadCase {
    const char *name;
    int cores;
    const char *thread;  // "QOR_GS_THREAD", null: unset
    const char *api;     // "QOR_GPU_API", null: unset
    bool threaded;
};
class ThreadChoiceTest : public GsFixture, public ::testing::WithParamInterface<ThreadCase> {};

TEST_P(ThreadChoiceTest, RenderThreadIsMadeWhenAllowed) {
    const ThreadCase &c = GetParam();
    Start("gpu", c.thread);
    // The API variable and the core count must be in place before TurnOn, which makes the choice
    // and starts the draw layer.
    if (c.api) setenv("QOR_GPU_API", c.api, 1);
    Port_EnvResetForTest();
    Gs_SetCoreCountForTest(c.cores);
    TurnOn();
    EXPECT_EQ(Gs_RenderThreaded(), c.threaded ? 1 : 0);
    EXPECT_EQ(GsGpu_Enabled(), 1);
    FakeDrawLog log = FakeDraw_Log();
    EXPECT_EQ(log.inits, 1);
    EXPECT_EQ(log.initThread != std::this_thread::get_id(), c.threaded) << "the draw layer starts on its thread";
    EXPECT_EQ(Gs_OnRenderThread(), 0);
}
// Two cores are too few unless "1" forces the thread, and "0" turns it off even with eight. OpenGL
// is never threaded here, whatever the thread switch says.
const ThreadCase kThreads[] = {
    {"ManyCores", 8, nullptr, nullptr, true},
    {"TwoCores", 2, nullptr, nullptr, false},
    {"TwoCoresForced", 2, "1", nullptr, true},
    {"SwitchedOff", 8, "0", nullptr, false},
    {"OpenGl", 8, nullptr, "gl", false},
    {"OpenGlEvenWhenForced", 8, "1", "opengl", false},
};
INSTANTIATE_TEST_SUITE_P(Choice, ThreadChoiceTest, ::testing::ValuesIn(kThreads),
                         [](const auto &info) { return std::string(info.param.name); });

class RenderThreadTest : public GsFixture {
protected:
    void SetUp() override {
        Start("gpu", "1");
        // Draws are passed on to the software renderer as well, so a test can check the pixels in
        // video memory.
        FakeDraw_SetForwardToSoft(true);
        TurnOn();
        ASSERT_EQ(Gs_RenderThreaded(), 1);
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave the render thread held. It is let go
        // before the base class tears down, which could otherwise wait on it.
        FakeDraw_Hold(false);
        GsFixture::TearDown();
    }
    // One frame: a plain 512-wide frame set-up and a sprite; returns the first tag.
    u32 Frame(GsPktBuf &p, u64 colour, u32 x1) {
        Writes w = {{kGsFrame_1, GsFrame{}.set_fbw(8).raw},
                    {kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw},
                    {kGsXyoffset_1, 0},
                    {kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_zmsk(1).raw},
                    {kGsTest_1, 0},
                    {kGsPrim, 6},
                    {kGsRgbaq, colour},
                    {kGsXyz2, Xyz(0, 0)},
                    {kGsXyz2, Xyz(static_cast<float>(x1), 8)}};
        // The tag counts 11 quadwords: one of four VIF codes, the GIF tag and nine register
        // writes. The three NOPs put DIRECT in the last word of its quadword, so its data starts
        // on a quadword boundary; DIRECT itself counts the 10 that follow.
        u32 t = p.dmaTag(kTagEnd, static_cast<u32>(w.size()) + 2);
        p.vif(kVifNop);
        p.vif(kVifNop);
        p.vif(kVifNop);
        p.vif(kVifDirect, 0, static_cast<u32>(w.size()) + 1);
        p.gifTag(static_cast<u32>(w.size()), kFlgPacked, 1, 0xE);
        for (auto &r : w) p.ad(r.first, r.second);
        return t;
    }
};

// The hand-off returns while the render thread is still at the frame, and the frame is drawn
// from the copy made at the hand-off, not from the game's buffer.
TEST_F(RenderThreadTest, HandOffReturnsAtOnceAndDrawsTheFrozenCopy) {
    GsPktBuf p;
    u32 t = Frame(p, Rgba(0x10, 0x20, 0x30, 0x80), 8);
    // The hold is set before the hand-off; otherwise the frame could be finished before the buffer
    // is overwritten below.
    FakeDraw_Hold(true);
    Port_GsVif1Chain(t, 0);
    ASSERT_TRUE(FakeDraw_WaitHeld(10000)) << "the render thread took the frame";
    // With 1 the call only asks and returns 1 while a job runs; with 0 it waits for the work to
    // end and returns 0.
    EXPECT_EQ(Gs_SyncPath(1), 1) << "a job is in progress";
    GsPktBuf other;  // the game reuses its buffer for a different frame
    Frame(other, Rgba(0xEE, 0xEE, 0xEE, 0xEE), 100);
    // Both frames have the same number of words, so the copy replaces the whole first frame,
    // including the colour and the right edge of 100.
    memcpy(p.at<void>(p.base()), other.at<void>(other.base()), other.here() - other.base());
    FakeDraw_Hold(false);
    EXPECT_EQ(Gs_SyncPath(0), 0);
    EXPECT_EQ(Gs_SyncPath(1), 0);
    FakeDrawLog log = FakeDraw_Log();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_NE(log.draws[0].thread, std::this_thread::get_id());
    EXPECT_EQ(FloatBits(log.draws[0].v[1].x), FloatBits(8.0f));
    EXPECT_EQ(log.draws[0].v[1].r, 0x10);
    EXPECT_EQ(log.frameEnds, 1);
    EXPECT_EQ(gGsFrame, 1u);
    // The sprite covers x 0 to 7, and row 3 lies inside its 8 rows. Rgba(0x10, 0x20, 0x30, 0x80)
    // is stored with red in the lowest byte, hence 0x80302010.
    for (u32 x = 0; x < 10; x++) EXPECT_EQ(Gs_VramRead(0, 8, kPsmCt32, x, 3), x < 8 ? 0x80302010u : 0u) << x;
}

// The next hand-off waits for the previous frame's job.
TEST_F(RenderThreadTest, NextHandOffWaitsForThePreviousFrame) {
    GsPktBuf p;
    u32 t = Frame(p, Rgba(1, 2, 3, 4), 4);
    FakeDraw_Hold(true);
    Port_GsVif1Chain(t, 0);
    ASSERT_TRUE(FakeDraw_WaitHeld(10000));
    std::atomic<bool> returned{false};
    // The second hand-off gets a thread of its own because it blocks: only this test can release
    // the first frame, so calling it here would hang.
    std::thread game([&] {
        Port_GsVif1Chain(t, 0);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    // Lets the held frame go but keeps the hold on, so the second frame stops in the same place
    // and can be waited for.
    FakeDraw_Release();
    ASSERT_TRUE(FakeDraw_WaitHeld(10000)) << "the second frame reached the render thread";
    game.join();
    EXPECT_TRUE(returned.load());
    // The hold must end before Gs_SyncPath(0), which waits for the frame that is still held.
    FakeDraw_Hold(false);
    Gs_SyncPath(0);
    EXPECT_EQ(FakeDraw_Log().draws.size(), 2u);
    EXPECT_EQ(gGsFrame, 2u);
}

TEST_F(RenderThreadTest, RegisterWritesAndGifTransfersRunOnTheRenderThread) {
    // Drops the writes logged while the mode was turned on, so that exactly the two writes below
    // remain, in their order.
    ClearRegs();
    Gs_RegWrite(kGsTest_1, 0x77);
    Reg(kGsTexa, 0x88);
    Writes w = RegWrites();
    ASSERT_EQ(w, (Writes{{kGsTest_1, 0x77}, {kGsTexa, 0x88}}));
    RegLog &log = Regs();
    std::lock_guard<std::mutex> lk(log.lock);
    for (const std::thread::id &id : log.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(RenderThreadTest, NetworkWaitKeepsPresentingTheHeldPictureFromTheThread) {
    Gs_NetworkWait(1);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FakeDraw_Log().holds < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(FakeDraw_Log().holds, 3);
    Gs_NetworkWait(0);
    Gs_SyncPath(0);
    int holds = FakeDraw_Log().holds;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // One more picture is allowed, for a present that was already under way when the count was
    // read.
    EXPECT_LE(FakeDraw_Log().holds, holds + 1);
}

class UnthreadedTest : public GsFixture {
protected:
    void SetUp() override {
        Start("gpu", "0");
        TurnOn();
    }
};

TEST_F(UnthreadedTest, NetworkWaitPresentsTheHeldPictureAtOnce) {
    Gs_NetworkWait(1);
    EXPECT_EQ(FakeDraw_Log().holds, 1);
    Gs_NetworkWait(0);
    EXPECT_EQ(FakeDraw_Log().holds, 1);
    EXPECT_EQ(Gs_SyncPath(0), 0);
    EXPECT_EQ(Gs_SyncPath(1), 0);
}

// On the GIF channel there is no call stack: call and ret are walked like cnt.
TEST_F(UnthreadedTest, GifChainWalksCallAndRetStraightThrough) {
    GsPktBuf p;
    // Sends one block of two quadwords, a GIF tag and one RGBAQ write. The value numbers the
    // block, so the log shows which blocks were walked and in what order.
    auto block = [&](u32 id, u32 addr, u64 value) {
        p.dmaTag(id, 2, addr);
        p.gifTag(1, kFlgPacked, 1, 0xE);
        p.ad(kGsRgbaq, value);
    };
    u32 first = p.here();
    block(kTagCnt, 0, 1);
    block(kTagCall, 0x100, 2);  // the address is not followed
    block(kTagRet, 0, 3);       // nor is there anything to return to
    GsPktBuf data;
    data.gifTag(1, kFlgPacked, 1, 0xE);
    data.ad(kGsRgbaq, 4);
    // The ref tag takes its two quadwords from the other buffer, and the walk then goes on with
    // the tag right behind it. The block with value 9 lies after the end tag and must not appear.
    p.dmaTag(kTagRef, 2, data.base());
    block(kTagEnd, 0, 5);
    block(kTagCnt, 0, 9);
    ClearRegs();
    Port_GsGifChannel(first, 0, 1);
    EXPECT_EQ(RegWrites(), (Writes{{kGsRgbaq, 1}, {kGsRgbaq, 2}, {kGsRgbaq, 3}, {kGsRgbaq, 4}, {kGsRgbaq, 5}}));
}

TEST_F(UnthreadedTest, GifTransferOutsideTheGameMemoryIsRefused) {
    testing::internal::CaptureStderr();
    Port_GsGifChannel(0x40, 4, 0);
    // Two quadwords from 0xFFFFFFF0 end at 0x10 once the 32-bit sum wraps, so a check of the end
    // address alone would not catch this transfer.
    Port_GsGifChannel(0xFFFFFFF0, 2, 0);
    Port_GsGifChannel(0x40, 0, 1);
    std::string err = testing::internal::GetCapturedStderr();
    int lines = 0;
    for (char ch : err) lines += ch == '\n';
    EXPECT_EQ(lines, 3) << err;
}
}  // namespace

#include <cstring>

#include "gfx/ot.h"
#include "gfx_fixture.h"

namespace {
int Ready() { return 1; }
int NotReady() { return 0; }

class OtTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Ot_ResetForTest();
        Ot_SetStageReadyForTest(Ready);
        Ot_Init();
    }
    void TearDown() override {
        Ot_Term();
        Ot_SetStageReadyForTest(nullptr);
        GfxTest::TearDown();
    }
    // A packet from the pool writing RGBAQ = tag, linked into bucket b of layer l.
    static OtPrim *Link(int b, int l, u64 tag, u32 extraQwc = 0) {
        auto *h = static_cast<OtPrim *>(Ot_Alloc(static_cast<int>(48 + 16 * extraQwc)));
        h->qwc = static_cast<u16>(2 + extraQwc);
        h->tagId = 0x2000;
        h->next = 0;
        auto *q = reinterpret_cast<GsQword *>(h + 1);
        q[0].d[0] = Gif_Tag(1 + extraQwc, 1, 0, 1);
        q[0].d[1] = kGifAd;
        for (u32 i = 0; i <= extraQwc; i++) {
            q[1 + i].d[0] = tag;
            q[1 + i].d[1] = kGsRgbaq;
        }
        Ot_Add(h, Ot_Entry(b, l));
        return h;
    }
};

TEST_F(OtTest, AFrameWithNothingLinkedSendsNothing) {
    Ot_Draw();
    EXPECT_EQ(Used(), 0u);
    EXPECT_EQ(gOtHead, 0u);
    EXPECT_EQ(gOtTail, 0u);
}

TEST_F(OtTest, BucketsDrawBackToFrontLayerZeroFirstAndEntriesInOrderAdded) {
    Link(5, 0, 1);     // slot 6, layer 0
    Link(4, 1, 2);     // slot 5, layer 1
    Link(4, 0, 3);     // slot 5, layer 0
    Link(4, 0, 4);     // slot 5, layer 0, added later
    Link(-7, 0, 5);    // clamped to bucket 0
    Link(9000, 1, 6);  // clamped to bucket 4,095
    Ot_Draw();
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.WritesTo(kGsRgbaq), (std::vector<u64>{5, 3, 4, 2, 1, 6}));
    // The environment, then each non-empty entry's head (its layer's blending), then the restore.
    EXPECT_EQ(f.WritesTo(kGsAlpha_1), (std::vector<u64>{0x44, 0x44, 0x44, 0x48, 0x44, 0x48, 0x44}));
    EXPECT_EQ(f.WritesTo(kGsAlpha_2), (std::vector<u64>{0x44, 0x42, 0x42, 0x49, 0x42, 0x49, 0x44}));
    // Sent once, then emptied: the next frame sends nothing.
    u32 used = Used();
    Ot_Draw();
    EXPECT_EQ(Used(), used);
}

TEST_F(OtTest, SendIsOneDirectBlockInsideTheFixedEnvironment) {
    Link(10, 0, 7);
    Ot_Draw();
    PktFrame f = Pending();
    ASSERT_EQ(f.tags.size(), 4u);  // and the closing end tag
    EXPECT_EQ(f.tags[0].qwc, 22u);
    EXPECT_EQ(f.tags[1].vif[1], kVifCodeDirect | (3 + 2));  // one head and one packet
    EXPECT_EQ(f.tags[2].qwc, 8u);
    EXPECT_EQ(f.WritesTo(kGsTest_1), (std::vector<u64>{0x5000C, 0x70000}));
    EXPECT_EQ(f.WritesTo(kGsScissor_1), (std::vector<u64>{511ull << 16 | 447ull << 48}));
}

TEST_F(OtTest, LayerAlphaRebuildsEveryHeadOfThatLayer) {
    Ot_SetLayerAlpha(1, 0x68);
    Link(0, 1, 1);
    Link(3000, 1, 2);
    Link(3000, 0, 3);
    Ot_Draw();
    PktFrame f = Pending();
    EXPECT_EQ(f.WritesTo(kGsAlpha_1), (std::vector<u64>{0x44, 0x68, 0x44, 0x68, 0x44}));
    EXPECT_EQ(f.WritesTo(kGsAlpha_2), (std::vector<u64>{0x44, 0x49, 0x42, 0x49, 0x44}));
}

TEST_F(OtTest, WithoutAReadyStageTheFrameIsDroppedAndTheTableEmptied) {
    Ot_SetStageReadyForTest(NotReady);
    Link(1, 0, 1);
    Ot_Draw();
    EXPECT_EQ(Used(), 0u);
    Ot_SetStageReadyForTest(Ready);
    Ot_Draw();
    EXPECT_EQ(Used(), 0u);
}

TEST_F(OtTest, ThePoolsEndIsKeptAndTheSlotTableSurvives) {
    const OtTable *t = Port_Ptr<OtTable>(gOt);
    EXPECT_EQ(Ot_GetCapacity(), kOtPoolBytes - 16);
    Link(2, 0, 1);
    ASSERT_NE(Ot_Alloc(static_cast<int>(kOtPoolBytes - 48 - 48)), nullptr);
    OtPrim *last = Link(2, 0, 2);  // exactly the pool's last 48 bytes
    EXPECT_EQ(Port_Addr(last) + 48, t->pool + t->poolSize);
    OtPrim *over = Link(2, 0, 3);  // past the end: discarded, not linked
    EXPECT_TRUE(Ot_IsDiscard(over));
    EXPECT_TRUE(Ot_IsDiscard(Ot_NewHead(0)));
    EXPECT_EQ(gOtCur, t->pool + t->poolSize);
    const OtSlot *slots = Port_Ptr<OtSlot>(gOtFirst);
    for (u32 i = 0; i < kOtSlots; i++)
        for (int l = 0; l < 2; l++)
            ASSERT_EQ(slots[i].layer[l].head, t->headPool[l] + i * kOtHeadBytes) << "slot " << i;
    Ot_Draw();
    EXPECT_EQ(Pending().WritesTo(kGsRgbaq), (std::vector<u64>{1, 2}));
    // The next frame has the whole pool again.
    EXPECT_EQ(gOtCur, t->pool);
    EXPECT_FALSE(Ot_IsDiscard(Ot_Alloc(64)));
}

TEST_F(OtTest, ATableLargerThanThePacketBufferHasRoomForIsDroppedWhole) {
    // Leave 4 KiB in the packet buffer, then link 8 KiB of packets.
    int free = Dma_GetFreeSize();
    Dma_Alloc(free - 4096);
    u32 used = Used();
    Link(1, 0, 1, 500);
    Ot_Draw();
    EXPECT_EQ(Used(), used);
    EXPECT_GT(Dma_GetFreeSize(), 0);  // the frame's other packets are not dropped
    // A table that fits is sent.
    Link(1, 0, 2);
    Ot_Draw();
    EXPECT_EQ(Used(), used + kOtEnvBytes + 16 + 48 + 32 + kOtRestoreBytes);  // head and packet payloads
}
}  // namespace

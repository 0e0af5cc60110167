/*
 * Builds the DMA packets that call or load VU1 programs and reads them back quadword by quadword,
 * then checks the program blocks' layout and the animation of a node. Two parameterised suites
 * share one pattern: a table row holds a function that builds the packet and the sizes and
 * addresses expected in it. The row's function runs inside the test body, after the fixture has
 * set up the DMA buffer, and the result is compared with the start of that buffer and with the
 * number of bytes used. The node tests build their own node and key track on the heap and step
 * them by frame.
 */
#include <cstring>
#include <functional>

#include "battle/object/btl_obj.h"
#include "gfx/vu1pkt.h"
#include "gfx_fixture.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
// Stands for the address of a chain to call. Some programs enter it further on: 96 bytes in for
// programs 1 and 2, 240 bytes in for program 8.
constexpr GAddr kChain = 0x00500000;

struct CallCase {
    const char *name;
    // Held as a function so that the packet is built when the test runs, not while the table is
    // being registered.
    std::function<GsQword *()> call;
    // d counts the data quadwords between the tag and the closing quadword. base and offset set up
    // VU1's double buffer, which must fit in its 1024 quadwords: program 0 uses 34 + 2 * 495 =
    // 1024.
    u32 d, base, offset;
    GAddr target;
};

class Vu1CallTest : public GfxTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(Vu1CallTest, CallTagDataAndStartQuadword) {
    const CallCase &c = GetParam();
    GsQword *p = c.call();
    // One tag quadword, d of data and one closing quadword: program 7 with d = 13 takes 15
    // quadwords, or 240 bytes.
    EXPECT_EQ(Used(), 16 * (c.d + 2));
    ASSERT_EQ(Port_Addr(p), gDmaBuf[gDmaBufIdx]);
    // A DMA call tag whose count leaves out the tag's own quadword. Program 0 has 34 data
    // quadwords and the closing one, so the word is 0x50000023.
    EXPECT_EQ(p->w[0], 0x50000000u | (c.d + 1));
    EXPECT_EQ(p->w[1], c.target);
    EXPECT_EQ(p->w[2], kVifCodeFlushe);
    // The unpack code carries the number of quadwords in bits 16 to 23, so d = 11 gives
    // 0x6C0B0000. With no data the word must be zero, a VIF no-op, because a count of 0 would mean
    // 256 quadwords.
    EXPECT_EQ(p->w[3], c.d ? 0x6C000000u | c.d << 16 : 0u);
    const GsQword &last = p[1 + c.d];
    // The closing quadword starts the program and then sets base and offset for the data that
    // follows in the called chain.
    EXPECT_EQ(last.w[0], 0x15000000u);
    EXPECT_EQ(last.w[1], 0x03000000u | c.base);
    EXPECT_EQ(last.w[2], 0x02000000u | c.offset);
    EXPECT_EQ(last.w[3], 0u);
}

Mtx44 Ident() {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Vu1CallTest,
    ::testing::Values(CallCase{"p0", [] { return Vu1Pkt_CallProg0(kChain); }, 34, 34, 495, kChain},
                      CallCase{"p1", [] { return Vu1Pkt_CallProg1(kChain); }, 34, 34, 495, kChain + 96},
                      CallCase{"p2", [] { return Vu1Pkt_CallProg2(kChain); }, 11, 19, 502, kChain + 96},
                      CallCase{"p4", [] { return Vu1Pkt_CallProg4(kChain); }, 0, 141, 436, kChain},
                      CallCase{"p5",
                               [] {
                                   Mtx44 m = Ident();
                                   return Vu1Pkt_CallProg5(kChain, &m);
                               },
                               4, 141, 436, kChain},
                      CallCase{"p6", [] { return Vu1Pkt_CallProg6(kChain); }, 0, 146, 434, kChain},
                      CallCase{"p7", [] { return Vu1Pkt_CallProg7(kChain, 9); }, 13, 13, 505, kChain},
                      CallCase{"p8", [] { return Vu1Pkt_CallProg8(Port_Ptr<Vu1Node>(kChain)); }, 10, 18, 503,
                               kChain + 240}),
    [](const auto &info) { return std::string(info.param.name); });

struct LoadCase {
    const char *name;
    std::function<GsQword *()> load;
    // The program block that the leading ref tag must point at; program 2 has two of them, chosen
    // by its argument.
    Vu1Block block;
    u32 d, base, offset;
};

class Vu1LoadTest : public GfxTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Vu1LoadTest, RefToTheBlockThenConstantsThenBaseAndOffset) {
    const LoadCase &c = GetParam();
    GsQword *p = c.load();
    const GsQword *ref = Port_Ptr<GsQword>(gDmaBuf[gDmaBufIdx]);
    // A load is one quadword longer than a call with the same d, for the ref tag in front: program
    // 0 takes 16 + 16 * 36 = 592 bytes.
    EXPECT_EQ(Used(), 16 + 16 * (c.d + 2));
    // The builder returns the second quadword, past the ref tag, whereas the call builders return
    // the first.
    EXPECT_EQ(p, ref + 1);
    // The ref tag makes the DMA fetch the program from where it lies, so the packet holds only its
    // address and its size in quadwords.
    EXPECT_EQ(ref->d[0], Dma_Tag(kDmaTagRef, kVu1BlockBytes[c.block] / 16, Vu1_Block(c.block)));
    EXPECT_EQ(ref->d[1], 0u);
    EXPECT_EQ(p->d[0], Dma_Tag(kDmaTagCnt, c.d + 1, 0));
    EXPECT_EQ(p->w[2], kVifCodeFlushe);
    EXPECT_EQ(p->w[3], 0x6C000000u | c.d << 16);
    const GsQword &last = p[1 + c.d];
    // Unlike a call, a load ends without a start code: it puts the program and constants in place
    // and runs nothing.
    EXPECT_EQ(last.w[0], 0u);
    EXPECT_EQ(last.w[1], 0x03000000u | c.base);
    EXPECT_EQ(last.w[2], 0x02000000u | c.offset);
}

INSTANTIATE_TEST_SUITE_P(Programs, Vu1LoadTest,
                         ::testing::Values(LoadCase{"p0", [] { return Vu1Pkt_LoadProg0(); }, kVu1Prog0, 34, 34, 495},
                                           LoadCase{"p2", [] { return Vu1Pkt_LoadProg2(0); }, kVu1Prog2, 19, 19, 502},
                                           LoadCase{"p2alt", [] { return Vu1Pkt_LoadProg2(1); }, kVu1Prog2Alt, 19, 19,
                                                    502},
                                           LoadCase{"p4",
                                                    [] {
                                                        Mtx44 m = Ident();
                                                        return Vu1Pkt_LoadProg4(&m);
                                                    },
                                                    kVu1Prog4, 12, 141, 436},
                                           LoadCase{"p7", [] { return Vu1Pkt_LoadProg7(); }, kVu1Prog7, 13, 13, 505},
                                           LoadCase{"p8", [] { return Vu1Pkt_LoadProg8(); }, kVu1Prog8, 18, 18, 503}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Vu1Blocks, LieOneAfterAnotherIn16ByteSteps) {
    GAddr at = Vu1_Block(kVu1Prog0);
    EXPECT_EQ(at % 16, 0u);
    // Each block must begin where the sizes before it end, so the enum order is also the order in
    // memory.
    for (int b = 0; b < kVu1BlockCount; b++) {
        EXPECT_EQ(Vu1_Block(static_cast<Vu1Block>(b)), at) << b;
        at += kVu1BlockBytes[b];
    }
}

// Node trees: one node with a track of keys at frames 10 and 20.
class Vu1NodeTest : public GfxTest {
protected:
    Vu1Node *node;
    Vu1Track *track;
    void SetUp() override {
        GfxTest::SetUp();
        Vu0_Init();
        GAddr a = Heap_Alloc(512, 64, 0, kHeapAny);
        // The heap block is cleared because the test fills in only a few of the node's fields.
        memset(Port_Ptr(a), 0, 512);
        node = Port_Ptr<Vu1Node>(a);
        node->last = 1;
        node->pos = Vec4{F32(0x40A00000), kZero, kZero, kZero};  // 5
        GAddr t = Heap_Alloc(128, 16, 0, kHeapAny);
        memset(Port_Ptr(t), 0, 128);
        track = Port_Ptr<Vu1Track>(t);
        // The keys follow directly after the track header, so stepping one Vu1Track forward gives
        // the first key.
        auto *k = reinterpret_cast<Vu1Key *>(track + 1);
        k[0].frame = 10;
        k[0].pos[0] = kZero;
        k[1].frame = 20;
        k[1].pos[0] = F32(0x41200000);  // 10
        // A w of 2 at frame 20 shows whether rotation w is copied from the key: the test expects
        // one even there.
        k[1].rot[3] = F32(0x40000000);
    }
};

TEST_F(Vu1NodeTest, KeysAreTakenOnTheirFramesInterpolatedBetweenAndKeptOutside) {
    // Starts at 7 because neither the keys nor the blends tested give it, so a 7 afterwards means
    // the position was left alone. SetUp's 5 would not do, being also the value halfway between
    // the keys.
    const Vec4 kept{F32(0x40E00000), kZero, kZero, kZero};  // 7
    struct Case {
        u16 keys;
        u32 frame;
        u32 x;  // pos.x bits after the step
    } cases[] = {{2, 10, 0},          {2, 20, 0x41200000}, {2, 12, 0x40000000}, {2, 15, 0x40A00000},
                 {2, 25, 0x40E00000}, {1, 10, 0x40E00000}, {0, 10, 0x40E00000}};
    Mtx44 identity;
    Mtx_StoreIdentity(&identity);
    // Frame 12 lies 2/10 of the way from 0 to 10 and gives 2; frame 15 gives 5. Past the last key,
    // or with fewer than two keys, the position stays 7, even on frame 10 exactly.
    for (const Case &c : cases) {
        node->pos = kept;
        node->rot = Vec4{};
        // This header field holds the number of keys, so the same two stored keys serve for counts
        // of 2, 1 and 0.
        track->h[5] = c.keys;
        Vu1Node_Animate(node, track, &identity, c.frame);
        EXPECT_EQ(node->pos.x.bits, c.x) << c.keys << " keys, frame " << c.frame;
        // kept has w = 0, so w must be set to one even in the cases that leave x alone.
        EXPECT_EQ(node->pos.w.bits, kOne.bits);
        EXPECT_EQ(node->rot.w.bits, kOne.bits);
        // The node's world matrix carries its position.
        EXPECT_EQ(node->world.m[3][0].bits, c.x);
    }
}
}  // namespace

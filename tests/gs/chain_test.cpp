// DMA chain walk and VIF1 codes, seen through the GS register writes they produce.
#include <functional>
#include <string>

#include "gs/chip/gs_private.h"
#include "gs/chip/gs_vu1.h"
#include "gs_fixture.h"
#include "support/test_support.h"

namespace {
using Writes = GsWrites;

// A tag whose data follows it, holding the writes; returns the tag's address.
u32 Block(GsPktBuf &p, u32 id, u32 addr, const Writes &w) {
    u32 t = p.dmaTag(id, 0, addr);
    p.setTag(t, DirectAd(p, w), addr);
    return t;
}

// Data somewhere else (for ref, refs and refe): returns its address and quadwords.
std::pair<u32, u32> Data(GsPktBuf &p, const Writes &w) {
    u32 a = p.pad16();
    return {a, DirectAd(p, w)};
}

Writes Ids(std::initializer_list<u64> ids) {
    Writes w;
    for (u64 id : ids) w.emplace_back(kGsRgbaq, id);
    return w;
}

int GsLines(const std::string &err) {
    int n = 0;
    for (size_t at = err.find("gs: "); at != std::string::npos; at = err.find("gs: ", at + 1)) n++;
    return n;
}

class ChainTest : public GsFixture {
protected:
    void SetUp() override { Start("soft"); }
};

class ChainTteTest : public ChainTest, public ::testing::WithParamInterface<bool> {};

// cnt -> next -> call -> (cnt, ret) -> end, each block with DIRECT GIF data.
TEST_P(ChainTteTest, RegisterWritesComeInChainOrder) {
    bool tte = GetParam();
    GsPktBuf p;
    u32 t0 = Block(p, kTagCnt, 0, {{kGsFrame_1, 0x80070}, {kGsTest_1, 0x30000}});
    u32 t1 = Block(p, kTagNext, 0, {{kGsAlpha_1, 0x44}});
    p.skip(64);  // never walked
    u32 l1 = p.pad16();
    p.setTag(t1, 3, l1);
    u32 call = Block(p, kTagCall, 0, {{kGsZbuf_1, 0x1000070}});
    Block(p, kTagEnd, 0, {{kGsScissor_1, 0x01BF000001FF0000}});
    u32 sub = Block(p, kTagCnt, 0, {{kGsXyoffset_1, 0x0000720000007000}});
    Block(p, kTagRet, 0, {{kGsPrmode, 0x10}, {kGsTexa, 0x80}});
    p.setTag(call, 3, sub);
    (void)t0;

    Port_GsVif1Chain(p.base(), tte);

    Writes want = {{kGsFrame_1, 0x80070}, {kGsTest_1, 0x30000},           {kGsAlpha_1, 0x44},
                   {kGsZbuf_1, 0x1000070}, {kGsXyoffset_1, 0x0000720000007000}, {kGsPrmode, 0x10},
                   {kGsTexa, 0x80},        {kGsScissor_1, 0x01BF000001FF0000}};
    EXPECT_EQ(RegWrites(), want);
    EXPECT_EQ(GsPkt_DecodeChain(p.base(), tte).regs(), want);
    EXPECT_EQ(gGs.frame[0], GsFrame{0x80070});
}

// With the tag transfer on, the tag's upper words are VIF codes: here they start the DIRECT.
TEST_F(ChainTest, TagWordsGoThroughTheVifWithTte) {
    GsPktBuf p;
    u32 t = p.dmaTag(kTagEnd, 3, 0, GsPkt_Vif(kVifNop, 0, 0), GsPkt_Vif(kVifDirect, 0, 3));
    p.gifTag(2, kFlgPacked, 1, 0xE);
    p.ad(kGsTest_1, 0x70000);
    p.ad(kGsTexa, 0x8000);
    Port_GsVif1Chain(t, 1);
    Writes want = {{kGsTest_1, 0x70000}, {kGsTexa, 0x8000}};
    EXPECT_EQ(RegWrites(), want);
    EXPECT_EQ(GsPkt_DecodeChain(t, true).regs(), want);
}

TEST_F(ChainTest, FrameCounterAdvancesOncePerLiveFrame) {
    GsPktBuf p;
    u32 t = Block(p, kTagEnd, 0, Ids({1}));
    EXPECT_EQ(gGsFrame, 0u);
    Port_GsVif1Chain(t, 0);
    EXPECT_EQ(gGsFrame, 1u);
    gPortResim = 1;
    Port_GsVif1Chain(t, 0);
    EXPECT_EQ(gGsFrame, 1u) << "a re-simulated frame is not a new frame";
    EXPECT_EQ(gGsResim, 1);
    gPortResim = 0;
    Port_GsVif1Chain(t, 0);
    EXPECT_EQ(gGsFrame, 2u);
    EXPECT_EQ(RegWrites().size(), 3u) << "register writes of a re-simulated list still happen";
}

// A draw layer built against another form of the table is refused with one line and the table
// registered before stays in use.
TEST_F(ChainTest, DrawTableOfAnotherSizeOrVersionIsRefused) {
    struct Case {
        const char *name;
        u32 size, version;
        int taken;
    } cases[] = {
        {"matching", sizeof(GsDrawOps), kGsDrawOpsVersion, 1},
        {"smaller", sizeof(GsDrawOps) - 8, kGsDrawOpsVersion, 0},
        {"older", sizeof(GsDrawOps), kGsDrawOpsVersion - 1, 0},
        {"newer", sizeof(GsDrawOps), kGsDrawOpsVersion + 1, 0},
    };
    for (const Case &c : cases) {
        GsDrawOps ops = *FakeDraw_Ops();
        ops.size = c.size;
        ops.version = c.version;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Gs_SetDrawOps(&ops), c.taken) << c.name;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(GsLines(err), c.taken ? 0 : 1) << c.name << ": " << err;
        EXPECT_EQ(gGsGpuOps == &ops, c.taken == 1) << c.name;
        Gs_SetDrawOps(FakeDraw_Ops());
    }
}

struct TagCase {
    const char *name;
    std::function<u32(GsPktBuf &)> build;  // returns the first tag
    std::vector<u64> ids;                  // block identities in the order their data runs
};

class TagTest : public ChainTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TagTest, BlocksRunInTheDmaControllersOrder) {
    GsPktBuf p;
    u32 start = GetParam().build(p);
    Port_GsVif1Chain(start, 0);
    Writes want;
    for (u64 id : GetParam().ids) want.emplace_back(kGsRgbaq, id);
    EXPECT_EQ(RegWrites(), want);
    EXPECT_EQ(GsPkt_DecodeChain(start, false).regs(), want);
    EXPECT_EQ(gGsFrame, 1u);
}

const TagCase kTagCases[] = {
    {"EndTagDataRuns",
     [](GsPktBuf &p) {
         u32 t = Block(p, kTagCnt, 0, Ids({1}));
         Block(p, kTagEnd, 0, Ids({2}));
         Block(p, kTagCnt, 0, Ids({9}));
         return t;
     },
     {1, 2}},
    {"RefeSendsDataElsewhereAndEnds",
     [](GsPktBuf &p) {
         auto d = Data(p, Ids({1}));
         u32 t = p.dmaTag(kTagRefe, d.second, d.first);
         Block(p, kTagEnd, 0, Ids({9}));
         return t;
     },
     {1}},
    {"RefAndRefsContinueAfterTheTag",
     [](GsPktBuf &p) {
         auto d1 = Data(p, Ids({1}));
         auto d2 = Data(p, Ids({2}));
         u32 t = p.dmaTag(kTagRef, d1.second, d1.first);
         p.dmaTag(kTagRefs, d2.second, d2.first);
         Block(p, kTagEnd, 0, Ids({3}));
         return t;
     },
     {1, 2, 3}},
    {"RetWithEmptyStackEnds",
     [](GsPktBuf &p) {
         u32 t = Block(p, kTagRet, 0, Ids({1}));
         Block(p, kTagCnt, 0, Ids({9}));
         return t;
     },
     {1}},
    {"ThirdNestedCallActsAsNext",
     [](GsPktBuf &p) {
         u32 c0 = Block(p, kTagCall, 0, Ids({1}));
         Block(p, kTagRet, 0, Ids({8}));  // returned to from A's caller; empty stack then: ends
         u32 a = Block(p, kTagCall, 0, Ids({2}));
         Block(p, kTagRet, 0, Ids({7}));
         u32 b = Block(p, kTagCall, 0, Ids({3}));  // two addresses stacked: nothing pushed
         Block(p, kTagEnd, 0, Ids({99}));
         u32 c = Block(p, kTagRet, 0, Ids({4}));
         p.setTag(c0, 3, a);
         p.setTag(a, 3, b);
         p.setTag(b, 3, c);
         return c0;
     },
     {1, 2, 3, 4, 7, 8}},
};
INSTANTIATE_TEST_SUITE_P(Tags, TagTest, ::testing::ValuesIn(kTagCases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Tte, ChainTteTest, ::testing::Bool());

TEST_F(ChainTest, LoopingChainIsCutAfterTheTagLimitWithOneLine) {
    GsPktBuf p;
    u32 t = Block(p, kTagNext, 0, Ids({5}));
    p.setTag(t, 3, t);
    testing::internal::CaptureStderr();
    Port_GsVif1Chain(t, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GsLines(err), 1) << err;
    EXPECT_EQ(RegWrites().size(), 100000u) << "the blocks walked until the cut are processed";
    EXPECT_EQ(gGsFrame, 1u) << "the frame still ends";
}

struct WildCase {
    const char *name;
    u32 id, qwc, addr;
};
class WildChainTest : public ChainTest, public ::testing::WithParamInterface<WildCase> {
protected:
    // The heap range is mapped, so an address inside it is broken by its alignment alone.
    void SetUp() override {
        TestMem_MapGameRegions();
        ChainTest::SetUp();
    }
};

// A tag that leads outside the game's memory or off a quadword boundary cuts the chain there;
// what came before runs.
TEST_P(WildChainTest, IsCutWithOneLineAndNoCrash) {
    GsPktBuf p;
    u32 t = Block(p, kTagCnt, 0, Ids({1}));
    p.dmaTag(GetParam().id, GetParam().qwc, GetParam().addr);
    Block(p, kTagEnd, 0, Ids({2}));
    testing::internal::CaptureStderr();
    Port_GsVif1Chain(t, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GsLines(err), 1) << err;
    EXPECT_EQ(RegWrites(), Ids({1}));
    EXPECT_EQ(gGsFrame, 1u);
}

// The same tag as the first of a chain, and on the GIF channel in chain mode.
TEST_P(WildChainTest, AsFirstTagIsCutWithOneLine) {
    GsPktBuf p;
    u32 t = p.dmaTag(GetParam().id, GetParam().qwc, GetParam().addr);
    testing::internal::CaptureStderr();
    Port_GsVif1Chain(t, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GsLines(err), 1) << err;
    EXPECT_TRUE(RegWrites().empty());
    EXPECT_EQ(gGsFrame, 1u);
}

TEST_P(WildChainTest, OnTheGifChannelIsCutWithOneLine) {
    GsPktBuf p;
    auto block = [&](u32 id, u64 value) {
        p.dmaTag(id, 2);
        p.gifTag(1, kFlgPacked, 1, 0xE);
        p.ad(kGsRgbaq, value);
    };
    u32 t = p.here();
    block(kTagCnt, 1);
    p.dmaTag(GetParam().id, GetParam().qwc, GetParam().addr);
    block(kTagEnd, 2);
    testing::internal::CaptureStderr();
    Port_GsGifChannel(t, 0, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GsLines(err), 1) << err;
    EXPECT_EQ(RegWrites(), Ids({1}));
}
const WildCase kWildCases[] = {
    {"NextToNullPage", kTagNext, 0, 0x100},
    {"NextToTopOfAddressSpace", kTagNext, 0, 0xFFFFFFF0},
    {"RefIntoNullPage", kTagRef, 1, 0x40},
    {"RefWrappingPast4GB", kTagRef, 2, 0xFFFFFFF0},
    {"RefeOutsideTheImage", kTagRefe, 4, 0x0F000000},
    {"RefeFromAnUnalignedAddress", kTagRefe, 0xFF00, 0x0080FFFF},
    {"RefFromAnUnalignedAddress", kTagRef, 1, 0x00400008},
    {"NextToAnUnalignedTag", kTagNext, 0, 0x00400011},
};
INSTANTIATE_TEST_SUITE_P(Wild, WildChainTest, ::testing::ValuesIn(kWildCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The same megabyte referenced again and again: the walk (and the frozen copy of a threaded
// renderer) stops at 64 MiB of data.
class OversizedChainTest : public GsFixture, public ::testing::WithParamInterface<bool> {};
TEST_P(OversizedChainTest, IsCutAt64MiBWithOneLine) {
    bool threaded = GetParam();
    if (threaded) {
        Start("gpu", "1");
    } else {
        Start("soft");
    }
    GsPktBuf data(65535 * 16);
    data.skip(65535 * 16 - 48);
    data.vif(kVifNop);
    data.vif(kVifNop);
    data.vif(kVifNop);
    data.vif(kVifDirect, 0, 2);
    data.gifTag(1, kFlgPacked, 1, 0xE);
    data.ad(kGsRgbaq, 7);
    GsPktBuf p;
    u32 first = p.here();
    for (int i = 0; i < 65; i++) p.dmaTag(kTagRef, 65535, data.base());
    p.dmaTag(kTagEnd, 0);
    testing::internal::CaptureStderr();
    Port_GsVif1Chain(first, 0);
    Gs_SyncPath(0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GsLines(err), 1) << err;
    EXPECT_EQ(RegWrites().size(), 64u);
}
INSTANTIATE_TEST_SUITE_P(Walk, OversizedChainTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Threaded" : "Direct"); });

// Commands with data words: the data is consumed (also when a block boundary splits it), so the
// DIRECT that follows is read as a code. The data words are DIRECT codes themselves, so reading
// them as codes would derail the stream.
struct VifCase {
    const char *name;
    u32 cl, wl;  // STCYCL before the command
    u32 code;
    u32 dataWords;
};
class VifDataTest : public ChainTest, public ::testing::WithParamInterface<std::tuple<VifCase, bool>> {};

TEST_P(VifDataTest, DataIsConsumedWholeAndOnce) {
    const VifCase &c = std::get<0>(GetParam());
    bool split = std::get<1>(GetParam());
    std::vector<u32> words;
    words.push_back(GsPkt_Vif(kVifStcycl, 0, c.wl << 8 | c.cl));
    words.push_back(c.code);
    size_t dataStart = words.size();
    for (u32 i = 0; i < c.dataWords; i++) words.push_back(GsPkt_Vif(kVifDirect, 0, 1));
    size_t dataEnd = words.size();
    words.push_back(GsPkt_Vif(kVifDirect, 0, 2));
    GsGifTag tag;
    tag.set_nloop(1).set_eop(1).set_nreg(1);
    for (u64 v : {tag.raw, static_cast<u64>(0xE), static_cast<u64>(0x5A), static_cast<u64>(kGsRgbaq)}) {
        words.push_back(static_cast<u32>(v));
        words.push_back(static_cast<u32>(v >> 32));
    }
    // Padding in front aligns the stream; a split cuts inside the data when a quadword
    // boundary falls there, else right after the code (the data then starts the next block).
    size_t pad = (4 - words.size() % 4) % 4;
    size_t cut = 0;
    if (split) {
        size_t b = ((dataStart + pad) / 4 + 1) * 4;
        if (b < dataEnd + pad) {
            cut = b;
        } else {
            pad = 2;
            cut = dataStart + pad;
        }
    }
    words.insert(words.begin(), pad, GsPkt_Vif(kVifNop, 0, 0));
    while (words.size() % 4) words.push_back(GsPkt_Vif(kVifNop, 0, 0));
    if (!split) cut = words.size();
    GsPktBuf p;
    u32 t = p.dmaTag(kTagCnt, static_cast<u32>(cut / 4));
    for (size_t i = 0; i < cut; i++) p.word(words[i]);
    p.dmaTag(kTagEnd, static_cast<u32>((words.size() - cut) / 4));
    for (size_t i = cut; i < words.size(); i++) p.word(words[i]);
    Port_GsVif1Chain(t, 0);
    Writes want = {{kGsRgbaq, 0x5A}};
    EXPECT_EQ(RegWrites(), want);
    EXPECT_EQ(GsPkt_DecodeChain(t, false).regs(), want);
}
const VifCase kVifCases[] = {
    {"Stmask", 1, 1, GsPkt_Vif(0x20, 0, 0), 1},
    {"Strow", 1, 1, GsPkt_Vif(0x30, 0, 0), 4},
    {"Stcol", 1, 1, GsPkt_Vif(0x31, 0, 0), 4},
    {"MpgOneInstruction", 1, 1, GsPkt_Vif(0x4A, 1, 0), 2},
    {"MpgNumZeroIs256", 1, 1, GsPkt_Vif(0x4A, 0, 0), 512},
    {"UnpackV4_32", 1, 1, GsPkt_Vif(0x6C, 2, 0), 8},
    {"UnpackV2_16", 1, 1, GsPkt_Vif(0x65, 3, 0), 3},
    {"UnpackV4_5", 1, 1, GsPkt_Vif(0x6F, 3, 0), 2},
    {"UnpackS_8", 1, 1, GsPkt_Vif(0x62, 5, 0), 2},
    {"UnpackNumZeroIs256", 1, 1, GsPkt_Vif(0x6C, 0, 0), 1024},
    {"UnpackFillingWriteReadsCLOfWL", 1, 4, GsPkt_Vif(0x6C, 8, 0), 8},
    {"UnknownCodeTakesNoData", 1, 1, GsPkt_Vif(0x08, 3, 7), 0},
    {"MscalTakesNoData", 1, 1, GsPkt_Vif(0x14, 0, 0), 0},
};
INSTANTIATE_TEST_SUITE_P(Vif, VifDataTest, ::testing::Combine(::testing::ValuesIn(kVifCases), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Split" : "Whole");
                         });

// DIRECT with IMMEDIATE 0 carries 65,536 quadwords, here across two blocks.
TEST_F(ChainTest, DirectZeroCarries65536QuadwordsAcrossBlocks) {
    GsGifTag tag;
    tag.set_nloop(32767).set_nreg(1);
    std::vector<std::pair<u64, u64>> gif;  // two tags of 32,767 A+D writes: 65,536 quadwords
    for (u64 n = 0; gif.size() < 65536;) {
        if (gif.size() % 32768 == 0) gif.emplace_back(tag.raw, 0xE);
        else gif.emplace_back(n++, kGsFog);
    }
    GsPktBuf p(65540 * 16 + 256);
    u32 t = p.dmaTag(kTagCnt, 40001);
    p.vif(kVifNop);
    p.vif(kVifNop);
    p.vif(kVifNop);
    p.vif(kVifDirect, 0, 0);
    for (size_t i = 0; i < 40000; i++) p.qword(gif[i].first, gif[i].second);
    p.dmaTag(kTagEnd, 25536 + 3);
    for (size_t i = 40000; i < gif.size(); i++) p.qword(gif[i].first, gif[i].second);
    p.vif(kVifNop);
    p.vif(kVifNop);
    p.vif(kVifNop);
    p.vif(kVifDirect, 0, 2);
    p.gifTag(1, kFlgPacked, 1, 0xE);
    p.ad(kGsRgbaq, 0x77);
    Port_GsVif1Chain(t, 0);
    Writes w = RegWrites();
    ASSERT_EQ(w.size(), 65535u);
    EXPECT_EQ(w[65533], (std::pair<u32, u64>(kGsFog, 65533)));
    EXPECT_EQ(w.back(), (std::pair<u32, u64>(kGsRgbaq, 0x77)));
    EXPECT_EQ(GsPkt_DecodeChain(t, false).regs(), w);
}

// A frame that ends inside a DIRECT continues it with the next frame's first words.
TEST_F(ChainTest, DirectDataContinuesInTheNextFrame) {
    GsPktBuf p;
    u32 a = p.dmaTag(kTagEnd, 2);
    p.vif(kVifNop);
    p.vif(kVifNop);
    p.vif(kVifNop);
    p.vif(kVifDirect, 0, 2);
    p.gifTag(1, kFlgPacked, 1, 0xE);
    u32 b = p.dmaTag(kTagEnd, 1);
    p.ad(kGsRgbaq, 0x33);
    Port_GsVif1Chain(a, 0);
    EXPECT_TRUE(RegWrites().empty());
    Port_GsVif1Chain(b, 0);
    EXPECT_EQ(RegWrites(), (Writes{{kGsRgbaq, 0x33}}));
    EXPECT_EQ(gGsFrame, 2u);
}

// A frame whose chain calls a vector-unit program without an end `calls` times, then sends one
// register write. Limits scaled down: 1,000 pairs a call, 3,500 a frame.
struct EndlessCase {
    const char *name;
    u32 calls;
    bool cut;
};
class EndlessVuTest : public ChainTest, public ::testing::WithParamInterface<EndlessCase> {
protected:
    void SetUp() override {
        ChainTest::SetUp();
        GsVu1_SetPairLimitForTest(1000);
        GsVu1_SetFrameBudgetForTest(3500);
    }
    void TearDown() override {
        GsVu1_SetPairLimitForTest(0);
        GsVu1_SetFrameBudgetForTest(0);
        ChainTest::TearDown();
    }
};

TEST_P(EndlessVuTest, TheFramesBudgetCutsTheChainOnceAndTheNextFrameRunsWhole) {
    const EndlessCase &c = GetParam();
    constexpr u32 kLowerNop = 0x8000033C, kUpperNop = 0x2FF;
    GsPktBuf p;
    u32 t = p.dmaTag(kTagEnd, 0);
    p.vif(kVifMpg, 1, 0);  // one pair without the end bit; the rest of program memory is zero
    p.word(kLowerNop);
    p.word(kUpperNop);
    u32 words = 3;
    for (u32 k = 0; k < c.calls; k++, words++) p.vif(kVifMscal, 0, 0);
    for (; words % 4; words++) p.vif(kVifNop);
    p.setTag(t, words / 4 + DirectAd(p, Ids({1})), 0);
    testing::internal::CaptureStderr();
    Port_GsVif1Chain(t, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GsLines(err), c.cut ? 1 : 0) << err;
    EXPECT_EQ(err.find("gs: frame 0: the vector unit used up the frame's budget") != std::string::npos, c.cut)
        << err;
    EXPECT_EQ(RegWrites(), c.cut ? Writes{} : Ids({1}));

    ClearRegs();
    GsPktBuf q;
    u32 next = Block(q, kTagEnd, 0, Ids({2}));
    testing::internal::CaptureStderr();
    Port_GsVif1Chain(next, 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GsLines(err), 0) << err;
    EXPECT_EQ(RegWrites(), Ids({2}));
    EXPECT_EQ(gGsFrame, 2u);
    EXPECT_EQ(GsVu1_FrameBudgetLeft(), 3500u);
}

INSTANTIATE_TEST_SUITE_P(Chains, EndlessVuTest,
                         ::testing::Values(EndlessCase{"ThreeCallsFitTheBudget", 3, false},
                                           EndlessCase{"FourCallsSpendIt", 4, true},
                                           EndlessCase{"SixteenCallsAreCutAtTheFourth", 16, true}),
                         [](const auto &i) { return std::string(i.param.name); });
}  // namespace

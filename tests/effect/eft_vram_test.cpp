// The effect texture queue: placement and reuse, the queue and area limits, TEX0 composition,
// set binding from texture files, uploads, diagnostics and the self-test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "battle/effect/eft_vram.h"
#include "gfx/dma.h"
#include "gfx/tex.h"
#include "port/core/env.h"
#include "support/eft_files.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
constexpr u64 kKeep = 0xFFF80003FFFFC000ull;

class EftVramTest : public ::testing::Test {
protected:
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline TexEntry sImg[4]{};
    static inline EftAeTex sTex[6]{};
    TexEntry (&img)[4] = sImg;
    EftAeTex (&tex)[6] = sTex;
    void SetUp() override {
        memset(sImg, 0, sizeof sImg);
        memset(sTex, 0, sizeof sTex);
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Dma_ResetForTest();
        Dma_InitBuffers();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        EftVram_ResetForTest();
        EftVram_Init();
        for (int i = 0; i < 4; i++) {
            img[i].tbpStep = 3 + i;
            img[i].cbpStep = 4;
        }
        // Records 0-3 own images 0-3; 4 and 5 share image 0 with other format bits.
        for (int i = 0; i < 6; i++) {
            tex[i].image = Port_Addr(&img[i < 4 ? i : 0]);
            tex[i].tex0 = 0xFFFFFFFFFFFFFFFFull;
        }
        tex[4].tex0 = 0x0123456789ABCDEFull;
    }
    void TearDown() override {
        EftVram_Term();
        Test_ClearSwitches();
        Port_EnvResetForTest();
    }
    static s32 Count() { return Port_Ptr<EftVramState>(gEftVram)->count; }
    static void Cursors(s32 *i, s32 *c) { EftVram_GetCursor(i, c); }
};

u32 Tbp(u64 t) { return static_cast<u32>(t & 0x3FFF); }
u32 Cbp(u64 t) { return static_cast<u32>(t >> 37) & 0x3FFF; }

TEST_F(EftVramTest, PlacementReuseByImageEntryAndKind) {
    u64 a = EftVram_AddTex(&tex[0], 1, 2);
    EXPECT_EQ(Tbp(a), 0x2B00u);
    EXPECT_EQ(Cbp(a), 0x2A00u);
    EXPECT_EQ(a, kKeep | 1ull << 34 | 2ull << 35 | 0x2B00 | 0x2A00ull << 37);
    EXPECT_EQ(tex[0].tex0, kKeep) << "the record keeps the masked value";
    // Again: the same TEX0, nothing queued, no cursor moved.
    EXPECT_EQ(EftVram_AddTex(&tex[0], 1, 2), a);
    EXPECT_EQ(Count(), 1);
    // A second image starts behind the first's blocks.
    u64 b = EftVram_AddTex(&tex[1], 0, 0);
    EXPECT_EQ(Tbp(b), 0x2B00u + 3);
    EXPECT_EQ(Cbp(b), 0x2A00u + 4);
    // Another record of image 0: the same blocks, its own format bits, tcc and tfx.
    u64 c = EftVram_AddTex(&tex[4], 0, 3);
    EXPECT_EQ(c, (0x0123456789ABCDEFull & kKeep) | 3ull << 35 | 0x2B00 | 0x2A00ull << 37);
    EXPECT_EQ(Count(), 2);
    // Image 2 placed as image only, then as image and palette: placed twice.
    u64 i1 = EftVram_AddImage(&tex[2], 0, 0);
    u64 i2 = EftVram_AddTex(&tex[2], 0, 0);
    EXPECT_EQ(Cbp(i1), 0u);
    EXPECT_NE(Tbp(i1), Tbp(i2));
    EXPECT_EQ(EftVram_AddImage(&tex[2], 0, 0), i1);
    // A palette alone: its own entry, reused by a second ask.
    s32 p = EftVram_AddClut(&tex[3]);
    EXPECT_EQ(EftVram_AddClut(&tex[3]), p);
    EXPECT_EQ(Count(), 5);
    const EftAeVramEntry *q = EftVram_Queue();
    EXPECT_EQ(q[2].flags, 1);
    EXPECT_EQ(q[3].flags, 3);
    EXPECT_EQ(q[4].flags, 2);
    EXPECT_EQ(q[4].imageBlock, 0);
    // The rewind: the next request starts the areas again.
    EftVram_Reset();
    EXPECT_EQ(Tbp(EftVram_AddTex(&tex[3], 0, 0)), 0x2B00u);
}

TEST_F(EftVramTest, PlacementAtGivenBlocksLeavesTheCursorsAndIsReused) {
    s32 i0, c0, i1, c1;
    Cursors(&i0, &c0);
    u64 at = EftVram_AddTexAt(&tex[1], 0x3000, 0x2A80, 1, 1);
    EXPECT_EQ(Tbp(at), 0x3000u);
    EXPECT_EQ(Cbp(at), 0x2A80u);
    Cursors(&i1, &c1);
    EXPECT_EQ(i1, i0);
    EXPECT_EQ(c1, c0);
    EXPECT_EQ(EftVram_AddTex(&tex[1], 1, 1), at);
    EXPECT_EQ(Count(), 1);
    // Blocks past the end of memory are refused.
    EXPECT_EQ(EftVram_AddTexAt(&tex[2], 0x3FFE, 0x2A00, 0, 0), 0u);
    EXPECT_EQ(EftVram_AddTexAt(&tex[2], -1, 0x2A00, 0, 0), 0u);
    EXPECT_EQ(Count(), 1);
}

TEST_F(EftVramTest, TheQueueHolds2048AndTheNextChangesNothing) {
    static TexEntry many[2049];
    static EftAeTex recs[2049];
    for (int i = 0; i < 2049; i++) {
        many[i] = TexEntry{};
        recs[i] = EftAeTex{0, Port_Addr(&many[i]), 0};
    }
    // Images of no blocks: every one goes to the cursor's start; only the queue fills.
    for (int i = 0; i < 2048; i++) ASSERT_EQ(EftVram_AddClut(&recs[i]), 0x2A00) << i;
    EXPECT_EQ(Count(), 2048);
    s32 i0, c0, i1, c1;
    Cursors(&i0, &c0);
    recs[2048].tex0 = 0xFFFF;
    EXPECT_EQ(EftVram_AddTex(&recs[2048], 1, 1), 0u);
    EXPECT_EQ(EftVram_AddImage(&recs[2048], 1, 1), 0u);
    EXPECT_EQ(EftVram_AddClut(&recs[2048]), 0);
    EXPECT_EQ(EftVram_AddTexAt(&recs[2048], 0x3000, 0x2A00, 1, 1), 0u);
    Cursors(&i1, &c1);
    EXPECT_EQ(Count(), 2048);
    EXPECT_EQ(i1, i0);
    EXPECT_EQ(c1, c0);
    EXPECT_EQ(recs[2048].tex0, 0xFFFFu);
    // Null and image-less records are refused the same way.
    EftAeTex none{};
    EftVram_Reset();
    EXPECT_EQ(EftVram_AddTex(nullptr, 0, 0), 0u);
    EXPECT_EQ(EftVram_AddTex(&none, 0, 0), 0u);
    EXPECT_EQ(Count(), 0);
}

// An add that would pass the palette area's end (0x2B00) or memory's (0x4000) is refused like a
// full queue, with one line for the battle.
TEST_F(EftVramTest, AddsPastAnAreasEndAreRefusedAndLoggedOnce) {
    struct Case {
        const char *name;
        s32 image, clut;
        int which;  // 0 AddTex, 1 AddImage, 2 AddClut
        bool placed;
    } cases[] = {
        {"image fits to the end", 0x4000 - 3, 0x2A00, 0, true},
        {"image one past", 0x4000 - 2, 0x2A00, 0, false},
        {"palette fits to the image area", 0x2B00, 0x2B00 - 4, 0, true},
        {"palette one past", 0x2B00, 0x2B00 - 3, 0, false},
        {"image only past", 0x4000 - 2, 0x2B00, 1, false},
        {"palette only past", 0x2B00, 0x2B00 - 3, 2, false},
        {"image only ignores the palette area", 0x2B00, 0x2C00, 1, true},
    };
    for (const Case &c : cases) {
        EftVram_Reset();
        EftVram_SetCursor(c.image, c.clut);
        testing::internal::CaptureStderr();
        u64 r = c.which == 0   ? EftVram_AddTex(&tex[0], 0, 0)
                : c.which == 1 ? EftVram_AddImage(&tex[0], 0, 0)
                               : static_cast<u64>(EftVram_AddClut(&tex[0]));
        std::string err = testing::internal::GetCapturedStderr();
        s32 i, cl;
        Cursors(&i, &cl);
        if (c.placed) {
            EXPECT_NE(r, 0u) << c.name;
            EXPECT_EQ(Count(), 1) << c.name;
        } else {
            EXPECT_EQ(r, 0u) << c.name;
            EXPECT_EQ(Count(), 0) << c.name;
            EXPECT_EQ(i, c.image) << c.name;
            EXPECT_EQ(cl, c.clut) << c.name;
        }
    }
    // Only the first refusal of the battle was reported.
    EftVram_Term();
    EftVram_Init();
    EftVram_SetCursor(0x3FFF, 0x2A00);
    testing::internal::CaptureStderr();
    EftVram_AddTex(&tex[0], 0, 0);
    EftVram_AddTex(&tex[1], 0, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Random adds of every kind over records sharing a few image entries, with rewinds and placed
// adds between them: each add must reuse exactly the first queued entry of its kind for the
// record's image entry, found here by scanning the queue, or else queue one new entry.
TEST_F(EftVramTest, ReuseAlwaysFindsTheFirstQueuedEntryOfTheImageAndKind) {
    static TexEntry images[24];
    static EftAeTex recs[96];
    for (TexEntry &e : images) {
        e = TexEntry{};
        e.tbpStep = 1;
        e.cbpStep = 1;
    }
    for (int i = 0; i < 96; i++) recs[i] = EftAeTex{0, Port_Addr(&images[(i * 7) % 24]), 0};
    u32 seed = 161;
    auto next = [&seed](u32 n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 20000; step++) {
        if (next(400) == 0) EftVram_Reset();
        EftAeTex *t = &recs[next(96)];
        const int which = static_cast<int>(next(8));  // 0-3 AddTex, 4 AddImage, 5 AddClut, 6-7 placed
        const s32 kind = which < 4 ? 3 : which == 4 ? 1 : which == 5 ? 2 : 0;
        const EftAeVramEntry *q = EftVram_Queue();
        const s32 before = Count();
        const EftAeVramEntry *first = nullptr;
        for (s32 i = 0; i < before && !first; i++)
            if (q[i].flags == kind && Port_Ptr<EftAeTex>(q[i].tex)->image == t->image) first = &q[i];
        u64 r = which < 4    ? EftVram_AddTex(t, 1, 0)
                : which == 4 ? EftVram_AddImage(t, 1, 0)
                : which == 5 ? static_cast<u64>(EftVram_AddClut(t))
                             : EftVram_AddTexAt(t, 0x3000 + static_cast<s32>(next(64)), 0x2A80, 1, 0);
        if (first) {
            ASSERT_EQ(Count(), before) << "step " << step;
            // The reused blocks: image, palette, or both, as the kind places them.
            const u64 want = kind == 2 ? static_cast<u64>(first->clutBlock) : static_cast<u64>(first->imageBlock);
            ASSERT_EQ(kind == 2 ? r : Tbp(r), want) << "step " << step;
            ASSERT_EQ(kind == 3 ? Cbp(r) : 0u, kind == 3 ? static_cast<u32>(first->clutBlock) : 0u) << "step " << step;
        } else if (before < kEftVramQueue) {
            ASSERT_EQ(Count(), before + 1) << "step " << step;
            ASSERT_EQ(q[before].tex, Port_Addr(t)) << "step " << step;
        }
    }
}

// Loading a set rewrites its records' image entries: adds after the load see the new ones.
TEST_F(EftVramTest, ReuseFollowsASetLoadedAgain) {
    static EftAeTex set[2];  // below 4 GB, so the queue can hold its address
    std::memset(set, 0, sizeof set);
    set[0].image = Port_Addr(&img[1]);
    EXPECT_EQ(Tbp(EftVram_AddTex(&set[0], 1, 0)), 0x2B00u);
    EXPECT_EQ(Tbp(EftVram_AddTex(&tex[1], 1, 0)), 0x2B00u) << "reused through its image entry";
    s32 count = 0;
    testing::internal::CaptureStderr();
    EftTexSet_LoadSized(set, &count, 2, 0, 0);  // a refused file: the records are cleared
    testing::internal::GetCapturedStderr();
    set[0].image = Port_Addr(&img[2]);  // the queued record now names another image entry
    EXPECT_EQ(Tbp(EftVram_AddTex(&tex[2], 1, 0)), 0x2B00u) << "the queued record's current image is found";
    EXPECT_EQ(Tbp(EftVram_AddTex(&tex[1], 1, 0)), 0x2B00u + 4) << "its old image is placed anew";
    EXPECT_EQ(Count(), 2);
}

TEST_F(EftVramTest, ComposedFieldsNeverSpillIntoTheirNeighbours) {
    // tcc and tfx at their largest, blocks at the top of memory.
    u64 r = EftVram_AddTexAt(&tex[0], 0x3FFD, 0x3FFC, 1, 3);
    EXPECT_EQ(r, kKeep | 1ull << 34 | 3ull << 35 | 0x3FFD | 0x3FFCull << 37);
}

// Loaders: a file of 10 images binds 4, 8 or 10 by the set's capacity; a file that leaves its
// block binds nothing. Keeping a bound set is stable from frame to frame.
TEST_F(EftVramTest, SetsBindAtMostTheirCapacityFromAFileThatFits) {
    auto file = EftTexFile(
        10, [](u32, u32, u32) { return 1; }, [](u32, u32 i) { return i; });
    GAddr pack = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr(pack), file.data(), file.size());
    static EftAeTexSet4 s4;
    static EftAeTexSet8 s8;
    static EftAeTexSet16 s16;
    static EftAeTexSet32 set32;
    testing::internal::CaptureStderr();
    EftTexSet_Load4(&s4, pack);
    EftTexSet_Load8(&s8, pack);
    EftTexSet_Load16(&s16, pack);
    set32.kept = 0xFFFF;
    EftTexSet_Load32(&set32, pack);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s4.count, 4);
    EXPECT_EQ(s8.count, 8);
    EXPECT_EQ(s16.count, 10);
    EXPECT_EQ(set32.count, 10);
    EXPECT_EQ(set32.kept, 0u);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "the 4- and 8-sets report what they leave out";
    const TexFile *tf = Port_Ptr<TexFile>(pack);
    EXPECT_EQ(s16.tex[9].image, tf->ent + 64 * 9);
    EXPECT_EQ(s16.tex[9].tex0, Port_Ptr<TexEntry>(tf->ent)[9].tex0);
    EXPECT_EQ(s16.tex[10].image, 0u);
    EXPECT_EQ(Port_Ptr<TexEntry>(tf->ent)[3].pix, pack + Port_Ptr<TexEntry>(tf->ent)[3].pixOfs * 4);
    // Binding the same file again gives the same set.
    EftAeTexSet16 again;
    EftTexSet_Load16(&again, pack);
    EXPECT_EQ(memcmp(&again, &s16, sizeof again), 0);
    // Keep twice, rewinding between: each texture's TEX0 is the same both frames.
    EftTexSet_Keep16(&s16, 1, 0);
    u64 first[10];
    for (int i = 0; i < 10; i++) first[i] = s16.tex[i].tex0;
    EXPECT_EQ(Tbp(first[1]), 0x2B01u);
    EftVram_Reset();
    EftTexSet_Keep16(&s16, 1, 0);
    for (int i = 0; i < 10; i++) EXPECT_EQ(s16.tex[i].tex0, first[i]) << i;
    // A file whose entries leave its block: nothing bound.
    Heap_Free(pack);
    GAddr small = Heap_Alloc(64, 64, 0, kHeapAny);
    memcpy(Port_Ptr(small), file.data(), 64);
    testing::internal::CaptureStderr();
    EftTexSet_Load8(&s8, small);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_EQ(s8.count, 0);
    EXPECT_EQ(s8.tex[0].image, 0u);
    // An entry table over the header: the relocation would rewrite entry 0's sizes.
    GAddr over = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr(over), file.data(), file.size());
    Port_Ptr<u32>(over)[1] = 2;
    testing::internal::CaptureStderr();
    EftTexSet_Load8(&s8, over);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_EQ(s8.count, 0);
}

// Each queued request sends a 48-byte BITBLTBUF header and a reference to its data; kinds 1 and
// 2 send only their half, and an empty half sends nothing.
TEST_F(EftVramTest, UploadsSendHeaderAndReferencePerHalf) {
    static u8 data[2][256] __attribute__((aligned(16)));
    img[0].pixSize = 96;
    img[0].clutSize = 64;
    img[0].pix = Port_Addr(data[0]);
    img[0].clut = Port_Addr(data[1]);
    img[0].pixOfs = img[0].clutOfs = 1;  // as relocated from a file
    img[0].pixBlt = 2 | 0x13 << 8;
    img[0].clutBlt = 1;
    img[1] = img[0];
    img[1].clutSize = 0;
    img[1].tbpStep = 2;
    img[2] = img[0];
    EftVram_AddTex(&tex[0], 0, 0);    // both halves
    EftVram_AddTex(&tex[1], 0, 0);    // no palette data
    EftVram_AddClut(&tex[2]);         // palette only
    EftVram_AddImage(&tex[4], 0, 0);  // image only (image 0 again, its own kind)
    GAddr start = gDmaCur;
    EftVram_UploadAll();
    struct Want {
        u32 block, width;
        GAddr data;
        u32 qwc;
    } want[] = {
        {0x2B00, 2 | 0x13 << 8, Port_Addr(data[0]), 6},     {0x2A00, 1, Port_Addr(data[1]), 4},
        {0x2B00 + 3, 2 | 0x13 << 8, Port_Addr(data[0]), 6}, {0x2A00 + 8, 1, Port_Addr(data[1]), 4},
        {0x2B00 + 5, 2 | 0x13 << 8, Port_Addr(data[0]), 6},
    };
    ASSERT_EQ(gDmaCur - start, sizeof want / sizeof want[0] * 64);
    const GsQword *q = Port_Ptr<GsQword>(start);
    for (const Want &w : want) {
        EXPECT_EQ(q[0].d[0], 0x10000002ull);
        EXPECT_EQ(q[0].d[1], 0x5000000200000000ull);
        EXPECT_EQ(q[1].d[0], 0x1000000000008001ull);
        EXPECT_EQ(q[1].d[1], 0xEull);
        EXPECT_EQ(q[2].d[0], static_cast<u64>(w.block | w.width << 16) << 32) << std::hex << w.block;
        EXPECT_EQ(q[2].d[1], 0x50ull);
        EXPECT_EQ(q[3].d[0], 0x30000000ull | w.qwc | static_cast<u64>(w.data) << 32);
        EXPECT_EQ(q[3].d[1], 0u);
        q += 4;
    }
    // An entry whose file gave no data offset sends nothing, whatever its address word holds.
    EftVram_Reset();
    img[3] = img[0];
    img[3].pixOfs = img[3].clutOfs = 0;
    EftVram_AddTex(&tex[3], 0, 0);
    start = gDmaCur;
    EftVram_UploadAll();
    EXPECT_EQ(gDmaCur, start);
}

TEST_F(EftVramTest, CapacityLineMarksOverlapAndWrapAtTheirLimits) {
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TEST_EFFECT_CAPACITY", "1", 1);
    Port_EnvResetForTest();
    struct Case {
        s32 image, clut;
        const char *line;  // empty: nothing (no new high-water)
    } cases[] = {
        {0x2B00, 0x2B00, "effect capacity: count=0 image_end=2b00 clut_end=2b00 palette_overlap=0 address_wrap=0\n"},
        {0x2B00, 0x2B01, "effect capacity: count=0 image_end=2b00 clut_end=2b01 palette_overlap=1 address_wrap=0\n"},
        {0x2B00, 0x2B01, ""},
        {0x4000, 0x2A00, "effect capacity: count=0 image_end=4000 clut_end=2a00 palette_overlap=0 address_wrap=0\n"},
        {0x4001, 0x2A00, "effect capacity: count=0 image_end=4001 clut_end=2a00 palette_overlap=0 address_wrap=1\n"},
    };
    for (const Case &c : cases) {
        EftVram_SetCursor(c.image, c.clut);
        testing::internal::CaptureStderr();
        EftVram_UploadAll();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST_F(EftVramTest, AuditLineEverySixtiethUploadOnlyInTestRuns) {
    struct Case {
        const char *name;
        bool renderTest;
        int lines;
    } cases[] = {{"test run", true, 2}, {"without the test switch", false, 0}};
    for (const Case &c : cases) {
        Test_ClearSwitches();
        EftVram_ResetForTest();
        if (c.renderTest) setenv("KRV_RENDER_TEST", "1", 1);
        setenv("KRV_TAG_RENDER_AUDIT", "1", 1);
        Port_EnvResetForTest();
        EftVram_SetCursor(0x2B10, 0x2A20);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 120; i++) EftVram_UploadAll();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << c.name;
        if (c.lines) { EXPECT_EQ(err.substr(0, err.find('\n') + 1), "tag vram audit: count=0 image=2b10 clut=2a20\n"); }
    }
}

TEST_F(EftVramTest, HighWaterLineOnlyWhenTheQueueFirstPasses128) {
    setenv("KRV_VFX_TRACE", "1", 1);
    Port_EnvResetForTest();
    static TexEntry many[140];
    static EftAeTex recs[140];
    struct Case {
        int queued;
        const char *line;
    } cases[] = {{100, ""},
                 {130, "tag vram: upload high-water=130 capacity=2048\n"},
                 {130, ""},
                 {129, ""},
                 {135, "tag vram: upload high-water=135 capacity=2048\n"}};
    for (const Case &c : cases) {
        EftVram_Reset();
        for (int i = 0; i < c.queued; i++) {
            many[i] = TexEntry{};
            recs[i] = EftAeTex{0, Port_Addr(&many[i]), 0};
            EftVram_AddClut(&recs[i]);
        }
        testing::internal::CaptureStdout();
        EftVram_UploadAll();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.queued;
    }
}

TEST_F(EftVramTest, SelfTestPassesAndLeavesTheQueueEmpty) {
    EftVram_AddTex(&tex[0], 0, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(EftVram_RuleCheck(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "krv-rule: effect_queue_200_and_reuse PASS value=0\n");
    s32 i, c;
    Cursors(&i, &c);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(i, 0x2B00);
    EXPECT_EQ(c, 0x2A00);
    EXPECT_EQ(EftVram_GetUsed(), 0);
    EXPECT_EQ(EftVram_GetCapacity(), 5375);
}
}  // namespace

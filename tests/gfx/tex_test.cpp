#include <cstring>

#include "gfx/tex.h"
#include "gfx_fixture.h"
#include "sys/heap.h"

namespace {
// A synthetic texture file in the game heap: a header, an entry table and blocks. Offsets are
// in words from the file's base.
struct TexFixture {
    GAddr base = 0;
    TexFile *file = nullptr;
    TexEntry *ent = nullptr;

    explicit TexFixture(u32 count) {
        base = Heap_Alloc(0x4000, 64, 0, kHeapAny);
        memset(Port_Ptr(base), 0, 0x4000);
        file = Port_Ptr<TexFile>(base);
        file->count = count;
        file->entOfs = 8;  // byte 32
        ent = Port_Ptr<TexEntry>(base + 32);
    }
    // Entry i: texels at word 0x100 * (i + 1), palette at word 0x100 * (i + 1) + 0x80.
    void SetEntry(u32 i, bool pixels, bool clut) {
        TexEntry &e = ent[i];
        e.pixOfs = pixels ? 0x100 * (i + 1) : 0;
        e.clutOfs = clut ? 0x100 * (i + 1) + 0x80 : 0;
        e.pixSize = 0x200;
        e.clutSize = 0x40;
        e.tbpStep = 0x10 + i;
        e.cbpStep = 4;
        e.pixBlt = 0x1408;   // width 8, format 0x14
        e.clutBlt = 0x0001;  // width 1, format 0
        e.tbpOfs = 0x100 * i;
        e.cbpOfs = 0x20 * i;
    }
    void Relocate() {
        GAddr out;
        Res_RelocateOffsets(&out, base, file);
    }
};

// One uploaded block as the chain shows it: the template's BITBLTBUF and the referenced block.
struct Upload {
    u64 bitbltbuf;
    GAddr block;
    u32 qwc;
    bool operator==(const Upload &) const = default;
};

class TexTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Test_FillTexBltPacket();
    }

    // Reads the appended uploads at the DMA tag level.
    std::vector<Upload> Uploads() {
        std::vector<Upload> out;
        PktFrame c = Pending();
        for (size_t i = 0; i + 1 < c.tags.size(); i += 2) {
            EXPECT_EQ(c.tags[i].id, kDmaTagCnt);
            EXPECT_EQ(c.tags[i + 1].id, kDmaTagRef);
            u64 blt = *Port_Ptr<u64>(c.tags[i].data + 16);
            out.push_back({blt, c.tags[i + 1].addr, c.tags[i + 1].qwc});
        }
        return out;
    }
};

u64 Blt(u32 base, u32 bltWord) { return static_cast<u64>(base) << 32 | static_cast<u64>(bltWord) << 48; }

TEST(TexLog2Size, GivesTheSizeExponentOrOne) {
    const int sizes[][2] = {{4, 2},   {8, 3},   {16, 4},  {32, 5},  {64, 6},  {112, 7}, {128, 7}, {224, 8},
                            {256, 8}, {448, 9}, {512, 9}, {640, 10}, {100, 1}, {0, 1},   {1024, 1}, {-4, 1}};
    for (const auto &s : sizes) EXPECT_EQ(Tex_Log2Size(s[0]), s[1]) << s[0];
}

TEST_F(TexTest, RelocationTurnsOffsetsIntoAddressesAndIsRepeatable) {
    TexFixture t(3);
    t.SetEntry(0, true, true);
    t.SetEntry(1, false, true);
    t.SetEntry(2, false, false);
    t.ent[2].pix = 0x1234;  // untouched: no texels
    t.ent[2].clut = 0x5678;
    GAddr out = 0;
    Res_RelocateOffsets(&out, t.base, t.file);
    EXPECT_EQ(out, t.base);
    EXPECT_EQ(t.file->ent, t.base + 32);
    EXPECT_EQ(t.ent[0].pix, t.base + 4 * 0x100);
    EXPECT_EQ(t.ent[0].clut, t.base + 4 * 0x180);
    EXPECT_EQ(t.ent[1].pix, 0u);
    EXPECT_EQ(t.ent[1].clut, t.base + 4 * 0x280);
    EXPECT_EQ(t.ent[2].pix, 0x1234u);
    EXPECT_EQ(t.ent[2].clut, 0x5678u);
    std::vector<u8> once(0x4000);
    memcpy(once.data(), Port_Ptr(t.base), once.size());
    Res_RelocateOffsets(&out, t.base, t.file);
    EXPECT_EQ(memcmp(once.data(), Port_Ptr(t.base), once.size()), 0);
}

TEST_F(TexTest, SingleUploadsSendOnlyTheHalvesThatExist) {
    TexFixture t(3);
    t.SetEntry(0, true, true);
    t.SetEntry(1, false, true);
    t.SetEntry(2, false, false);
    t.Relocate();
    TexFile_UploadOne(t.file, 0, 0x3000, 0x3040);
    TexFile_UploadOne(t.file, 1, 0x3000, 0x3040);
    TexFile_UploadOne(t.file, 2, 0x3000, 0x3040);  // nothing
    TexFile_UploadOne(t.file, 0, -1, 0x3080);       // a negative base skips the texels
    std::vector<Upload> want = {{Blt(0x3000, 0x1408), t.ent[0].pix, 0x20},
                                {Blt(0x3040, 0x0001), t.ent[0].clut, 4},
                                {Blt(0x3040, 0x0001), t.ent[1].clut, 4},
                                {Blt(0x3080, 0x0001), t.ent[0].clut, 4}};
    EXPECT_EQ(Uploads(), want);
    // The template itself goes out unchanged apart from BITBLTBUF.
    PktFrame f = Pending();
    EXPECT_EQ(f.tags[0].vif[1], kVifCodeDirect | 2);
}

TEST_F(TexTest, AnEntryWithoutBlocksAppendsNothing) {
    TexFixture t(1);
    t.SetEntry(0, false, false);
    t.Relocate();
    GAddr before = gDmaCur;
    Tex_Upload(&t.ent[0], 0x3000, 0x3040);
    Tex_UploadPixels(&t.ent[0], 0x3000);
    Tex_UploadClut(&t.ent[0], 0x3040);
    TexFile_UploadAt(t.file, 0, 0, 0);
    EXPECT_EQ(gDmaCur, before);
}

TEST_F(TexTest, IndexesOutsideTheFileAreIgnored) {
    TexFixture t(2);
    t.SetEntry(0, true, true);
    t.SetEntry(1, true, true);
    t.Relocate();
    GAddr before = gDmaCur;
    TexFile_UploadOne(t.file, 2, 0x3000, 0x3040);
    TexFile_UploadOne(t.file, -1, 0x3000, 0x3040);
    TexFile_UploadAt(t.file, 5, 0, 0);
    EXPECT_EQ(gDmaCur, before);
    TexFile_UploadRange(t.file, 1, 4, 0x100, -1);  // only entry 1 exists in the range
    EXPECT_EQ(Uploads(), (std::vector<Upload>{{Blt(0x100 + 0x100, 0x1408), t.ent[1].pix, 0x20}}));
}

TEST_F(TexTest, FixedOffsetLayoutAddsEachEntrysOffsets) {
    TexFixture t(3);
    for (u32 i = 0; i < 3; i++) t.SetEntry(i, true, i != 1);
    t.ent[2].clutSize = 0;  // no palette size: the palette is not sent
    t.Relocate();
    TexFile_UploadAll(t.file, 0x1000, 0x2000);
    std::vector<Upload> want = {{Blt(0x1000, 0x1408), t.ent[0].pix, 0x20},
                                {Blt(0x2000, 0x0001), t.ent[0].clut, 4},
                                {Blt(0x1100, 0x1408), t.ent[1].pix, 0x20},
                                {Blt(0x1200, 0x1408), t.ent[2].pix, 0x20}};
    EXPECT_EQ(Uploads(), want);
}

TEST_F(TexTest, PackedRangeAdvancesOverEveryEntry) {
    TexFixture t(4);
    for (u32 i = 0; i < 4; i++) t.SetEntry(i, true, true);
    t.Relocate();
    TexFile_UploadRangePacked(t.file, 2, 1, 0x1000, 0x2000);
    // Entry 2 at tbp + step0 + step1 = 0x1000 + 0x10 + 0x11, palette at cbp + 4 + 4.
    std::vector<Upload> want = {{Blt(0x1021, 0x1408), t.ent[2].pix, 0x20}, {Blt(0x2008, 0x0001), t.ent[2].clut, 4}};
    EXPECT_EQ(Uploads(), want);
    Dma_ResetBuffers();
    TexFile_UploadPacked(t.file, 0x1000, 0x2000);
    std::vector<Upload> all = Uploads();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[6].bitbltbuf, Blt(0x1000 + 0x10 + 0x11 + 0x12, 0x1408));
}

TEST_F(TexTest, ClutPacketUploadsTheRunTimePalette) {
    static GfxClutWork work;
    ASSERT_EQ(GfxClut_InitPacket(&work, 0x3FC0), &work);
    EXPECT_EQ(work.cbp, 0x3FC0);
    EXPECT_EQ(work.clut, Port_Addr(&work.packet[7]));
    EXPECT_EQ(work.ref[0], 0x30000049u);
    EXPECT_EQ(work.ref[1], Port_Addr(work.packet));
    EXPECT_EQ(work.ref[2] | work.ref[3], 0u);
    EXPECT_EQ(work.end[0], 0x70000000u);

    // Put `ref` into a chain as a user does and read it the way the chip would.
    Dma_AddData(work.ref, 16);
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.packets.size(), 3u);
    std::vector<PktWrite> head = {{kGsBitbltbuf, 0x3FC0ull << 32},
                                     {kGsTrxpos, 0},
                                     {kGsTrxreg, 0x0000001000000010ull},
                                     {kGsTrxdir, 0}};
    EXPECT_EQ(f.packets[0].writes, head);
    EXPECT_EQ(f.packets[1].flg, 2u);
    ASSERT_EQ(f.packets[1].imageQwc, 64u);
    EXPECT_EQ(f.packets[2].writes, (std::vector<PktWrite>{{kGsTexflush, 0}}));
}

TEST_F(TexTest, ChainBuilderListsEveryChunk) {
    GAddr data = Heap_Alloc(0x400, 64, 0, kHeapAny);
    memset(Port_Ptr(data), 0, 0x400);
    // Three chunks: 0x20 bytes, 0x30 bytes, then the last with 0x10 bytes.
    struct Chunk {
        u64 tag;
        s32 next, size;
    };
    auto put = [&](u32 at, u64 tag, s32 next, s32 size) { *Port_Ptr<Chunk>(data + at) = {tag, next, size}; };
    put(0x00, 0x1111, 0x20, 0);
    put(0x30, 0x2222, 0x30, 0);
    put(0x70, 0x3333, 0, 0x10);
    TexChain_Build(Port_Ptr(data));
    // The last chunk's data ends at 0x90: the list goes at 0xC0.
    const u32 *list = Port_Ptr<u32>(data + 0xC0);
    const u32 want[3][4] = {{0x20, data + 0x10, 0x1111, 0}, {0x30, data + 0x40, 0x2222, 0}, {0x10, data + 0x80, 0x3333, 0}};
    for (int i = 0; i < 3; i++)
        for (int w = 0; w < 4; w++) EXPECT_EQ(list[4 * i + w], want[i][w]) << i << " " << w;
    // The pair form from chunk 2 on, placed 32 bytes further per index.
    memset(Port_Ptr(data + 0xC0), 0, 0x100);
    TexChain_BuildPair(Port_Ptr(data), 1);
    EXPECT_EQ(list[8], 0x10u);
    EXPECT_EQ(list[9], data + 0x80);
    EXPECT_EQ(list[12], 0u);
}
}  // namespace

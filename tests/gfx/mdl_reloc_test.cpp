/*
 * Runs texture rebasing, stage relocation and model binding on small synthetic files held as
 * vectors of words. A test builds a file, may damage it, copies it into game memory and works on
 * the copy, so the vector still holds the bytes as loaded. Successful runs are checked word by
 * word against addresses worked out from the file's layout. Refused runs must return 0 and leave
 * each byte as it was, which means a file has to be checked to its end before the first reference
 * is rewritten.
 */
#include <algorithm>
#include <cstring>
#include <functional>

#include "battle/object/btl_obj.h"
#include "battle/object/btl_res.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "gfx_fixture.h"
#include "port/core/memory.h"
#include "support/mdl_files.h"
#include "sys/heap.h"

namespace {
// Copies words into a heap block of exactly their size (so the block's extent is the file's).
GAddr Place(const std::vector<u32> &w) {
    GAddr a = Heap_Alloc(static_cast<int>(w.size() * 4), 64, 0, kHeapAny);
    memcpy(Port_Ptr(a), w.data(), w.size() * 4);
    return a;
}
// Word takes a word index and At a byte offset. In ModelFile, mesh0 is a word index and is
// multiplied by 4 to form an address, while marker0 and marker1 are already byte offsets.
u32 Word(GAddr file, u32 index) { return Port_Ptr<u32>(file)[index]; }
u32 At(GAddr file, u32 byteOfs) { return *Port_Ptr<u32>(file + byteOfs); }

class RelocTest : public GfxTest {};

TEST_F(RelocTest, MeshChainRebaseMovesTheSmallestPlacesToTheBoundOnes) {
    ModelFile m;
    GAddr f = Place(m.w);
    // The last two arguments start the search for the smallest places; 0x7FFFFFFF lies above the
    // stored ones, so the file's own minimum wins. That minimum sits in the second mesh, so the
    // whole list has to be scanned before the first mesh can be rewritten: its place lies 0x20
    // above the minimum and becomes 0x3480 + 0x20 = 0x34A0.
    MdlTex_RebaseChain(0, f + m.mesh0 * 4, 0x3480, 0x3C00, 0x3D40, 0x3D00, 0x7FFFFFFF, 0x7FFFFFFF);
    // The smallest stored places (0x10, 0x20, in the second mesh) move to 0x3480 and 0x3C00.
    EXPECT_EQ(At(f, m.marker0 + 20) & 0x3FFF, 0x34A0u);
    EXPECT_EQ((At(f, m.marker0 + 24) >> 5) & 0x3FFF, 0x3C08u);
    EXPECT_EQ(At(f, m.marker1 + 20) & 0x3FFF, 0x3480u);
    EXPECT_EQ((At(f, m.marker1 + 24) >> 5) & 0x3FFF, 0x3C00u);
    // The second register's base is replaced, its palette block raised.
    EXPECT_EQ(At(f, m.marker0 + 36), 0x3D40u);
    // No minimum is taken off here: the stored 4 is simply raised by 0x3D00, in the field that
    // starts at bit 5.
    EXPECT_EQ(At(f, m.marker0 + 40), (4u + 0x3D00) << 5);
}

TEST_F(RelocTest, ExtraChainsWithZeroSeedsKeepTheirPlacesAsOffsets) {
    ModelFile m;
    m.w[m.mesh0 + 24 + 8] = 0x40;
    GAddr f = Place(m.w);
    // With a seed of 0 no stored place can be smaller, so nothing is subtracted: 0x40 becomes
    // 0x3480 + 0x40 = 0x34C0. The first argument, 1, makes the address a single chain instead of a
    // list of meshes.
    MdlTex_RebaseChain(1, f + (m.mesh0 + 24) * 4, 0x3480, 0x3C00, 0x3D40, 0x3D00, 0, 0);
    EXPECT_EQ(At(f, m.marker0 + 20), 0x34C0u);
    EXPECT_EQ(At(f, m.marker1 + 20), 0x10u);  // a single chain ends at its own end word
}

TEST_F(RelocTest, StageReferencesBecomeAddressesAndOctreeListWordsAreMapped) {
    StageFile s;
    GAddr f = Place(s.w);
    const GAddr base = f;
    // References in the file are word indices from its start; after relocation index n reads base
    // + 4 * n.
    auto addr = [&](u32 word) { return base + 4 * word; };
    ASSERT_EQ(BtlStage_RelocateFile(f, base, static_cast<u32>(s.w.size() * 4)), 1);
    EXPECT_EQ(Word(f, 23), base);
    EXPECT_EQ(Word(f, 5), addr(s.timers));
    EXPECT_EQ(Word(f, s.timers + 1), addr(s.blob));
    EXPECT_EQ(Word(f, s.a1 + 2), addr(s.blob + 1));
    EXPECT_EQ(Word(f, s.a2 + 3), addr(s.blob + 2));
    EXPECT_EQ(Word(f, s.arr + 1), addr(s.blob + 3));
    EXPECT_EQ(Word(f, s.c + 17), addr(s.blob));
    EXPECT_EQ(Word(f, s.zone + 6), addr(s.d1));
    EXPECT_EQ(Word(f, s.d1 + 2), addr(s.blob));
    EXPECT_EQ(Word(f, s.obj + 8), addr(s.blob + 1));
    EXPECT_EQ(Word(f, s.pieces + 1), addr(s.blob + 1));
    EXPECT_EQ(Word(f, s.root + 1), addr(s.child));
    EXPECT_EQ(Word(f, s.root + 2), 0u);  // absent octants stay 0
    EXPECT_EQ(Word(f, s.list), 0u);      // 0xFFFFFFFF
    EXPECT_EQ(Word(f, s.list + 1), base + 12);
    EXPECT_EQ(Word(f, s.list + 2), 0u);
    EXPECT_EQ(Word(f, 22), addr(s.tex));
    // The texture file inside the stage is relocated as well, and its own references count from
    // its own start: the entry table at its word 8, the first entry's pixels at its word 24.
    EXPECT_EQ(Port_Ptr<TexFile>(addr(s.tex))->ent, addr(s.tex + 8));
    EXPECT_EQ(Port_Ptr<TexEntry>(addr(s.tex + 8))->pix, addr(s.tex + 24));
}

TEST_F(RelocTest, AnARecordWithNoA1RecordsRelocatesOnlyItsReference) {
    StageFile s;
    // This word counts the a1 records. With 0 the reference to them still becomes an address, but
    // the records behind it are not visited: a1 + 1 keeps the plain index s.a2.
    s.w[s.a] = 0;
    GAddr f = Place(s.w);
    ASSERT_EQ(BtlStage_RelocateFile(f, f, static_cast<u32>(s.w.size() * 4)), 1);
    EXPECT_EQ(Word(f, s.a + 1), f + 4 * s.a1);
    EXPECT_EQ(Word(f, s.a1 + 1), s.a2);
    EXPECT_EQ(Word(f, s.a1 + 2), s.blob + 1);
}

struct StageFault {
    const char *name;
    std::function<void(StageFile &)> damage;
};

class StageRefusalTest : public GfxTest, public ::testing::WithParamInterface<StageFault> {};

TEST_P(StageRefusalTest, TheFileIsLeftAsLoaded) {
    StageFile s;
    // The damage is done before the copy, so a fault that shortens the file also shrinks its heap
    // block and the size passed on.
    GetParam().damage(s);
    GAddr f = Place(s.w);
    u32 size = static_cast<u32>(s.w.size() * 4);
    EXPECT_EQ(BtlStage_RelocateFile(f, f, size), 0);
    // Compared with the damaged words, not with a good file. A fault found late, such as one in
    // the octree or the textures, must not leave earlier references already turned into addresses.
    EXPECT_EQ(memcmp(Port_Ptr(f), s.w.data(), size), 0);
}

// Some values pass a careless bound check because they wrap: 0xC0000000 * 4 and 0x40000000 * 4 are
// both 0 in 32 bits, which would look like an offset inside the file. TextureFilePastTheEnd starts
// two words before the end, where the eight-word texture header cannot fit.
INSTANTIATE_TEST_SUITE_P(
    Faults, StageRefusalTest,
    ::testing::Values(
        StageFault{"TimerCountPastTheEnd", [](StageFile &s) { s.w[4] = 1000; }},
        StageFault{"ZoneReferencePastTheEnd", [](StageFile &s) { s.w[15] = static_cast<u32>(s.w.size()); }},
        StageFault{"HugeBCount", [](StageFile &s) { s.w[s.b] = 0x40000000; }},
        StageFault{"B1ArrayPastTheEnd", [](StageFile &s) { s.w[s.b1] = 0xFFFF; }},
        StageFault{"NegativeReferenceWraps", [](StageFile &s) { s.w[s.pieces] = 0xC0000000; }},
        StageFault{"OctreeChildLoopsToItsParent", [](StageFile &s) { s.w[s.child + 1] = s.root; }},
        StageFault{"OctreeListWordPastTheEnd", [](StageFile &s) { s.w[s.list + 1] = 0x00FFFFFF; }},
        StageFault{"OctreeListWithoutList", [](StageFile &s) { s.w[s.root + 15] = 0; }},
        StageFault{"TextureEntryPastTheEnd", [](StageFile &s) { s.w[s.tex + 10] = 100000; }},
        StageFault{"TextureFilePastTheEnd", [](StageFile &s) { s.w[21] = static_cast<u32>(s.w.size()) - 2; }},
        StageFault{"ShorterThanItsHeader", [](StageFile &s) { s.w.resize(20); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RelocTest, ASecondRelocationOfTheSameFileIsRefused) {
    StageFile s;
    GAddr f = Place(s.w);
    u32 size = static_cast<u32>(s.w.size() * 4);
    ASSERT_EQ(BtlStage_RelocateFile(f, f, size), 1);
    // The references are addresses by now; a second pass that took them for indices would ruin
    // them, so the bytes after the first pass are what must survive.
    std::vector<u8> once(Port_Ptr<u8>(f), Port_Ptr<u8>(f) + size);
    EXPECT_EQ(BtlStage_RelocateFile(f, f, size), 0);
    EXPECT_EQ(memcmp(Port_Ptr(f), once.data(), size), 0);
}

struct ModelFault {
    const char *name;
    std::function<void(ModelFile &)> damage;
};

class ModelRefusalTest : public GfxTest, public ::testing::WithParamInterface<ModelFault> {};

TEST_P(ModelRefusalTest, BindingFailsAndWritesNothing) {
    ModelFile m;
    GetParam().damage(m);
    GAddr f = Place(m.w);
    // The texture file is undamaged, so a refusal comes from the model.
    GAddr tex = Place(TexFileWords(2));
    GAddr o = Heap_Alloc(sizeof(BtlObj), 16, 0, kHeapAny);
    auto *obj = Port_Ptr<BtlObj>(o);
    // Zeroed, so the checks of model and meshes below show that a failed binding stored neither.
    memset(obj, 0, sizeof *obj);
    obj->mdl.file = f;
    obj->mdl.texFile = tex;
    EXPECT_EQ(BtlObjMdl_BindFiles(obj), 0);
    EXPECT_EQ(obj->mdl.model, 0u);
    EXPECT_EQ(obj->mdl.meshes, 0u);
    EXPECT_EQ(memcmp(Port_Ptr(f), m.w.data(), m.w.size() * 4), 0);
}

// Words 27 and 28 of the model hold byte offsets, not word indices as in the stage file: 16 there
// means word 4, which is still inside the header.
INSTANTIATE_TEST_SUITE_P(
    Faults, ModelRefusalTest,
    ::testing::Values(ModelFault{"MeshOffsetPastTheEnd",
                                 [](ModelFile &m) { m.w[27] = static_cast<u32>(m.w.size() * 4); }},
                      ModelFault{"NextLeavesTheFile", [](ModelFile &m) { m.w[m.mesh0] = 0x7FFFFFF0; }},
                      ModelFault{"MeshChainLoops", [](ModelFile &m) { m.w[m.mesh0] = 0; }},
                      ModelFault{"VertexChainWithoutEnd",
                                 [](ModelFile &m) {
                                     // 0x70000000 is a DMA end tag (ID 7 in bits 28 to 30); with
                                     // each one gone, only the file's size can stop the walk along
                                     // a chain.
                                     for (u32 &w : m.w)
                                         if (w == 0x70000000) w = 0;
                                 }},
                      ModelFault{"MarkerAtTheFilesEnd",
                                 [](ModelFile &m) {
                                     // The rebase tests read fields 20 to 40 bytes past a marker;
                                     // for a marker in the last word these lie outside the file.
                                     m.w.back() = ModelFile::kMarker;
                                     m.w[m.mesh1 + 24 + 28] = 0;
                                 }},
                      ModelFault{"SeamTriangleNamesAMissingVertex", [](ModelFile &m) { m.w[m.w.size() - 8 + 1] = 3; }},
                      ModelFault{"NegativeSeamCount", [](ModelFile &m) { m.w[m.seams + 1] = 0x80000000; }},
                      ModelFault{"SeamsPastTheEnd", [](ModelFile &m) { m.w[m.seams] = 1000; }},
                      ModelFault{"ShorterThanItsHeader", [](ModelFile &m) { m.w.resize(20); }},
                      ModelFault{"MeshRecordInHeader", [](ModelFile &m) { m.w[27] = 16; }},
                      ModelFault{"SeamsInHeader", [](ModelFile &m) { m.w[28] = 16; }}),
    [](const auto &info) { return std::string(info.param.name); });

// Where the package lies: a game-heap block, or a big block outside the heap (as tag battles load
// their fighters' files) named by the object's slot as its model package, or by nothing.
enum class PkgBlock { Heap, BigInSlot, BigAlone };

// A package laid out as the binding finds it: model, texture file, face texture file, one after
// the other in one block with a guard after it; each file's size is its package entry's.
struct TexLayout {
    const char *name;
    std::function<void(std::vector<u32> &tex, std::vector<u32> &face)> damage;
    // In the test texAt is added to the model's length, so -16 covers the model's last 16 words;
    // faceAt is added to texAt, so 0 lays the face on the texture file. Only faceAt gives -1 its
    // special meaning.
    s32 texAt, faceAt;  // word offsets from the texture file's start (-1: right after the file before)
    s32 texWords;       // the texture file's entry size in words (-1: its own)
    bool bound;
    PkgBlock block = PkgBlock::Heap;
};

class TexLayoutTest : public GfxTest, public ::testing::WithParamInterface<TexLayout> {};

TEST_P(TexLayoutTest, BindingRelocatesOnlyFilesThatStayApart) {
    const TexLayout &c = GetParam();
    ModelFile m;
    std::vector<u32> tex = TexFileWords(2), face = TexFileWords(1);
    c.damage(tex, face);
    // A negative texAt wraps as u32 and the sum wraps back: length + 0xFFFFFFF0 is length - 16.
    const u32 texAt = static_cast<u32>(m.w.size()) + static_cast<u32>(c.texAt);
    const u32 faceAt = c.faceAt < 0 ? texAt + static_cast<u32>(tex.size()) : texAt + static_cast<u32>(c.faceAt);
    std::vector<u32> pkg(m.w);
    pkg.resize(std::max<size_t>(pkg.size(), std::max(texAt + tex.size(), faceAt + face.size())), 0);
    // The face goes in first, so where the two overlap the texture file's words win; with faceAt 0
    // both references then name one intact texture file.
    std::copy(face.begin(), face.end(), pkg.begin() + faceAt);
    std::copy(tex.begin(), tex.end(), pkg.begin() + texAt);
    constexpr u32 kGuard = 64;
    // The guard words lie inside the allocated block but outside pkgBytes, so a write past the
    // package is caught here and does not hit a neighbouring block.
    pkg.resize(pkg.size() + kGuard, 0xA5A5A5A5u);
    const u32 pkgBytes = static_cast<u32>(pkg.size() - kGuard) * 4;
    GAddr p = 0;
    if (c.block == PkgBlock::Heap) {
        p = Place(pkg);
    } else {
        p = Port_Addr(Port_GameBigAlloc(static_cast<int>(pkg.size() * 4)));
        memcpy(Port_Ptr(p), pkg.data(), pkg.size() * 4);
    }
    auto *obj = Port_Ptr<BtlObj>(Heap_Alloc(sizeof(BtlObj), 16, 0, kHeapAny));
    memset(obj, 0, sizeof *obj);
    if (c.block == PkgBlock::BigInSlot) {
        auto *slot = Port_Ptr<BtlResSlot>(Heap_Alloc(sizeof(BtlResSlot), 16, 0, kHeapAny));
        memset(slot, 0, sizeof *slot);
        // Outside the heap no heap block tells how far the package reaches. The slot supplies
        // address and size; in the BigAlone case nothing does, and the binding has to refuse.
        slot->file[0] = BtlResFile{p, static_cast<s32>(pkgBytes), 1, 0};
        obj->res = Port_Addr(slot);
    }
    obj->mdl.file = p;
    obj->mdl.texFile = p + 4 * texAt;
    obj->mdl.faceTexFile = p + 4 * faceAt;
    // Normally the file's real size. TextureLeavesItsEntry passes 40 words, which cover the 8
    // header words and two 16-word entries but not the palettes after them.
    obj->tbl.texFileSize = 4 * static_cast<u32>(c.texWords < 0 ? tex.size() : static_cast<size_t>(c.texWords));
    // The face file's entry runs from its start to the end of the package, without the guard.
    obj->tbl.eyeTexSize = pkgBytes - 4 * faceAt;
    const std::vector<u8> before(Port_Ptr<u8>(p), Port_Ptr<u8>(p) + pkgBytes);
    EXPECT_EQ(BtlObjMdl_BindFiles(obj), c.bound ? 1 : 0);
    EXPECT_EQ(obj->mdl.model, c.bound ? p : 0u);
    if (!c.bound) {
        EXPECT_EQ(memcmp(Port_Ptr(p), before.data(), pkgBytes), 0);
    }
    // A successful binding leaves a row number in the model's alphaRow; it is given back so that
    // bound cases do not use up rows for those that follow.
    if (obj->mdl.model) BtlObjVis_FreeBit(static_cast<int>(Port_Ptr<ObjMdlFile>(p)->alphaRow));
    // Checked for bound and refused layouts alike, since a refused binding must not write past the
    // package either.
    for (u32 i = 0; i < kGuard; i++) ASSERT_EQ(Port_Ptr<u32>(p + pkgBytes)[i], 0xA5A5A5A5u) << "guard word " << i;
    if (c.block != PkgBlock::Heap) Heap_Free(p);
}

// Texture file word layout (TexFileWords): header 0-7, entries from 8 (16 words each), palettes after.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TexLayoutTest,
    ::testing::Values(
        TexLayout{"Apart", [](auto &, auto &) {}, 0, -1, -1, true},
        TexLayout{"EmptyTextureFile", [](auto &t, auto &) { t.assign(8, 0); }, 0, -1, -1, true},
        TexLayout{"FaceIsTheTextureFile", [](auto &, auto &) {}, 0, 0, -1, true},
        TexLayout{"EntryTableOverHeader", [](auto &t, auto &) { t[1] = 0; }, 0, -1, -1, false},
        // Palette words 24-39 (the alpha slots' writes) land on the entries at words 26-41.
        TexLayout{"PaletteOverEntries", [](auto &t, auto &) { t[8 + 1] = 2; }, 0, -1, -1, false},
        TexLayout{"FaceEntryTableOverHeader", [](auto &, auto &f) { f[1] = 2; }, 0, -1, -1, false},
        TexLayout{"TextureLeavesItsEntry", [](auto &, auto &) {}, 0, -1, 40, false},
        TexLayout{"TextureOverModelTail", [](auto &, auto &) {}, -16, -1, -1, false},
        TexLayout{"FaceOverTextureTail", [](auto &, auto &) {}, 0, 100, -1, false},
        TexLayout{"OutsideTheHeapInItsPackage", [](auto &, auto &) {}, 0, -1, -1, true, PkgBlock::BigInSlot},
        TexLayout{"OutsideTheHeapWithoutAPackage", [](auto &, auto &) {}, 0, -1, -1, false, PkgBlock::BigAlone}),
    [](const auto &info) { return std::string(info.param.name); });
}  // namespace

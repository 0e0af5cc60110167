/*
 * Checks how a battle object gets its data tables and how its flags word decides what is shown.
 * The first part feeds small packages to BtlPkg_Entry. The second builds a model, two animation
 * packages and three character packs in memory, loads them through a resource slot, creates a
 * character from that slot and compares its table addresses with offsets read from the same bytes.
 * The last part gives an object a bare model header, derives its flags from type and header, then
 * drives colour modes, part visibility and node visibility through that word. Request, pump and
 * create must run in that order, because the tables point into the loaded buffers.
 */
#include "battle/action/btl_char_param.h"
#include "battle/object/btl_obj_bind.h"
#include "btl_obj_fixture.h"
#include "support/viewer_model_files.h"
#include "vu0/vu0.h"

namespace {
ObjBytes Fill(size_t n, u8 v) { return ObjBytes(n, v); }

// ---- Packages ----

struct EntryCase {
    const char *name;
    // Entry k runs from the offset in word k + 1 to the one in word k + 2, so {2, 16, 24, 32} puts
    // entry 0 at 16..24 and entry 1 at 24..32. The trailing zeros fill the package to 32 bytes,
    // which is also the size passed to the call.
    std::vector<u32> words;  // the package's words
    int k;
    // Offset 0 can stand for absent because the package's own header lies there, so no entry can
    // start at it.
    u32 wantOffset;  // 0: absent
    u32 wantLen;
};
// Offsets are rounded down to a multiple of four: 17 and 26 become 16 and 24, length 8. An end
// beyond the package is cut to its size, so 24..900 becomes 24..32. A start beyond it, an empty
// range or an index outside the table gives address 0 and length 0.
const EntryCase kEntries[] = {
    {"Present", {2, 16, 24, 32, 0, 0, 0, 0}, 0, 16, 8},
    {"EqualStartAndEndBindsZero", {2, 16, 16, 32, 0, 0, 0, 0}, 0, 0, 0},
    {"LowBitsIgnored", {2, 17, 26, 32, 0, 0, 0, 0}, 0, 16, 8},
    {"LastRunsToTheEnd", {2, 16, 24, 32, 0, 0, 0, 0}, 1, 24, 8},
    {"StartPastTheFile", {2, 16, 400, 500, 0, 0, 0, 0}, 1, 0, 0},
    {"EndPastTheFileIsCut", {2, 16, 24, 900, 0, 0, 0, 0}, 1, 24, 8},
    {"IndexPastTheTable", {2, 16, 24, 32, 0, 0, 0, 0}, 6, 0, 0},
    {"NegativeIndex", {2, 16, 24, 32, 0, 0, 0, 0}, -1, 0, 0},
};
class BtlPkgTest : public BtlObjFixture, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(BtlPkgTest, EntryStaysInsideThePackage) {
    const EntryCase &c = GetParam();
    ObjBytes b(c.words.size() * 4);
    memcpy(b.data(), c.words.data(), b.size());
    GAddr pkg = Put(b);
    // A value that no case expects, so the absent cases pass only if the call itself writes 0 to
    // the length.
    u32 len = 99;
    GAddr e = BtlPkg_Entry(pkg, static_cast<u32>(b.size()), c.k, &len);
    EXPECT_EQ(e, c.wantOffset ? pkg + c.wantOffset : 0u);
    EXPECT_EQ(len, c.wantLen);
}
INSTANTIATE_TEST_SUITE_P(Entries, BtlPkgTest, ::testing::ValuesIn(kEntries),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Binding from a slot and packs ----

constexpr int kChara = 5;
// Requested by number alone. The character's own files are found at a base plus kChara: animations
// at 5155 and 5405, packs at 4155, 4405 and 4655.
constexpr int kModelFile = 3500;

// The byte images stay in members because the tests read offsets out of them to work out the
// address a table must hold. SetUp stores them as files before a test makes any request.
class BtlBindTest : public BtlObjFixture {
protected:
    ObjBytes model, anim0, anim1, pack0, pack1, pack2, block;
    void SetUp() override {
        BtlObjFixture::SetUp();
        // Entries left unfilled have no bytes, so their start equals their end and they bind as
        // zero. The size must be 52 for index 51 to exist.
        std::vector<ObjBytes> m(52);
        m[1] = Fill(32, 1);
        m[2] = Fill(64, 2);
        for (int k = 3; k <= 16; k++) m[k] = Fill(16, static_cast<u8>(k));
        m[22] = Fill(16, 22);
        m[25] = Fill(16, 25);
        // The model's motion is stored plain, while those of the first animation package are
        // wrapped by ObjPacked.
        m[28] = ObjMotion{}.Bytes();
        m[51] = Fill(16, 51);
        model = ObjPackage(m);
        std::vector<ObjBytes> a(kBtlAnimCount);
        a[0] = ObjPacked(ObjMotion{}.Bytes());
        a[2] = ObjPacked(ObjMotion{}.Bytes());
        // Only the word at byte 4 changes. The entry keeps its place and extent in the package, so
        // it is the packed header, not the offset table, that makes it unusable.
        ObjPut32(a[2], 4, 100000);  // packed length past its entry
        anim0 = ObjPackage(a);
        anim1 = ObjPackage({Fill(16, 0x10), Fill(16, 0x11), {}, Fill(16, 0x13), Fill(16, 0x14), Fill(16, 0x15)});
        block = Fill(kBtlSectionBytes, 0);  // every record the battle reads
        // The one byte of the block that is not zero; the preset checks below expect the values of
        // row 4.
        block[3] = 4;
        // Entry 0 is 16 bytes that form no texture file, entry 1 is the parameter block, and entry
        // 2 is itself a package of three 16-byte entries.
        pack0 = ObjPackage({Fill(16, 0xEE), block, ObjPackage({Fill(16, 0x20), Fill(16, 0x21), Fill(16, 0x22)})});
        pack1 = ObjCmdList("!A*abcName\n");
        std::vector<ObjBytes> lips(100);
        // Filling just the first and last of 100 entries tests both ends of the lip table and an
        // absent entry between them.
        lips[0] = Fill(16, 0x30);
        lips[99] = Fill(16, 0x31);
        pack2 = ObjPackage(lips);
        PutFile(kModelFile, model);
        PutFile(5150 + kChara, anim0);
        PutFile(5400 + kChara, anim1);
        PutFile(4150 + kChara, pack0);
        PutFile(4400 + kChara, pack1);
        PutFile(4650 + kChara, pack2);
    }
    // Requests the files, pumps until they are loaded, then makes the object from the slot number
    // that the request returned. The expectations here do not stop a test, so a caller that needs
    // the object must check the pointer itself.
    BtlObj *Create() {
        int n = BtlRes_Request(0, kModelFile, 5150 + kChara, 5400 + kChara);
        EXPECT_EQ(n, 2);
        Pump();
        int id = BtlObj_CreateChara(n);
        EXPECT_EQ(id, 0);
        return BtlObj_Get(id);
    }
    // The address of entry k of a loaded file's package.
    static GAddr At(GAddr buf, const ObjBytes &pkg, int k) {
        u32 off;
        memcpy(&off, pkg.data() + 4 + 4 * k, 4);
        return buf + off;
    }
};

TEST_F(BtlBindTest, TablesComeFromTheSlotsFilesAndTheCharacterPacks) {
    BtlObj *obj = Create();
    ASSERT_NE(obj, nullptr);
    // Slot 2 is the number Create expected from its request. Its three buffers hold the model, the
    // first and the second animation package, in the order of the request's arguments.
    const BtlResSlot *s = BtlRes_GetSlot(2);
    GAddr m = s->file[0].buf, a0 = s->file[1].buf, a1 = s->file[2].buf;
    const BtlObjTables &t = obj->tbl;
    EXPECT_EQ(obj->mdl.file, At(m, model, 2));
    EXPECT_EQ(t.body, At(m, model, 1));
    EXPECT_EQ(t.eyeTex, At(m, model, 12));
    EXPECT_EQ(t.mouthTexA[0], At(m, model, 3));
    EXPECT_EQ(t.mouthTexA[7], At(m, model, 10));
    // Index 4 is entry 13, so counting back would put entry 12 at index 3. That entry has bytes
    // but is bound as the eye texture, and index 3 stays zero.
    EXPECT_EQ(t.mouthTexB[3], 0u);
    EXPECT_EQ(t.mouthTexB[4], At(m, model, 13));
    EXPECT_EQ(t.chain, At(m, model, 22));
    EXPECT_EQ(t.mdl51, At(m, model, 51));
    EXPECT_EQ(t.modelAnims[0], At(m, model, 28));
    EXPECT_EQ(t.modelAnims[1], 0u);
    EXPECT_EQ(t.anims[0], At(a0, anim0, 0));
    EXPECT_EQ(t.anims[1], 0u) << "equal start and end";
    EXPECT_EQ(t.anims[2], 0u) << "packed length past the entry";
    EXPECT_EQ(t.a1[0], At(a1, anim1, 0));
    EXPECT_EQ(t.a1[2], 0u);
    EXPECT_EQ(t.a1e5, At(a1, anim1, 5));
    GAddr p0 = KrvPack_Get(kChara, 0), p1 = KrvPack_Get(kChara, 1), p2 = KrvPack_Get(kChara, 2);
    ASSERT_NE(p0, 0u);
    EXPECT_EQ(t.pack0, 0u) << "an entry that is no whole texture file is not relocated";
    EXPECT_EQ(t.params[0], At(p0, pack0, 1));
    // The parameter tables are addresses inside the single block of entry 1, at fixed byte
    // offsets, and not entries of their own.
    EXPECT_EQ(t.params[5], At(p0, pack0, 1) + 11344);
    EXPECT_EQ(t.params[7], At(p0, pack0, 1) + 12112);
    EXPECT_EQ(obj->param, t.params[0]);
    // Two 16-byte entries of the nested package lie between these starts, hence 32.
    EXPECT_EQ(t.pack[2] - t.pack[0], 32u);
    EXPECT_EQ(t.cmdList, p1) << "no edits: the own command list";
    EXPECT_EQ(BtlObj_GetSkillText(obj), p1) << "the menus' skill list";
    EXPECT_EQ(obj->mdl.faceTexFile, t.eyeTex);
    // Cleared first so that the next check can pass only if the reset writes the field again.
    obj->mdl.faceTexFile = 0;
    BtlObj_ResetFaceTables(obj);
    EXPECT_EQ(obj->mdl.faceTexFile, t.eyeTex) << "the model's own eye textures again";
    EXPECT_EQ(t.lip[0], At(p2, pack2, 0));
    EXPECT_EQ(t.lip[1], 0u);
    EXPECT_EQ(t.lip[99], At(p2, pack2, 99));
    // Parameter row 4 of preset set 0.
    EXPECT_EQ(obj->state.preset[1], f32::fromInt(255));
    EXPECT_EQ(obj->state.preset[4], f32::fromInt(65));
    // Packs are loaded once and shared.
    BtlObj_Destroy(0);
    BtlObj_RebuildTable();
    // The new object comes from slot 2 with no further request or pump. Getting the same address
    // p1 shows that the pack outlived the first object.
    EXPECT_EQ(BtlObj_Get(BtlObj_CreateChara(2))->tbl.cmdList, p1);
}

// Motion 0 was bound, so playing it returns 1. Motion 2 has a zero table entry because of its
// packed length, so playing it returns 0.
TEST_F(BtlBindTest, MotionsFromTheBoundTablePlay) {
    BtlObj *obj = Create();
    EXPECT_EQ(BtlObjAnim_Play(obj, 0, 0, 1), 1);
    EXPECT_EQ(BtlObjAnim_Play(obj, 0, 2, 1), 0);
    BtlObjAnim_PlayModel(obj, 0, 2);
    EXPECT_EQ(obj->anim.mode, 2u);
}

// The body parts are bound while the model is made: each finds its node's bone in the model's
// bound chain, without which a part has no box and no attack can touch it.
TEST_F(BtlBindTest, BodyPartsFindTheirBonesInTheBoundChain) {
    // Replaces the filler model under the same file number, and must do so before Create loads it.
    // The filler has no real bones for the parts to find.
    const std::string pkg = viewermodel::FighterPackage();
    PutFile(kModelFile, ObjBytes(pkg.begin(), pkg.end()));
    BtlObj *obj = Create();
    ASSERT_NE(obj->body.parts, 0u);
    const BtlBodyPart *part = Port_Ptr<BtlBodyPart>(obj->body.parts);
    EXPECT_EQ(part->node, 1);
    EXPECT_NE(part->part, 0u);
    EXPECT_NE(part->bone, 0u);
    // The non-zero check before this keeps two failed lookups from passing as equal.
    EXPECT_EQ(part->bone, BtlObj_FindBound(obj, 1));
}

TEST_F(BtlBindTest, ACharacterWithoutPacksBindsZeroFromThem) {
    // The same animation bytes under a number that is not 5150 plus a character. SetUp has stored
    // the packs of kChara, yet none may be bound here, while the model's tables still come from
    // the slot.
    PutFile(3401, anim0);
    int n = BtlRes_Request(0, kModelFile, 3401, -1);
    Pump();
    BtlObj *obj = BtlObj_Get(BtlObj_CreateChara(n));
    EXPECT_EQ(obj->tbl.cmdList, 0u);
    EXPECT_EQ(BtlObj_GetSkillText(obj), 0u);
    EXPECT_EQ(obj->tbl.params[0], 0u);
    EXPECT_EQ(obj->tbl.lip[0], 0u);
    EXPECT_EQ(obj->tbl.a1e5, 0u) << "no second animation package";
    EXPECT_NE(obj->tbl.body, 0u);
    // Without parameters the preset is (63, 63, 255).
    EXPECT_EQ(obj->state.preset[0], f32::fromInt(63));
    EXPECT_EQ(obj->state.preset[2], f32::fromInt(255));
}

// ---- Flags, colour modes and parts ----

class BtlFlagsTest : public BtlObjFixture {
protected:
    // Makes an object whose model is just a zeroed 128-byte header with the given flags at byte
    // 12. BtlObj_InitFlags has to come after the model is assigned, as it reads those flags.
    BtlObj *Make(int type, u32 modelFlags) {
        int id = BtlObj_Create(type, 0, 1);
        BtlObj *obj = BtlObj_Get(id);
        ObjBytes h(128, 0);
        ObjPut32(h, 12, modelFlags);
        obj->mdl.model = Put(h);
        BtlObj_InitFlags(obj);
        return obj;
    }
};

struct InitCase {
    const char *name;
    int type;
    u32 modelFlags;
    u32 want;
};
// Model bit 0 adds flag 8, and model bit 24 moves the colour flag from bit 16 to bit 17. So an
// effect with both gets 0x02000006 | 8 | 1 << 17. The type picks the base value; fighter and extra
// share one, and the viewer has bit 29 where they have bit 28.
const InitCase kInits[] = {
    {"Fighter", 0, 0, 0x12000016 | 1u << 16},
    {"Effect", 1, 0, 0x02000006 | 1u << 16},
    {"EffectFadingColourA", 1, 1 | 1u << 24, 0x02000006 | 8 | 1u << 17},
    {"Extra", 2, 0, 0x12000016 | 1u << 16},
    {"Viewer", 3, 1, 0x22000016 | 8 | 1u << 16},
};
class BtlInitFlagsTest : public BtlFlagsTest, public ::testing::WithParamInterface<InitCase> {};
TEST_P(BtlInitFlagsTest, FlagsFollowTypeAndModel) {
    EXPECT_EQ(Make(GetParam().type, GetParam().modelFlags)->state.flags, GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Types, BtlInitFlagsTest, ::testing::ValuesIn(kInits),
                         [](const auto &info) { return std::string(info.param.name); });

struct ColorStep {
    int bit, on, wantMode;
};
struct ColorCase {
    const char *name;
    u32 modelFlags;
    std::vector<ColorStep> steps;
};
// Requests stay pending until switched off, and the mode is picked among them by rank: 6, then 0,
// 1, 4 and 5. In OrderOfTheRequests, dropping 6 therefore gives 0 although 1, 4 and 5 are still
// on. Bit 7 wipes them all, so mode 6 does not come back afterwards.
const ColorCase kColors[] = {
    {"BlackOverColourBThenBack", 0, {{2, 1, 2}, {3, 1, 3}, {3, 0, 2}, {2, 0, 0}}},
    // After black, colour A is no longer there for colour B to keep.
    {"ColourBKeepsColourA", 1u << 24, {{2, 1, 1}, {3, 1, 3}, {3, 0, 2}, {2, 0, 1}}},
    {"Bit7ClearsEveryRequest", 0, {{6, 1, 6}, {4, 1, 6}, {7, 1, 0}, {4, 0, 0}}},
    {"OrderOfTheRequests", 0, {{5, 1, 5}, {4, 1, 4}, {1, 1, 1}, {0, 1, 0}, {6, 1, 6}, {6, 0, 0}}},
    {"OtherBitsOnlyGiveTheDefault", 1u << 24, {{9, 1, 1}, {3, 1, 3}}},
};
class BtlColorTest : public BtlFlagsTest, public ::testing::WithParamInterface<ColorCase> {};
TEST_P(BtlColorTest, RequestsPickTheMode) {
    BtlObj *obj = Make(0, GetParam().modelFlags);
    // The steps run on one object, so a result depends on the requests made before it.
    for (const ColorStep &s : GetParam().steps) {
        BtlObj_SetColorMode(obj, s.bit, s.on);
        EXPECT_EQ(BtlObj_GetColorMode(obj), s.wantMode) << "bit " << s.bit << " on " << s.on;
        EXPECT_EQ(obj->state.flags & 0xFF00FFFF, 0x12000016u) << "only bits 16..23 change";
        // With bits 2 and 3 both requested the mask gives 0xC, not 4, so flag 18 must be clear
        // while mode 3 is on.
        EXPECT_EQ((obj->state.flags >> 18 & 1) != 0, (obj->modeBits & 0xC) == 4) << "colour B with bit 2 alone";
    }
}
INSTANTIATE_TEST_SUITE_P(Modes, BtlColorTest, ::testing::ValuesIn(kColors),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlFlagsTest, PartsShowAndHideWithTheVisibleBit) {
    BtlObj *obj = Make(0, 1);
    BtlObj_SetPartVisible(obj, 2, 1);
    EXPECT_EQ(BtlObj_IsPartVisible(obj, 2), 1);
    BtlObj_SetPartVisible(obj, 0, 0);
    EXPECT_EQ(BtlObj_IsPartVisible(obj, 2), 0) << "parts of an invisible object are not shown";
    BtlObj_SetPartVisible(obj, 2, 0);
    EXPECT_TRUE(obj->state.flags & 1u << 5) << "hiding a part of an invisible object leaves its bit";
    BtlObj_SetPartVisible(obj, 0, 1);
    BtlObj_SetPartVisible(obj, 5, 1);
    // The low half is back to what Make gave: 0x16 plus 8 for model bit 0 is 0x1E. Bit 5 of part 2
    // is gone and part 5 has left no bit of its own.
    EXPECT_EQ(obj->state.flags & 0xFFFF, 0x001Eu);
    EXPECT_EQ(obj->state.flags >> 16, 0x1201u);
}

struct NodeCase {
    const char *name;
    u32 modelFlags;
    int partShown;  // 0 none
    std::vector<int> shown, hidden;
};
// The same part shows different nodes depending on the group bit in the model flags. With part 3,
// group 16 shows node 35 and hides 66, while group 18 shows 66 and hides 35.
const NodeCase kNodes[] = {
    {"DefaultWithPart2", 0, 2, {64, 1, 67}, {66, 65, 111}},
    {"DefaultWithPart4", 0, 4, {111, 66}, {64}},
    {"Group16WithPart3", 1u << 16, 3, {35, 67}, {21, 30, 66}},
    {"Group17WithPart2", 1u << 17, 2, {64, 21}, {35, 44}},
    {"Group18WithPart3", 1u << 18, 3, {21, 65, 66}, {35, 67, 64}},
};
class BtlNodeShownTest : public BtlFlagsTest, public ::testing::WithParamInterface<NodeCase> {};
TEST_P(BtlNodeShownTest, NodesFollowThePartsOfTheLayoutGroup) {
    BtlObj *obj = Make(0, GetParam().modelFlags);
    // Make leaves bit 4 set, so bits 4 to 7 are cleared to let only the part named by the case
    // count.
    obj->state.flags &= ~0xF0u;
    if (GetParam().partShown) BtlObj_SetPartVisible(obj, GetParam().partShown, 1);
    for (int n : GetParam().shown) EXPECT_EQ(BtlObj_IsNodeShown(obj, n), 1) << n;
    for (int n : GetParam().hidden) EXPECT_EQ(BtlObj_IsNodeShown(obj, n), 0) << n;
}
INSTANTIATE_TEST_SUITE_P(Groups, BtlNodeShownTest, ::testing::ValuesIn(kNodes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlFlagsTest, Group16WithBit8HidesTheHandNodesAndFlag30HidesNode118) {
    BtlObj *obj = Make(0, 1u << 16);
    obj->state.flags |= 1u << 8;
    EXPECT_EQ(BtlObj_IsNodeShown(obj, 40), 0);
    EXPECT_EQ(BtlObj_IsNodeShown(obj, 66), 0);
    // A second object without the group bit and without flag 8, so that flag 30 alone can change
    // the answer for node 118.
    obj = Make(0, 0);
    EXPECT_EQ(BtlObj_IsNodeShown(obj, 118), 1);
    obj->state.flags |= 1u << 30;
    EXPECT_EQ(BtlObj_IsNodeShown(obj, 118), 0);
}

TEST(BtlNodeSide, SidesByNodeNumber) {
    // Pairs of node number and expected side. Neighbours 7 and 8 give 2 and 1, so the side changes
    // right between them.
    const int want[][2] = {{0, 2}, {7, 2}, {8, 1}, {12, 0}, {16, 2}, {18, 1}, {32, 0}, {45, 0}, {50, 2}, {60, 3}};
    for (const auto &w : want) EXPECT_EQ(BtlObj_GetNodeSide(w[0]), w[1]) << w[0];
}

TEST_F(BtlFlagsTest, NodeVelocityIsTheMovementSinceTheSave) {
    int id = BtlObj_Create(0, 0, 1);
    BtlObj *obj = BtlObj_Get(id);
    obj->bounds = Put(ObjBoundChain({{3, 0, {0, 0, 0}}}));
    BObjNode *n = BtlObjPoolE0_Alloc();
    obj->nodes[3] = Port_Addr(n);
    // With an identity inverse the world difference comes out unrotated: (4, 2, 1) - (1, 2, 3) =
    // (3, 0, -2). The save has to fall between the two positions.
    Mtx_StoreIdentity(&obj->xfm.inv);
    n->world.row[3] = Vec4{F(1), F(2), F(3), kOne};
    BtlObj_SaveNodePositions(obj, 0);
    n->world.row[3] = Vec4{F(4), F(2), F(1), kOne};
    Vec4 v;
    BtlObj_GetNodeVelocity(obj, 3, &v);
    EXPECT_EQ(H(v.x), 3);
    EXPECT_EQ(H(v.y), 0);
    EXPECT_EQ(H(v.z), -2);
    EXPECT_EQ(v.w, kZero);
    // Node 4 does not exist. v still holds 3 from the call before, so a zero shows that the output
    // is written for an absent node too.
    BtlObj_GetNodeVelocity(obj, 4, &v);
    EXPECT_EQ(v.x, kZero);
}
}  // namespace

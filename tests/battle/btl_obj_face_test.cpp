// Face: blinking, mouth sub-states, jaw models and lip-sync.
#include "btl_obj_fixture.h"

#include "battle/object/btl_obj_face.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "port/core/platform_random.h"
#include "support/mdl_files.h"

namespace {

// A fighter with one node, a face, and small made-up tables in place of game data. The model
// header starts zeroed, so the mouth works through textures unless a test calls Jaw first.
class BtlFaceTest : public BtlObjFixture {
protected:
    BtlObj *obj = nullptr;
    void SetUp() override {
        BtlObjFixture::SetUp();
        obj = Fighter({{0, 0, {0, 0, 0}}});
        // Only the leading count is filled in, as 2. The forced-eye test depends on that count for
        // its limit.
        ObjBytes eyes(64 * 3 + 16, 0);
        ObjPut32(eyes, 0, 2);
        obj->tbl.eyeTex = Put(eyes);
        obj->tbl.eyeTexSize = static_cast<u32>(eyes.size());
        for (int i = 0; i < 8; i++) {
            obj->tbl.mouthTexA[i] = obj->tbl.mouthTexB[i] = obj->tbl.eyeTex;
            obj->tbl.mouthTexBSize[i] = obj->tbl.eyeTexSize;
        }
        ObjBytes hdr(128, 0);
        obj->mdl.model = Put(hdr);
        // Talk tables: frames 0, 4, 8, ... with shapes 1, 2, 3, ...
        for (int i = 0; i < 5; i++) gBtlTalkKeys5[i] = {static_cast<s16>(4 * i), static_cast<s16>(i + 1)};
        // The longer talk table ends at frame 24 and the shorter one at 16, so a test can run past
        // both without knowing which was picked.
        for (int i = 0; i < 7; i++) gBtlTalkKeys7[i] = {static_cast<s16>(4 * i), static_cast<s16>(i + 1)};
        for (auto &set : gBtlJawKeys)
            for (auto &t : set)
                for (int i = 0; i < 7; i++) t[i] = {F(0.1f * i), kZero, kZero, static_cast<u32>(4 * i)};
        BtlObj_CreateFace(obj);
        ASSERT_NE(obj->face, 0u);
        f = BtlObj_Face(obj);
    }
    void TearDown() override {
        // These tables are globals and outlive the object, so they are zeroed here to keep one
        // test's keys out of the next.
        memset(gBtlTalkKeys5, 0, sizeof gBtlTalkKeys5);
        memset(gBtlTalkKeys7, 0, sizeof gBtlTalkKeys7);
        memset(gBtlJawKeys, 0, sizeof gBtlJawKeys);
        BtlObjFixture::TearDown();
    }
    // Word 3 covers header bytes 12 to 15, so on a little-endian machine this bit makes byte 14 at
    // least 0x80, above the 64 that BtlObj_IsJawActive is tested against.
    void Jaw() { Port_Ptr<u32>(obj->mdl.model)[3] |= 0x800000u; }
    // Builds lip data in the heap: a key count in the first halfword, padding up to byte 8, then a
    // frame and a code of two bytes each. Two keys therefore take 8 + 2 * 4 = 16 bytes, and an
    // empty list leaves a header with count 0.
    GAddr Lip(std::vector<std::pair<u16, u16>> keys) {
        ObjBytes b(8, 0);
        ObjPut16(b, 0, static_cast<u16>(keys.size()));
        for (auto [frame, code] : keys) {
            size_t at = b.size();
            ObjPut16(b, at, frame);
            ObjPut16(b, at + 2, code);
        }
        return Put(b);
    }
    BObjFace *f = nullptr;
};

TEST_F(BtlFaceTest, FreshFaceBlinksOnItsSecondUpdateForThreeToFive) {
    for (u32 seed : {1u, 2u, 3u, 77u, 1234u}) {
        Port_Srand(seed);
        BtlObjFace_Reset(f, 0);
        // Starts from an expired wait with the eye open, so the blink falls inside the eight
        // updates below whatever the seed.
        f->blinkWait = 0, f->blinkFrames = 0, f->eye = 0;
        std::vector<int> eyes;
        for (int i = 0; i < 8; i++) {
            BtlObj_UpdateFace(obj);
            eyes.push_back(f->eye);
        }
        EXPECT_EQ(eyes[0], 0) << seed;
        // Counts the closed frames that follow the first open one. Eight updates leave room for
        // the longest blink of five, and the bound keeps the index inside the vector.
        int shut = 0;
        while (1 + shut < 8 && eyes[1 + shut] == 1) shut++;
        EXPECT_GE(shut, 3) << seed;
        EXPECT_LE(shut, 5) << seed;
        // The next wait has been drawn by now and must still be 80 or more after the eighth
        // update.
        EXPECT_GE(f->blinkWait, 80) << seed;
    }
}

TEST_F(BtlFaceTest, ForcedEyesAndNineResumesBlinking) {
    BtlObj_SetEyeFrame(obj, 2);
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->eye, 2);
    BtlObj_SetEyeFrame(obj, 5);  // above the two eye textures: kept as 2
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->eye, 2);
    // Writes the field directly to get past the limit in BtlObj_SetEyeFrame, so that the fallback
    // in the update itself is tested.
    f->eyeForced = 7;
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->eye, 0) << "a forced frame past the textures shows the open eye";
    // 9 is a command, not a frame: it must clear the forced-eye flag instead of being limited like
    // the 5 above.
    BtlObj_SetEyeFrame(obj, 9);
    EXPECT_EQ(obj->state.flags & 0x4000000u, 0u);
}

TEST_F(BtlFaceTest, ExpressionsBlockOtherSubStatesUntilNeutral) {
    BtlObj_SetSubState(obj, 11, 0);
    EXPECT_EQ(f->shape, 7);
    BtlObj_SetSubState(obj, 5, 0);
    EXPECT_EQ(f->mode, 11) << "5 during 11 is ignored";
    BtlObj_SetSubState(obj, 10, 0);
    EXPECT_EQ(f->mode, 10) << "another expression is taken";
    EXPECT_NEAR(H(f->jaw.x), 0.36651909, 1e-7);
    // Going through neutral lifts the block, so the same request for 5 that was ignored during 11
    // is now taken.
    BtlObj_SetSubState(obj, 0, 0);
    BtlObj_SetSubState(obj, 5, 0);
    EXPECT_EQ(f->mode, 5);
    // The mode is 5 here but the sub-state reads 0, so the two values can't be used in place of
    // each other.
    EXPECT_EQ(BtlObj_GetSubState(obj), 0);
}

TEST_F(BtlFaceTest, JawModelTalksWithTheJawOnly) {
    // The flag has to be set before the talk state is requested, because the jaw table is already
    // chosen when BtlObj_SetSubState returns.
    Jaw();
    BtlObj_SetSubState(obj, 3, 0);
    ASSERT_NE(f->jawTable, 0u);
    for (int i = 0; i < 12; i++) {
        BtlObj_UpdateFace(obj);
        EXPECT_EQ(BtlObj_GetSubState(obj), -1) << i;
        EXPECT_EQ(f->shape, 0) << i;
    }
    EXPECT_GT(H(f->jaw.x), 0.0f);
    EXPECT_TRUE(BtlObj_IsJawActive(obj)) << "the jaw flag puts header byte 14 at 64 or more";
    BtlObj_SetSubState(obj, 0, 0);
    EXPECT_FALSE(BtlObj_IsJawActive(obj)) << "neutral";
}

TEST_F(BtlFaceTest, TextureModelTalksThroughItsShapes) {
    // Each update moves t by 2, and the shapes change at frames 0, 4, 8 and so on. A key's frame
    // still belongs to the range before it, so t = 4 shows shape 1 and t = 6 is the first to show
    // shape 2.
    BtlObj_SetSubState(obj, 4, 0);
    BtlObj_UpdateFace(obj);  // t = 2: the first key's shape
    EXPECT_EQ(f->shape, 1);
    BtlObj_UpdateFace(obj);  // t = 4: the first entry whose range holds t
    EXPECT_EQ(f->shape, 1);
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->shape, 2);
    // With the three updates above this takes t to 46, past the last key of both the five-entry
    // and the seven-entry table.
    for (int i = 0; i < 20; i++) BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->mode, 0) << "one table, then neutral";
}

TEST_F(BtlFaceTest, LipKeysDriveTheMouthAndEndInNeutral) {
    // Mode 14 takes the address of the lip data itself as its argument, while mode 2 takes an
    // index into the object's lip table.
    BtlObj_SetSubState(obj, 14, static_cast<int>(Lip({{0, 1}, {6, 0}, {10, 1}})));
    ASSERT_EQ(f->mode, 14);
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->mode, 3) << "code 1 talks";
    // The update counts fit a step of two frames: four updates reach 8, past the key at 6, and
    // eight reach 16, past the last key at 10. The last key ends the track, so its talk code must
    // not start the mouth again.
    for (int i = 0; i < 3; i++) BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->mode, 1) << "code 0 closes";
    for (int i = 0; i < 4; i++) BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->mode, 0);
    EXPECT_EQ(f->lip, 0u);
}

TEST_F(BtlFaceTest, BadRequestsAreRefused) {
    struct Case {
        const char *name;
        int mode;
        int arg;
    };
    // Only slot 3 is filled. It serves the valid request at the end, and slot 4 stays empty for
    // the missing-track case.
    obj->tbl.lip[3] = Lip({{0, 1}, {10, 0}});
    const Case cases[] = {{"NegativeLipTrack", 2, -1}, {"LipTrackPast99", 2, 100}, {"MissingLipTrack", 2, 4},
                          {"LipDataWithoutKeys", 14, static_cast<int>(Lip({}))}, {"LipDataAtZero", 14, 0}};
    for (const Case &c : cases) {
        // Returns to neutral before each case, so that a mode left over from the previous one
        // can't hide or fake a refusal.
        BtlObj_SetSubState(obj, 0, 0);
        BtlObj_SetSubState(obj, c.mode, c.arg);
        EXPECT_EQ(f->lip, 0u) << c.name;
        EXPECT_NE(f->mode, c.mode) << c.name;
        BtlObj_UpdateFace(obj);  // nothing to read
    }
    // A valid index must still work after the refusals, which shows that they came from the
    // arguments and not from a face stuck in some state.
    BtlObj_SetSubState(obj, 2, 3);
    EXPECT_EQ(f->mode, 2);
    EXPECT_EQ(f->lipCount, 2);
}

TEST_F(BtlFaceTest, EmptyPoolGivesNoFace) {
    // Takes blocks until the pool returns 0, so the face creation below has nothing left to use.
    while (BtlObjPool70_Alloc()) {
    }
    GAddr old = obj->face;
    obj->face = 0;
    BtlObj_CreateFace(obj);
    EXPECT_EQ(obj->face, 0u);
    // Without a face, both the request and the update must do nothing, and the mouth mode reads
    // -1.
    BtlObj_SetSubState(obj, 3, 0);
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(BtlObj_GetMouthMode(obj), -1);
    // Puts back the face made in SetUp, so that TearDown meets the object as it was set up.
    obj->face = old;
}

u32 TexTableSize(u32 n) { return static_cast<u32>(TexFileWords(n).size() * 4); }

// A texture table of n entries (TexTableSize bytes) in the game heap, relocated; every palette
// colour's alpha is a.
GAddr TexTable(u32 n, u8 a) {
    std::vector<u32> w = TexFileWords(n);
    ObjBytes b(w.size() * 4);
    memcpy(b.data(), w.data(), b.size());
    GAddr t = Heap_Alloc(static_cast<int>(b.size() + 16), 64, 0, kHeapAny);
    memcpy(Port_Ptr(t), b.data(), b.size());
    GAddr out;
    // Relocation has to come before the palette loop, which follows each entry's clut as an
    // address and not as a file offset.
    Res_RelocateOffsets(&out, t, Port_Ptr<TexFile>(t));
    for (u32 k = 0; k < n; k++) {
        u8 *pal = Port_Ptr<u8>(TexFile_Entry(Port_Ptr<TexFile>(t), static_cast<int>(k))->clut);
        for (int c = 0; c < 64; c++) pal[4 * c + 3] = a;
    }
    return t;
}

// Tests compare these addresses and not the contents, because tables made by TexTable have the
// same filler and could not be told apart by their bytes.
GAddr Record(GAddr table, int k) { return Port_Addr(TexFile_Entry(Port_Ptr<TexFile>(table), k)); }

struct FaceTexCase {
    const char *name;
    int shape, eye;
    bool mouthSetA;  // mouth set 6 of table A exists
    bool ownTex;     // the texture-file word equals the face texture table
    int want;        // -1 none; 0..2 eye record; 10 + k record k of mouth set 6
};
class BtlFaceTexTest : public BtlFaceTest, public testing::WithParamInterface<FaceTexCase> {};

// Shapes and eyes count from 1, so shape 6 reads mouth index 5 and eye 3 reads eye record 2. Eye 4
// is past the three-entry table and gives none, and so does shape 0 with eye 0. An expression
// takes mouth record 1 when the two texture words match and record 0 otherwise.
TEST_P(BtlFaceTexTest, DrawnTextureFollowsShapeAndEye) {
    const FaceTexCase &c = GetParam();
    GAddr eyes = TexTable(3, 0), mouth = TexTable(2, 0);
    obj->tbl.eyeTex = eyes;
    obj->tbl.eyeTexSize = TexTableSize(3);
    // Table B keeps its set 6 in all cases, so whether table A has one decides between the mouth
    // and the eyes.
    for (int i = 0; i < 8; i++) obj->tbl.mouthTexA[i] = obj->tbl.mouthTexB[i] = 0;
    obj->tbl.mouthTexB[5] = mouth;
    obj->tbl.mouthTexBSize[5] = TexTableSize(2);
    if (c.mouthSetA) obj->tbl.mouthTexA[5] = mouth;
    obj->mdl.tex = obj->mdl.texFile = eyes;
    if (!c.ownTex) obj->mdl.texFile = mouth;
    f->shape = c.shape;
    f->eye = c.eye;
    GAddr want = c.want < 0 ? 0 : c.want >= 10 ? Record(mouth, c.want - 10) : Record(eyes, c.want);
    EXPECT_EQ(BtlObj_GetFaceTexture(obj), want);
}

INSTANTIATE_TEST_SUITE_P(Faces, BtlFaceTexTest,
                         testing::Values(FaceTexCase{"NeutralOpenEyes", 0, 0, true, true, -1},
                                         FaceTexCase{"NeutralBlinkShowsTheEye", 0, 1, true, true, 0},
                                         FaceTexCase{"ShapeThreeKeepsTheEyes", 3, 3, true, true, 2},
                                         FaceTexCase{"EyePastTheTableIsNone", 3, 4, true, true, -1},
                                         FaceTexCase{"ExpressionShowsItsMouth", 6, 1, true, true, 11},
                                         FaceTexCase{"ExpressionOtherTexFile", 6, 1, true, false, 10},
                                         FaceTexCase{"ExpressionWithoutSetShowsEyes", 6, 2, false, true, 1}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(BtlFaceTest, FacePaletteAlphasReachEyesAndMouthsAndBadTablesAreNeverDrawn) {
    // The eye and mouth alphas start at 0x80, outside the range 10 to 25 written to the face
    // palette, so copied colours can be told from untouched ones.
    GAddr face = TexTable(2, 0), eyes = TexTable(3, 0x80), mouth = TexTable(2, 0x80);
    // Face palette (entry 1, the header's face texture) alphas 10, 11, ...
    u8 *pal = Port_Ptr<u8>(TexFile_Entry(Port_Ptr<TexFile>(face), 1)->clut);
    for (int c = 0; c < 16; c++) pal[4 * c + 3] = static_cast<u8>(10 + c);
    Port_Ptr<ObjMdlFile>(obj->mdl.model)->faceTex = 1;
    // A mouth table whose entries run past its block.
    ObjBytes bad(32, 0);
    // Claims 1000 entries starting at word 8, which is byte 32 and already the end of this block.
    ObjPut32(bad, 0, 1000);
    ObjPut32(bad, 4, 8);
    obj->mdl.tex = obj->mdl.texFile = face;
    obj->mdl.faceTexFile = obj->tbl.eyeTex = eyes;
    obj->tbl.eyeTexSize = TexTableSize(3);
    for (int i = 0; i < 8; i++) obj->tbl.mouthTexA[i] = obj->tbl.mouthTexB[i] = 0;
    obj->tbl.mouthTexB[4] = mouth;
    obj->tbl.mouthTexBSize[4] = TexTableSize(2);
    obj->tbl.mouthTexB[5] = Put(bad);
    obj->tbl.mouthTexBSize[5] = static_cast<u32>(bad.size());
    // The alphas are copied while the face is created, so the face is freed and made again now
    // that the tables are in place.
    BtlObj_FreeFace(obj);
    BtlObj_CreateFace(obj);
    ASSERT_NE(obj->face, 0u);
    for (GAddr t : {eyes, mouth})
        for (int k = 0; k < static_cast<int>(Port_Ptr<TexFile>(t)->count); k++) {
            const u8 *p = Port_Ptr<u8>(TexFile_Entry(Port_Ptr<TexFile>(t), k)->clut);
            for (int c = 0; c < 16; c++) EXPECT_EQ(p[4 * c + 3], 10 + c) << k << " " << c;
            EXPECT_EQ(p[4 * 16 + 3], 0x80) << "only the first 16 colours";
        }
    // The table leaving its block is left untouched and never drawn.
    EXPECT_EQ(Port_Ptr<u32>(obj->tbl.mouthTexB[5])[4], 0u) << "not relocated";
    // Table A gets a good mouth here, so only the refused table B can be the reason that nothing
    // is drawn.
    obj->tbl.mouthTexA[5] = mouth;
    BtlObj_Face(obj)->shape = 6;
    EXPECT_EQ(BtlObj_GetFaceTexture(obj), 0u);
    // The same arrangement with a good table B gives record 1, which shows that the refusal
    // concerns the one bad table.
    obj->tbl.mouthTexA[4] = mouth;
    BtlObj_Face(obj)->shape = 5;
    EXPECT_EQ(BtlObj_GetFaceTexture(obj), Record(mouth, 1));
    EXPECT_EQ(BtlObjMdl_CopyTexAlpha(obj, face, 0, 0), 0);
    // A table longer than its entry says is refused too.
    EXPECT_EQ(BtlObjMdl_CopyTexAlpha(obj, face, mouth, TexTableSize(2) - 64), 0);
}


// Face tables whose palettes lie over their own records or header: the palette pass would change
// the addresses it goes on to write through.
struct OverlapCase {
    const char *name;
    u32 entry, clutOfs;  // entry `entry` of a two-entry table gets this palette offset (words)
    bool taken;
};
class BtlFaceOverlapTest : public BtlFaceTest, public testing::WithParamInterface<OverlapCase> {};

// Prints an address as the refusal message does: eight lower-case digits, padded with zeros and
// without a prefix.
std::string Hex(GAddr a) {
    char b[16];
    snprintf(b, sizeof b, "%08x", a);
    return b;
}

// Sixteen colours take 16 words, so a palette at word 6 covers words 6 to 21 and runs into the
// first record at word 8. Offsets 2, 24 and 30 start inside the header or the second record. Word
// 40 is the first one clear of both, and two entries may share it.
TEST_P(BtlFaceOverlapTest, SelfOverlappingTablesAreRefusedUntouched) {
    const OverlapCase &c = GetParam();
    GAddr face = TexTable(2, 0);
    u8 *src = Port_Ptr<u8>(TexFile_Entry(Port_Ptr<TexFile>(face), 1)->clut);
    for (int k = 0; k < 16; k++) src[4 * k + 3] = static_cast<u8>(0x31 + k);  // far past the heap if used as address
    Port_Ptr<ObjMdlFile>(obj->mdl.model)->faceTex = 1;
    std::vector<u32> w = TexFileWords(2);
    // The header takes 8 words and each record 16, with the palette offset in a record's second
    // word: word 9 for entry 0 and word 25 for entry 1.
    w[8 + 16 * c.entry + 1] = c.clutOfs;
    ObjBytes bytes(w.size() * 4);
    memcpy(bytes.data(), w.data(), bytes.size());
    GAddr eyes = Put(bytes);
    // With no mouth tables and no face texture file, the eye table is the only one that can be
    // refused, so one message is expected at most.
    for (int i = 0; i < 8; i++) obj->tbl.mouthTexA[i] = obj->tbl.mouthTexB[i] = 0;
    obj->tbl.eyeTex = eyes;
    obj->tbl.eyeTexSize = static_cast<u32>(bytes.size());
    obj->mdl.tex = obj->mdl.texFile = face;
    obj->mdl.faceTexFile = 0;
    BtlObj_FreeFace(obj);
    // Captures only the creation of the face, so the text can be compared as a whole.
    testing::internal::CaptureStderr();
    BtlObj_CreateFace(obj);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(obj->face, 0u);
    BtlObj_Face(obj)->shape = 0;
    BtlObj_Face(obj)->eye = 1;
    if (!c.taken) {
        EXPECT_EQ(err, "qor: model: the face texture table at " + Hex(eyes) + " (" + std::to_string(bytes.size()) +
                           " bytes) is refused: an entry leaves it or a palette lies over its records\n");
        EXPECT_EQ(memcmp(Port_Ptr(eyes), bytes.data(), bytes.size()), 0) << "nothing written";
        EXPECT_EQ(BtlObj_GetFaceTexture(obj), 0u) << "never drawn";
        return;
    }
    EXPECT_EQ(err, "");
    for (int k = 0; k < 2; k++) {
        const u8 *p = Port_Ptr<u8>(TexFile_Entry(Port_Ptr<TexFile>(eyes), k)->clut);
        for (int a = 0; a < 16; a++) EXPECT_EQ(p[4 * a + 3], 0x31 + a) << k << " " << a;
    }
    EXPECT_EQ(BtlObj_GetFaceTexture(obj), Record(eyes, 0));
}

// Records are words 8-39 of the table, palettes from word 40.
INSTANTIATE_TEST_SUITE_P(Faces, BtlFaceOverlapTest,
                         testing::Values(OverlapCase{"PaletteOverTheNextRecord", 0, 24, false},
                                         OverlapCase{"PaletteOverItsOwnRecord", 1, 30, false},
                                         OverlapCase{"PaletteOverTheHeader", 0, 2, false},
                                         OverlapCase{"PaletteRunningIntoTheRecords", 0, 6, false},
                                         OverlapCase{"PalettesSharingABlock", 1, 40, true},
                                         OverlapCase{"PaletteRightAfterTheRecords", 0, 40, true}),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace

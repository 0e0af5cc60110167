// The stage surface under the stage layer: relocation and its undo, the meshes' animation, the
// lit set-up and its palette animation and lighting, the refused files, and the drawing: state
// packets, culls, the distance fade, the mesh modes and the two-pass lit triangles.
#include <cmath>
#include <string>
#include <vector>

#include "battle/effect/eft_gfx.h"
#include "battle/effect_stage/eft_surf.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "port/gs/gs_regs.h"
#include "stage_layer_fixture.h"
#include "support/eft_surf_file.h"
#include "support/gs_packets.h"
#include "vu0/insn.h"

namespace {

// Tests describe a surface with SurfBuild, hand it to Start, which creates the stage layer over
// it, and call Step for each battle frame. Step returns the packets written directly; those queued
// in the ordering table are read afterwards with AllLinked and stay there until the next Step
// resets the table. Loops over cases call Fresh first, so that no case inherits another's layer.
class Surface : public StageLayerTest {
protected:
    // The camera's place is held twice, by MoveCamera and in view.pos. Tests that move the camera
    // must set both to the same point, as the busy surface's does.
    void SetUp() override {
        StageLayerTest::SetUp();
        EftVram_Init();
        MoveCamera(0, 0, 0);
        EftWorld().view.pos = Vec4{kZero, kZero, kZero, kOne};
    }
    // The stage record hook is global and may point to a test's own function, so it is removed
    // before the layer is taken down.
    void TearDown() override {
        EftSurf_SetStageRecordForTest(nullptr);
        StageLayerTest::TearDown();
    }
    // The layer over entry 13 built from b, with a lit set of `frames` frames when frames >= 0.
    void Start(const SurfBuild &b, int frames = -1) {
        // frames 0 and -1 differ: 0 supplies a texture entry that holds no animation frames, while
        // -1 supplies no such entry at all.
        std::map<int, std::vector<u8>> e = {{kEftEntrySurf, b.Build()}};
        if (frames >= 0) e[kEftEntrySurfTex] = SurfLitTextures(static_cast<u32>(frames));
        Layer(e);
    }
    // The table is read through its relocated address, in records of 96 bytes. It works only while
    // the surface exists; once the kinds are freed the field holds an offset. The index isn't
    // checked.
    static EftSurfMesh *Mesh(int i) {
        const EftSurf *s = EftSurf_Get();
        return Port_Ptr<EftSurfMesh>(Port_Ptr<EftSurfFile>(s->file)->meshes + 96u * static_cast<u32>(i));
    }
    // One battle frame: update, the scene's palette step, then the draw; what the draw wrote
    // straight into the frame's packets, decoded.
    GsPktDecode Step() {
        Ot_Reset();
        EftVram_Reset();
        BtlTaskList_Update(root);
        EftSurf_BuildPalettes();
        // Taken after the palette step, so the decoded chain holds what the draw wrote and nothing
        // from the palettes. The palettes have to come first because the lit meshes draw with
        // them.
        const GAddr start = gDmaCur;
        BtlTaskList_Draw(root);
        // The end tag closes the chain for the decoder. gDmaCur isn't moved past it, so the next
        // packets written overwrite it.
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        return GsPkt_DecodeChain(start, true);
    }
    // The direct triangles' PRIM writes.
    static std::vector<u64> Prims(const GsPktDecode &d) {
        std::vector<u64> out;
        for (const auto &[r, v] : d.regs())
            if (r == kGsPrim) out.push_back(v);
        return out;
    }
    // A flat square 100 units wide at y 20, made of two triangles; the packet counts in the tests
    // below rest on that two.
    static SurfBuildMesh Plain(s32 flags, float z0 = 100, float z1 = 200) {
        SurfBuildMesh m;
        m.flags = flags;
        m.tris = SurfBuild::Square(-50, z0, 50, z1, 20);
        return m;
    }
    static float Fl(f32 v) { return H(v); }
};

// ---- file and relocation ----

TEST_F(Surface, TermThenInitOnOneFileGivesTheSameAddresses) {
    SurfBuild b;
    b.colours = {0x80FF0000u, 0x8000FF00u};
    // The second mesh is lit so that the lit set-up, too, has to be undone and made again with the
    // file.
    b.meshes = {Plain(0), Plain(kEftSurfLit)};
    Start(b, 2);
    const EftSurf *s = EftSurf_Get();
    ASSERT_TRUE(s);
    const GAddr file = s->file;
    // f keeps pointing into the file while the surface is freed, since relocation and its undo
    // work in place on the same bytes.
    const EftSurfFile *f = Port_Ptr<EftSurfFile>(file);
    // What an undone file holds: the offsets the builder wrote.
    const std::vector<u8> built = b.Build();
    // The offsets come from a separate build, because the loaded copy has already been changed to
    // addresses. The file begins 64 bytes into the entry and its offsets count from there; mesh
    // 1's triangle offset sits 8 bytes into the second 96-byte record.
    u32 texsOfs, meshesOfs, trisOfs;
    memcpy(&texsOfs, &built[64 + 20], 4);
    memcpy(&meshesOfs, &built[64 + 28], 4);
    memcpy(&trisOfs, &built[64 + meshesOfs + 96 + 8], 4);
    auto addresses = [&] {
        const EftSurfTex *t = Port_Ptr<EftSurfTex>(f->texs + 64);
        return std::vector<u32>{f->unkC, f->texs, f->meshes, Mesh(0)->tris, Mesh(1)->tris, t->ptr0, t->ptr4};
    };
    const std::vector<u32> first = addresses();
    EXPECT_EQ(first[1], file + texsOfs);
    EXPECT_EQ(first[2], file + meshesOfs);
    EXPECT_EQ(first[4], file + trisOfs);
    // The second round begins with a file that has been undone and relocated once already, so an
    // undo that shifts a pointer even slightly would show up here.
    for (int round = 0; round < 2; round++) {
        EftStage_FreeKinds();
        EXPECT_EQ(EftSurf_Get(), nullptr);
        EXPECT_EQ(f->texs, texsOfs) << "the undo leaves offsets";
        EXPECT_EQ(f->meshes, meshesOfs);
        // The record is reached from the file's start because f->meshes is an offset at this point
        // and Mesh() would treat it as an address.
        EXPECT_EQ(Port_Ptr<EftSurfMesh>(file + meshesOfs + 96)->tris, trisOfs);
        EftStage_CreateKinds();
        ASSERT_TRUE(EftSurf_Get());
        EXPECT_EQ(addresses(), first) << "round " << round;
        EXPECT_EQ(EftSurf_Get()->flags & kEftSurfLitReady, kEftSurfLitReady);
    }
}

TEST_F(Surface, RefusedFilesLeaveASurfaceWithoutMeshesAndSayOneLine) {
    // A patch either changes bytes of the built entry or rebuilds it. Too many textures is the
    // mild case: the count is cut to 34 and the mesh is kept. The others end with both counts 0,
    // yet the surface itself still exists.
    const struct {
        const char *name;
        void (*patch)(SurfBuild &b, std::vector<u8> &e);
        const char *line;  // null: silent
        s32 texCount, meshCount;
    } cases[] = {
        {"version 3", [](SurfBuild &, std::vector<u8> &e) { e[64 + 4] = 3; }, nullptr, 0, 0},
        {"35 textures",
         [](SurfBuild &b, std::vector<u8> &e) {
             b.colours.assign(35, 0x80FFFFFFu);
             e = b.Build();
         },
         "more textures than the 34 slots", 34, 1},
        {"negative mesh count", [](SurfBuild &, std::vector<u8> &e) { memset(&e[64 + 24], 0xFF, 4); },
         "a negative texture or mesh count", 0, 0},
        {"mesh table past the end", [](SurfBuild &, std::vector<u8> &e) { e[64 + 30] = 0x7F; },
         "the texture or mesh table leaves the file", 0, 0},
        {"mesh table over the header", [](SurfBuild &, std::vector<u8> &e) { e[64 + 28] = 8; },
         "the header, texture and mesh tables overlap", 0, 0},
        {"triangles past the end",
         [](SurfBuild &, std::vector<u8> &e) {
             const s32 many = 100000;
             u32 meshes;
             memcpy(&meshes, &e[64 + 28], 4);
             memcpy(&e[64 + meshes + 4], &many, 4);
         },
         "a mesh's triangles leave the file", 0, 0},
        {"palette past the end",
         [](SurfBuild &, std::vector<u8> &e) {
             // The offset is just 256 below the signed 32-bit limit, so adding a palette's size in
             // signed arithmetic would wrap to a negative end and pass a simple comparison with
             // the file size.
             const u32 big = 0x7FFFFF00;
             memcpy(&e[64 + 32 + 12], &big, 4);
         },
         "a texture's data leaves the file", 0, 0},
    };
    for (const auto &c : cases) {
        Fresh();
        SurfBuild b;
        b.meshes = {Plain(0)};
        std::vector<u8> e = b.Build();
        c.patch(b, e);
        testing::internal::CaptureStderr();
        Layer({{kEftEntrySurf, e}});
        const std::string err = testing::internal::GetCapturedStderr();
        const EftSurf *s = EftSurf_Get();
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->texCount, c.texCount) << c.name;
        EXPECT_EQ(s->meshCount, c.meshCount) << c.name;
        if (c.line) {
            EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
            // The search starts at index 1 to pass over the prefix of the first message; finding
            // the prefix again would mean a second line was printed.
            EXPECT_EQ(err.find("qor:", 1), std::string::npos) << c.name << ": one line: " << err;
        } else {
            EXPECT_EQ(err, "") << c.name;
        }
        if (!c.meshCount) {
            EXPECT_TRUE(Prims(Step()).empty()) << c.name;
        }
    }
}

// ---- animation ----

TEST_F(Surface, MeshesAnimateByTheirMode) {
    // Scroll adds du and dv and takes 1 off only when the sum is above 1: u goes 0.9 to 1.2 to
    // 0.2, while v may rest at exactly 1. Pulse keeps v between 0.95 and 1 and turns dv round at
    // the ends: 0.97 - 0.03 = 0.94 is held at 0.95, then 0.98, then 1.01 is held at 1. A negative
    // u in pulse is held at 0.
    const struct {
        const char *name;
        s32 flags;
        float du, dv, u, v;
        std::vector<float> us, vs;  // after each frame
    } cases[] = {
        {"scroll", 0, 0.3f, 0.5f, 0, 0, {0.3f, 0.6f, 0.9f, 0.2f}, {0.5f, 1.0f, 0.5f, 1.0f}},
        {"pulse from dv 0", kEftSurfPulse, 0.1f, 0, 0, 0.5f, {0.1f, 0.2f, 0.3f}, {1, 0.999f, 0.998f}},
        {"pulse turns at 0.95", kEftSurfPulse, 0, -0.03f, 0, 0.97f, {0, 0, 0}, {0.95f, 0.98f, 1.0f}},
        {"pulse turns above 1", kEftSurfPulse, 0, 0.04f, 0, 0.98f, {0, 0, 0}, {1.0f, 0.96f, 0.95f}},
        {"pulse u never below 0", kEftSurfPulse, -1, 0.01f, 0.5f, 0.96f, {0, 0}, {0.97f, 0.98f}},
        {"wave", kEftSurfWave, 3, 0.6f, 0, 0, {3, 6, -6.2831850f}, {0.6f, 0.2f, 0.8f}},
        {"pulse wins over wave", kEftSurfPulse | kEftSurfWave, 0, 0, 0, 0, {0}, {1}},
    };
    // In the wave case u grows by 3 until it passes two pi, then restarts at minus two pi and
    // doesn't carry the excess: after 6 comes -6.283, not 2.717. Its v wraps like scroll, 1.2 to
    // 0.2. With both flags set, v becomes 1 in the first frame, which is the pulse's behaviour.
    for (const auto &c : cases) {
        Fresh();
        SurfBuild b;
        SurfBuildMesh m = Plain(c.flags);
        m.du = c.du, m.dv = c.dv, m.u = c.u, m.v = c.v;
        b.meshes = {m};
        Start(b);
        for (size_t f = 0; f < c.us.size(); f++) {
            Step();
            EXPECT_NEAR(Fl(Mesh(0)->u), c.us[f], 1e-5f) << c.name << " frame " << f;
            EXPECT_NEAR(Fl(Mesh(0)->v), c.vs[f], 1e-5f) << c.name << " frame " << f;
        }
        // A pulse with dv 0 would stand still, so the first frame sets v to 1 and dv to about
        // -0.001, and v sinks from the next frame on. The bits are compared because the exact
        // constant matters to later frames.
        if (c.flags == kEftSurfPulse && c.dv == 0) {
            EXPECT_EQ(Mesh(0)->dv.bits, 0xBA83126Eu) << c.name;
        }
    }
    // Paused: nothing moves; a stage not ready: neither.
    for (int which = 0; which < 2; which++) {
        Fresh();
        SurfBuild b;
        SurfBuildMesh m = Plain(0);
        m.du = 0.3f;
        b.meshes = {m};
        Start(b);
        (which ? fake.ready : fake.paused) = which ? 0 : 1;
        // One frame is enough: had the animation run, u would already read 0.3.
        Step();
        EXPECT_EQ(Fl(Mesh(0)->u), 0.0f) << which;
    }
}

TEST_F(Surface, PaletteAnimationStepsByAnimSpeedOverTheFrames) {
    // The frame advances by one when the progress reaches 1, and the progress then returns to 0
    // with the excess dropped, so 3 a frame still moves a single frame. At 0.5 a frame the first
    // battle frame stands and the second steps. After the last frame the count goes back to 0.
    const struct {
        s32 speed;
        int frames;
        std::vector<int> seen;  // animFrame after each battle frame
    } cases[] = {
        {30, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},  // progress 3 a frame, reset to 0 each time
        {5, 10, {0, 1, 1, 2, 2, 3}},               // 0.5 a frame
        {10, 2, {1, 0, 1, 0}},
    };
    for (const auto &c : cases) {
        Fresh();
        SurfBuild b;
        b.animSpeed = c.speed;
        b.meshes = {Plain(kEftSurfLit), Plain(kEftSurfLit)};  // two lit meshes step once a frame
        Start(b, c.frames);
        const EftSurf *s = EftSurf_Get();
        ASSERT_EQ(s->animCount, c.frames);
        // The lit set lists its animation frames first, then two diffuse targets from texA and two
        // specular targets from texB. With 10 frames these begin at 10 and 12, with 1 frame at 1
        // and 3.
        EXPECT_EQ(s->texA, c.frames);
        EXPECT_EQ(s->texB, c.frames + 2);
        for (size_t f = 0; f < c.seen.size(); f++) {
            Step();
            EXPECT_EQ(s->animFrame, c.seen[f]) << c.speed << " frame " << f;
        }
    }
}

TEST_F(Surface, WorkingParametersComeFromTheBlockOrTheStageRecord) {
    SurfBuild b;
    b.fadeDist = 0;
    b.animSpeed = 7;
    b.meshes = {Plain(kEftSurfLit)};
    Start(b, 1);
    const EftSurfParam *p = EftSurf_GetParam();
    ASSERT_TRUE(p);
    EXPECT_EQ(Fl(p->fadeDist), 1000.0f) << "0 reads as 1,000";
    EXPECT_EQ(p->animSpeed, 7);
    EXPECT_EQ(Fl(p->colorB.x), 16.0f);

    // Static, so that the hook below can name it without a capture and its address stays good for
    // as long as the hook is installed. It is reassigned because a static keeps its contents if
    // the test is repeated.
    static StgSurfRec rec;
    rec = StgSurfRec{};
    const float dir[3] = {1, 2, 3}, spec = 0.25f;
    memcpy(rec.lightDir, dir, 12);
    memcpy(&rec.unkC, &spec, 4);
    rec.animSpeed = 200;
    const u8 a[4] = {10, 20, 30, 250}, bcol[4] = {1, 2, 3, 4};
    memcpy(rec.colorA, a, 4);
    memcpy(rec.colorB, bcol, 4);
    EftSurf_SetStageRecordForTest([]() -> GAddr { return Port_Addr(&rec); });
    // Setting the hook doesn't touch the parameters already in use. They are filled when the
    // surface is created, hence the free and create, and p is fetched again because the old
    // pointer belonged to the freed surface.
    EftStage_FreeKinds();
    EftStage_CreateKinds();
    p = EftSurf_GetParam();
    ASSERT_TRUE(p);
    EXPECT_EQ(Fl(p->lightDir.z), 3.0f);
    // The record supplies three floats for the direction; the fourth component is filled in as 1.
    EXPECT_EQ(Fl(p->lightDir.w), 1.0f);
    EXPECT_EQ(Fl(p->unk30), 0.25f);
    EXPECT_EQ(p->animSpeed, 200);
    // The byte 250 would come out as -6 if it were read as signed.
    EXPECT_EQ(Fl(p->colorA.w), 250.0f) << "colour bytes are unsigned";
    EXPECT_EQ(Fl(p->colorB.z), 3.0f);
    EXPECT_EQ(Fl(p->fadeDist), 1000.0f);

    // The setters write the working copy.
    EftSurf_SetColorA(F(1), F(2), F(3), F(4));
    EftSurf_SetLightDir(F(0), F(1), F(0), F(1));
    // The setter takes a float but the field is an integer, so the fraction is dropped: 12.7
    // becomes 12.
    EftSurf_SetAnimFrames(F(12.7f));
    EftSurf_SetParam30(F(0.5f));
    EXPECT_EQ(Fl(p->colorA.w), 4.0f);
    EXPECT_EQ(Fl(p->lightDir.y), 1.0f);
    EXPECT_EQ(p->animSpeed, 12);
    EXPECT_EQ(Fl(p->unk30), 0.5f);
    EftStage_FreeKinds();
    EXPECT_EQ(EftSurf_GetParam(), nullptr);
    EftSurf_SetColorA(F(1), F(2), F(3), F(4));  // without a surface: nothing
}

// ---- lit set-up and palettes ----

TEST_F(Surface, PalettesAreLitOncePerFrameIntoAlternatingTargets) {
    SurfBuild b;
    b.lightDir[0] = 0, b.lightDir[1] = -1, b.lightDir[2] = 0;
    b.colorB[0] = 20, b.colorB[1] = 40, b.colorB[2] = 300;  // the low byte of 300 is 44
    b.animSpeed = 0;
    b.meshes = {Plain(kEftSurfLit)};
    // One animation frame and speed 0 keep the source at texture 0, so textures 1 and 2 are the
    // diffuse targets and 3 and 4 the specular ones.
    Start(b, 1);
    EftSurf *s = EftSurf_Get();
    ASSERT_TRUE(s && s->texTbl);
    auto palette = [&](int i) {
        const TexEntry *e = Port_Ptr<TexEntry>(s->tex.tex[i].image);
        return Port_Ptr<u8>(e->clut) + 96;  // past the stream's VIF codes and GIF tags
    };
    std::vector<int> flips;
    for (int f = 0; f < 3; f++) {
        Step();
        flips.push_back(s->flip);
        EXPECT_TRUE(s->flags & kEftSurfPalBuilt);
        // flip names the target just built. It is read after the step because the build switches
        // it first: it starts at 0 and the first frame builds target 1.
        const int flip = s->flip;
        // Diffuse target: colour B added, alpha 32 plus half the facing.
        u8 expect[1024] = {};
        const u8 *normals = palette(0);
        // The expected palette is computed with the shared lighting routine from the same normals
        // and light, so this checks which source, target and colours the surface picks, not the
        // lighting arithmetic itself.
        EftGfx_LightClutDiffuse(expect, normals, &s->light, 20, 40, 44);
        EXPECT_EQ(memcmp(palette(1 + flip), expect, 1024), 0) << "frame " << f;
        const u64 t = s->tex.tex[1 + flip].tex0;
        // The mask clears bits 37 to 50, the palette's address in TEX0, and compares the rest. The
        // target must show the same image as the frame and differ only in where its palette lies.
        EXPECT_EQ(t & 0xFFF8001FFFFFFFFFull, s->tex.tex[0].tex0 & 0xFFF8001FFFFFFFFFull) << "the frame's image";
        EXPECT_NE(t >> 37 & 0x3FFF, 0u) << "its own palette";
        EXPECT_NE(s->tex.tex[3 + flip].tex0 >> 37, t >> 37) << "the specular target has another";
        // A second build in the same frame changes nothing.
        EftSurf_BuildPalettes();
        EXPECT_EQ(s->flip, flip);
    }
    EXPECT_EQ(flips, (std::vector<int>{1, 0, 1}));
    // Paused: the frame stands, the palettes are still built each frame.
    fake.paused = 1;
    Step();
    // The fourth build brings the target back to 0; had the pause stopped the builds, flip would
    // still be 1.
    EXPECT_EQ(s->flip, 0);
}

// Five is the least a lit set can work with: one animation frame plus two diffuse and two specular
// targets. SurfLitTextures(0) yields the four targets and no frame.
TEST_F(Surface, ALitSetOfFewerThanFiveTexturesIsNotSetUp) {
    const struct {
        const char *name;
        int frames;  // -1: no entry 10
        const char *line;
    } cases[] = {
        {"no entry 10", -1, "no lit-surface textures"},
        {"four textures", 0, "needs five textures"},
    };
    for (const auto &c : cases) {
        Fresh();
        SurfBuild b;
        b.meshes = {Plain(kEftSurfLit)};
        testing::internal::CaptureStderr();
        if (c.frames < 0) Start(b);
        else Layer({{kEftEntrySurf, b.Build()}, {kEftEntrySurfTex, SurfLitTextures(0)}});
        const std::string err = testing::internal::GetCapturedStderr();
        const EftSurf *s = EftSurf_Get();
        ASSERT_TRUE(s) << c.name;
        EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(s->flags & (kEftSurfLitReady | kEftSurfPalInUse), 0) << c.name;
        EXPECT_EQ(s->texTbl, 0u);
        // The odd number of frames matters. Builds switch flip between 0 and 1, so after two of
        // them it would read 0 again and hide that they had run.
        for (int f = 0; f < 3; f++) Step();
        EXPECT_EQ(s->animFrame, 0) << c.name;
        EXPECT_EQ(s->flip, 0) << c.name << ": never built";
        EXPECT_EQ(s->animAcc.bits, 0u) << c.name;
    }
}

// ---- drawing ----

TEST_F(Surface, StatePacketsBracketTheMeshes) {
    SurfBuild b;
    b.meshes = {Plain(kEftSurfDirect)};
    Start(b);
    const GsPktDecode d = Step();
    ASSERT_EQ(d.error, "");
    const auto regs = d.regs();
    // The opening state takes 14 writes and the closing state 11, so one more is the least that
    // shows something was drawn between them.
    ASSERT_GE(regs.size(), 25u + 1);
    // Both drawing contexts get the same state apart from the blend, 0x44 for the first and 0x48
    // for the second. Context 2, which the second pass of a reflective triangle uses, also gets
    // its own frame, offset and scissor here. The frame value is copied from the result because it
    // depends on which buffer is being drawn; the two permitted values are checked separately
    // below.
    const std::vector<std::pair<u32, u64>> before = {{kGsAlpha_1, 0x44},
                                                     {kGsTex1_1, 0x60},
                                                     {kGsTest_1, 0x70000},
                                                     {kGsClamp_1, 0},
                                                     {kGsZbuf_1, 0x1310000E0},
                                                     {kGsColclamp, 1},
                                                     {kGsAlpha_2, 0x48},
                                                     {kGsTex1_2, 0x60},
                                                     {kGsTest_2, 0x70000},
                                                     {kGsClamp_2, 0},
                                                     {kGsZbuf_2, 0x1310000E0},
                                                     {kGsFrame_2, regs[11].second},
                                                     {kGsXyoffset_2, 0x720000007000},
                                                     {kGsScissor_2, 0x1BF000001FF0000}};
    // The closing state gives both contexts equal values again, so the second loses its separate
    // blend. The frame, offset and scissor of context 2 aren't written back.
    const std::vector<std::pair<u32, u64>> after = {{kGsAlpha_1, 0x44}, {kGsTex1_1, 0x60},       {kGsTest_1, 0x50000},
                                                    {kGsClamp_1, 5},    {kGsZbuf_1, 0x310000E0}, {kGsColclamp, 1},
                                                    {kGsAlpha_2, 0x44}, {kGsTex1_2, 0x60},       {kGsTest_2, 0x50000},
                                                    {kGsClamp_2, 5},    {kGsZbuf_2, 0x310000E0}};
    using Writes = std::vector<std::pair<u32, u64>>;
    EXPECT_EQ(Writes(regs.begin(), regs.begin() + 14), before);
    EXPECT_TRUE(regs[11].second == 0x80000 || regs[11].second == 0x80070);
    EXPECT_EQ(Writes(regs.end() - 11, regs.end()), after);
    EXPECT_EQ(Prims(d).size(), 2u) << "two direct triangles between them";

    // The stand-alone forms.
    const struct {
        int blend, noDepth, arg;
        u64 alpha, test, clamp;
    } forms[] = {{0, 0, 0, 0x44, 0x70000, 5}, {1, 1, 1, 0x48, 0x30000, 0}, {2, 0, 0, 0x42, 0x70000, 5}};
    for (const auto &f : forms) {
        const GAddr start = gDmaCur;
        EftSurf_BeginDraw(f.blend, f.noDepth);
        EftSurf_EndDraw(f.arg);
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        const auto r = GsPkt_DecodeChain(start, true).regs();
        ASSERT_EQ(r.size(), 25u);
        EXPECT_EQ(r[0].second, f.alpha) << f.blend;
        EXPECT_EQ(r[2].second, f.test);
        EXPECT_EQ(r[8].second, f.test);
        EXPECT_EQ(r[14 + 3].second, f.clamp);
        EXPECT_EQ(r[14 + 9].second, f.clamp);
    }
}

// The fade of flag 512: alpha 128 by (D - 40,000) / -120,000 + 1 between 200 and 400 units.
TEST_F(Surface, AFadingMeshLosesAlphaWithTheCentresDistance) {
    // D in the formula is the squared distance. At 150 the result exceeds 1 and is held, giving
    // 128. At 390 it is (152,100 - 40,000) / -120,000 + 1 = 0.066, times 128 is 8.4, cut to 8. At
    // 401 it falls below 0 and the mesh isn't drawn at all.
    const struct {
        float dist;
        int alpha;  // -1: not drawn
    } cases[] = {{150, 128}, {200, 128}, {300, 74}, {390, 8}, {401, -1}};
    for (const auto &c : cases) {
        Fresh();
        SurfBuild b;
        SurfBuildMesh m = Plain(kEftSurfFade);
        m.center[0] = 0, m.center[1] = 0, m.center[2] = c.dist;
        b.meshes = {m};
        Start(b);
        Step();
        const std::vector<At> all = AllLinked();
        if (c.alpha < 0) {
            EXPECT_TRUE(all.empty()) << c.dist;
            continue;
        }
        ASSERT_FALSE(all.empty()) << c.dist;
        for (const At &a : all) {
            // In a queued triangle PRIM stands at byte 32, TEX0 at 40 and the first vertex's
            // colour at 48, with alpha in its fourth byte.
            EXPECT_EQ(static_cast<int>(Rd64(a.p, 48) >> 24 & 0xFF), c.alpha) << c.dist;
            EXPECT_EQ(Rd64(a.p, 32), 91u);
        }
    }
    // 0.58 at 300 units: (90,000 - 40,000) / -120,000 + 1.
    EXPECT_NEAR(128 * ((90000.0 - 40000) / -120000 + 1), 74.67, 0.01);
}

TEST_F(Surface, MeshModesPickTheirWriter) {
    // The mesh has two triangles, so 2 means one pass each and 4 means two. Flags 32 and 64
    // suppress the mesh whatever other modes are set with them. Both counts are checked in each
    // row, so a mesh sent to both writers would fail too.
    const struct {
        const char *name;
        s32 flags;
        size_t linked, direct;  // OT packets, direct PRIM writes
        int entry;
    } cases[] = {
        {"plain: ordering table, entry 0", 0, 2, 0, 0},
        {"layer 1", kEftSurfOtLayer1, 2, 0, 1},
        {"layer 2 is entry 0", kEftSurfOtLayer2, 2, 0, 0},
        {"direct", kEftSurfDirect, 0, 2, -1},
        {"lit: two passes each", kEftSurfLit, 4, 0, -1},
        {"reflective: two direct passes each", kEftSurfLit | kEftSurfDirect, 0, 4, -1},
        {"flag 32", 0x20 | kEftSurfDirect, 0, 0, -1},
        {"flag 64 with every mode", 0x40 | kEftSurfDirect | kEftSurfLit | kEftSurfWave | kEftSurfOtLayer1, 0, 0, -1},
        {"flag 64 alone", 0x40, 0, 0, -1},
    };
    for (const auto &c : cases) {
        Fresh();
        SurfBuild b;
        // The farthest corner is about 354 units from the camera, inside the fade distance of 500
        // set below. The lit rows rely on this, since a triangle whose fog weights are too small
        // loses its second pass.
        b.meshes = {Plain(c.flags, 300, 350)};
        b.fadeDist = 500;
        Start(b, 1);
        const GsPktDecode d = Step();
        const std::vector<At> all = AllLinked();
        EXPECT_EQ(all.size(), c.linked) << c.name;
        EXPECT_EQ(Prims(d).size(), c.direct) << c.name;
        for (const At &a : all) {
            if (c.entry >= 0) {
                EXPECT_EQ(a.entry, c.entry) << c.name;
            }
        }
    }
}

TEST_F(Surface, ABadMeshTextureSkipsOnlyThatMesh) {
    SurfBuild b;
    b.colours = {0x80FFFFFFu, 0x80FF0000u};
    SurfBuildMesh bad = Plain(kEftSurfDirect), good = Plain(kEftSurfDirect), neg = Plain(kEftSurfDirect);
    // With two textures, 2 is the first index past the end and -1 lies below the start. The good
    // mesh stands between the bad ones, so skipping one must not stop the loop.
    bad.tex = 2, good.tex = 1, neg.tex = -1;
    b.meshes = {bad, good, neg};
    Start(b);
    const GsPktDecode d = Step();
    std::vector<u64> tex0;
    // The surface's state packets write no TEX0_1, so these writes come from the triangles, one
    // for each.
    for (const auto &[r, v] : d.regs())
        if (r == kGsTex0_1) tex0.push_back(v);
    ASSERT_EQ(tex0.size(), 2u) << "the good mesh's two triangles";
    const EftSurfTex *t1 = Port_Ptr<EftSurfTex>(Port_Ptr<EftSurfFile>(EftSurf_Get()->file)->texs + 64);
    EXPECT_EQ(tex0[0], t1->tex0);
    EXPECT_NE(t1->tex0, 0u) << "placed in this frame's texture memory";
}

// Lit triangles: a second pass weighted by the fog weight unless all three are at most 0.01;
// a lone pass stays out of the ordering table while the stage tint is on.
TEST_F(Surface, LitTrianglesWriteTheirPassesByTheFogWeights) {
    SurfBuild b;
    b.meshes = {Plain(0)};
    Start(b);
    const RefClipVtx tri[3] = {{P(-50, 20, 300), Vec4{kZero, kZero, kOne, kOne}, Rgba(100, 100, 100, 128)},
                               {P(50, 20, 300), Vec4{kOne, kZero, kOne, kOne}, Rgba(100, 100, 100, 128)},
                               {P(0, -20, 300), Vec4{kZero, kOne, kOne, kOne}, Rgba(100, 100, 100, 64)}};
    const EftSurfTexPair pair{{0x111, 0x222}};
    // The weight 0.01 itself still counts as too small, so it gives one pass. With the tint on,
    // that lone pass is dropped from the ordering table, but at weight 0.5 both passes are queued
    // despite the tint.
    const struct {
        float fog;
        int tint;
        size_t passes;
    } cases[] = {{0.005f, 0, 1}, {0.01f, 0, 1}, {0.5f, 0, 2}, {0.005f, 1, 0}, {0.5f, 1, 2}};
    for (const auto &c : cases) {
        fake.tintOn = c.tint;
        EftSurfFog fog[3];
        for (EftSurfFog &f : fog) f = Vec4{kZero, kZero, kZero, F(c.fog)};
        // Ordering table.
        Ot_Reset();
        // The triangle writers take their matrix from the current VU0 slot, so it is loaded here
        // by hand as the surface's draw isn't running. The clip planes are updated after the load
        // and before the first triangle, and the push is paired with the pop after the direct
        // pass.
        Vu0Cur_Push();
        Vu0Cur_LoadMtx(&EftWorld().view.world2screen);
        EftGfx_UpdateClipPlanes();
        EftSurf_DrawTriOt(tri, 0, &pair, fog, 0);
        const std::vector<At> all = AllLinked();
        ASSERT_EQ(all.size(), c.passes) << c.fog << " tint " << c.tint;
        for (size_t k = 0; k < all.size(); k++) {
            // Pass k goes to entry k and uses texture k of the pair, which keeps the second pass
            // apart from the first.
            EXPECT_EQ(all[k].entry, static_cast<int>(k));
            EXPECT_EQ(Rd64(all[k].p, 40), pair.tex[k]);
            const u64 alpha = Rd64(all[k].p, 48) >> 24 & 0xFF;
            // The first pass keeps the vertex's alpha of 128; the second is scaled by the weight,
            // so 0.5 gives 64.
            EXPECT_EQ(alpha, k ? static_cast<u64>(128 * c.fog) : 128u);
        }
        // Direct: the tint does not matter; pass 2 draws in context 2.
        const GAddr start = gDmaCur;
        EftSurf_DrawReflectTri(tri, &pair, fog);
        Vu0Cur_Pop();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        const std::vector<u64> prims = Prims(GsPkt_DecodeChain(start, true));
        ASSERT_EQ(prims.size(), c.fog > 0.01f ? 2u : 1u) << c.fog;
        EXPECT_EQ(prims[0], 91u);
        if (prims.size() > 1) {
            EXPECT_EQ(prims[1], 91u | 0x200);
        }
    }
    // Transparent triangles write nothing.
    Ot_Reset();
    RefClipVtx clear[3] = {tri[0], tri[1], tri[2]};
    for (RefClipVtx &v : clear) v.col.w = kZero;
    EftSurfFog fog[3] = {};
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&EftWorld().view.world2screen);
    EftSurf_DrawTriOt(clear, 0, &pair, fog, 0);
    Vu0Cur_Pop();
    EXPECT_TRUE(AllLinked().empty());
}

TEST_F(Surface, BoxesOffTheScreenOrBehindAreNotVisible) {
    // A box is dropped only when it lies wholly beyond one side. The one wider than the screen has
    // no corner in view, and the one around the camera has corners behind it, yet both must count
    // as visible.
    const struct {
        const char *name;
        Vec4 min, max;
        int visible;
    } cases[] = {
        {"in front", P(-10, -10, 100), P(10, 10, 120), 1},
        {"around the camera", P(-10, -10, -10), P(10, 10, 10), 1},
        {"behind", P(-10, -10, -120), P(10, 10, -100), 0},
        {"far left", P(-5000, -10, 100), P(-4000, 10, 120), 0},
        {"far below", P(-10, 5000, 100), P(10, 6000, 120), 0},
        {"wider than the screen", P(-5000, -10, 100), P(5000, 10, 120), 1},
    };
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&EftWorld().view.world2screen);
    for (const auto &c : cases) EXPECT_EQ(EftSurf_IsBoxVisible(&c.min, &c.max), c.visible) << c.name;
    Vu0Cur_Pop();
    // A mesh whose box is off screen writes nothing.
    SurfBuild b;
    // The triangles themselves stay in view, between x -50 and 50, while the box is moved far to
    // the left. An empty table therefore proves that the box decides, before any triangle is
    // looked at.
    SurfBuildMesh m = Plain(0);
    m.boxMin[0] = -5000, m.boxMax[0] = -4000, m.boxMin[1] = -10, m.boxMax[1] = 30, m.boxMin[2] = 100;
    m.boxMax[2] = 200;
    b.meshes = {m};
    Start(b);
    Step();
    EXPECT_TRUE(AllLinked().empty());
}

// The unclipped forms drop a triangle wholly outside the view's window: in split screen the right
// view starts at 32,512.
TEST_F(Surface, SplitScreenWindowsDropTrianglesOfTheOtherHalf) {
    SurfBuild b;
    b.meshes = {Plain(0)};
    Start(b);
    // Wholly left of the centre, 300 ahead.
    const RefClipVtx tri[3] = {{P(-100, 0, 300), Vec4{kZero, kZero, kOne, kOne}, Rgba(128, 128, 128, 128)},
                               {P(-20, 0, 300), Vec4{kOne, kZero, kOne, kOne}, Rgba(128, 128, 128, 128)},
                               {P(-60, -40, 300), Vec4{kZero, kOne, kOne, kOne}, Rgba(128, 128, 128, 128)}};
    // The triangle and the matrix are the same in all three cases, so the window alone decides.
    // Its x runs from -100 to -20: it passes in the full view and the left view and is dropped in
    // the right one.
    const struct {
        int split, second;
        size_t drawn;
    } cases[] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 0}};
    for (const auto &c : cases) {
        fake.split = c.split, fake.second = c.second;
        Vu0Cur_Push();
        Vu0Cur_LoadMtx(&EftWorld().view.world2screen);
        const GAddr start = gDmaCur;
        EftSurf_DrawTri(tri, 0x333);
        Vu0Cur_Pop();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        EXPECT_EQ(Prims(GsPkt_DecodeChain(start, true)).size(), c.drawn) << c.split << c.second;
    }
}

// Wave meshes sway s by sin(u) x 0.05 (plus on the upper half of t, minus below) and add v to t;
// scroll meshes add u and v.
TEST_F(Surface, WaveAndScrollMeshesMoveTheirTextureCoordinates) {
    SurfBuild b;
    SurfBuildMesh wave = Plain(kEftSurfWave), scroll = Plain(0);
    wave.u = 1.0f, wave.v = 0.25f;
    scroll.u = 0.5f, scroll.v = 0.125f;
    wave.tris = {{{-50, 20, 200}, {0, 0}, {128, 128, 128, 128}},
                 {{50, 20, 200}, {1, 0}, {128, 128, 128, 128}},
                 {{0, 20, 300}, {0.5f, 1}, {128, 128, 128, 128}}};
    scroll.tris = wave.tris;
    b.meshes = {wave, scroll};
    Start(b);
    fake.paused = 1;  // the offsets stand
    Step();
    std::vector<At> all = AllLinked();
    ASSERT_EQ(all.size(), 2u);
    // About 0.042, so the wave's vertex is expected at s 0.458.
    const float sway = std::sin(1.0f) * 0.05f;
    // s and t of vertex 0 divided back by q.
    auto st = [](const u8 *p, int v) {
        float s, t, q;
        const u64 w = Rd64(p, 56 + 24 * v), rq = Rd64(p, 48 + 24 * v);
        u32 a = static_cast<u32>(w), bb = static_cast<u32>(w >> 32), c = static_cast<u32>(rq >> 32);
        memcpy(&s, &a, 4), memcpy(&t, &bb, 4), memcpy(&q, &c, 4);
        return std::pair<float, float>{s / q, t / q};
    };
    std::vector<std::pair<float, float>> got;
    // Vertex 2 is the one with t 1, on the upper half where the sway is subtracted; the other two
    // have t 0.
    for (const At &a : all) got.push_back(st(a.p, 2));
    // Vertex 2 (t = 1): the wave gives s 0.5 - sway, t 1.25; the scroll s 1.0, t 1.125.
    bool sawWave = false, sawScroll = false;
    for (const auto &[s, t] : got) {
        sawWave = sawWave || (std::fabs(s - (0.5f - sway)) < 1e-4f && std::fabs(t - 1.25f) < 1e-4f);
        sawScroll = sawScroll || (std::fabs(s - 1.0f) < 1e-4f && std::fabs(t - 1.125f) < 1e-4f);
    }
    EXPECT_TRUE(sawWave && sawScroll) << got[0].first << "," << got[0].second << " " << got[1].first << ","
                                      << got[1].second;
}

}  // namespace

namespace {
// A busy stage's surface: 16 meshes of 32 triangles in two rows of eight 40-unit panels, 150 and
// 450 ahead (near ones clip, far ones take the window test), lit but for every eighth,
// which fades by its centre, and every fourth lit one direct.
SurfBuild BusySurface() {
    SurfBuild s;
    s.fadeDist = 500;
    s.animSpeed = 10;
    for (int i = 0; i < 16; i++) {
        SurfBuildMesh m;
        // Meshes 5 and 13 fade, 3, 7, 11 and 15 are lit and direct, and the other ten are lit and
        // go through the ordering table.
        m.flags = i % 8 == 5 ? kEftSurfFade : kEftSurfLit | (i % 4 == 3 ? kEftSurfDirect : 0);
        const float x0 = -160.0f + 40.0f * static_cast<float>(i % 8), z0 = 150.0f + 300.0f * static_cast<float>(i / 8);
        // Sixteen 10-unit squares in a 4 by 4 grid fill the panel, two triangles each. The last
        // argument of Square runs from 64 to 124, so neighbouring squares don't yield the same
        // packets.
        for (int k = 0; k < 16; k++) {
            const float x = x0 + 10.0f * static_cast<float>(k % 4), z = z0 + 10.0f * static_cast<float>(k / 4);
            const std::vector<SurfBuildVtx> sq = SurfBuild::Square(x, z, x + 10, z + 10, 30, 64 + 4 * k);
            m.tris.insert(m.tris.end(), sq.begin(), sq.end());
        }
        // The triangles are flat at y 30; the box gives them one unit above and below so that it
        // has some height.
        m.boxMin[0] = x0, m.boxMin[1] = 29, m.boxMin[2] = z0;
        m.boxMax[0] = x0 + 40, m.boxMax[1] = 31, m.boxMax[2] = z0 + 40;
        m.center[0] = x0 + 20, m.center[1] = 30, m.center[2] = z0 + 20;
        s.meshes.push_back(m);
    }
    return s;
}
}  // namespace

// Three frames of the busy surface from a few camera places, darkened or not: every linked
// packet, the direct packets' bytes and the register file against digests taken from the draw
// that worked out each corner's colour and words on its own.
TEST_F(Surface, ABusySurfaceMatchesItsRecordedDigests) {
    const struct {
        float x, z;
        s32 dark;
        int tintOn;
        u64 digest;
    } cases[] = {{0, 0, 0, 0, 14454837830442072707ull},
                 {35, -20, 0, 0, 1328984839313789466ull},
                 {-50, 60, 90, 1, 7457843921555105315ull}};
    for (const auto &c : cases) {
        Fresh();
        MoveCamera(c.x, 0, c.z);
        EftWorld().view.pos = Vec4{F(c.x), kZero, F(c.z), kOne};
        fake.dark = c.dark;
        fake.tintOn = c.tintOn;
        // The second context's frame register follows the frame's parity; the digest folds in
        // the whole register file.
        gGfx.frame = 0;
        // The digest includes the vector unit's registers, so values left by the case before would
        // change it. The reset comes before Start, whose set-up may use the unit.
        Vu0_ResetState();
        Vu0_Init();
        Start(BusySurface(), 8);
        u64 h = kDigestStart;
        int packets = 0;
        size_t direct = 0;
        // The steps repeat Step's order but keep the raw bytes, since a decoded chain would lose
        // the packet layout. No end tag is added, so the bytes hold just what the draw wrote.
        for (int f = 0; f < 3; f++) {
            Ot_Reset();
            EftVram_Reset();
            BtlTaskList_Update(root);
            EftSurf_BuildPalettes();
            const GAddr start = gDmaCur;
            BtlTaskList_Draw(root);
            const size_t bytes = gDmaCur - start;
            direct += bytes;
            // The FNV-1a step, exclusive or and then multiply. As each byte is mixed into the
            // running value, the order of the packets counts as well as their contents.
            for (size_t i = 0; i < bytes; i++) h = (h ^ Port_Ptr<u8>(start)[i]) * 0x100000001B3ull;
            h = FoldFrame(h, &packets);
        }
        // These floors show that the frames really drew something. If one of them fails along with
        // the digest, geometry is missing; if the digest fails alone, packets were still written
        // but their bytes, order or registers differ.
        EXPECT_GT(packets, 1000) << "the lit meshes queue their passes";
        EXPECT_GT(direct, 20000u) << "the direct meshes write theirs";
        EXPECT_EQ(h, c.digest) << "camera " << c.x << ", " << c.z;
    }
}

// In-between pictures end to end: two frames of a model drawn through vector unit 1's host program into the
// draw layer (recording back end), then the in-between blocks at t 0.5; a plain triangle moved between two
// frames, then the in-between vertices.
#include <cstring>
#include <vector>

#include "gs/chip/gs_vu1.h"
#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "port/console/sce_gs.h"
#include "port/gs/gpu_services.h"
#include "recorded_draw_fixture.h"
#include "support/gs_record_backend.h"

namespace {
class InterpEndToEnd : public RecordedDrawFixture {
protected:
    void ResetModules() override { GsVu1_ResetForTest(); }
    void SetUp() override {
        RecordedDrawFixture::SetUp();
        GsInterp_ResetForTest();
    }
    void TearDown() override {
        GsInterp_ResetForTest();
        GsVu1_ResetForTest();
        RecordedDrawFixture::TearDown();
    }
    // One model strip whose first bone row starts with `bone`.
    static void Model(float bone) {
        std::vector<float> v(4 * 12, 0.25f), consts(96, 0.0f);
        for (u32 i = 0; i < 4; i++) {
            u32 flag = 0;
            std::memcpy(&v[i * 12 + 3], &flag, 4);
            v[i * 12] = static_cast<float>(i);
        }
        consts[0] = bone;
        GsGpu_DrawVu0(0, 0, v.data(), 4, consts.data());
    }
};

TEST_F(InterpEndToEnd, TwoFramesGiveTheMidwayBlock) {
    Reg(kGsPrim, 4);
    gsInterp = 1;
    ASSERT_EQ(interp_alloc(), 1);
    Model(1.0f);
    ASSERT_EQ(gsList.vuUniCount, 1u);
    interp_signatures();
    interp_remember();
    GsDraw_FrameDone();
    Model(3.0f);
    ASSERT_EQ(gsList.vuUniCount, 1u);
    interp_signatures();
    EXPECT_NE(interp_build(0.5, 1), 0);
    EXPECT_EQ(GsInterp_Pair(0), 0);
    // The first axis grows from length 1 to 3: half way it is 2 long.
    EXPECT_FLOAT_EQ(GsInterp_Blend()[0].boneA[0], 2.0f);
    EXPECT_EQ(std::memcmp(GsInterp_Blend()[0].screen, gsList.vuUni[0].screen, sizeof gsList.vuUni[0].screen), 0);
}

// A plain triangle moved 10 px between two frames drawn through GS packets is half way at t 0.5; its colour and
// texture coordinates stay the current frame's.
TEST_F(InterpEndToEnd, MovedTriangleIsHalfWay) {
    gsInterp = 1;
    ASSERT_EQ(interp_alloc(), 1);
    auto triangle = [&](float x) {
        Reg(kGsPrim, 3);
        Reg(kGsRgbaq, 0x80402010);
        Reg(kGsXyz2, Xyz(x, 100));
        Reg(kGsXyz2, Xyz(x + 20, 100));
        Reg(kGsXyz2, Xyz(x, 120));
    };
    triangle(100);
    ASSERT_EQ(gsList.vertCount, 3u);
    const float was = gsList.verts[0].x;
    interp_signatures();
    interp_prims();
    interp_remember();
    GsDraw_FrameDone();
    triangle(110);
    ASSERT_EQ(gsList.vertCount, 3u);
    const float now = gsList.verts[0].x;
    ASSERT_NE(was, now);
    interp_signatures();
    interp_prims();
    ASSERT_EQ(GsInterp_PrimCount(), 1u);
    interp_build_verts(0.5);
    const Vtx *v = GsInterp_BlendVerts();
    EXPECT_FLOAT_EQ(v[0].x, (was + now) / 2);
    EXPECT_FLOAT_EQ(v[1].x, gsList.verts[1].x - (now - was) / 2);
    EXPECT_EQ(v[0].y, gsList.verts[0].y);
    EXPECT_EQ(std::memcmp(&v[0].r, &gsList.verts[0].r, 4), 0);
    EXPECT_EQ(v[0].q, gsList.verts[0].q);
}
}  // namespace

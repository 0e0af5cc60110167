// In-between pictures end to end: two frames of a model drawn through vector unit 1's host program into the
// draw layer (recording back end), then the in-between blocks at t 0.5.
#include <cstring>
#include <vector>

#include "gs_draw.h"
#include "gs_interp.h"
#include "gs_vu1.h"
#include "port/gpu_services.h"
#include "port/sce_gs.h"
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
    ASSERT_EQ(gsVuUniCount, 1u);
    interp_signatures();
    interp_remember();
    GsDraw_FrameDone();
    Model(3.0f);
    ASSERT_EQ(gsVuUniCount, 1u);
    interp_signatures();
    EXPECT_NE(interp_build(0.5, 1), 0);
    EXPECT_EQ(GsInterp_Pair(0), 0);
    // The first axis grows from length 1 to 3: half way it is 2 long.
    EXPECT_FLOAT_EQ(GsInterp_Blend()[0].boneA[0], 2.0f);
    EXPECT_EQ(std::memcmp(GsInterp_Blend()[0].screen, gsVuUni[0].screen, sizeof gsVuUni[0].screen), 0);
}
}  // namespace

// What the post-effect tests share: fake neighbours (battle flags, cameras, stage records) the
// effects read through GfxPost_SetNeighboursForTest.
#pragma once
#include "battle/stage/stage.h"
#include "gfx/gfx_post.h"
#include "gfx_fixture.h"

struct FakePostWorld {
    int split = 0;
    u64 flags = 0;
    int cam = 1;
    Mtx44 w2v[3];  // views 0, 1 and the current view
    s32 scissor[4] = {0, 511, 0, 447};
    int curSplit = 0;
    int demo = 0;
    GAddr list40[2] = {0, 0};
    GAddr list48 = 0, list90 = 0;
    Vec4 light{};
    int hasWater = 0;
    f32 water = kZero;
};
FakePostWorld &PostWorld();
// The fakes in place (a fresh world) or the real neighbours again.
void PostWorld_Install();
void PostWorld_Remove();
// A world2view2 that puts the camera at (x, y, z) looking along +z.
Mtx44 PostWorld_CameraAt(f32 x, f32 y, f32 z);

class PostTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        PostWorld_Install();
    }
    void TearDown() override {
        PostWorld_Remove();
        GfxTest::TearDown();
    }
};

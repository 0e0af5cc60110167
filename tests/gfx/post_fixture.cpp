/*
 * Supplies the post effects with neighbours that answer from one shared FakePostWorld. Tests
 * change that world through PostWorld(), and the functions in kFakes read it at each call, so a
 * change takes effect without a new install. PostWorld_Install resets the world before handing
 * over the table, and PostWorld_Remove passes null to end its use.
 */
#include "post_fixture.h"

namespace {
FakePostWorld sWorld;

int Split() { return sWorld.split; }
u64 Flags() { return sWorld.flags; }
int CamExists() { return sWorld.cam; }
int World2View2(int which, Mtx44 *out) {
    // View -1 is the current view, kept in slot 2; a refused call leaves out unwritten.
    if (!sWorld.cam || which < -1 || which > 1) return 0;
    *out = sWorld.w2v[which < 0 ? 2 : which];
    return 1;
}
int Scissor(s32 out[4]) {
    for (int i = 0; i < 4; i++) out[i] = sWorld.scissor[i];
    return 1;
}
int CurSplit() { return sWorld.curSplit; }
int Demo() { return sWorld.demo; }
GAddr List40(int i) { return i >= 0 && i < 2 ? sWorld.list40[i] : 0; }
GAddr List48() { return sWorld.list48; }
GAddr List90() { return sWorld.list90; }
void Light(Vec4 *out) { *out = sWorld.light; }
int Water(f32 *level) {
    // Without water the caller's level stays as it was.
    if (sWorld.hasWater) *level = sWorld.water;
    return sWorld.hasWater;
}

const GfxPostNeighbours kFakes = {Split, Flags, CamExists, World2View2, Scissor, CurSplit,
                                  Demo,  List40, List48,   List90,      Light,   Water};
}  // namespace

FakePostWorld &PostWorld() { return sWorld; }

Mtx44 PostWorld_CameraAt(f32 x, f32 y, f32 z) {
    Mtx44 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = kOne;
    m.m[3][0] = -x;
    m.m[3][1] = -y;
    m.m[3][2] = -z;
    return m;
}

void PostWorld_Install() {
    sWorld = FakePostWorld{};
    for (Mtx44 &m : sWorld.w2v) m = PostWorld_CameraAt(kZero, kZero, kZero);
    GfxPost_SetNeighboursForTest(&kFakes);
}

void PostWorld_Remove() { GfxPost_SetNeighboursForTest(nullptr); }

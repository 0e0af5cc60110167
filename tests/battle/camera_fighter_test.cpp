// The fighter camera, its cuts and the cut-scene camera.
#include <cmath>
#include <cstring>

#include "battle/stage/stage.h"
#include "camera_fixture.h"
#include "port/fpu/mathf.h"

namespace {
// The w component is left out, so a caller that cares about it must check it separately.
bool Finite(const Vec4 &v) { return std::isfinite(F(v.x)) && std::isfinite(F(v.y)) && std::isfinite(F(v.z)); }

TEST_F(CameraTest, DistanceModeCyclesOnItsButton) {
    StartDuel();
    BtlChar *c = BtlChar_Get(0);
    c->cam.distMode = 0;
    const struct {
        u32 pressed;
        // The steps share one fighter, so each expected mode depends on the one before: 0 to 1,
        // held with no press, 2, then round to 0. The last step adds another button's bit, which
        // must not stop the change.
        s32 want;
    } steps[] = {{0x800000, 1}, {0, 1}, {0x800000, 2}, {0x800000, 0}, {0x800100, 1}};
    for (const auto &s : steps) {
        c->input.pressed = s.pressed;
        ChrCam_UpdateInput(c);
        EXPECT_EQ(c->cam.distMode, s.want) << std::hex << s.pressed;
    }
}

// A mode from the battle set-up outside 0..2 frames like mode 0 instead of sitting on the fighter.
TEST_F(CameraTest, UnknownDistanceModeTakesModeZero) {
    StartDuel();
    FakeCamWorld::height = F32(0x42480000);  // 50
    BtlChar *c = BtlChar_Get(0);
    Vec4 want, got;
    const f32 wantPitch = ChrCam_GetOffset(c, &want, 0);
    // One value just past each end of the range and the largest 32-bit one. Pitch and offset are
    // compared bit for bit with mode 0, since they should come from the same calculation rather
    // than a similar one.
    for (s32 mode : {3, -1, 0x7FFFFFFF}) {
        const f32 pitch = ChrCam_GetOffset(c, &got, mode);
        EXPECT_EQ(pitch.bits, wantPitch.bits) << mode;
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << mode;
    }
    // Mode 2 is the far camera: 25 + 1 = 26 units up and 3.3 of that back.
    ChrCam_GetOffset(c, &got, 2);
    EXPECT_NEAR(F(got.y), -52.0f, 1e-4);
    EXPECT_NEAR(F(got.z), -85.8f, 1e-3);
}

TEST_F(CameraTest, LockOnWithTheOpponentOnTheSameSpotLooksAhead) {
    StartDuel();
    FakeCamWorld::height = F32(0x42200000);  // 40
    BtlChar *a = BtlChar_Get(0), *b = BtlChar_Get(1);
    // Both fighters stand at (10, 0, 20), so the direction from one to the other has zero length
    // and cannot be normalised. The camera needs a fallback direction to give finite results.
    a->pose.pos = b->pose.pos = Vec4{{{F32(0x41200000), kZero, F32(0x41A00000), kOne}}};
    Vec4 eye, rot, target, eye2, rot2, target2;
    ChrCam_CalcLockOn(a, &eye, &rot, &target);
    EXPECT_TRUE(Finite(eye) && Finite(rot) && Finite(target));
    // Straight ahead (+z) a hair away frames the same as on the spot.
    b->pose.pos.z = b->pose.pos.z + Fv(0.001f);
    ChrCam_CalcLockOn(a, &eye2, &rot2, &target2);
    // Twelve bytes cover x, y and z and leave w out. Eye and rotation must match exactly, so the
    // fallback direction is the same as a true +z direction; the target is not compared.
    EXPECT_EQ(std::memcmp(&eye, &eye2, 12), 0);
    EXPECT_EQ(std::memcmp(&rot, &rot2, 12), 0);
    ChrCam_CalcFixed(a, &eye, &rot, &target);
    EXPECT_TRUE(Finite(eye) && Finite(rot) && Finite(target));
}

TEST_F(CameraTest, SideButtonsSwingTheLockOnCamera) {
    StartDuel();
    BtlChar *c = BtlChar_Get(0);
    BtlChar_ClearFlag(c, BtlFlag::LockOn);  // lock-on is not starting this frame
    const f32 L = ChrCam_GetSideLimit(c);
    const struct {
        u32 held;
        float side0;
        float want;  // in units of L (0 = keep side0)
    } cases[] = {{0x100, 0.2f, -1.0f}, {0x400, -0.2f, 1.0f}, {0x500, 0.2f, -1.0f}, {0, 0.2f, 0.0f}};
    // Each held button starts from the opposite side, so reaching the limit shows that it arrives
    // there in a single update. With both held, 0x100 wins and the camera goes to -L; with none
    // held the side value stays.
    for (const auto &k : cases) {
        c->cam.side = Fv(k.side0);
        c->cam.yaw = kZero;
        c->input.held = k.held;
        ChrCam_UpdateLockOnYaw(c);
        const float want = k.want == 0.0f ? k.side0 : k.want * F(L);
        EXPECT_NEAR(F(c->cam.side), want, 1e-6) << std::hex << k.held;
    }
}

TEST_F(CameraTest, EyeOutsideTheStageIsPulledIn) {
    StartDuel();
    FakeCamWorld::radius = F32(0x42480000);  // 50
    BtlChar *c = BtlChar_Get(0);
    // The opponent is also outside the radius, 10 units along z from the fighter, so neither
    // position offers the camera a point inside the stage.
    BtlChar_Get(1)->pose.pos = Vec4{{{F32(0x42C80000), kZero, F32(0x41200000), kOne}}};
    c->pose.pos = Vec4{{{F32(0x42C80000), kZero, kZero, kOne}}};  // 100 out
    BtlChar_SetFlag(c, BtlFlag::CamSnap);                         // snap: no smoothing
    BtlChar_ClearFlag(c, BtlFlag::LockOn);                        // free camera
    ChrCam_Update(c);
    // The boundary is a circle on the ground plane, so the distance is taken from x and z without
    // the height. Both the eye and the target must be brought from about 100 to 50.
    const float x = F(c->cam.pos.x), z = F(c->cam.pos.z);
    EXPECT_NEAR(std::sqrt(x * x + z * z), 50.0f, 1e-3);
    EXPECT_NEAR(F(c->cam.target.x), 50.0f, 1e-3);
    EXPECT_EQ(c->cam.pos.w.bits, 0x3F800000u);
    EXPECT_EQ(c->cam.rot.w.bits, 0u);
}

// ---- cuts ----

TEST_F(CameraTest, CutLengthFromSeconds) {
    const struct {
        float seconds;
        // Lengths run at 30 frames a second with at least one frame: 0.5 gives 15, 0.04 gives 1.2
        // and so 1, and zero or negative seconds still give 1.
        int frames;
    } cases[] = {{0.0f, 1}, {0.5f, 15}, {0.04f, 1}, {0.1f, 3}, {1.0f, 30}, {-2.0f, 1}};
    StartDuel();
    BtlChar *c = BtlChar_Get(0);
    FakeCutTable::count = 1;
    for (const auto &k : cases) {
        FakeCutTable::defs[0] = ChrCamCutDef{};
        FakeCutTable::defs[0].seconds = Fv(k.seconds);
        FakeCutTable::defs[0].dist = kOne;
        c->cut = ChrCamCut{};
        // The request alone already makes the cut active, but the frame total is checked after
        // ChrCam_StartCut. Clearing the cut first keeps the previous row from supplying the
        // answer.
        ChrCam_RequestCut(c, 1, 0);
        EXPECT_EQ(ChrCam_IsCutActive(c), 1);
        ChrCam_StartCut(c);
        EXPECT_EQ(c->cut.total, k.frames) << k.seconds;
        int frames = 0;
        Vec4 eye, rot, target;
        // Each calculation uses up one frame, so counting calls until the cut goes inactive must
        // give the same number as the total. The cap of 100 ends the loop if the cut never
        // finishes.
        while (ChrCam_IsCutActive(c) && frames < 100) {
            ChrCam_CalcCut(c, &eye, &rot, &target);
            ++frames;
        }
        EXPECT_EQ(frames, k.frames) << k.seconds;
    }
}

TEST_F(CameraTest, CutRequestsOutsideTheTableStartNothing) {
    StartDuel();
    BtlChar *c = BtlChar_Get(0);
    // The array has four slots but two are declared in use, so index 2 lies inside the storage and
    // must still be refused by the count. Tables 0 and 2 start nothing even with index 0, which
    // table 1 would accept.
    FakeCutTable::count = 2;
    FakeCutTable::defs[0] = FakeCutTable::defs[1] = ChrCamCutDef{};
    FakeCutTable::defs[0].seconds = FakeCutTable::defs[1].seconds = kOne;
    const struct {
        s32 table, index;
        int starts;
    } cases[] = {{1, 1, 1}, {1, 2, 0}, {1, -1, 0}, {1, 0x7FFFFFFF, 0}, {2, 0, 0}, {0, 0, 0}};
    for (const auto &k : cases) {
        c->cut = ChrCamCut{};
        ChrCam_RequestCut(c, k.table, k.index);
        ChrCam_StartCut(c);
        EXPECT_EQ(ChrCam_IsCutActive(c), k.starts) << k.table << " " << k.index;
    }
}

TEST_F(CameraTest, HeldCutStaysUntilEnded) {
    StartDuel();
    BtlChar *c = BtlChar_Get(0);
    const Vec4 z{{{kZero, kZero, kZero, kOne}}};
    // The cut is two frames long with flag 0x80. Five calculations run past its end: the timer
    // stops at 0 instead of going negative, and the cut remains active until ChrCam_EndCut.
    ChrCam_SetCut(c, &z, &z, &z, &z, &z, &z, -1, kZero, kZero, kZero, kZero, kOne, kZero, -1, -1, -1, 2, 0x80);
    Vec4 eye, rot, target;
    for (int i = 0; i < 5; ++i) ChrCam_CalcCut(c, &eye, &rot, &target);
    EXPECT_EQ(c->cut.timer, 0);
    EXPECT_EQ(ChrCam_IsCutActive(c), 1);
    ChrCam_EndCut(c);
    EXPECT_EQ(ChrCam_IsCutActive(c), 0);
}

TEST_F(CameraTest, CutNodeReferences) {
    StartDuel();
    FakeCamWorld::nodes = true;  // node n of object o at (100 o + n, -n, 0)
    BtlChar *c = BtlChar_Get(0);
    const struct {
        const char *name;
        // The low bits hold a node number; 0x40000000 moves the reference to the opponent and
        // 0x20000000 asks for the midpoint of both fighters. Node 3 is at x 3 on object 0 and 103
        // on object 1, so the midpoint is 53. A value of -1 names no node.
        s32 refA, refA2;
        float ax, ay, dx;  // vecA x, y and vecADelta x after a frame
    } cases[] = {
        {"own node", 3, -1, 3.0f, -3.0f, 0.0f},
        {"opponent node", 0x40000003, -1, 103.0f, -3.0f, 0.0f},
        {"midpoint follows both", 0x20000003, -1, 53.0f, -3.0f, 0.0f},
        {"partner equal to the first gives no path", 5, 5, 5.0f, -5.0f, 0.0f},
        {"partner node gives the path", 5, 7, 5.0f, -5.0f, 2.0f},
        {"node past the skeleton is no node", 121, -1, 9.0f, 9.0f, 0.0f},
        {"opponent node past the skeleton", 0x40000000 | 500, -1, 9.0f, 9.0f, 0.0f},
    };
    // Nine is passed as vecA and matches none of the node positions used here, so a row that
    // expects 9 shows that a bad node number left the given vector in place.
    const Vec4 nine{{{F32(0x41100000), F32(0x41100000), kZero, kOne}}}, z{{{kZero, kZero, kZero, kOne}}};
    for (const auto &k : cases) {
        ChrCam_SetCut(c, &nine, &z, &z, &z, &z, &z, k.refA, kZero, kZero, kZero, kZero, kOne, kZero, k.refA2, -1, -1,
                      10, 0);
        Vec4 eye, rot, target;
        ChrCam_CalcCut(c, &eye, &rot, &target);
        EXPECT_EQ(F(c->cut.vecA.x), k.ax) << k.name;
        EXPECT_EQ(F(c->cut.vecA.y), k.ay) << k.name;
        // The delta is the whole way to the partner node, not a share per frame: from node 5 to
        // node 7 it is 2 even though the cut lasts ten frames.
        EXPECT_EQ(F(c->cut.vecADelta.x), k.dx) << k.name;
    }
}

TEST_F(CameraTest, BlendedCutStartsAtTheCurrentEye) {
    StartDuel();
    BtlChar *c = BtlChar_Get(0);
    c->cam.eye = Vec4{{{F32(0x41200000), F32(0xC1A00000), F32(0xC2200000), kOne}}};
    c->cam.target = Vec4{{{kZero, F32(0xC1200000), kZero, kOne}}};
    c->cam.rot = Vec4{{{Fv(0.2f), Fv(-0.4f), kZero, kZero}}};
    const Vec4 z{{{kZero, kZero, kZero, kOne}}};
    // The cut's own vectors are zero, far from the current eye at (10, -20, -40), so a blend that
    // began at its destination would fail the check below. The first frame may differ from that
    // eye by rounding alone.
    ChrCam_BlendToCut(c, &z, &z, &z, -1, -1, kZero, kZero, kZero, 10, 0x9);
    EXPECT_EQ(c->cut.flags, 0);  // snap and slow-rate bits are not taken
    Vec4 eye, rot, target;
    ChrCam_CalcCut(c, &eye, &rot, &target);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(F(eye[k]), F(c->cam.eye[k]), 2e-5) << k;
}

// ---- the cut-scene camera ----

// A camera animation: one channel driving pos.x (index 0) with keys at the given times, another
// with no keys, a third naming a pose value past the eight.
struct AnimFile {
    // The head must stay first: the offsets stored in it and in the channels are measured from the
    // start of this struct, which stands for the start of the file.
    DemoCamAnim head;
    DemoCamChannel ch[3];
    DemoCamKey keys[3];
    DemoCamPose defaults;
};
static inline AnimFile sFile;

// Loading changes the data in place, clearing needsFixup among other things, so each load needs a
// freshly built file. The channels share one set of keys, and badIndex is the pose value that the
// third channel tries to drive.
void BuildAnim(float length, s32 badIndex = 9) {
    std::memset(&sFile, 0, sizeof sFile);
    sFile.head.needsFixup = 1;
    sFile.head.channels = offsetof(AnimFile, ch);
    sFile.head.channelCount = 3;
    sFile.head.length = Fv(length);
    sFile.head.defaults = offsetof(AnimFile, defaults);
    sFile.head.version = 1;
    // A version 1 file has no extra block, so this nonzero value is there for loading to clear.
    sFile.head.extraBlock = 4;
    sFile.ch[0] = DemoCamChannel{0, offsetof(AnimFile, keys), 3, 0};
    sFile.ch[1] = DemoCamChannel{1, offsetof(AnimFile, keys), 0, 0};
    sFile.ch[2] = DemoCamChannel{badIndex, offsetof(AnimFile, keys), 3, 0};
    const float t[3] = {0.0f, 4.0f, 8.0f}, v[3] = {10.0f, 20.0f, 60.0f};
    for (int i = 0; i < 3; ++i) {
        sFile.keys[i].time = Fv(t[i]);
        sFile.keys[i].value = Fv(v[i]);
    }
    sFile.keys[1].flags = 0x10;  // holds 20 until the key at 8
    sFile.defaults.pos[1] = F32(0x40E00000);  // 7
    // The default frame is -1, which a sample keeps unless its time falls on a key.
    sFile.defaults.frame = -1;
}

TEST_F(CameraTest, OnceAnimationPlaysToItsEndThenStops) {
    StartDuel();
    // The length of 7 ends before the last key at 8, so the end of playback comes from the head
    // and not from the keys.
    BuildAnim(7.0f);
    FakeCamWorld::member = Port_Addr(&sFile);
    FakeCamWorld::memberSize = sizeof sFile;
    ASSERT_EQ(DemoCam_PlayStageAnim(0), 1);
    EXPECT_EQ(sFile.head.needsFixup, 0);
    EXPECT_EQ(sFile.head.extraBlock, 0u);  // version 1 has none
    // Each update moves two units on, and the last step from 6 stops at the length of 7 instead of
    // reaching 8. Updates return 0 while the animation is in use and 1 once the camera is idle.
    const float times[] = {2.0f, 4.0f, 6.0f, 7.0f};
    for (float t : times) {
        EXPECT_EQ(DemoCam_IsActive(), 1) << t;
        EXPECT_EQ(DemoCam_Update(), 0) << t;
        EXPECT_EQ(F(DemoCam_GetTime()), t);
    }
    EXPECT_EQ(DemoCam_Get()->flags & 0x2, 0x2);  // the stop was asked at the end
    // DemoCam_IsInUse has to be asked before DemoCam_IsActive here, because asking the second one
    // after a stop resets the camera and changes the answer of the first.
    EXPECT_EQ(DemoCam_IsInUse(), 1);
    EXPECT_EQ(DemoCam_IsActive(), 0);  // and this answer reset the camera
    EXPECT_EQ(DemoCam_IsInUse(), 0);
    EXPECT_EQ(DemoCam_Update(), 1);
    // The shown view is the cut-scene camera's.
    EXPECT_EQ(BtlCam_Exists(), 1);
}

TEST_F(CameraTest, SamplingKeys) {
    StartDuel();
    BuildAnim(10.0f);
    ASSERT_EQ(DemoCam_SetAnimBytes(Port_Addr(&sFile), sizeof sFile), 1);
    const struct {
        float time;
        float x;
        // Time 2 lies halfway between the keys at 0 and 4, so x is 15. Times before the first key
        // or after the last take the nearest key's value. The frame is the key's time on an exact
        // match, as at 4, and -1 elsewhere.
        s32 frame;
    } cases[] = {{0.0f, 10.0f, 0}, {2.0f, 15.0f, -1}, {4.0f, 20.0f, 4}, {6.0f, 20.0f, -1},
                 {8.0f, 60.0f, 8}, {9.0f, 60.0f, -1}, {-1.0f, 10.0f, -1}};
    const u8 canary = 0x5A;
    // The second pose is a guard. The canary byte at its start must survive, or the channel with
    // index 9 has written beyond the first pose.
    static DemoCamPose pose[2];
    for (const auto &k : cases) {
        std::memset(pose, canary, sizeof pose);
        DemoCam_EvalAnim(&pose[0], Fv(k.time));
        EXPECT_EQ(F(pose[0].pos[0]), k.x) << k.time;
        EXPECT_EQ(pose[0].frame, k.frame) << k.time;
        EXPECT_EQ(F(pose[0].pos[1]), 7.0f) << "a channel without keys keeps its default";
        EXPECT_EQ(reinterpret_cast<u8 *>(&pose[1])[0], canary) << "a channel past the pose writes nothing";
    }
}

TEST_F(CameraTest, AnimationsThatDoNotFitTheirFileAreRefused) {
    StartDuel();
    const struct {
        const char *name;
        // Each row spoils one thing in a newly built file, except the second, which leaves the
        // data whole and passes a size of 20 so that the size alone must cause the refusal.
        void (*damage)(AnimFile &);
        u32 size;
    } cases[] = {
        {"sound", [](AnimFile &) {}, sizeof(AnimFile)},
        {"shorter than its head", [](AnimFile &) {}, 20},
        {"channels past the end", [](AnimFile &f) { f.head.channels = sizeof(AnimFile); }, sizeof(AnimFile)},
        {"too many channels", [](AnimFile &f) { f.head.channelCount = 0x7FFFFFFF; }, sizeof(AnimFile)},
        {"negative channel count", [](AnimFile &f) { f.head.channelCount = -1; }, sizeof(AnimFile)},
        {"keys past the end", [](AnimFile &f) { f.ch[0].keyCount = 6; }, sizeof(AnimFile)},
        {"negative key count", [](AnimFile &f) { f.ch[2].keyCount = -5; }, sizeof(AnimFile)},
        {"keys offset wraps", [](AnimFile &f) { f.ch[1].keyCount = 1, f.ch[1].keys = 0xFFFFFFF0u; }, sizeof(AnimFile)},
        {"defaults past the end", [](AnimFile &f) { f.head.defaults = sizeof(AnimFile) - 16; }, sizeof(AnimFile)},
        {"misaligned channels", [](AnimFile &f) { f.head.channels += 2; }, sizeof(AnimFile)},
    };
    for (const auto &k : cases) {
        BuildAnim(10.0f);
        k.damage(sFile);
        const int ok = DemoCam_SetAnimBytes(Port_Addr(&sFile), k.size);
        // The first row is picked out by its function pointer. The second row's empty function is
        // a separate one, so it counts among the refusals.
        EXPECT_EQ(ok, k.damage == cases[0].damage ? 1 : 0) << k.name;
        EXPECT_EQ(DemoCam_IsInUse(), ok) << k.name;
        if (ok) { EXPECT_EQ(DemoCam_Update(), 0) << k.name; }
        // The camera is reset after each row so that an accepted animation cannot make the next,
        // refused row look in use.
        DemoCam_Reset();
    }
}

TEST_F(CameraTest, FixedPoseOverridesAndStopWithoutAnimationDoesNothing) {
    StartDuel();
    // Stopping with nothing loaded must not leave the stop flag set, which would otherwise still
    // be pending when a pose or animation is set later.
    DemoCam_Stop();
    EXPECT_EQ(DemoCam_Get()->flags, 0);
    EXPECT_EQ(DemoCam_IsActive(), 0);
    const Vec4 pos{{{F32(0x41200000), kZero, kZero, kZero}}}, rot{};
    // A fixed pose makes the camera active with no animation loaded. The update copies the
    // position into the view, and that view becomes the current one until the pose is cleared.
    DemoCam_SetFixedPose(&pos, &rot);
    EXPECT_EQ(DemoCam_IsActive(), 1);
    EXPECT_EQ(DemoCam_Update(), 0);
    EXPECT_EQ(DemoCam_Get()->view.pos.x.bits, 0x41200000u);
    EXPECT_EQ(BtlCam_CurView(), &DemoCam_Get()->view);
    DemoCam_ClearFixed();
    EXPECT_EQ(DemoCam_IsActive(), 0);
}

}  // namespace

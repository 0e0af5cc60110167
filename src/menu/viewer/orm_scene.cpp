// The wish scene's scripted sequence over the battle objects, stage and cut-scene camera.
#include "menu/viewer/orm_scene.h"

#include <cstring>
#include <initializer_list>

#include "battle/camera/btl_cam.h"
#include "battle/camera/view.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_scene.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_res.h"
#include "battle/stage/stage.h"
#include "battle/stage/stg_fx.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/ot.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/load.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Lives from OrmScene_Init to OrmScene_Term.
GamePtr<OrmScene> gOrmScene;

namespace {
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kSeVolumeMax = F32(0x42FE0000);
constexpr f32 kTokenGlowMax = F32(0x42FE0000);  // 127
constexpr f32 kOrmGlowMax = F32(0x42800000);
constexpr f32 kBlurFrom = F32(0x43B10000);  // camera time 354.0
constexpr f32 kLastSe = F32(0x43A10000);    // camera time 322.0
constexpr f32 kSeFall = F32(0xC3D20000);    // -420.0

struct Pose {
    f32 pos[3], rot[3];  // rotation in degrees
};
// One fixed camera pose per scene variant, indexed by sorvel and used by step 2 of the sequence.
const Pose kPose[3] = {
    {{F32(0x3F5C28F6), F32(0xC2B5F958), F32(0xC198E354)}, {F32(0x412B851F), kZero, kZero}},
    {{F32(0xBF641893), F32(0xC329BC6A), F32(0xC2051581)}, {F32(0x41863958), F32(0xBF52B021), kZero}},
    {{F32(0xBECC49BA), F32(0xC023020C), F32(0xC125BA5E)}, {F32(0x40A48B44), F32(0x40646A7F), kZero}},
};
// The row is the scene variant. The first column loads into actor 0 and the second into actor 1.
const int kModel[3][2] = {{3388, 3398}, {3389, 3398}, {3397, 3399}};
constexpr int kStageFile = 1558;

// Bytes of the two camera animations (the record keeps only their addresses).
u32 sCamSize[2];

void RealObjInit() {
    BtlObj_Init(0);
    BtlObj_SetUnk44FC4(kTwo);
}
void RealSceneInit() {
    Battle_ClearWork();
    DemoCam_Init();
    StgModel_InitStage();
    StgFx_Init();
    Ot_Init();
    BtlScene_Init(8);
}
void RealSceneTerm() {
    BtlObj_Term();
    DemoCam_Term();
    StgFx_Term();
    BtlStage_Term();
    BtlScene_Term();
    Ot_Term();
    Dma_ResetBuffers();
    Adx_StopAll();
}
GAddr RealRequestStage(int id) { return File_Request(id, 0, 0); }
int RealRequestModel(int file) { return BtlRes_Request(0, file, -1, -1); }
// Turns a resource slot into an object id, or -1 when the slot can't be found.
int RealCreate(int type, int slot) {
    BtlResSlot *s = BtlRes_GetSlot(slot);
    return s ? BtlObj_Create(type, Port_Addr(s), 1) : -1;
}
GAddr RealRecord(int id) {
    BtlObj *o = BtlObj_Get(id);
    return o ? Port_Addr(o) : 0;
}
GAddr RealCamAnim(int id, int idx, u32 *size) {
    BtlObj *o = BtlObj_Get(id);
    return o ? BtlObj_GetCharCamAnim(o, idx, size) : 0;
}
// Rewinding the time matters as much as the new animation: the sequence detects a clip's end by
// comparing time with length, and the old clip's time could end the new one at once.
void RealCamBind(GAddr anim, u32 size) {
    DemoCam_SetAnimBytes(anim, size);
    DemoCam_SetTime(kZero);
    DemoCam_StartAuto();
}
// Clears flag bit 25 and gives the object an identity matrix, so it starts unrotated, unscaled and
// at the origin.
void RealObjStart(int id) {
    BtlObj *o = BtlObj_Get(id);
    if (!o) return;
    o->state.flags &= ~(1u << 25);
    Mtx44 m = {};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = kOne;
    BtlObjXf_SetMtx(o, &m);
}
void RealObjPlay(int id, int anim, int mode) {
    if (BtlObj *o = BtlObj_Get(id)) BtlObjAnim_PlayModel(o, anim, mode);
}
void RealDrawOpt(int id, int v) {
    if (BtlObj *o = BtlObj_Get(id)) BtlObj_SetUnkB30(o, v);
}
void RealShown(int id, int on) {
    if (BtlObj *o = BtlObj_Get(id)) o->state.flags = on ? (o->state.flags | 2u) : (o->state.flags & ~2u);
}
void RealBlurColor(int index, int a) {
    switch (index) {
    case 0: StgBlur_SetColor0Rgba(0, 128, 128, 128, a); break;
    case 1: StgBlur_SetColor1Rgba(0, 128, 128, 128, a); break;
    case 2: StgBlur_SetColor2Rgba(0, 128, 128, 128, a); break;
    default: StgBlur_SetColor3Rgba(0, 128, 128, 128, a); break;
    }
}
void RealBlurCenter(const Vec4 *c) { StgBlur_SetCenter(0, c, 0); }
void RealWarp(const Vec4 *pos) {
    ScrWarp_Spawn(-1, pos, F32(0x40733333), F32(0x41200000), F32(0x42480000), F32(0x41200000), kHalf);
}
void RealCrossfade(f32 seconds) {
    ScrXfade_RequestCapture();
    ScrXfade_Start(1, seconds);
}
void RealSe(int id, int volume) { Snd_PlaySeEx(2, id, volume, 0, 0); }
void RealFadeStart(int dir) { Fade_Start(0, dir, kOne); }
int RealFadeDone() { return Fade_IsDone(0); }
void RealObjects() {
    BtlObj_UpdateAll();
    BtlObj_UpdateVisibility(0);
    BtlObj_FinishVisibility(0);
    BtlStage_Update();
    BtlScene_Update();
}
void RealDraw() {
    StgModel_Cull(gBtlCamView);
    StgModel_Draw(gBtlCamView);
    StgFx_DrawPreNoCheck();
    BtlObjDraw_Draw();
    StgFx_DrawNop();
    Gfx_AddDefaultEnv();
    BtlScene_Draw(1);
    Ot_Draw();
    StgFx_DrawPost();
    StgFx_DrawOverlay();
}
void RealCamUpdate() { DemoCam_Update(); }

const OrmSceneNeighbours kReal = {
    RealObjInit,  Load_RunBlocking, RealSceneInit,  RealSceneTerm, RealRequestStage, RealRequestModel,
    File_UpdateRequests, File_CancelRequests, RealCreate, RealRecord, RealCamAnim, RealCamBind,
    DemoCam_GetTime, DemoCam_GetLength, DemoCam_IsActive, RealCamUpdate, DemoCam_SetFixedPose,
    DemoCam_ClearFixed, DemoCam_AddShake, DemoCam_GetShakeTime, RealObjStart, RealObjPlay, RealDrawOpt,
    RealShown, RealBlurColor, RealBlurCenter, RealWarp, RealCrossfade, RealSe, RealFadeStart, RealFadeDone,
    RealObjects, RealDraw,
};
const OrmSceneNeighbours *sN = &kReal;
const OrmSceneNeighbours &N() { return *sN; }

OrmScene *S() { return gOrmScene.get(); }
bool Paused() { return (gBattleWork.flags & kBwPaused) != 0; }
// Keeps only the low byte, so values must stay below 256: 127 stays 127, but 256 would become 0.
int ByteOf(f32 v) { return static_cast<int>(static_cast<u8>(v.toUint())); }

// A pulse: when the ramp ends it runs again towards 0 or back up to `top`.
void Pulse(OrmActor &a, f32 seconds, f32 top) {
    // With a top of 127 and 0.5 seconds, the token's glow takes half a second each way, a full
    // cycle a second. A ramp that ended on a nonzero value is at the top and goes down next.
    if (Ramp_Step(&a.ramp)) {
        if (a.ramp.value != kZero) Ramp_Start(&a.ramp, seconds, top, kZero);
        else Ramp_Start(&a.ramp, seconds, kZero, top);
    }
    N().objDrawOpt(a.id, ByteOf(a.ramp.value));
}

bool CamEnded() { return OrmScene_IsCamEnd() != 0; }

// Plays the cues in strict order through seStep. Each stage waits for the one before it, so cue
// 62, which can start only while the sequence is at step 0 or 1, opens the way for 63 and 64.
void SoundTrack(OrmScene *s) {
    OrmSeq &q = s->seq;
    const f32 t = N().camTime();
    switch (q.seStep) {
    case 0:
        if (q.step > 1) break;
        if (t < kBlurFrom) {
            // Repeats cue 61 every 27 unpaused frames, ever quieter. Time grows by 2 a frame, so
            // frame 0 plays at 127, and frame 27 has time 54 and a volume of (1 - 54/420) * 127,
            // about 110.
            if (s->frame % 27 == 0) {
                const f32 vol = (kOne + s->time / kSeFall) * kSeVolumeMax;
                OrmScene_PlaySe(61, vol.toInt());
            }
        } else {
            OrmScene_PlaySe(62, 127);
            q.seStep = 1;
        }
        break;
    case 1:
        // The sequence rests at step 4 for a single call of this function, the one in the frame
        // where step 3 ends. If step 3 fell through to step 4, this cue would be missed.
        if (q.step == 4) {
            OrmScene_PlaySe(63, 127);
            q.seStep = 2;
        }
        break;
    case 2:
        // By now the second camera clip has been bound and its time restarted at 0, so the 322
        // counts from the start of that clip.
        if (t >= kLastSe) {
            OrmScene_PlaySe(64, 127);
            q.seStep = 3;
        }
        break;
    default: break;
    }
}
}  // namespace

void OrmScene_SetNeighboursForTest(const OrmSceneNeighbours *n) { sN = n ? n : &kReal; }

// Loads everything before returning. The sequence is started only after the blocking load, because
// it looks up the camera animations through the object ids that the load job creates.
void OrmScene_Init(int sorvel) {
    gBattleWork.flags &= ~kBwPaused;
    gOrmScene.addr = Heap_Alloc(sizeof(OrmScene), 32, 0, 2);
    OrmScene *s = S();
    memset(s, 0, sizeof *s);
    // The variant comes from the wish screen's roll; anything else takes the first.
    s->sorvel = sorvel >= 0 && sorvel <= 2 ? sorvel : 0;
    N().objInit();
    Job_Clear();
    s->job.step = Job_StepAddr(reinterpret_cast<JobStep>(OrmScene_StepLoad));
    Job_Push(reinterpret_cast<Job *>(&s->job));
    N().loadBlocking();
    N().sceneInit();
    OrmScene_StartSeq();
    N().fadeStart(1);
}

void OrmScene_Term() {
    if (!S()) return;
    // Drop the requests and jobs that still point into the record before it goes.
    N().cancelFiles();
    Job_Clear();
    Heap_Free(gOrmScene.addr);
    gOrmScene.addr = 0;
    N().sceneTerm();
    // Freed only after sceneTerm has shut the stage down, and cleared so that the battle's record
    // keeps no stale address.
    if (BattleRes *res = BtlLoad_Res()) Heap_Free(res->stage), res->stage = 0;
    Fade_ResetAll();
}

// Runs in two phases: the first call requests the stage and both models, and later calls wait for
// the files before creating the objects. An actor's id changes meaning between them, from resource
// slot to object id. A failed request or creation leaves a negative id and a zero record.
int OrmScene_StepLoad(OrmJob *job) {
    OrmScene *s = S();
    if (job->state == 0) {
        const GAddr stage = N().requestStage(kStageFile + s->sorvel);
        if (BattleRes *res = BtlLoad_Res()) res->stage = stage;
        s->actor[0].id = N().requestModel(kModel[s->sorvel][0]);
        s->actor[1].id = N().requestModel(kModel[s->sorvel][1]);
        job->state = 1;
        return 0;
    }
    if (!N().fileIdle()) return 0;
    static constexpr int kType[2] = {1, 3};
    for (int i = 0; i < 2; i++) {
        OrmActor &a = s->actor[i];
        a.id = a.id >= 0 ? N().createObj(kType[i], a.id) : -1;
        a.obj = a.id >= 0 ? N().objRecord(a.id) : 0;
    }
    return 1;
}

// Both camera clips come from actor 0's object. Without that object the addresses are 0 and
// OrmScene_NextCam has nothing to bind.
void OrmScene_InitCams(OrmSeq *seq) {
    const int ormith = S()->actor[0].id;
    for (int i = 0; i < 2; i++) seq->cams[i] = ormith >= 0 ? N().camAnim(ormith, i, &sCamSize[i]) : 0;
    seq->camIdx = 0;
    seq->cam = seq->cams[0];
}

void OrmScene_StartSeq() {
    OrmSeq *q = &S()->seq;
    memset(q, 0, sizeof *q);
    q->fn = Job_StepAddr(reinterpret_cast<JobStep>(OrmScene_StepSeq));
    OrmScene_InitCams(q);
}

// The first call binds clip 0 with its size and queues clip 1, the second binds clip 1 and queues
// nothing, and a third returns 0. The size is read before camIdx moves on, so it matches the clip
// being bound.
s32 OrmScene_NextCam(OrmSeq *seq) {
    if (!seq->cam) return 0;
    N().camBind(seq->cam, sCamSize[seq->camIdx & 1]);
    seq->camIdx++;
    seq->cam = seq->camIdx == 1 ? seq->cams[1] : 0;
    return 1;
}

s32 OrmScene_IsCamEnd() { return N().camTime() >= N().camLength() ? 1 : 0; }

void OrmScene_PlaySe(int id, int volume) {
    N().se(id, volume);
    N().se(id, volume);
}

// The parameters start with colour 3 and then run from 0 to 2. A call with (64, 0, 0, 128) gives
// colour 3 an alpha of 64 and colour 2 an alpha of 128.
void OrmScene_SetBlur(int a3, int a0, int a1, int a2) {
    N().blurColor(3, a3);
    N().blurColor(0, a0);
    N().blurColor(1, a1);
    N().blurColor(2, a2);
}

void OrmScene_Nop() {}
void OrmScene_Nop2() {}

// Runs one frame of the scene and returns 1 when it is over. The first clip plays in step 1, steps
// 2 and 3 hold a fixed camera while the wishes are made, steps 4 and 5 play the second clip, and
// step 6 waits for the fade. Step 3 is left only when OrmScene_SetState reports that the wishes
// are over.
int OrmScene_StepSeq(OrmSeq *q) {
    OrmScene *s = S();
    OrmActor &orm = s->actor[0], &tok = s->actor[1];
    int done = 0;
    switch (q->step) {
    case 0:
        OrmScene_NextCam(q);
        for (OrmActor *a : {&orm, &tok}) {
            N().objStart(a->id);
            N().objPlay(a->id, 0, 2);
        }
        N().objDrawOpt(orm.id, 64);
        Ramp_Start(&tok.ramp, kHalf, kZero, kTokenGlowMax);
        N().objDrawOpt(tok.id, ByteOf(tok.ramp.value));
        q->step = 1;
        break;
    case 1:
        Pulse(tok, kHalf, kTokenGlowMax);
        if (N().camTime() >= kBlurFrom) {
            OrmScene_SetBlur(64, 0, 0, 128);
            const Vec4 c = {kZero, kZero, kOne, kOne};
            N().blurCenter(&c);
        }
        // When the clip ends, steps 2 and 3 run in this same frame, so no frame is spent on the
        // finished clip before the fixed pose is set.
        if (!CamEnded()) break;
        q->step = 2;
        [[fallthrough]];
    case 2: {
        N().objPlay(orm.id, 1, 2);
        Ramp_Start(&orm.ramp, kTwo, kOrmGlowMax, kZero);
        N().objShown(tok.id, 0);
        const Pose &p = kPose[s->sorvel];
        const Vec4 pos = {p.pos[0], p.pos[1], p.pos[2], kOne};
        // Converts the pose from degrees to radians: 10.72 degrees in the first variant becomes
        // about 0.187.
        const Vec4 rot = {p.rot[0] * kMathfPi / kDegHalfTurn, p.rot[1] * kMathfPi / kDegHalfTurn,
                          p.rot[2] * kMathfPi / kDegHalfTurn, kOne};
        N().camFixed(&pos, &rot);
        N().camShake(kOne);
        const Vec4 at = {kZero, p.pos[1], kZero, kOne};
        N().warp(&at);
        N().crossfade(kHalf);
        q->state = kOrmScenePresent;
        q->step = 3;
        [[fallthrough]];
    }
    case 3: {
        Pulse(orm, kTwo, kOrmGlowMax);
        const f32 t = N().camShakeTime();
        // The blur follows the shake time. At 0.5 the alphas are 48, 0, 26 and 64 for colours 3,
        // 0, 1 and 2. The largest factor is 128, so a time of 2 or more would wrap in ByteOf.
        OrmScene_SetBlur(ByteOf(t * F32(0x42C00000)), 0, ByteOf(t * F32(0x42500000)), ByteOf(t * F32(0x43000000)));
        const Vec4 c = {kZero, F32(0xBE99999A), F32(0x3F0CCCCD), kOne};
        N().blurCenter(&c);
        if (q->state == kOrmSceneWishesOver) {
            q->state = kOrmSceneRising;
            N().crossfade(kOne);
            q->step = 4;
        }
        break;
    }
    case 4:
        N().camClearFixed();
        // The second clip must be bound before falling into step 5, whose end test would otherwise
        // still see the finished first clip.
        OrmScene_NextCam(q);
        N().objShown(orm.id, 0);
        N().objShown(tok.id, 1);
        N().objPlay(tok.id, 1, 1);
        N().objDrawOpt(tok.id, 127);
        q->step = 5;
        [[fallthrough]];
    case 5:
        if (!CamEnded()) break;
        N().fadeStart(0);
        q->step = 6;
        break;
    case 6: done = N().fadeDone() ? 1 : 0; break;
    default: done = 1; break;
    }
    if (!done) SoundTrack(s);
    return done;
}

// Clears the function once it reports the end, so later calls return 1 without running the last
// step again.
s32 OrmScene_RunSeq() {
    OrmSeq *q = &S()->seq;
    if (!q->fn) return 1;
    const int done = reinterpret_cast<int (*)(OrmSeq *)>(Port_Ptr(q->fn))(q);
    if (done == 1) q->fn = 0;
    return done == 1;
}

// With no scene alive it answers kOrmSceneRising, not an error value.
s32 OrmScene_GetState() { return S() ? S()->seq.state : kOrmSceneRising; }

void OrmScene_SetState(s32 state) {
    OrmScene *s = S();
    if (!s) return;
    // The end of the wishes counts only while the scene is waiting for it. A report that comes too
    // early or twice is dropped and can't pull the state back; other states are stored unchecked.
    if (state == kOrmSceneWishesOver && s->seq.state != kOrmScenePresent) return;
    s->seq.state = state;
}

// A pause stops the sequence, the objects and both counters, but the camera update and the drawing
// go on, so the picture stays on screen. The sequence runs before the camera, so a clip or pose it
// sets is in place for that frame's camera update.
void OrmScene_Update() {
    OrmScene *s = S();
    if (!s) return;
    const bool paused = Paused();
    if (!paused && OrmScene_RunSeq()) s->seq.state = kOrmSceneFinished;
    if (N().camActive()) N().camUpdate();
    if (!paused) {
        N().objects();
        s->time += kTwo;
        s->frame++;
    }
    N().draw();
}

// The wish scene: the 3D cut-scene behind the wish screen. Ormith appears above the seven
// tokens, waits while the wishes are made in the menus drawn over it, and leaves when they are
// done. The menus and the scene share one state word: 1 Ormith present (menus may run), 3 the
// wishes are over (set by the menus), 2 the sequence has finished.
#pragma once
#include <cstddef>

#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/ramp.h"
#include "vu0/types.h"

struct OrmJob {
    s32 unk0;
    GAddr step;
    s32 state;
};

struct OrmActor {
    s32 unk0[2];
    s32 id;     // object id; before that the resource slot number
    GAddr obj;  // the object's record
    Ramp ramp;
};
static_assert(sizeof(OrmActor) == 40);

struct OrmSeq {
    s32 step;
    s32 seStep;
    GAddr cam;      // camera animation bound next, 0 none
    GAddr cams[2];  // Ormith's two character camera animations
    s32 camIdx;
    GAddr fn;       // step function, 0 when finished
    s32 state;
};

struct OrmScene {
    OrmJob job;
    OrmActor actor[2];  // 0 Ormith, 1 the tokens
    OrmSeq seq;
    s32 sorvel;  // variant 0-2
    f32 time;    // + 2.0 per running frame
    s32 frame;
};

enum : s32 {
    kOrmSceneRising = 0,
    kOrmScenePresent = 1,
    kOrmSceneFinished = 2,
    kOrmSceneWishesOver = 3,
};

extern GamePtr<OrmScene> gOrmScene;

void OrmScene_Init(int sorvel);
void OrmScene_Term();
void OrmScene_Update();
s32 OrmScene_GetState();
void OrmScene_SetState(s32 state);
int OrmScene_StepLoad(OrmJob *job);
int OrmScene_StepSeq(OrmSeq *seq);
void OrmScene_StartSeq();
void OrmScene_InitCams(OrmSeq *seq);
s32 OrmScene_NextCam(OrmSeq *seq);
s32 OrmScene_IsCamEnd();
s32 OrmScene_RunSeq();
void OrmScene_PlaySe(int id, int volume);
void OrmScene_SetBlur(int a3, int a0, int a1, int a2);
void OrmScene_Nop();
void OrmScene_Nop2();

// Everything the scene asks of the battle machinery, so tests can watch and drive it.
struct OrmSceneNeighbours {
    void (*objInit)();                  // object system up at time step 2.0
    void (*loadBlocking)();
    void (*sceneInit)();                // battle work, cut-scene camera, stage, effects, ordering table
    void (*sceneTerm)();                // objects, camera, stage, effects, ordering table, streams
    GAddr (*requestStage)(int id);
    int (*requestModel)(int file);      // resource slot number, -1 full
    int (*fileIdle)();
    void (*cancelFiles)();
    int (*createObj)(int type, int slot);  // object id, -1 none
    GAddr (*objRecord)(int id);
    GAddr (*camAnim)(int obj, int idx, u32 *size);
    void (*camBind)(GAddr anim, u32 size);  // bind, time 0, automatic play
    f32 (*camTime)();
    f32 (*camLength)();
    int (*camActive)();
    void (*camUpdate)();
    void (*camFixed)(const Vec4 *pos, const Vec4 *rot);
    void (*camClearFixed)();
    void (*camShake)(f32 seconds);
    f32 (*camShakeTime)();
    void (*objStart)(int id);                 // flag bit 25 cleared, identity matrix
    void (*objPlay)(int id, int anim, int mode);
    void (*objDrawOpt)(int id, int value);
    void (*objShown)(int id, int on);
    void (*blurColor)(int index, int alpha);  // grey 128 with this alpha
    void (*blurCenter)(const Vec4 *centre);
    void (*warp)(const Vec4 *pos);
    void (*crossfade)(f32 seconds);
    void (*se)(int id, int volume);
    void (*fadeStart)(int dir);
    int (*fadeDone)();
    void (*objects)();  // objects, visibility, stage and scene one frame
    void (*draw)();
};
void OrmScene_SetNeighboursForTest(const OrmSceneNeighbours *n);  // null: the real ones

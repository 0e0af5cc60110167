// The effect camera: binds a cut-scene camera animation to the fighter performing a technique
// and keeps it at that fighter's action frame. One global camera; in a tag-team battle one per
// actor, of which only the on-screen actor's drives the cut-scene camera.
// Calls on the global camera before EftCam_Init or after EftCam_Term do nothing.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct EftCamArg {
    GAddr anim;  // camera animation record
    s32 objId;   // performing fighter, -1 for none
    s32 techId;
};
static_assert(sizeof(EftCamArg) == 12);

struct EftCam {
    EftCamArg arg;
    s32 active;
    s32 paused;
    s32 hold;  // stay at the last frame instead of ending
    s32 objId;
};
static_assert(sizeof(EftCam) == 28);

constexpr int kEftCamTagActors = 10;

void EftCam_Init();
// Tests: replace the lookups of an object id's tag-team actor and battle object (null: the real ones).
struct BtlObj;
void EftCam_SetLookupsForTest(int (*actorOf)(int objId), BtlObj *(*objOf)(int objId));
// The cut-scene camera operations the effect camera drives; tests hand in a recording stand-in
// (null: the real camera).
struct EftCamDemo {
    void (*setAnim)(GAddr anim);
    void (*setChr)(BtlObj *obj);
    void (*setTime)(f32 t);
    void (*start)();
    void (*stop)();
    f32 (*getTime)();
    f32 (*getLength)();
    f32 (*animLength)(GAddr anim);
    int (*ownedBy)(GAddr anim, BtlObj *obj);
};
void EftCam_SetDemoCamForTest(const EftCamDemo *demo);
void EftCam_Term();
void EftCam_Clear();
void EftCam_Start(const EftCamArg *arg);
void EftCam_Stop();
void EftCam_StopFor(int objId);
void EftCam_SetHold(int h);
void EftCam_SetPaused(int p);
int EftCam_IsPaused();
int EftCam_IsActive();
void EftCam_Update();
// The global record (null outside the scene) and a per-actor record.
EftCam *EftCam_Global();
EftCam *EftCam_ForActor(int i);

// The effect camera. Times are console singles: the camera follows the fighter's action frame, so
// a slowed, frozen or re-run action keeps the camera in step.
#include "battle/effect/eft_cam.h"

#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"

namespace {
// The ordinary camera, one pool record from Init to Term, while sTagCams keeps one static record
// per actor for tag battles. Both drive the same demo camera, which plays one animation at a time,
// so a tag record can be active without being the one on screen.
EftCam *sCam;
int sCamSlot;
EftCam sTagCams[kEftCamTagActors];

constexpr f32 kStep = F32(0x40000000);  // 2.0 frames per update without an owner

void ClearTags() { std::memset(sTagCams, 0, sizeof sTagCams); }

int TagCount() {
    // Limits the count to the size of sTagCams, as it bounds the loops over that array.
    int n = TagBattle_Count();
    return n < 0 ? 0 : n > kEftCamTagActors ? kEftCamTagActors : n;
}

// Actor whose fighter is the fighter of objId, or -1.
int RealActorOf(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c) return -1;
    for (int i = 0; i < TagCount(); i++)
        if (BtlChar_Get(i) == c) return i;
    return -1;
}
int (*sActorOf)(int objId) = RealActorOf;
int ActorOf(int objId) { return sActorOf(objId); }
BtlObj *(*sObjOf)(int objId) = BtlObj_Get;
BtlObj *ObjOf(int objId) { return sObjOf(objId); }

const EftCamDemo kRealDemo = {DemoCam_SetAnim, DemoCam_SetChr,    DemoCam_SetTime,
                               DemoCam_Start,   DemoCam_Stop,      DemoCam_GetTime,
                               DemoCam_GetLength, DemoCam_AnimLength, DemoCam_OwnedBy};
const EftCamDemo *sDemo = &kRealDemo;
const EftCamDemo &Demo() { return *sDemo; }

void Bind(const EftCam &cam) {
    Demo().setAnim(cam.arg.anim);
    Demo().setChr(ObjOf(cam.objId));
}

// Tells whether the demo camera is running this record's animation for its fighter. Without this
// test, ending an unseen actor's camera would stop the one on screen.
bool Plays(const EftCam &cam) { return Demo().ownedBy(cam.arg.anim, ObjOf(cam.objId)) != 0; }
}  // namespace

void EftCam_SetDemoCamForTest(const EftCamDemo *demo) { sDemo = demo ? demo : &kRealDemo; }

void EftCam_SetLookupsForTest(int (*actorOf)(int objId), BtlObj *(*objOf)(int objId)) {
    sActorOf = actorOf ? actorOf : RealActorOf;
    sObjOf = objOf ? objOf : BtlObj_Get;
}

void EftCam_Init() {
    ClearTags();
    // A second Init clears the tag records but keeps the existing ordinary camera as it is.
    if (sCam) return;
    sCamSlot = BtlPool_GetCurrent();
    GAddr a = BtlPool_Alloc(sCamSlot, sizeof(EftCam));
    if (!a) return;
    sCam = Port_Ptr<EftCam>(a);
    std::memset(sCam, 0, sizeof *sCam);
}

void EftCam_Term() {
    if (!sCam) return;
    BtlPool_Free(sCamSlot, Port_Addr(sCam));
    sCam = nullptr;
}

void EftCam_Clear() {
    ClearTags();
    if (sCam) std::memset(sCam, 0, sizeof *sCam);
}

void EftCam_Start(const EftCamArg *arg) {
    // An ownerless camera, with a negative objId, uses the ordinary record even in a tag battle.
    if (TagBattle_Active() && arg->objId >= 0) {
        int i = ActorOf(arg->objId);
        // A fighter that is no tag actor gets no camera; the request does not fall back to the
        // ordinary record.
        if (i < 0) return;
        EftCam &c = sTagCams[i];
        c.arg = *arg;
        c.objId = arg->objId;
        c.active = 1;
        c.hold = 0;
        c.paused = 0;
        // Only the actor in view takes over the demo camera now. For the others the record is
        // merely armed, and Update binds it if the view turns to them.
        if (i == TagBattle_CameraActor(TagBattle_ViewActor())) {
            Bind(c);
            Demo().setTime(BtlCharApi_GetActionFrame(arg->objId));
            Demo().start();
        }
        return;
    }
    if (!sCam) return;
    sCam->arg = *arg;
    Demo().setAnim(arg->anim);
    // Without an owner the time starts at zero; with one it joins the action at its present frame.
    f32 t = kZero;
    if (arg->objId != -1) {
        Demo().setChr(ObjOf(arg->objId));
        t = BtlCharApi_GetActionFrame(arg->objId);
    }
    Demo().setTime(t);
    Demo().start();
    sCam->objId = arg->objId;
    sCam->active = 1;
    sCam->hold = 0;
}

void EftCam_Stop() {
    if (!sCam || !sCam->active) return;
    Demo().stop();
    sCam->active = 0;
}

void EftCam_StopFor(int objId) {
    if (TagBattle_Active()) {
        int i = ActorOf(objId);
        if (i >= 0) {
            EftCam &c = sTagCams[i];
            // The record is cleared either way, but the demo camera stops only if it is playing
            // this one.
            if (c.active && Plays(c)) Demo().stop();
            c.active = 0;
            return;
        }
    }
    if (sCam && sCam->active && sCam->objId == objId) {
        Demo().stop();
        sCam->active = 0;
    }
}

void EftCam_SetHold(int h) {
    if (sCam) sCam->hold = h;
}

void EftCam_SetPaused(int p) {
    if (sCam && sCam->active) sCam->paused = p;
}

int EftCam_IsPaused() { return sCam ? sCam->paused : 0; }

int EftCam_IsActive() {
    if (TagBattle_Active()) {
        for (int i = 0; i < TagCount(); i++)
            if (sTagCams[i].active) return 1;
    }
    return sCam ? sCam->active : 0;
}

void EftCam_Update() {
    // The pause flag halts both kinds of camera, ownerless ones included.
    if (Battle_WorkFlags() & kBwPaused) return;
    if (TagBattle_Active()) {
        int focus = TagBattle_CameraActor(TagBattle_ViewActor());
        for (int i = 0; i < TagCount(); i++) {
            EftCam &c = sTagCams[i];
            if (!c.active || c.paused) continue;
            f32 t = BtlCharApi_GetActionFrame(c.objId);
            f32 len = Demo().animLength(c.arg.anim);
            // Ends when the fighter leaves the technique, held or not, or when the action passes
            // the animation's length without hold. A time equal to the length is still shown.
            if (!BtlCharApi_IsInTechnique(c.objId) || (t > len && !c.hold)) {
                if (Plays(c)) Demo().stop();
                c.active = 0;
                continue;
            }
            if (i == focus) {
                // Happens after the view moves to another actor: the demo camera is playing
                // something else and must be bound and started before its time is set.
                if (!Plays(c)) {
                    Bind(c);
                    Demo().start();
                }
                // A held camera stays on its last frame while the action runs on.
                Demo().setTime(t < len ? t : len);
            }
        }
    }
    if (!sCam || !sCam->active || sCam->paused) return;
    f32 t;
    if (sCam->objId == -1) {
        // With a length of 5 and a start at 0, the times are 2, 4 and then 6, which is cut to 5
        // and ends the camera unless it is held.
        t = Demo().getTime() + kStep;
    } else {
        // Unlike a tag record, this one stays active outside a technique with its time untouched,
        // until it is stopped or the fighter is in a technique again.
        if (!BtlCharApi_IsInTechnique(sCam->objId)) return;
        t = BtlCharApi_GetActionFrame(sCam->objId);
    }
    f32 len = Demo().getLength();
    if (len >= t) {
        Demo().setTime(t);
        return;
    }
    Demo().setTime(len);
    if (!sCam->hold) {
        Demo().stop();
        sCam->active = 0;
    }
}

EftCam *EftCam_Global() { return sCam; }
// Limited by the array size and not by the number of actors, so the record returned may be an
// unused one.
EftCam *EftCam_ForActor(int i) { return i >= 0 && i < kEftCamTagActors ? &sTagCams[i] : nullptr; }

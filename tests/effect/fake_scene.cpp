/*
 * Supplies the surroundings the effects run in: a recording cut-scene camera, tag-team answers,
 * fighter lookups, a battle pool that tracks block owners, and a stage that is ready. Each group
 * is a table or pair of functions installed by a static initialiser, so linking the file is enough
 * and tests only read or edit the shared records.
 */
#include "battle/camera/btl_cam.h"
#include "battle/effect/eft_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_pool.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "fake_fighters.h"

namespace {
FakeDemoCam sCam;
FakeTag sTag;
// Opaque stand-ins: only their addresses matter.
unsigned char sObjs[32];
}  // namespace

FakeDemoCam &Fake_DemoCam() { return sCam; }
FakeTag &Fake_Tag() { return sTag; }
f32 Fake_AnimLen(GAddr anim) { return f32::fromInt(static_cast<int>(anim)); }
// The mask keeps any id inside the 32 bytes, so ids 32 apart share an address: 10 and 42 both give
// byte 10.
const void *Fake_Obj(int objId) { return &sObjs[objId & 31]; }

// The effect camera drives this recording stand-in instead of the cut-scene camera.
namespace {
void CamSetAnim(GAddr anim) { sCam.anim = anim; }
void CamSetChr(BtlObj *obj) { sCam.chr = obj; }
void CamSetTime(f32 t) { sCam.time = t; }
void CamStart() {
    sCam.playing = 1;
    sCam.starts++;
}
void CamStop() {
    sCam.playing = 0;
    sCam.stops++;
}
f32 CamGetTime() { return sCam.time; }
f32 CamGetLength() { return Fake_AnimLen(sCam.anim); }
// Ownership needs playback as well as a matching animation and object, so it ends as soon as the
// camera stops.
int CamOwnedBy(GAddr anim, BtlObj *obj) { return sCam.playing && sCam.anim == anim && sCam.chr == obj; }
const EftCamDemo kFakeDemo = {CamSetAnim, CamSetChr,    CamSetTime,   CamStart,  CamStop,
                              CamGetTime, CamGetLength, Fake_AnimLen, CamOwnedBy};
[[maybe_unused]] const int sDemoInstalled = (EftCam_SetDemoCamForTest(&kFakeDemo), 0);
}  // namespace

namespace {
int FakeTagActive() { return sTag.active; }
int FakeCameraActor(int viewer) { return viewer; }
int FakeViewActor() { return sTag.view; }
const TagBattleTestHooks kTagHooks = [] {
    TagBattleTestHooks h{};
    h.active = FakeTagActive;
    h.cameraActor = FakeCameraActor;
    h.viewActor = FakeViewActor;
    return h;
}();
[[maybe_unused]] const int sTagHooksInstalled = (TagBattle_SetHooksForTest(&kTagHooks), 0);
}  // namespace

// Fighters 10..19 are the tag-team actors 0..9 (the real lookup needs the fighter manager).
namespace {
// Ids beyond the current actor count give -1 too: with two actors, 11 is actor 1 but 12 is nobody.
int FakeActorOf(int objId) { return objId >= 10 && objId < 20 && objId - 10 < TagBattle_Count() ? objId - 10 : -1; }
// Uses the same bytes as Fake_Obj, so a test can compare the object the camera was given with that
// function's result.
BtlObj *FakeObjOf(int objId) { return reinterpret_cast<BtlObj *>(&sObjs[objId & 31]); }
[[maybe_unused]] const int sLookupsInstalled = (EftCam_SetLookupsForTest(FakeActorOf, FakeObjOf), 0);
}  // namespace

#include <map>

#include "battle/flow/battle.h"
#include "port/core/memory.h"

namespace {
FakePool sPool;
std::map<GAddr, int> sBlocks;
}  // namespace
FakePool &Fake_Pool() { return sPool; }
namespace {
GAddr FakeAlloc(int slot, s32 size) {
    if (size <= 0) return 0;
    // Sizes round up to a multiple of 32, so 33 takes 64 bytes.
    GAddr a = Port_Addr(Port_LowAlloc(static_cast<size_t>((size + 31) & ~31)));
    sBlocks[a] = slot;
    sPool.allocs++;
    return a;
}
void FakeFree(int slot, GAddr ptr) {
    if (!ptr) return;
    auto it = sBlocks.find(ptr);
    // An unknown address, a repeated free or the wrong slot counts as a fault and releases
    // nothing. After a wrong slot the block stays recorded, so a later free through its own slot
    // still works.
    if (it == sBlocks.end() || it->second != slot) {
        sPool.wrongSlot++;
        return;
    }
    sBlocks.erase(it);
    sPool.frees++;
    Port_LowFree(Port_Ptr<void>(ptr));
}
int FakeCurrent() { return sPool.current; }
const BtlPoolHooks kHooks = {FakeAlloc, FakeFree, FakeCurrent};
[[maybe_unused]] const int sHooksInstalled = (BtlPool_SetHooksForTest(&kHooks), 0);
}  // namespace

// The stage is always ready here: effect time runs unless a test pauses the battle.
#include "battle/stage/stage.h"
namespace {
int FakeStageReady() { return 1; }
const StgHooks kStageHooks = {FakeStageReady, nullptr, nullptr, nullptr};
[[maybe_unused]] const int sStageHooksInstalled = (BtlStage_SetHooksForTest(&kStageHooks), 0);
}  // namespace

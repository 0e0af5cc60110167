// Character API: object flags, fighter flag tests, animation events, sound slots, cameras, shakes
// and rumble near a point, and input injection.
#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_opp.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/tag/tag_battle.h"
#include "btl_capi_private.h"
#include "vu0/vec.h"

namespace {

// Counts at which the ratios handed to the effects read 1.
constexpr f32 kSkillCount3Full = F32(0x40400000);  // 3
constexpr f32 kSkillCount5Full = F32(0x40A00000);  // 5
constexpr f32 kStageTimerFull = F32(0x42B40000);   // 90

f32 Clamp01(f32 v) { return v < kZero ? kZero : (v > kOne ? kOne : v); }

// The whole mask has to be present, not just part of it: with 0x22, an object carrying 0x20 alone
// gives 0. A missing object also gives 0, so a caller can't tell it from one whose flags are
// clear.
int ObjFlags(int objId, u32 mask) {
    BtlObj *o = Capi_Obj(objId);
    return o && (o->state.flags & mask) == mask ? 1 : 0;
}
// A missing fighter reads as a clear flag, so the one-line tests built on this need no lookup
// check of their own.
int Flag(int objId, BtlFlag n) {
    BtlChar *c = Capi_Chr(objId);
    return c && BtlChar_TestFlag(c, n) ? 1 : 0;
}
void Held(int objId, BtlFlag n) {
    if (BtlChar *c = Capi_Chr(objId)) BtlChar_SetHeldFlag(c, n);
}
BtlChar *Opponent(BtlChar *c) { return BtlChar_Get(BtlOpp_GetPlayer(c)); }

}  // namespace

// ---- object flags ----

int BtlCharApi_ObjHasFlags22(int objId) { return ObjFlags(objId, 0x22); }
int BtlCharApi_ObjHasFlags42(int objId) { return ObjFlags(objId, 0x42); }
int BtlCharApi_ObjHasFlags102(int objId) { return ObjFlags(objId, 0x102); }
int BtlCharApi_ObjTestFlagBit21(int objId) { return ObjFlags(objId, kBtlObjFlagPass2); }
// A nonzero argument sets bit 0x100 and zero clears it; the object's other flags keep their values
// either way.
void BtlCharApi_ObjSetFlag100(int objId, int on) {
    BtlObj *o = Capi_Obj(objId);
    if (!o) return;
    if (on)
        o->state.flags |= 0x100;
    else
        o->state.flags &= ~0x100u;
}
void BtlCharApi_ObjClearMaskBit3(int objId) {
    // An installed hook replaces the whole call, so the object is neither looked up nor changed
    // here. The 0 means clear, against the 1 passed by the setting call.
    if (BtlCapi_Hooks().objMaskBit3) return BtlCapi_Hooks().objMaskBit3(objId, 0);
    if (BtlObj *o = Capi_Obj(objId)) BtlObj_SetColorMode(o, 3, 0);
}
void BtlCharApi_ObjSetMaskBit3(int objId) {
    if (BtlCapi_Hooks().objMaskBit3) return BtlCapi_Hooks().objMaskBit3(objId, 1);
    if (BtlObj *o = Capi_Obj(objId)) BtlObj_SetColorMode(o, 3, 1);
}

// ---- fighter flags ----

int BtlCharApi_AnyHasFlag128() {
    // Stops at the first fighter that has the flag; with no fighters the loop body never runs and
    // the answer is 0.
    for (int i = 0; i < BtlChar_GetCount(); ++i)
        if (BtlChar_TestFlag(BtlChar_Get(i), BtlFlag::HoldsClock)) return 1;
    return 0;
}
int BtlCharApi_TestFlag05(int objId) { return Flag(objId, BtlFlag::LockOn); }
int BtlCharApi_TestFlag0F(int objId) { return Flag(objId, BtlFlag::OnGround); }
int BtlCharApi_TestFlag2B(int objId) { return Flag(objId, BtlFlag::AnimStarted); }
int BtlCharApi_TestFlagA4(int objId) { return Flag(objId, BtlFlag::F164); }
int BtlCharApi_TestFlag60(int objId) { return Flag(objId, BtlFlag::F096); }
int BtlCharApi_HasCamPriority(int objId) { return Flag(objId, BtlFlag::CamPriority); }
void BtlCharApi_SetHeldFlagA7(int objId) { Held(objId, BtlFlag::FxTechStep0); }
void BtlCharApi_SetHeldFlagA8(int objId) { Held(objId, BtlFlag::FxTechStep1); }
void BtlCharApi_SetHeldFlagA9(int objId) { Held(objId, BtlFlag::FxTechStep2); }
void BtlCharApi_SetHeldFlagAA(int objId) { Held(objId, BtlFlag::FxTechStep3); }
void BtlCharApi_SetHeldFlagAB(int objId) { Held(objId, BtlFlag::F171); }
int BtlCharApi_IsFlag8Action104(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // The flag and action 260 (0x104) must hold together; either one alone gives 0.
    return c && BtlChar_TestFlag(c, BtlFlag::ActionEntered) && c->act.current == 260 ? 1 : 0;
}
int BtlCharApi_IsAction103OrFlagA6(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // Here either condition is enough: action 259 (0x103), or the flag during some other action.
    return c && (c->act.current == 259 || BtlChar_TestFlag(c, BtlFlag::FormSwapBind)) ? 1 : 0;
}
int BtlCharApi_IsHpEmpty(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && BtlChar_IsDead(c) ? 1 : 0;
}
int BtlCharApi_HasMemberUnk70(int player) {
    // The argument is a player number resolved by Capi_Player, not an object id as in the
    // neighbouring calls.
    BtlChar *c = Capi_Player(player);
    return c && Capi_Gauge(c).commonForm ? 1 : 0;
}
int BtlCharApi_GetMemberUnk60(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? Capi_Gauge(c).variant : 0;
}
int BtlCharApi_IsTargetBelowHalfHp(int objId, int targetId) {
    BtlChar *c = Capi_Chr(objId), *t = Capi_Chr(targetId);
    // A fighter with no health left gets 0 whatever the target's health is.
    if (!c || !t || Capi_Gauge(c).health <= 0) return 0;
    const BtlMemberGauge &g = Capi_Gauge(t);
    // The half is an integer division and the comparison is strict: with a maximum of 101 the half
    // is 50, so 49 counts as below and 50 does not. A target already at 0 health isn't counted
    // either.
    return g.health > 0 && g.health < g.healthMax / 2 ? 1 : 0;
}
int BtlCharApi_CanTechniqueFinish(int objId, int targetId) {
    BtlChar *c = Capi_Chr(objId), *t = Capi_Chr(targetId);
    // The technique test comes before the class is read, because the flag and throw lookups below
    // are meant for the class of a technique in progress.
    if (!c || !t || !BtlAct_IsTechniqueId(c->act.current)) return 0;
    const int cls = BtlAct_GetCurrentClass(c);
    // Three things must agree: the technique has bit 0x80000, it isn't a throw, and the target's
    // active gauge has variant 0.
    return (BtlSuper_GetFlags(c, cls) & 0x80000) && !BtlSuper_IsThrow(c, cls) && Capi_Gauge(t).variant == 0 ? 1 : 0;
}
f32 BtlCharApi_GetUnkE44(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->techCharge : kZero;
}
f32 BtlCharApi_GetUnkE5CRatio(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // A count of 2 gives 2/3, and counts of 3 or more stay at 1.
    return c ? Clamp01(f32::fromInt(c->skillCount3) / kSkillCount3Full) : kZero;
}
f32 BtlCharApi_GetUnkE60Ratio(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // Same scheme with a full count of 5, so 2 gives 0.4.
    return c ? Clamp01(f32::fromInt(c->skillCount5) / kSkillCount5Full) : kZero;
}
u64 BtlCharApi_GetUnk1288(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->actBits : 0;
}
int BtlCharApi_GetParamByte84(int objId, int n) {
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlParam_GetUnk84(c, n) : 0;
}
int BtlCharApi_GetParamByte8A(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlParam_GetUnk8A(c, 0) : 0;
}
int BtlCharApi_GetParamByte8D(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // Index 3 of the same getter that BtlCharApi_GetParamByte8A reads at index 0; 0x8A + 3 is
    // 0x8D.
    return c ? BtlParam_GetUnk8A(c, 3) : 0;
}
f32 BtlCharApi_GetMgrTimerRatio() {
    BtlChars *h = BtlChar_Header();
    // A timer of 45 gives 0.5. Values past 90 stay at 1 and negative ones read 0, so the result
    // can be used directly as a ratio.
    return h ? Clamp01(f32::fromInt(h->stageTimer) / kStageTimerFull) : kZero;
}
int BtlCharApi_GetMgrUnk134() { return BtlReplay_GetViewSide(); }
int BtlCharApi_CheckUnkCAC(int objId) {
    BtlChar *c = Capi_Chr(objId);
    BtlObj *o = c ? BtlChar_GetObj(c) : nullptr;
    if (!o) return 0;
    // The XOR is -1 only when the two values differ in every bit, as 3 and ~3 do. A pair that
    // isn't complementary answers 1 at once, before the flag or the low byte is looked at.
    if ((o->hit.hitCount ^ o->hit.hitIndex) != -1) return 1;
    if (BtlChar_TestFlag(c, BtlFlag::F096)) return 0;
    // For a complementary pair without the flag, the answer depends on bit 7 of the index's low
    // byte: 0x7F gives 1 and 0x80 gives 0.
    return static_cast<u8>(o->hit.hitIndex) < 128 ? 1 : 0;
}

// ---- animation and events ----

int BtlCharApi_GetUnk974(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->anim.cur : 0;
}
u32 BtlCharApi_GetUnk974Data(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlAnim_GetFlags(c->anim.cur) : 0;
}
// Masks are the low 32 event bits as the callers pass them.
static u64 Mask(int mask) { return static_cast<u32>(mask); }
// Fighters are tried first because their events go through BtlAnim_TestAttr; other objects are
// tested on their own animation. Mask() converts through u32 before widening, so a mask with bit
// 31 set doesn't spread its sign into the upper 32 event bits.
int BtlCharApi_ObjTestAttr(int objId, int mask) {
    if (BtlCapi_Hooks().objTestAttr) return BtlCapi_Hooks().objTestAttr(objId, mask);
    if (BtlChar *c = Capi_Chr(objId)) return BtlAnim_TestAttr(c, Mask(mask)) ? 1 : 0;
    BtlObj *o = BtlObj_Get(objId);
    return o && BtlObjAnim_TestEvent(o, Mask(mask)) ? 1 : 0;
}
u32 BtlCharApi_ObjGetAttrValue(int objId, int mask) {
    if (BtlCapi_Hooks().objGetAttrValue) return BtlCapi_Hooks().objGetAttrValue(objId, mask);
    BtlObj *o = Capi_Obj(objId);
    return o ? BtlObjAnim_GetEventArg(o, Mask(mask)) : 0;
}
int BtlCharApi_ObjGetAttrKind(int objId, int mask) {
    // Going through BtlCharApi_ObjGetAttrValue means that its hook also decides this result. An
    // argument of 0 stands for no node and is returned without a conversion.
    const u32 arg = BtlCharApi_ObjGetAttrValue(objId, mask);
    return arg ? BtlObjAnim_MaskToNode(arg) : 0;
}
int BtlCharApi_ObjQuery24D610(int objId, int a, int b) {
    BtlObj *o = Capi_Obj(objId);
    return o ? BtlObjAnim_QueryEvent(o, Mask(a), 0, b) : 0;
}
f32 BtlCharApi_ObjGetUnkC78(int objId) {
    BtlObj *o = Capi_Obj(objId);
    return o ? o->anim.frame : kZero;
}
f32 BtlCharApi_ObjGetUnkC80(int objId) {
    BtlObj *o = Capi_Obj(objId);
    return o ? o->anim.step : kZero;
}
// Turns the current animation's frame into a position within the whole rush by adding the stored
// frames of the earlier steps. At motion level 2, with stepFrame starting 10, 12 and the current
// frame at 4, the result is 26. Outside a rush it is just the current frame.
f32 BtlCharApi_GetChargedUnkC78(int objId) {
    BtlChar *c = Capi_Chr(objId);
    BtlObj *o = c ? BtlChar_GetObj(c) : nullptr;
    if (!o) return kZero;
    f32 t = o->anim.frame;
    if (BtlCharApi_IsInRushSequence(objId)) {
        const int k = BtlAct_GetMotionLevel(c, c->anim.cur);
        // The bound of 5 keeps the index within stepFrame entries 0 to 4 even if the motion level
        // is higher; a level of 0 adds nothing.
        for (int i = 0; i < k && i < 5; ++i) t += c->stepFrame[i];
    }
    return t;
}
f32 BtlCharApi_GetActionFrame(int objId) {
    // Without a hook, the action frame is the accumulated rush frame, not the raw animation frame.
    if (BtlCapi_Hooks().getActionFrame) return BtlCapi_Hooks().getActionFrame(objId);
    return BtlCharApi_GetChargedUnkC78(objId);
}

// ---- sounds ----

void BtlCharApi_PlaySoundAt(const Vec4 *pos, int kind, int id, f32 nearDist, f32 farDist) {
    BtlCharSnd_RequestAt(pos, kind, id, nearDist, farDist);
}
void BtlCharApi_PlayTechniqueSound(int objId, int n) {
    if (BtlCapi_Hooks().playTechniqueSound) return BtlCapi_Hooks().playTechniqueSound(objId, n);
    BtlChar *c = Capi_Chr(objId);
    // Sound numbers past 3 would reach the next class's sounds.
    if (!c || n < 0 || n > 3) return;
    const int cls = BtlAct_GetCurrentClass(c);
    // Class 0 uses sounds 37 to 40 and class 1 uses 41 to 44, four each, which is why n stops at
    // 3. For other classes nothing is played.
    if (cls == 0) BtlCharSnd_PlayOwn(c, 37 + n);
    if (cls == 1) BtlCharSnd_PlayOwn(c, 41 + n);
}

// Finds one player's entry in the shared array of sound sets. It returns null when the header or
// the array isn't there, or when the player is outside 0 to count - 1, and both sound queries
// depend on that check.
static BtlFlagSoundSet *LoopSounds(int player) {
    BtlChars *h = BtlChar_Header();
    if (!h || !h->loopSounds || player < 0 || player >= h->count) return nullptr;
    return Port_Ptr<BtlFlagSoundSet>(h->loopSounds) + player;
}
// A slot is in use when its handle is 0 or more. The count gives the range of indexes that
// BtlCharApi_GetSound accepts.
int BtlCharApi_GetSoundCount(int player) {
    BtlFlagSoundSet *s = LoopSounds(player);
    int n = 0;
    if (s)
        for (const BtlFlagSound &slot : s->slot) n += slot.handle >= 0;
    return n;
}
// The index counts slots in use, not raw slots: with handles -1, 12, -1, 30, index 1 yields 30. If
// there is no such sound the outputs are left untouched, so callers should set them beforehand.
// Each output pointer may be null.
void BtlCharApi_GetSound(int player, int index, s32 *handle, s32 *bankMask, s32 *id) {
    BtlFlagSoundSet *s = LoopSounds(player);
    if (!s) return;
    int n = 0;
    for (const BtlFlagSound &slot : s->slot) {
        // Empty slots must be skipped before n advances, or the index would no longer match the
        // count from BtlCharApi_GetSoundCount.
        if (slot.handle < 0) continue;
        if (n++ != index) continue;
        if (handle) *handle = slot.handle;
        if (bankMask) *bankMask = BtlCharSnd_GetBankMask(slot.kind);
        if (id) *id = slot.id;
        return;
    }
}

// ---- cameras ----

int BtlCharApi_GetCamPose(int objId, Vec4 *pos, Vec4 *rot) {
    // Both output pointers are written on every path, so neither may be null. Without a fighter
    // they receive the origin with w at 1 and a zero rotation, and the return value is 0.
    BtlChar *c = Capi_Chr(objId);
    if (!c) {
        *pos = Vec4{kZero, kZero, kZero, kOne};
        *rot = Vec4{};
        return 0;
    }
    *pos = c->cam.pos;
    *rot = c->cam.rot;
    return c->cam.hit;
}
f32 BtlCharApi_GetCamUnk4A0(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->cam.yaw : kZero;
}
void BtlCharApi_GetCamUnk460(int objId, Vec4 *out) {
    BtlChar *c = Capi_Chr(objId);
    *out = c ? c->cam.bodyCenter : Vec4{};
}
int BtlCharApi_AnyCamPriority() {
    if (BtlCapi_Hooks().anyCamPriority) return BtlCapi_Hooks().anyCamPriority();
    for (int i = 0; i < BtlChar_GetCount(); ++i) {
        BtlChar *c = BtlChar_Get(i);
        // The cut and the priority flag must belong to the same fighter; one fighter with a cut
        // and another with the flag don't add up to 1.
        if (ChrCam_IsCutActive(c) && BtlChar_TestFlag(c, BtlFlag::CamPriority)) return 1;
    }
    return 0;
}
int BtlCharApi_IsCamShown(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // The order of these tests sets their precedence: a clash hides the fighter's camera even in
    // tag battles and while the demo camera runs.
    if (!c || BtlCharApi_IsInClashA(objId) || BtlCharApi_IsInClashBC(objId)) return 0;
    // In a tag battle only the fighter the viewed actor's camera follows is shown, and the
    // priority flags further down are not consulted.
    if (TagBattle_Active()) return BtlChar_Get(TagBattle_CameraActor(TagBattle_ViewActor())) == c ? 1 : 0;
    if (DemoCam_IsActive()) return 1;
    BtlChar *o = Opponent(c);
    const bool mine = BtlChar_TestFlag(c, BtlFlag::CamPriority),
               theirs = o && BtlChar_TestFlag(o, BtlFlag::CamPriority);
    // Priority decides only when exactly one of the two fighters has it. If both or neither do,
    // the choice falls to the split screen and then to the default view.
    if (mine && !theirs) return 1;
    if (!mine && theirs) return 0;
    // In a live split-screen battle both fighters' cameras are shown; a replay instead goes on to
    // the single default view.
    if (Battle_IsSplitScreen() && !BattleReplay_IsActive()) return 1;
    return BtlCam_GetDefaultView() == c->player ? 1 : 0;
}

// The near/far falloff: 1 at near, 0 at far.
static f32 Falloff(f32 d, f32 nearDist, f32 farDist) { return kOne - (d - nearDist) / (farDist - nearDist); }

// Callers must pass a farDist greater than nearDist, because the falloff divides by their
// difference. Distance is measured from each fighter's camera eye, so the shake follows what the
// viewer sees.
void BtlCharApi_ShakeCamsNear(const Vec4 *pos, f32 nearDist, f32 farDist, f32 strength, f32 time) {
    for (int i = 0; i < BtlChar_GetCount(); ++i) {
        BtlChar *c = BtlChar_Get(i);
        if (BtlChar_IsFrozen(c)) continue;
        const f32 d = Vec3_Dist(pos, &c->cam.eye);
        if (!(d < farDist)) continue;
        // With near 10 and far 30, a distance of 20 gives 0.5, which halves both strength and
        // time. Closer than near the falloff exceeds 1 (1.5 at distance 0), hence the clamp.
        const f32 f = Clamp01(Falloff(d, nearDist, farDist));
        ChrCam_AddShake(c, strength * f, time * f);
    }
}
// Distance is measured from the fighter's body rather than the camera, with the same requirement
// that farDist exceed nearDist.
void BtlCharApi_RumbleNear(const Vec4 *pos, f32 nearDist, f32 farDist, f32 power, f32 time) {
    for (int i = 0; i < BtlChar_GetCount(); ++i) {
        BtlChar *c = BtlChar_Get(i);
        f32 f = Falloff(Vec3_Dist(pos, &c->pose.pos), nearDist, farDist);
        // A negative falloff means the fighter is beyond farDist. It has to be tested before
        // scaling, or power and time would turn negative.
        if (f < kZero) continue;
        if (f > kOne) f = kOne;
        BtlChar_SetVibration(c, power * f, time * f);
        // The small vibration joins in only nearer than the midpoint: with near 10 and far 30,
        // distance 15 gives 0.75 and both vibrations, while 20 gives exactly 0.5 and only the
        // first.
        if (f > kHalf) BtlChar_SetSmallVibration(c, time * f);
    }
}

// ---- input injection ----

int BtlCharApi_IsInputInjected(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->injectOn : 0;
}
// Stores the values only; injectOn isn't changed, so this call doesn't alter what
// BtlCharApi_IsInputInjected reports.
void BtlCharApi_SetInjectedInput(int objId, u32 buttons, f32 stickX, f32 stickY) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return;
    c->injectButtons = buttons;
    c->injectStickX = stickX;
    c->injectStickY = stickY;
}

// Fighter animation requests over the battle object's two-layer player.
#include "battle/fighter/btl_anim.h"

#include "battle/fighter/btl_opp.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_face.h"
#include "port/core/memory.h"

namespace {
// Bits 5 and 6 of the object's state flags. BtlAnim_Play and BtlAnim_SubToMain clear both;
// BtlAnim_PlayKeep leaves them as they are. BtlCharApi_HasWeaponOut needs one of them set.
constexpr u32 kOptionalParts = (1u << 5) | (1u << 6);
// An animation counts as over 0.1 of a frame before its length, so rounding in the summed steps
// costs no extra call: with length 30, frame 29.95 already ends it.
constexpr f32 kEndSlack = F32(0xBDCCCCCC);  // -0.1

BtlObj *Obj(BtlChar *chr) { return BtlChar_GetObj(chr); }
GAddr Handle(BtlObj *obj, int layer) { return obj ? obj->anim.layer[layer].data : 0; }

// Clears by range, so it depends on the order of the BtlFlag enumerators. The start methods call
// it before setting their own started flag; the flush methods clear nothing themselves and rely on
// this to end a request.
void ClearRequestFlags(BtlChar *chr) { BtlChar_ClearFlagRange(chr, BtlFlag::AnimPlayRequest, BtlFlag::AnimEnded); }

// Call only after the layer has been given its new animation, because the handle is read from the
// layer here and both helpers work on that data.
void AfterStart(BtlChar *chr, BtlObj *obj, int layer, int anim) {
    GAddr h = Handle(obj, layer);
    BtlAnim_ApplyTableFlags(h, anim);
    if (h) BtlAnim_HideModelNodes(h, obj->chara);
}

// A zero or negative time leaves the blend state untouched; a positive one is stored and started
// in the same call instead of waiting for a later BtlAnim_ApplyBlend.
void BlendIfAsked(BtlChar *chr, f32 blend) {
    if (!(blend > kZero)) return;
    BtlChar_SetHeldFlag(chr, BtlFlag::BlendPending);
    chr->blendTime = blend;
    BtlAnim_ApplyBlend(chr);
}

// True when x lies in the half-open span from previous frame p up to current frame f. A frame that
// did not move passes nothing. After a wrap from 28 to 2, 29 and 1 count as passed but 10 does
// not.
bool Passed(f32 f, f32 p, f32 x) {
    if (f >= p) return p <= x && x < f;
    return !(f <= x && x < p);
}
// Tests whether the span moved over touches a..b, both ends included, so a held frame inside the
// range still counts, unlike in Passed. After a wrap from 28 to 2, the range 0..1 matches and
// 5..10 does not.
bool InRange(f32 f, f32 p, f32 a, f32 b) {
    if (f >= p) return a <= f && p <= b;
    return p <= b || a <= f;
}
}  // namespace

u32 BtlAnim_GetFlags(int anim) {
    BtlChars *h = BtlChar_Header();
    // Negative ids are refused too: -1 (no animation) must not read before the table.
    if (!h || !h->animFlags || anim < 0 || anim >= kBtlAnimFlagRows) return 0;
    return Port_Ptr<u32>(h->animFlags)[anim];
}

void BtlAnim_ApplyTableFlags(GAddr handle, int anim) {
    if (!handle) return;
    BtlChars *h = BtlChar_Header();
    if (!h || !h->animFlags || anim < 0 || anim >= kBtlAnimFlagRows) return;
    u32 f = BtlAnim_GetFlags(anim);
    // Bit 30 wins over bit 31: it zeroes all three root axes and skips the rebase. Bit 1 matters
    // only together with bit 31.
    if (f & (1u << 30)) {
        BtlObjAnim_ZeroRootAxes(handle, 1, 1, 1);
    } else if (f & (1u << 31)) {
        BtlObjAnim_RebaseRoot(handle);
        if (f & 0x2) BtlObjAnim_ZeroRootAxes(handle, 1, 0, 0);
    }
}

void BtlAnim_HideModelNodes(GAddr handle, int model) {
    if (!handle) return;
    static const int kModel153Nodes[] = {17}, kModel152Nodes[] = {16, 17, 46, 47}, kModel120Nodes[] = {17, 46, 35, 21};
    const int *nodes = nullptr;
    int n = 0;
    // The model number is the object's chara. Each count must match its array's length; for other
    // models n stays 0 and the loop does nothing.
    if (model == 153) nodes = kModel153Nodes, n = 1;
    else if (model == 152) nodes = kModel152Nodes, n = 4;
    else if (model == 120) nodes = kModel120Nodes, n = 4;
    for (int i = 0; i < n; ++i) BtlObjAnim_ClearNodeRot(handle, nodes[i]);
}

void BtlAnim_HideModelNode10(GAddr handle, int model) {
    if (handle && model == 120) BtlObjAnim_ClearNodeRot(handle, 16);
}

void BtlAnim_Play(BtlChar *chr, int anim, f32 blend) {
    BtlObj *obj = Obj(chr);
    if (obj) {
        // Bit 29 marks an animation started together with the opponent's object, which is passed
        // as null when there is no opponent.
        if (BtlAnim_GetFlags(anim) & (1u << 29)) {
            BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr));
            BtlObj *other = opp ? BtlChar_GetObj(opp) : nullptr;
            // Inside a rush sequence the animation joins at the frames already counted in
            // rushFrames; elsewhere it begins at 0.
            int start = BtlCharApi_IsInRushSequence(chr->objId) ? chr->rushFrames : 0;
            BtlObjAnim_PlayFrom(obj, other, anim, start);
            BtlAnim_HideModelNode10(Handle(obj, 0), obj->chara);
        } else {
            BtlObjAnim_Play(obj, 0, anim, 1);
        }
        obj->state.flags &= ~kOptionalParts;
        int mouth = BtlObj_GetMouthMode(obj);
        if (mouth >= 9 && mouth <= 12) BtlObj_SetSubState(obj, 0, 0);
        BtlObj_SetEyeFrame(obj, 9);
    }
    // From here on the record is updated even without an object, so the flags and ids still move
    // to the new animation.
    BtlChar_ClearFlag(chr, BtlFlag::Hidden);
    AfterStart(chr, obj, 0, anim);
    ClearRequestFlags(chr);
    BtlChar_SetFlag(chr, BtlFlag::AnimStarted);
    chr->anim.next = -1;
    chr->anim.cur = anim;
    chr->stall = 0;
    BlendIfAsked(chr, blend);
}

// Lighter start than BtlAnim_Play: the optional parts, mouth, eyes, Hidden flag and stall count
// are left alone, and AnimStartedKeeping is set instead of the AnimStarted that BtlAnim_IsNew
// tests.
void BtlAnim_PlayKeep(BtlChar *chr, int anim, f32 blend) {
    BtlObj *obj = Obj(chr);
    if (obj) BtlObjAnim_Play(obj, 0, anim, 0);
    AfterStart(chr, obj, 0, anim);
    ClearRequestFlags(chr);
    BtlChar_SetFlag(chr, BtlFlag::AnimStartedKeeping);
    chr->anim.cur = anim;
    chr->anim.next = -1;
    BlendIfAsked(chr, blend);
}

void BtlAnim_PlaySub(BtlChar *chr, int anim) {
    // Asking again for the current sub animation does not restart it, so this may be called
    // repeatedly with the same id.
    if (anim == chr->anim.sub) return;
    BtlObj *obj = Obj(chr);
    if (obj) BtlObjAnim_Play(obj, 1, anim, 0);
    AfterStart(chr, obj, 1, anim);
    chr->anim.sub = anim;
}

// Makes layer 1 the main animation. The table flags and node changes are not repeated, since
// BtlAnim_PlaySub already applied them to that layer's data.
void BtlAnim_SubToMain(BtlChar *chr) {
    BtlObj *obj = Obj(chr);
    if (obj) {
        BtlObjAnim_PromoteLayer(obj);
        obj->state.flags &= ~kOptionalParts;
    }
    chr->anim.cur = chr->anim.sub;
    ClearRequestFlags(chr);
    BtlChar_SetFlag(chr, BtlFlag::AnimStarted);
    chr->stall = 0;
}

// Only queues; BtlAnim_FlushRequest starts it. Both kinds of request share next and blendTime, so
// the later call overwrites the earlier one's id and time.
void BtlAnim_Request(BtlChar *chr, int anim, f32 blend) {
    BtlChar_SetHeldFlag(chr, BtlFlag::AnimPlayRequest);
    BtlChar_SetHeldFlag(chr, BtlFlag::BlendPending);
    chr->anim.next = anim;
    chr->blendTime = blend;
}
void BtlAnim_RequestKeep(BtlChar *chr, int anim, f32 blend) {
    BtlChar_SetHeldFlag(chr, BtlFlag::AnimKeepRequest);
    BtlChar_SetHeldFlag(chr, BtlFlag::BlendPending);
    chr->anim.next = anim;
    chr->blendTime = blend;
}
void BtlAnim_RequestSubToMain(BtlChar *chr) { BtlChar_SetHeldFlag(chr, BtlFlag::AnimPromoteRequest); }

void BtlAnim_FlushRequest(BtlChar *chr) {
    if (BtlChar_TestFlag(chr, BtlFlag::AnimPlayRequest)) BtlAnim_Play(chr, chr->anim.next, chr->blendTime);
}
void BtlAnim_FlushRequestKeep(BtlChar *chr) {
    if (BtlChar_TestFlag(chr, BtlFlag::AnimKeepRequest)) BtlAnim_PlayKeep(chr, chr->anim.next, chr->blendTime);
}
void BtlAnim_FlushSubToMain(BtlChar *chr) {
    if (BtlChar_TestFlag(chr, BtlFlag::AnimPromoteRequest) && chr->anim.sub >= 0) BtlAnim_SubToMain(chr);
}

void BtlAnim_SetBlend(BtlChar *chr, f32 t) {
    BtlChar_SetHeldFlag(chr, BtlFlag::BlendPending);
    chr->blendTime = t;
}
void BtlAnim_SetNoBlend(BtlChar *chr) { BtlAnim_SetBlend(chr, kZero); }

void BtlAnim_ApplyBlend(BtlChar *chr) {
    BtlObj *obj = Obj(chr);
    // NoBlend overrides any pending time: a zero blend is started and the pending one is dropped.
    if (BtlChar_TestFlag(chr, BtlFlag::NoBlend)) {
        if (obj) BtlObjAnim_StartBlend(obj, kZero);
        BtlChar_ClearFlag(chr, BtlFlag::BlendPending);
        chr->blendTime = kZero;
        return;
    }
    if (!BtlChar_TestFlag(chr, BtlFlag::BlendPending)) return;
    if (obj) BtlObjAnim_StartBlend(obj, chr->blendTime);
    BtlChar_ClearFlag(chr, BtlFlag::BlendPending);
    chr->blendTime = kZero;
    if (obj) {
        BtlObjAnim &a = obj->anim;
        // The first step is taken at once and floored at zero; a blend of 1 with a step of 0.25
        // begins at 0.75.
        a.blend = a.blend - a.blendStep > kZero ? a.blend - a.blendStep : kZero;
    }
}

namespace {
// Shared by the three advances: 1 at the end (loop: wraps), 2 when a looping frame moved.
int Step(BtlChar *chr, int flags, bool loop) {
    BtlObj *obj = Obj(chr);
    if (!obj) return 0;
    BtlObjAnim &a = obj->anim;
    a.blend -= a.blendStep;
    // With a positive step, HitStop outlasts the blend by one call: a blend that lands exactly on
    // 0 still sets the flag, and the next call goes below 0, clamps and clears it.
    if (a.blend < kZero) {
        a.blend = kZero;
        BtlChar_ClearFlag(chr, BtlFlag::HitStop);
    } else {
        BtlChar_SetHeldFlag(chr, BtlFlag::HitStop);
    }
    a.prevFrame = a.frame;
    int ended = 0;
    // Bit 0 of flags holds the frame until the blend has reached zero; without it both advance
    // together.
    if (!((flags & 1) && a.blend != kZero)) {
        a.frame += a.step;
        f32 len = a.layer[0].length;
        if (a.frame >= len + kEndSlack) {
            if (loop) {
                a.frame = kZero;
            } else {
                BtlChar_SetHeldFlag(chr, BtlFlag::AnimEnded);
                // Resting on the last frame meets the end test again on the next call, so with a
                // non-negative step the end is reported on each further call.
                a.frame = len;
                ended = 1;
            }
        }
    }
    chr->prevStall = chr->stall;
    // Counts calls in a row without movement. prevStall lags one call behind, so BtlAnim_TestAttr
    // still answers on the first still call and gives 0 from the second.
    chr->stall = a.frame != a.prevFrame ? 0 : chr->stall + 1;
    // A looping caller gets 1 whenever the frame changed, a wrap to 0 included, and is not told of
    // the end.
    if (loop) return a.frame != a.prevFrame;
    return ended;
}
}  // namespace

int BtlAnim_Advance(BtlChar *chr, int flags) { return Step(chr, flags, false); }
int BtlAnim_AdvanceLoop(BtlChar *chr, int flags) { return Step(chr, flags, true); }
// The follow-up is only queued at the end, so the caller must still flush it for next to start.
int BtlAnim_AdvanceThen(BtlChar *chr, int next, f32 blend, int flags) {
    int end = Step(chr, flags, false);
    if (end) BtlAnim_Request(chr, next, blend);
    return end;
}

void BtlAnim_JumpToEnd(BtlChar *chr) {
    BtlObj *obj = Obj(chr);
    BtlChar_ClearFlag(chr, BtlFlag::HitStop);
    BtlChar_SetHeldFlag(chr, BtlFlag::AnimEnded);
    if (!obj) return;
    obj->anim.blend = kZero;
    // Making both frames equal leaves no span between them, so BtlAnim_PassedFrame reports none of
    // the skipped frames.
    obj->anim.frame = obj->anim.prevFrame = obj->anim.layer[0].length;
}

void BtlAnim_SetStep(BtlChar *chr, f32 v) {
    if (BtlObj *o = Obj(chr)) o->anim.step = v;
}
void BtlAnim_SetUnkC8C(BtlChar *chr, f32 v) {
    if (BtlObj *o = Obj(chr)) o->anim.mix = v;
}
// Writes the object's hit scale, not the step that moves the frame; BtlAnim_SetRate writes the
// fighter record's own scale.
void BtlAnim_SetObjRate(BtlChar *chr, f32 v) {
    if (BtlObj *o = Obj(chr)) o->hit.scale = v;
}
void BtlAnim_SetRate(BtlChar *chr, f32 v) { chr->scale = v; }

void BtlAnim_SetDuration(BtlChar *chr, f32 seconds) {
    BtlObj *o = Obj(chr);
    if (!o) return;
    f32 len = o->anim.layer[0].length;
    // Spreads the length over 30 advances per second: length 60 over 2 seconds gives a step of 1.
    // Below 1/30 second the step is the whole length, which ends it in one advance and keeps zero
    // out of the division.
    o->anim.step = seconds < F32(0x3D088888) ? len : len / (seconds * F32(0x41F00000));  // 1/30, 30.0
}

void BtlAnim_EnableHandle(BtlChar *chr) {
    if (GAddr h = Handle(Obj(chr), 0)) BtlObjAnim_ZeroRootAxes(h, 1, 1, 1);
}

int BtlAnim_GetId(BtlChar *chr) { return chr->anim.cur; }
int BtlAnim_GetNextId(BtlChar *chr) { return chr->anim.next; }
int BtlAnim_GetPrevId(BtlChar *chr) { return chr->anim.prev; }
f32 BtlAnim_GetFrame(BtlChar *chr) {
    BtlObj *o = Obj(chr);
    return o ? o->anim.frame : kZero;
}
f32 BtlAnim_GetLength(BtlChar *chr) {
    BtlObj *o = Obj(chr);
    return o ? o->anim.layer[0].length : kZero;
}
f32 BtlAnim_GetStep(BtlChar *chr) {
    BtlObj *o = Obj(chr);
    return o ? o->anim.step : kZero;
}
f32 BtlAnim_GetObjRate(BtlChar *chr) {
    BtlObj *o = Obj(chr);
    return o ? o->hit.scale : kZero;
}
f32 BtlAnim_GetProgress(BtlChar *chr) {
    BtlObj *o = Obj(chr);
    return o ? o->anim.frame / o->anim.layer[0].length : kZero;
}

int BtlAnim_TestAttr(BtlChar *chr, u64 mask) {
    BtlObj *o = Obj(chr);
    if (!o || chr->prevStall >= 1) return 0;
    return BtlObjAnim_TestEvent(o, mask);
}

// The ratio becomes a frame, so 0.5 of length 40 asks for frame 20. As the span excludes the
// current frame, a ratio of 1 is not met by a non-looping animation running forward to its end.
int BtlAnim_PassedRatio(BtlChar *chr, f32 r) { return BtlAnim_PassedFrame(chr, r * BtlAnim_GetLength(chr)); }
int BtlAnim_PassedFrame(BtlChar *chr, f32 f) {
    BtlObj *o = Obj(chr);
    return o ? Passed(o->anim.frame, o->anim.prevFrame, f) : 0;
}
int BtlAnim_InRatioRange(BtlChar *chr, f32 lo, f32 hi) {
    f32 len = BtlAnim_GetLength(chr);
    return BtlAnim_InFrameRange(chr, lo * len, hi * len);
}
int BtlAnim_InFrameRange(BtlChar *chr, f32 lo, f32 hi) {
    BtlObj *o = Obj(chr);
    return o ? InRange(o->anim.frame, o->anim.prevFrame, lo, hi) : 0;
}

int BtlAnim_IsNew(BtlChar *chr) { return BtlChar_TestFlag(chr, BtlFlag::AnimStarted); }
int BtlAnim_WasNew(BtlChar *chr) { return BtlChar_TestPrevFlag(chr, BtlFlag::AnimStarted); }

// The spawners of the effect-set player (see battle/effect_sets/eft_emit.h): one per part type
// with a family. Each creates the part's effect when asked and its handle is free, tags it for
// its owner and steers it. Families whose start-up record has not landed are asked with no record
// and answer null, so their parts keep their state bits and make no effect.
#include <cstring>

#include "battle/effect/eft_anim_part.h"
#include "battle/effect/eft_ribbon.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect/eft_zap.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_chain.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_prims/eft_ray.h"
#include "eft_emit_local.h"
#include "vu0/vec.h"

using eft_emit::SpawnCall;

namespace {
// Start-up records handed to the families (they copy them at Create; game memory, not the stack).
EftPtclArg sPtclArg;
EftQuadArg sQuadArg;
EftBillArg sBillArg;
EftZapInit sZapArg;
EftAnimPartArg sAnimArg;
EftRibbonArg sRibbonArg;
EftRayArg sRayArg;
EftRaysArg sRaysArg;
EftChainArg sChainArg;
EftPart10Arg sGroupArg;
EftLinkArg sLinkArg;

constexpr u8 kPhaseEnd = 2;                    // parts that start at the owner's end
// F32 takes the raw bits of a single-precision float, so these can be checked by hand: 0x42C80000
// has exponent 2^6 and significand 1.5625, and 64 x 1.5625 = 100.
constexpr f32 kRayLength = F32(0x42C80000);        // 100 per unit of the caller's scale
constexpr f32 kSpeedLineLength = F32(0x44480000);  // 800
constexpr f32 kSpeedLineWidth = F32(0x40000000);   // 2

// Turns an address handle stored by Keep back into its task, with 0 giving null. It does not ask
// whether the effect still runs; HandleAlive does that and zeroes the handle. Type 14 handles are
// references, not addresses, and go through EftAnimPart_Resolve instead.
BtlTask *Task(u32 h) { return h ? Port_Ptr<BtlTask>(h) : nullptr; }

// Where a part sits: P = A + D x (scale x offset); the creation point is A itself with flags bit 6.
struct Where {
    Vec4 p, at;
};
// With scale 2 and offset 1.5 the part sits 3 x D from the anchor. When flags bit 6 is set the
// effect starts on the anchor itself and the first follow moves it out to p; if the creating call
// also carries the follow flag, that happens in the same call.
Where Place(const SpawnCall &c) {
    Where w;
    Vec3_ScaleAdd(&w.p, &c.dir, &c.anchor, c.scale * c.d->offset);
    w.p.w = kOne;
    w.at = (c.d->flags & 0x40) ? c.anchor : w.p;
    return w;
}
// The second end of two-ended parts: the caller's position + D x (scale x offset2).
Vec4 SecondEnd(const SpawnCall &c) {
    // The start here is c.base, while Place starts from c.anchor, so the two ends of a part can
    // have different origins as well as different offsets.
    Vec4 p;
    Vec3_ScaleAdd(&p, &c.dir, &c.base, c.scale * c.d->offset2);
    p.w = kOne;
    return p;
}

// The part's texture-set record, 0 when `res` passes its category's array.
GAddr TexSet(const SpawnCall &c) {
    // The part's res counts from the group's first entry in the category: with catFirst 4 and res
    // 2, entry 6 is asked for. A type with no group in the set also gives 0. The spawners that
    // need a texture take 0 as a reason not to create, but still steer an effect they already
    // hold.
    const EftSetGroup *g = eft_emit::Group(c.set, c.type);
    return g ? EftEmit_GetTexSet(c.set, g->cat, g->catFirst + c.d->res) : 0;
}
// Picks the part's pair of definition addresses: with firstPair 10 and idx 3 it is pair 13. The
// group is used without a null check, so call this only after TexSet has returned non-zero, which
// proves that the set has a group for this type.
const EftSetPair &Pair(const SpawnCall &c) {
    return eft_emit::Set(c.set)->pair[eft_emit::Group(c.set, c.type)->firstPair + c.idx];
}

// The handle test makes the create flag repeatable: while an effect is held, further calls with
// the flag set just steer it. Clearing the handle, by a kill or by HandleAlive, is what allows the
// next one.
bool WantsNew(const SpawnCall &c) { return (c.flags & kEftSpawnCreate) && !*c.handle; }

// Keeps a new effect's handle, tagged for the owner unless the class leaves it untagged.
void Keep(const SpawnCall &c, BtlTask *t) {
    if (!t) return;
    if (c.cls != kEftEmitClsUntagged && c.cls != kEftEmitClsTransform) EftFamily_TagOwner(t, c.objId);
    *c.handle = Port_Addr(t);
}

f32 F(u8 v) { return f32::fromInt(v); }

// Mode 0: a grey world burst at the anchor; mode 1: screen-wide speed lines. Other modes make no
// ray at all.
BtlTask *StartRay(const SpawnCall &c) {
    EftRayArg &a = sRayArg;
    // The argument records are shared by all parts of a family, so each spawner resets its record
    // first; otherwise a field it does not set would keep the previous part's value.
    a = EftRayArg{};
    a.pos = c.anchor;
    a.life = c.d->rate;
    // Unlike in the other spawners, offset and offset2 are not distances along D here: they become
    // the inner and jitter values, so scale 2 with offset 3 gives inner 6.
    a.inner = c.scale * c.d->offset;
    a.jitter = c.scale * c.d->offset2;
    a.count = c.d->maxCount;
    a.objId = c.objId;
    a.blend = 1;
    a.delay = c.d->delay;
    a.fadeFrames = c.d->hold;
    if (c.d->mode == 0) {
        a.color[0] = a.color[1] = a.color[2] = 0xC0;
        a.color[3] = 0x70;
        a.length = c.scale * kRayLength;
        a.width = c.size;
        a.mode = static_cast<s32>(EftRayMode::Shimmer);
        a.space = kEftRaySpaceWorld;
        a.autoKill = c.d->phase == kPhaseEnd ? 1 : 0;
        return EftRay_Create(&a);
    }
    for (s32 &v : a.color) v = 0x80;
    a.length = c.scale * kSpeedLineLength;
    a.width = kSpeedLineWidth;
    a.mode = static_cast<s32>(EftRayMode::CameraEnds);
    a.space = kEftRaySpaceScreen;
    a.autoKill = 1;
    // The by-value entry takes its own struct type. Copying the bytes avoids reading one type
    // through a pointer to another, which C++ aliasing rules forbid, and the assertion stops the
    // build if the two sizes drift apart. It compares sizes, not field order, so a change to one
    // struct must be matched in the other.
    FxLineArg byValue;
    static_assert(sizeof byValue == sizeof a);
    memcpy(&byValue, &a, sizeof a);
    return EftRay_CreateByValue(byValue);
}

void Ray(const SpawnCall &c) {
    if (c.d->mode > 1) return;
    if (c.flags & kEftSpawnCreate) {
        BtlTask *t = StartRay(c);
        if (t) EftRay_SetType(t, c.cls);
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    // Rays follow the bare anchor, not the offset point, because the offset has already gone into
    // the ray's inner value.
    if (c.flags & (kEftSpawnFollow | kEftSpawnStop)) EftRay_SetPos(t, &c.anchor);
    if (c.flags & kEftSpawnStop) {
        EftRay_Kill(t);
        *c.handle = 0;
    }
}

// Shows the order shared by the spawners that follow: work out the place, create if wanted, then
// steer whatever the handle holds. A new effect falls through into the steering part, so flags
// such as follow, live or stop already act on it in the creating call.
void LightRays(const SpawnCall &c) {
    const Where w = Place(c);
    if (WantsNew(c) && TexSet(c)) {
        EftRaysArg &a = sRaysArg;
        a = EftRaysArg{};
        a.chr = static_cast<u8>(c.objId);
        a.type = static_cast<u8>(c.cls);
        a.tex = c.d->texIndex;
        a.def = Pair(c).a;
        a.res = TexSet(c);
        a.life = c.d->rate;
        BtlTask *t = EftRays_Create(&a);
        if (t) {
            EftRays_SetSize(t, c.size);
            EftRays_SetPos(t, &w.at);
            EftRays_SetDelay(t, F(c.d->delay));
            EftRays_SetHold(t, F(c.d->hold));
            EftRays_SetFade(t, F(c.d->fade));
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    if (c.flags & (kEftSpawnFollow | kEftSpawnStop)) EftRays_SetPos(t, &w.p);
    if (c.flags & kEftSpawnLive) EftRays_SetSize(t, c.size);
    // Kill is tested before stop, so it wins when both are set. A kill frees the handle at once. A
    // stop keeps it, so the effect can still be steered while it runs out, and WantsNew stays
    // false until the handle is zeroed. The spawners below keep the same rule.
    if (c.flags & kEftSpawnKill) {
        EftRays_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        EftRays_Stop(t);
    }
}

void Particles(const SpawnCall &c) {
    const Where w = Place(c);
    const GAddr tex = TexSet(c);
    if (WantsNew(c) && tex) {
        EftPtclArg &a = sPtclArg;
        a = EftPtclArg{};
        a.pos = w.at;
        a.dir = c.dir;
        a.objId = c.objId;
        a.texIdx = c.d->texIndex;
        a.life = c.d->rate;
        a.size = c.size;
        a.res = tex;
        a.def = Pair(c).a;
        a.def2 = Pair(c).b;
        BtlTask *t = EftPtcl_Create(&a);
        if (t) {
            EftPtcl_SetStartDelay(t, F(c.d->delay));
            EftPtcl_SetStopDelay(t, F(c.d->hold));
            EftPtcl_SetLinger(t, F(c.d->fade));
            if (c.d->flags & 0x20) EftPtcl_SetFront(t);
            if (c.d->flags2 & 0x8) EftPtcl_SetFlag40(t, 1);
            EftPtcl_SetType(t, c.cls);
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    // Warp is a way of following, not a request of its own: without the follow flag it does
    // nothing here.
    if (c.flags & kEftSpawnFollow) (c.flags & kEftSpawnWarp) ? EftPtcl_Warp(t, &w.p) : EftPtcl_SetPos(t, &w.p);
    if (c.flags & kEftSpawnLive) EftPtcl_SetSize(t, c.size);
    if (c.flags & kEftSpawnTurn) EftPtcl_SetDir(t, &c.dir);
    if (c.flags & kEftSpawnKill) {
        EftPtcl_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        // The stop delay was set from hold at creation, so a cut must zero it before the stop: a
        // part with hold 30 then stops with a delay of 0 instead of 30.
        if (c.flags & kEftSpawnCut) EftPtcl_SetStopDelay(t, kZero);
        EftPtcl_Stop(t);
    }
}

void Quads(const SpawnCall &c) {
    const Where w = Place(c);
    const GAddr tex = TexSet(c);
    if (WantsNew(c) && tex) {
        EftQuadArg &a = sQuadArg;
        a = EftQuadArg{};
        a.def = Pair(c).a;
        a.def2 = Pair(c).b;
        a.tex = tex;
        a.pos = w.at;
        a.dir = c.dir;
        a.size = c.size;
        a.life = c.d->rate;
        a.objId = c.objId;
        BtlTask *t = EftQuad_Create(&a);
        if (t) {
            EftQuad_SetDelay(t, c.d->delay);
            EftQuad_SetStopDelay(t, c.d->hold);
            EftQuad_SetFade(t, c.d->fade);
            // The texture index is not among the record fields filled above, so it is set on the
            // new task, with the same index for both members of the pair.
            EftQuad_SetTexPair(t, tex, c.d->texIndex, c.d->texIndex);
            if (c.d->flags & 0x20) EftQuad_SetViewOnly(t);
            if (c.d->flags2 & 0x8) EftQuad_SetOwnOrigin(t, 1);
            EftQuad_SetCut(t, c.cls);
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    if (c.flags & kEftSpawnFollow) (c.flags & kEftSpawnWarp) ? EftQuad_Warp(t, &w.p) : EftQuad_SetPos(t, &w.p);
    if (c.flags & kEftSpawnLive) EftQuad_SetSize(t, c.size);
    if (c.flags & kEftSpawnTurn) EftQuad_SetDir(t, &c.dir);
    if (c.flags & kEftSpawnKill) {
        EftQuad_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        if (c.flags & kEftSpawnCut) EftQuad_SetStopDelay(t, 0);
        EftQuad_Stop(t);
    }
}

void Groups(const SpawnCall &c) {
    const Where w = Place(c);
    const GAddr tex = TexSet(c);
    if (WantsNew(c) && tex) {
        EftPart10Arg &a = sGroupArg;
        a = EftPart10Arg{};
        a.def = Pair(c).a;
        a.def2 = Pair(c).b;
        a.tex = tex;
        a.pos = w.at;
        a.dir = c.dir;
        a.size = c.size;
        a.rate = c.d->rate;
        a.texIdxA = a.texIdxB = c.d->texIndex;
        a.objId = c.objId;
        BtlTask *t = EftPart10_Create(&a);
        if (t) {
            EftPart10_SetDelay(t, F(c.d->delay));
            EftPart10_SetHold(t, F(c.d->hold));
            EftPart10_SetFade(t, F(c.d->fade));
            if (c.d->flags & 0x20) EftPart10_SetNoDepth(t, 1);
            EftPart10_SetKind(t, c.cls);
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    if (c.flags & kEftSpawnFollow) (c.flags & kEftSpawnWarp) ? EftPart10_Warp(t, &w.p) : EftPart10_SetPos(t, &w.p);
    if (c.flags & kEftSpawnLive) EftPart10_SetSize(t, c.size);
    if (c.flags & kEftSpawnTurn) EftPart10_SetDir(t, &c.dir);
    if (c.flags & kEftSpawnKill) {
        EftPart10_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        if (c.flags & kEftSpawnCut) EftPart10_SetHold(t, kZero);
        EftPart10_Stop(t);
    }
}

void Zaps(const SpawnCall &c) {
    const Where w = Place(c);
    const GAddr tex = TexSet(c);
    if (WantsNew(c) && tex) {
        EftZapInit &a = sZapArg;
        a = EftZapInit{};
        a.def = Pair(c).a;
        a.keys = Pair(c).b;
        a.tex = tex;
        a.dir = c.dir;
        a.pos = w.at;
        a.size = c.size;
        a.life = c.d->rate;
        a.texIndex = c.d->texIndex;
        a.objId = c.objId;
        // The zap takes its type through the record, so no type setter follows the create as it
        // does for links or chains.
        a.type = static_cast<u8>(c.cls);
        BtlTask *t = EftZap_Create(&a);
        if (t) {
            EftZap_SetDelay(t, c.d->delay);
            EftZap_SetFadeDelay(t, c.d->hold);
            EftZap_SetFadeTime(t, c.d->fade);
            if (c.d->flags & 0x20) EftZap_SetFlag20000(t);
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    if (c.flags & kEftSpawnFollow) (c.flags & kEftSpawnWarp) ? EftZap_WarpPos(t, &w.p) : EftZap_SetPos(t, &w.p);
    if (c.flags & kEftSpawnLive) EftZap_SetSize(t, c.size);
    if (c.flags & kEftSpawnTurn) EftZap_SetDir(t, &c.dir);
    if (c.flags & kEftSpawnKill) {
        EftZap_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        if (c.flags & kEftSpawnCut) EftZap_SetFadeDelay(t, 0);
        EftZap_Stop(t);
    }
}

// Animated parts are held by reference: a slot reused by a newer part is not steered.
void AnimParts(const SpawnCall &c) {
    const Where w = Place(c);
    const GAddr tex = TexSet(c);
    // A reference that no longer resolves is cleared first. If this came after the create test,
    // WantsNew would still see a taken handle and the part would miss its new effect in this call.
    if (*c.handle && !EftAnimPart_Resolve(*c.handle)) *c.handle = 0;
    if (WantsNew(c) && tex) {
        EftAnimPartArg &a = sAnimArg;
        a = EftAnimPartArg{};
        a.chr = c.objId;
        a.mode = c.d->mode;
        a.life = c.d->rate;
        a.pos = w.at;
        a.dir = c.dir;
        a.size = c.size;
        // The field names cross over from the other families: tex takes the first address of the
        // pair, and res takes the texture set that quads and zaps receive as tex.
        a.tex = Pair(c).a;
        a.res = tex;
        BtlTask *t = EftAnimPart_Create(&a);
        if (t) {
            EftAnimPart_SetDelay(t, F(c.d->delay));
            EftAnimPart_SetHold(t, F(c.d->hold));
            EftAnimPart_SetFade(t, F(c.d->fade));
            EftAnimPart_SetType(t, c.cls);
            // This repeats the tagging rule of Keep, which cannot be used here because it would
            // store the task's address where later calls expect a reference.
            if (c.cls != kEftEmitClsUntagged && c.cls != kEftEmitClsTransform) EftFamily_TagOwner(t, c.objId);
            *c.handle = EftAnimPart_Ref(t);
        }
    }
    BtlTask *t = EftAnimPart_Resolve(*c.handle);
    if (!t) return;
    // The warp flag is not looked at for this family, so a follow is a plain position update. The
    // same goes for billboards.
    if (c.flags & kEftSpawnFollow) EftAnimPart_SetPos(t, &w.p);
    if (c.flags & kEftSpawnLive) EftAnimPart_SetSize(t, c.size);
    if (c.flags & kEftSpawnTurn) EftAnimPart_SetDir(t, &c.dir);
    if (c.flags & kEftSpawnKill) {
        EftAnimPart_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        if (c.flags & kEftSpawnCut) EftAnimPart_SetHold(t, kZero);
        EftAnimPart_Stop(t);
    }
}

void Links(const SpawnCall &c) {
    const Where w = Place(c);
    const Vec4 p2 = SecondEnd(c);
    const GAddr tex = TexSet(c);
    if (WantsNew(c) && tex) {
        EftLinkArg &a = sLinkArg;
        a = EftLinkArg{};
        a.def = Pair(c).a;
        a.def2 = Pair(c).b;
        a.tex = tex;
        a.pos = w.at;
        // Made at the anchor, the strip runs to the caller's position.
        a.pos2 = (c.d->flags & 0x40) ? c.base : p2;
        a.size = c.size;
        a.life = c.d->rate;
        a.frame = c.d->texIndex;
        a.clutFrame = 0;
        a.objId = c.objId;
        BtlTask *t = EftLink_Create(&a);
        if (t) {
            EftLink_SetDelay(t, F(c.d->delay));
            EftLink_SetStopDelay(t, F(c.d->hold));
            EftLink_SetFade(t, F(c.d->fade));
            EftLink_SetType(t, c.cls);
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    // A follow by warp passes the first end alone, a plain follow passes both. The second-end flag
    // is read only when there is no follow, for parts whose far end moves while the near one
    // stays.
    if (c.flags & kEftSpawnFollow) {
        if (c.flags & kEftSpawnWarp) {
            EftLink_Warp(t, &w.p);
        } else {
            EftLink_SetPos(t, &w.p);
            EftLink_SetPos2(t, &p2);
        }
    } else if (c.flags & kEftSpawnEnd2) {
        EftLink_SetPos2(t, &p2);
    }
    if (c.flags & kEftSpawnLive) EftLink_SetSize(t, c.size);
    if (c.flags & kEftSpawnTurn) EftLink_SetDir(t, &c.dir);
    if (c.flags & kEftSpawnKill) {
        EftLink_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        if (c.flags & kEftSpawnCut) EftLink_SetStopDelay(t, kZero);
        EftLink_Stop(t);
    }
}

void Billboards(const SpawnCall &c) {
    const Where w = Place(c);
    const GAddr tex = TexSet(c);
    if (WantsNew(c) && tex) {
        EftBillArg &a = sBillArg;
        a = EftBillArg{};
        a.pos = w.at;
        a.dir = c.dir;
        a.chr = c.objId;
        a.unk24 = c.d->texIndex;
        a.life = c.d->rate;
        a.size = c.size;
        a.res = tex;
        a.def = Pair(c).a;
        a.unk38 = Pair(c).b;
        BtlTask *t = EftBill_Create(&a);
        if (t) {
            EftBill_SetDelay(t, F(c.d->delay));
            EftBill_SetEndDelay(t, F(c.d->hold));
            if (c.d->flags & 0x20) EftBill_SetFront(t);
            EftBill_SetType(t, c.cls);
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    if (c.flags & kEftSpawnFollow) EftBill_SetPos(t, &w.p);
    if (c.flags & kEftSpawnLive) EftBill_SetSize(t, c.size);
    if (c.flags & kEftSpawnTurn) EftBill_SetDir(t, &c.dir);
    if (c.flags & kEftSpawnKill) {
        EftBill_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        if (c.flags & kEftSpawnCut) EftBill_SetEndDelay(t, kZero);
        EftBill_Stop(t);
    }
}

void Ribbons(const SpawnCall &c) {
    const Where w = Place(c);
    const Vec4 p2 = SecondEnd(c);
    const GAddr tex = TexSet(c);
    // A restart replaces an effect that exists. With an empty handle this is false, and the create
    // flag alone decides.
    const bool restart = (c.flags & kEftSpawnRestart) && *c.handle;
    if ((WantsNew(c) || restart) && tex) {
        if (restart) {
            // The old ribbon is killed inside the texture test, so a part whose texture set is
            // missing keeps the ribbon it has. Zeroing the handle before the create also means
            // that a failed create does not leave the address of the killed ribbon behind.
            EftRibbon_Kill(Task(*c.handle));
            *c.handle = 0;
        }
        EftRibbonArg &a = sRibbonArg;
        a = EftRibbonArg{};
        a.pos = w.at;
        a.dir = c.dir;
        a.type = c.cls;
        a.chr = c.objId;
        a.texBase = c.d->texIndex;
        a.life = c.d->rate;
        a.size = c.size;
        a.tex = tex;
        a.prm = Pair(c).a;
        a.anim = Pair(c).b;
        BtlTask *t = EftRibbon_Create(&a);
        if (t) {
            EftRibbon_SetDelay(t, F(c.d->delay));
            EftRibbon_SetFadeDelay(t, F(c.d->hold));
            EftRibbon_SetFadeTime(t, F(c.d->fade));
            if (c.d->flags2 & 0x2) EftRibbon_SetMaxNodes(t, c.d->maxCount);
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    if (c.flags & kEftSpawnFollow) {
        if (c.flags & kEftSpawnWarp) {
            EftRibbon_SetEnd(t, &p2, 1);
        } else {
            EftRibbon_SetPos(t, &w.p);
            EftRibbon_SetEnd(t, &p2, 0);
        }
    } else if (c.flags & kEftSpawnEnd2) {
        EftRibbon_SetEnd(t, &p2, 0);
    }
    if (c.flags & kEftSpawnLive) EftRibbon_SetSize(t, c.size);
    if (c.flags & kEftSpawnKill) {
        EftRibbon_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        EftRibbon_Stop(t);
    }
}

void Chains(const SpawnCall &c) {
    const Where w = Place(c);
    const GAddr tex = TexSet(c);
    if (WantsNew(c) && tex) {
        EftChainArg &a = sChainArg;
        a = EftChainArg{};
        a.pos = w.at;
        a.dir = c.dir;
        a.objId = c.objId;
        a.texIdx = c.d->texIndex;
        a.life = c.d->rate;
        a.scale = c.size;
        a.texSet = tex;
        a.param = Pair(c).a;
        a.keys = Pair(c).b;
        BtlTask *t = EftChain_Create(&a);
        if (t) {
            // The chain's settings are numbered: maxCount goes to parameter 3, delay to 5 and hold
            // to 6. That is why a cut further down zeroes parameter 6.
            EftChain_SetParam3(t, F(c.d->maxCount));
            EftChain_SetParam5(t, F(c.d->delay));
            EftChain_SetParam6(t, F(c.d->hold));
            if (c.d->flags & 0x20) EftChain_SetViewOnly(t, 1);
            EftChain_SetType(t, c.cls);
        }
        Keep(c, t);
    }
    BtlTask *t = Task(*c.handle);
    if (!t) return;
    if (c.flags & kEftSpawnFollow) (c.flags & kEftSpawnWarp) ? EftChain_Warp(t, &w.p) : EftChain_SetPos(t, &w.p);
    if (c.flags & kEftSpawnLive) EftChain_SetSize(t, c.size);
    if (c.flags & kEftSpawnTurn) EftChain_SetDir(t, &c.dir);
    if (c.flags & kEftSpawnKill) {
        EftChain_Kill(t);
        *c.handle = 0;
    } else if (c.flags & kEftSpawnStop) {
        if (c.flags & kEftSpawnCut) EftChain_SetParam6(t, kZero);
        EftChain_Stop(t);
    }
}
}  // namespace

// The type numbers here must stay in step with the switches in KillHandle and HandleAlive. A
// family added to this one alone would create effects that KillHandle forgets without killing and
// that HandleAlive reports as gone.
void eft_emit::SpawnType(const SpawnCall &c) {
    switch (c.type) {
    case 0: Ray(c); break;
    case 2: LightRays(c); break;
    case 5: Particles(c); break;
    case 9: Quads(c); break;
    case 10: Groups(c); break;
    case 12: Zaps(c); break;
    case 14: AnimParts(c); break;
    case 15: Links(c); break;
    case 16: Billboards(c); break;
    case 17: Ribbons(c); break;
    case 18: Chains(c); break;
    default: break;  // no family: the owner uses the part itself
    }
}

// Kills whatever the handle holds and leaves it 0, whatever the type. An empty handle returns
// early, so repeated calls do nothing more.
void eft_emit::KillHandle(int type, u32 *handle) {
    if (!*handle) return;
    BtlTask *t = type == 14 ? EftAnimPart_Resolve(*handle) : Task(*handle);
    *handle = 0;
    switch (type) {
    case 0: EftRay_Kill(t); break;
    case 2: EftRays_Kill(t); break;
    case 5: EftPtcl_Kill(t); break;
    case 9: EftQuad_Kill(t); break;
    case 10: EftPart10_Kill(t); break;
    case 12: EftZap_Kill(t); break;
    case 14: EftAnimPart_Kill(t); break;
    case 15: EftLink_Kill(t); break;
    case 16: EftBill_Kill(t); break;
    case 17: EftRibbon_Kill(t); break;
    case 18: EftChain_Kill(t); break;
    default: break;
    }
}

// More than a query: it zeroes the handle of an effect that has ended, which is what lets WantsNew
// create the part again.
bool eft_emit::HandleAlive(int type, u32 *handle) {
    if (!*handle) return false;
    BtlTask *t = type == 14 ? EftAnimPart_Resolve(*handle) : Task(*handle);
    int alive = 0;
    switch (type) {
    case 0: alive = EftRay_IsAlive(t); break;
    case 2: alive = EftRays_IsAlive(t); break;
    case 5: alive = EftPtcl_IsAlive(t); break;
    case 9: alive = EftQuad_IsAlive(t); break;
    case 10: alive = EftPart10_IsAlive(t); break;
    case 12: alive = EftZap_IsAlive(t); break;
    case 14: alive = EftAnimPart_IsAlive(t); break;
    case 15: alive = EftLink_IsAlive(t); break;
    case 16: alive = EftBill_IsAlive(t); break;
    case 17: alive = EftRibbon_IsAlive(t); break;
    case 18: alive = EftChain_IsAlive(t); break;
    default: break;
    }
    // alive starts at 0, so a type outside the switch is reported as gone and its handle is
    // cleared too.
    if (!alive) *handle = 0;
    return alive != 0;
}

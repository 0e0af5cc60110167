// The machinery the projectile shot kinds share (see battle/effect_sets/eft_shot_scheme.h).
#include "battle/effect_sets/eft_shot_scheme.h"

#include <cstring>
#include <iterator>

#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_delay_se.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/effect_prims/eft_streak.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/krv_balance.h"
#include "maths/mathf.h"
#include "battle/stage/col.h"
#include "battle/stage/stage.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/heap.h"

namespace {
// Blur climbs from 0 to 1 in about ten updates at this step, and the users clamp it at kOne.
constexpr f32 kBlurStep = F32(0x3DCCCCCC);  // 0.099999994
constexpr int kBlurView = 0;
constexpr int kBlurGrey = 128;
constexpr int kBlurLastAlpha = 64;
constexpr int kBlurOffIndex = 2;  // an on index of 2 means the shot has no blur
constexpr int kBlurEvents = 6;
constexpr u32 kBlurEventBits[kBlurEvents] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40};
constexpr int kBodyNode = 17;  // the owner's middle: where the blur's centre is aimed from

// Turns an event index into its bit, so 3 gives 0x10. An index outside 0..5 gives 0, which the
// caller takes as no event to test for.
u32 BlurEvent(int idx) { return idx >= 0 && idx < kBlurEvents ? kBlurEventBits[idx] : 0; }
}  // namespace

// Builds the hit source a shot's records point at. The record is cleared first, so with no slot it
// stays all zero, and with no parameter record it carries the owner's numbers but src.def stays 0.
void EftShotScheme_FillHitSrc(EftShotHitSrc *out, const EftShotSlot *slot) {
    std::memset(out, 0, sizeof *out);
    if (!slot) return;
    out->src.objId = slot->arg.objId;
    out->src.slot = slot->arg.slot;
    out->src.zoneHint = slot->arg.area;
    const EftShotParam *p = slot->param ? Port_Ptr<EftShotParam>(slot->param) : nullptr;
    if (!p) return;
    EftHitDef &d = out->def;
    d.level = p->level;
    d.cls = p->kind;
    d.kind = p->sub;
    d.attr = p->node;
    d.shots = p->shots;
    d.maxHits = p->maxHits;
    d.hitInterval = p->b11;
    d.param = p->speed;
    d.flags = p->flags;
    d.impactFx = p->impactFx;
    d.groundFx = p->markEffect;
    d.impactScale = p->impactScale;
    d.groundScale = p->markSize;
    d.scale = p->hitScale;
    d.aimMode = p->aimMode;
    // src.def points at the def inside this same record. A copied or moved EftShotHitSrc would
    // still point at the old one, so fill it where it will live.
    out->src.def = Port_Addr(&out->def);
}

// Lends the slot's kept aim to the hit source for one aim call, then stores the result back. The
// slot thus carries the aim from one call to the next, even between shots that use the same slot.
// Without a slot the call works on whatever hs already holds.
void EftShotScheme_AimKeep(EftShotHitSrc *hs, EftShotSlot *slot, Vec4 *dir, const Vec4 *from, int objId) {
    if (slot) {
        hs->src.aimDir = slot->aimDir;
        // The slot and the hit source use different flag bits for the same state, so the bit is
        // translated here and again on the way back.
        hs->src.aimFlags = (slot->aimFlags & kEftShotAimKept) ? kEftAimKept : 0;
    }
    EftAim_GetDirKeep(&hs->src, dir, from, objId);
    // Written back just when the aim call leaves the kept flag set. Nothing here clears the slot's
    // flag, so once kept, the aim is offered to later calls too.
    if (slot && (hs->src.aimFlags & kEftAimKept)) {
        slot->aimDir = hs->src.aimDir;
        slot->aimFlags |= kEftShotAimKept;
    }
}

// Enters one hit record for this frame and returns 1, or 0 when no record is free or the shape is
// neither kind. The shape comes in pairs, one at the current and one at the previous position, so
// the test covers both ends of the frame's move. The record stores hitSrc as an address, so the
// source must stay in place while the record is in use.
int EftShotScheme_AddHit(BtlTask *task, GAddr hitSrc, const EftHitPose *pose, const Vec4 *root, f32 r, int shape,
                         s32 recFlags) {
    EftHitRec *rec = EftHit_GetNew();
    if (!rec) return 0;
    rec->origin = pose->start;
    rec->pos = pose->cur;
    rec->prevPos = pose->prev;
    rec->vel = pose->vel;
    rec->task = Port_Addr(task);
    rec->src = hitSrc;
    // Or-ed in, to keep the flags the new record came with.
    rec->flags |= recFlags;
    if (shape == kShotHitSpheres) {
        const GAddr a = EftHitArena_AllocSphere(), b = EftHitArena_AllocSphere();
        if (a) ColSphere_Set(Port_Ptr<CpSphere>(a), &pose->cur, r);
        if (b) ColSphere_Set(Port_Ptr<CpSphere>(b), &pose->prev, r);
        EftHit_SetShapeSpheres(rec, a, b);
    } else if (shape == kShotHitCapsules) {
        const GAddr a = EftHitArena_AllocBox(), b = EftHitArena_AllocBox();
        // Both capsules start at root, so together they span the wedge a beam turns through
        // between two frames.
        if (a) ColCapsule_Set(Port_Ptr<CpCapsule>(a), root, &pose->cur, r);
        if (b) ColCapsule_Set(Port_Ptr<CpCapsule>(b), root, &pose->prev, r);
        EftHit_SetShapeBoxes(rec, a, b);
    } else {
        return 0;  // no shape: the record taken is not entered
    }
    EftHit_Add(rec);
    return 1;
}

// Visits the parts of the types present in the set's mask and hands those with nonzero flags to
// the spawner. The walk kind picks where the flags come from: the owner's events, the set's reset
// rules, or a plain stop.
void EftShotScheme_WalkParts(GAddr set, GAddr state, GAddr nodes, int objId, const Vec4 *pos, const Vec4 *dir,
                             int ending, int kill, EftShotWalk walk, f32 scale) {
    const u32 mask = EftEmit_PartMask(set);
    for (int t = 0; t < kEftSetTypes; t++) {
        if (!(mask & (1u << t))) continue;
        const int n = EftEmit_PartCount(set, t);
        for (int idx = 0; idx < n; idx++) {
            // The stop flag is the default, so a walk that is neither Events nor Reset stops each
            // part it reaches.
            u32 f = kEftSpawnStop;
            if (walk == EftShotWalk::Events) f = EftEmit_GetFlagsFromReq(set, state, objId, t, idx, ending, kill);
            else if (walk == EftShotWalk::Reset) f = EftEmit_GetResetFlags(set, state, t, idx);
            if (f) EftEmit_SpawnOwn(set, state, nodes, pos, dir, t, idx, f, scale);
        }
    }
}

// Moves a shot one frame. The tail takes the head's old place before the head moves, so head and
// tail span the step: head z 10 with velocity 3 gives tail 10 and head 13. A placed shot takes its
// head from the task's position and its tail is left alone here.
void EftShotScheme_Fly(const BtlTask *task, Vec4 *head, Vec4 *tail, Vec4 *dir, Vec4 *vel, f32 speed, bool placed,
                       const EftShotParam &p, int objId) {
    if (!placed) *tail = *head;
    // Tested after the tail is set, so an unplaced shot without motion ends with head and tail on
    // one point.
    if (p.flags & kShotParamNoMotion) return;
    if (placed) {
        head->x = task->pos.x;
        head->y = task->pos.y;
        head->z = task->pos.z;
        return;
    }
    // Homing turns dir in place and the velocity is rebuilt from it, or the shot would go on along
    // its old line. With no turn, vel is used just as the caller set it.
    if (p.turn > kZero) {
        EftAim_Home(dir, head, dir, objId, speed, p.turn);
        *vel = Vec4{dir->x * speed, dir->y * speed, dir->z * speed, kZero};
    }
    head->x = head->x + vel->x;
    head->y = head->y + vel->y;
    head->z = head->z + vel->z;
}

// Carries the whole shot to the task's position without changing its length. With head x 10, tail
// x 7 and the task at 50, the head lands on 50 and the tail on 47.
void EftShotScheme_Place(const BtlTask *task, Vec4 *head, Vec4 *tail) {
    // The shift has to be taken before the head is overwritten, since the tail needs the same one.
    const Vec4 d{task->pos.x - head->x, task->pos.y - head->y, task->pos.z - head->z, kZero};
    head->x = task->pos.x;
    head->y = task->pos.y;
    head->z = task->pos.z;
    tail->x = tail->x + d.x;
    tail->y = tail->y + d.y;
    tail->z = tail->z + d.z;
}

// Scales three of the blur layers' alphas by the blur's strength and leaves the fourth fixed. A
// blur of 0.5 gives 16, 32, 64 and 64; a full blur gives 32, 64, 128 and 64.
void EftShotScheme_BlurAlphas(f32 blur, int out[4]) {
    out[0] = (blur * f32::fromInt(32)).toInt() & 0xFF;
    out[1] = (blur * f32::fromInt(64)).toInt() & 0xFF;
    out[2] = (blur * f32::fromInt(128)).toInt() & 0xFF;
    out[3] = kBlurLastAlpha;
}

// Runs the blur a shot drives from its own fighter's events. The on event aims the centre and
// lights the blur, which then grows a step per call until the off event. The first lit call
// already takes a step, giving alphas 3, 6, 12 and 64.
void EftShotScheme_UpdateBlur(EftShotBlur *b, int objId, int onBit, int offBit) {
    // Leaves before the stage's blur is touched, so a shot without blur does not overwrite the
    // colours another one set.
    if (onBit == kBlurOffIndex) return;
    const u32 on = BlurEvent(onBit), off = BlurEvent(offBit);
    if (on && EftShot_TestBits(objId, on)) {
        b->lit = 1;
        Vec4 from{};
        BtlCharApi_GetNodePos(objId, kBodyNode, &from);
        EftAim_GetDir(&b->dir, &from, objId);
    }
    // Tested after the on event, so when both come in one frame the blur ends up off.
    if (off && EftShot_TestBits(objId, off)) {
        b->blur = kZero;
        b->lit = 0;
    }
    if (b->lit) {
        b->blur = b->blur + kBlurStep;
        if (b->blur > kOne) b->blur = kOne;
    }
    int a[4];
    EftShotScheme_BlurAlphas(b->blur, a);
    StgBlur_SetColor0Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[0]);
    StgBlur_SetColor1Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[1]);
    StgBlur_SetColor2Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[2]);
    StgBlur_SetColor3Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[3]);
    StgBlur_SetCenter(kBlurView, &b->dir, 0);
}

namespace {
constexpr u32 kPackTableEnd = 8 + 4 * kEftShotSetEntry;  // bytes a pack needs to list the entry

void SayShortPack(const char *what, int objId, int slot) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: %s: the pack of object %d slot %d lists no effect set %d; its shots end at once\n", what,
             objId, slot, kEftShotSetEntry);
}
}  // namespace

// ---- The slot's group ------------------------------------------------------------------------------

void EftShotSetGroup_Init(BtlTask *task, u32 slot, int childBytes, int children, const char *what) {
    // Prepares the work that a slot's shots share: one loaded effect set, plus a child list with
    // room for the given number of shots. Without work memory it does neither.
    if (!task->work) return;
    EftShotSetGroup *g = Port_Ptr<EftShotSetGroup>(task->work);
    // The cleared set has a zero hdr. If the load below is skipped, EftShotScheme_Open sees that
    // zero and reports the shot as not playable.
    std::memset(g, 0, sizeof *g);
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    if (s && s->pack) {
        const u32 bytes = Heap_BytesFrom(s->pack);
        // A byte count of 0 means the pack lies outside the game heap, where its size is unknown,
        // so it is loaded unchecked. A known size too small to hold the table up to the entry is
        // refused.
        if (bytes && bytes < kPackTableEnd) SayShortPack(what, s->arg.objId, s->arg.slot);
        else EftEmit_LoadSet(slot, Port_Addr(&g->set), 0, s->pack, 0, kEftShotSetEntry);
    }
    BtlTask_CreateChildList(task, children, childBytes);
}

void EftShotSetGroup_Update(BtlTask *task) {
    // Done by the group and not by its shots, so the shared set begins a frame once however many
    // shots play it.
    if (task->work) EftEmit_BeginFrame(Port_Addr(&Port_Ptr<EftShotSetGroup>(task->work)->set));
}

// Shots keep the address of this set, so none may use it after this has run.
void EftShotSetGroup_Term(BtlTask *task) {
    if (task->work) EftEmit_FreeSet(Port_Addr(&Port_Ptr<EftShotSetGroup>(task->work)->set));
}

void EftShotSetGroup_Reset(BtlTask *, u32) {}

// Finds the shared set through the shot's parent, whose work must begin as an EftShotSetGroup.
// Gives 0 when there is no parent or it has no work.
GAddr EftShotSetGroup_Set(const BtlTask *shot) {
    const BtlTask *group = BtlTask_GetParent(shot);
    return group && group->work ? Port_Addr(&Port_Ptr<EftShotSetGroup>(group->work)->set) : 0;
}

// ---- The opening ------------------------------------------------------------------------------------

EftShotOpening EftShotScheme_Open(BtlTask *task, u32 slot, GAddr emit, EftShotHitSrc *hs) {
    // The start that shot kinds share: it resolves the slot, joins the group's set, and gathers
    // speed, life and owner for the kind to copy. A missing slot or parameter record leaves zeros
    // and clears playable; the caller decides how to end the shot.
    EftShotOpening o{};
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    o.param = s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    o.objId = s ? s->arg.objId : 0;
    o.superShot = o.param && o.param->kind != 0;
    o.set = EftShotSetGroup_Set(task);
    // Has to come before the width is read below, as that value is taken from this state.
    EftEmit_InitState(o.set, emit);
    if (o.param) {
        o.speed = o.param->speed;
        if (EftEmit_HasWidth2(o.set)) {
            // A set with a second width overrides the record's speed: a width of 20 at scale 1.5
            // flies at 30.
            o.speed = EftEmit_GetWidth2(emit) * o.param->scale;
            o.widthSpeed = 1;
        }
    }
    o.life = EftEmit_GetEndFrames(o.set);
    if (hs) EftShotScheme_FillHitSrc(hs, s);
    BtlTask_SetOwnerTag(task, o.objId != 0 ? kBtlTaskTagSide1 : kBtlTaskTagSide0);
    o.playable = o.param && o.set && Port_Ptr<EftEmitSet>(o.set)->hdr != 0;
    return o;
}

// Asks whether a shot may run this frame. A null answer means skip the frame in both cases, but a
// missing record also kills the task, while a stopped character just pauses it. The record is
// checked first, so a shot without one dies even during a stop.
const EftShotParam *EftShotScheme_Gate(BtlTask *task, GAddr slot) {
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    const EftShotParam *p = s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    if (!p) {
        BtlTask_SetDead(task);
        return nullptr;
    }
    return BtlScene_IsCharStopped(s->arg.objId) ? nullptr : p;
}

// ---- Technique cameras, flash, sounds, streaks, blur -------------------------------------------------

namespace {
constexpr int kCamPackEntry = 8;  // the character pack's entry listing the technique cameras
constexpr int kFirstCamSlot = 2;  // supers 2, 3 and 4 have cameras
constexpr u32 kProgramData = 0xFFFFFFFFu;

// The flash family's start-up record: a colour (0..255, alpha 128 opaque), seconds in, held and
// out, the owner and whether the hold waits on the rush.
constexpr f32 kFlashIn = kHalf;
constexpr f32 kFlashOut = kOne;
constexpr int kFlashWhite = 255;

constexpr int kImpactSe = 71;
constexpr EftDelaySeDef kImpactSounds[] = {{kImpactSe, 0}, {kImpactSe, 3}, {kImpactSe, 10}, {kImpactSe, 14}, {kImpactSe, 21}};

constexpr u32 kEvtStreakStart = 0x80, kEvtStreakStop = 0x100;
constexpr u32 kEvtBlurOn = 0x10, kEvtBlurOff = 0x20;
constexpr int kHalfTurnDegrees = 180;
}  // namespace

// Gathers the technique cameras for a slot's fighter, leaving 0 where there is none. The balance
// data is asked first and the character pack's list is the fallback; camera i is entry i + 1 of
// that list.
void EftShotScheme_TechCameras(u32 slot, GAddr packs[kEftShotCams]) {
    for (int i = 0; i < kEftShotCams; i++) packs[i] = 0;
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    if (!s) return;
    const int objId = s->arg.objId;
    bool bad = false;
    const GAddr base = EftShotScheme_PackEntry(BtlCharApi_GetPlayerObjUnk58(s->chr), kCamPackEntry,
                                               "technique camera", objId, &bad);
    for (int i = 0; i < kEftShotCams; i++) {
        packs[i] = KrvBalance_TechCamera(BtlCharApi_GetChara(objId), i);
        // A broken list says so once and gives no camera.
        if (!packs[i] && base && !bad) packs[i] = EftShotScheme_PackEntry(base, i + 1, "technique camera", objId, &bad);
    }
}

// Maps a slot number to its camera: slot 2 reads packs[0] and slot 4 reads packs[2]. A number
// outside the range gives 0, which EftShotScheme_StartCam accepts as no camera.
GAddr EftShotScheme_CamPackOf(const GAddr packs[kEftShotCams], int slotNumber) {
    const int i = slotNumber - kFirstCamSlot;
    return i >= 0 && i < kEftShotCams ? packs[i] : 0;
}

int EftShotScheme_StartCam(GAddr pack, int objId, int techId) {
    if (!pack) return 0;
    const EftCamArg arg{pack, objId, techId};
    EftCam_Start(&arg);
    return 1;
}

// Starts a full-screen white flash: half a second in, no hold of its own, one second out. A
// nonzero wait ties the hold to the rush.
void EftShotScheme_WhiteFlash(int objId, int wait) {
    EftFlashArg a{};
    const f32 w = f32::fromInt(kFlashWhite);
    a.color = Vec4{w, w, w, w};
    a.in = kFlashIn;
    a.hold = kZero;
    a.out = kFlashOut;
    a.objId = objId;
    a.wait = wait;
    EftFlash_Start(&a);
}

void EftShotScheme_ImpactSounds(int objId) {
    // Plays the same sound five times, at the growing delays of the table. The count comes from
    // the table's size, so rows can be added freely.
    EftDelaySe_Start(objId, kImpactSounds, static_cast<s32>(std::size(kImpactSounds)));
}

// Starts and stops streaks on the opponent's events. Each start event uses up the next entry of
// the record's lists until kEftShotStreaks have been used, and a stop event ends the entry used
// last.
void EftShotScheme_UpdateStreaks(EftShotStreaks *s, int objId, const EftShotParam &p) {
    const int opp = BtlCharApi_GetOpponentObjId(objId);
    if (EftShot_TestBits(opp, kEvtStreakStart) && s->count < kEftShotStreaks) {
        const int n = s->count;
        if (p.b88[n] >= 0) {
            // The record holds degrees: 90 becomes about 1.57 radians before wrapping.
            const f32 a = EftMath_WrapAngle(p.f96[n] * kMathfPi / f32::fromInt(kHalfTurnDegrees));
            BtlTask *h = EftStreak_Start(objId, p.b88[n], p.h128, a);
            s->h[n] = h ? Port_Addr(h) : 0;
            s->running = 1;
        }
        // Counted even when a negative id started nothing, so the count stays in step with the
        // record's lists.
        s->count++;
    }
    if (EftShot_TestBits(opp, kEvtStreakStop) && s->running) {
        // The last used entry, held within the array: a count of 3 gives index 2, and a count of 0
        // still gives index 0.
        const int m = (s->count < 1 ? 1 : s->count > kEftShotStreaks ? kEftShotStreaks : s->count) - 1;
        if (s->h[m]) EftStreak_Stop(Port_Ptr<BtlTask>(s->h[m]));
        s->h[m] = 0;
        s->running = 0;
    }
}

// Stops the streaks still held and clears their handles, so a second call does nothing. The count
// is kept, so entries already used are not started again.
void EftShotScheme_StopStreaks(EftShotStreaks *s) {
    for (GAddr &h : s->h) {
        if (h) EftStreak_Stop(Port_Ptr<BtlTask>(h));
        h = 0;
    }
    s->running = 0;
}

// Like EftShotScheme_UpdateBlur, but driven by the opponent's events and with the caller's own
// alpha scales. With react at 0 the strength holds still, yet the colours and centre are still
// written.
void EftShotScheme_UpdateOppBlur(EftShotBlur *b, int objId, int react, const int mul[3]) {
    if (react) {
        const int opp = BtlCharApi_GetOpponentObjId(objId);
        if (EftShot_TestBits(opp, kEvtBlurOn)) {
            b->lit = 1;
            Vec4 from{};
            BtlCharApi_GetNodePos(objId, kBodyNode, &from);
            EftAim_GetDir(&b->dir, &from, objId);
        }
        if (EftShot_TestBits(opp, kEvtBlurOff)) {
            b->blur = kZero;
            b->lit = 0;
        } else if (b->lit) {
            b->blur = b->blur + kBlurStep;
            if (b->blur > kOne) b->blur = kOne;
        }
    }
    int a[4];
    // Only the low byte is kept, so a scale above 255 would wrap: 256 at full blur gives 0.
    for (int i = 0; i < 3; i++) a[i] = (b->blur * f32::fromInt(mul[i])).toInt() & 0xFF;
    a[3] = kBlurLastAlpha;
    StgBlur_SetColor0Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[0]);
    StgBlur_SetColor1Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[1]);
    StgBlur_SetColor2Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[2]);
    StgBlur_SetColor3Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[3]);
    StgBlur_SetCenter(kBlurView, &b->dir, 0);
}

// Looks up one entry of a pack and returns its address, or 0. A bad entry is logged, while one
// that is simply absent is passed over in silence.
GAddr EftShotScheme_PackEntry(GAddr pack, int entry, const char *what, int objId, bool *bad) {
    if (!pack) return 0;
    const u32 heap = Heap_BytesFrom(pack);
    u32 start, size;
    const char *why;
    // Data outside the game heap (the program's own) is taken whole.
    const EftCharPackEntry e = EftCharPack_Entry(pack, heap ? heap : kProgramData, entry, &start, &size, &why);
    if (e == EftCharPackEntry::Bad)
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: effect: %s: object %d's pack entry %d: %s; not used\n", what, objId, entry,
                 why ? why : "bad entry");
    // Overwritten on each lookup, so a caller must test it before the next one. A null pack
    // returns earlier and leaves it as it was.
    if (bad) *bad = e == EftCharPackEntry::Bad;
    return e == EftCharPackEntry::Found ? pack + start : 0;
}

// The cut-scene camera: keyframed camera animations from game data (stage introductions, talks,
// special moves, effect cameras), played in world space or attached to an object's node or a
// character, scaled by the character's height, shaken, or replaced by a fixed pose.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

// Plays one keyframed camera animation at a time, or shows a fixed pose, through a single heap
// record that DemoCam_Init must create first. The play functions look up an animation, check and
// bind it, rewind it and start it. DemoCam_Update then advances the time, samples the channels
// into a pose, adds shake, places the result relative to the owner and applies the view. Stopping
// is only marked in the flags; DemoCam_IsActive carries it out by resetting the record.
GAddr gDemoCam = 0;

namespace {

constexpr s32 kPlaying = 0x1, kStopPending = 0x2, kAuto = 0x4, kOnce = 0x8;
constexpr f32 kStep = F32(0x40000000);  // 2.0 time units per battle frame
constexpr f32 kTwoPi = F32(0x40C90FDA);
constexpr f32 kMinusTwoPi = F32(0xC0C90FDA);
// Counts no real animation comes near (keys over all channels); a record claiming more is damaged.
constexpr s32 kMaxChannels = 4096;
constexpr s32 kMaxKeys = 1 << 20;

DemoCam *Cam() { return gDemoCam ? Port_Ptr<DemoCam>(gDemoCam) : nullptr; }
DemoCamAnim *Anim(const DemoCam *c) { return c && c->anim ? Port_Ptr<DemoCamAnim>(c->anim) : nullptr; }

Mtx44 Identity() {
    Mtx44 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = kOne;
    return m;
}

// [at, at + n) lies inside [base, base + size) and is word aligned.
bool Inside(u32 base, u32 size, u32 at, u64 n) {
    // Testing the lower bound first keeps the subtraction from wrapping, and comparing n with the
    // space left avoids an overflowing sum. With size 0x100 and offset 0xF0, 16 bytes fit and 17
    // do not.
    if (at < base || (at & 3)) return false;
    const u64 off = at - base;
    return off <= size && n <= size - off;
}

// Where a field points: an offset from the record until relocated, then an address.
u32 Target(u32 anim, bool fixed, u32 field) { return fixed ? field : anim + field; }

// Corrects by one turn at most: 4.0 becomes about -2.28, but an angle beyond three pi needs
// another call.
f32 WrapPi(f32 a) {
    if (a > kMathfPi) a = a + kMinusTwoPi;
    if (a < -kMathfPi) a = a + kTwoPi;
    return a;
}

// At most one of obj and chr is set, and the base returns to identity. Time and flags are kept, so
// the caller rewinds and starts separately.
void Bind(DemoCam *c, GAddr anim, BtlObj *obj, bool asChr) {
    c->anim = anim;
    c->obj = c->chr = 0;
    c->base = Identity();
    if (!anim) return;
    if (asChr)
        c->chr = Port_Addr(obj);
    else
        c->obj = Port_Addr(obj);
}

}  // namespace

namespace {
// Every count and offset of the record, as it stands (offsets or, once relocated, addresses), lies
// inside its bytes.
bool Fits(GAddr anim, u32 size) {
    // The head must be known to fit before its counts and offsets are read, and likewise the
    // channel array before its entries.
    if (!anim || size < sizeof(DemoCamAnim) || !Inside(anim, size, anim, sizeof(DemoCamAnim))) return false;
    const DemoCamAnim *a = Port_Ptr<DemoCamAnim>(anim);
    const bool fixed = a->needsFixup == 0;
    if (a->channelCount < 0 || a->channelCount > kMaxChannels) return false;
    const u32 channels = Target(anim, fixed, a->channels);
    if (a->channelCount && !Inside(anim, size, channels, u64(a->channelCount) * sizeof(DemoCamChannel))) return false;
    if (!Inside(anim, size, Target(anim, fixed, a->defaults), sizeof(DemoCamPose))) return false;
    const DemoCamChannel *ch = Port_Ptr<DemoCamChannel>(channels);
    u64 keys = 0;  // channels may share keys: the work of one sample is bounded over all of them
    for (s32 i = 0; i < a->channelCount; ++i) {
        if (ch[i].keyCount < 0 || (keys += u32(ch[i].keyCount)) > kMaxKeys) return false;
        if (ch[i].keyCount && !Inside(anim, size, Target(anim, fixed, ch[i].keys), u64(ch[i].keyCount) * 32))
            return false;
    }
    return true;
}
}  // namespace

// An accepted record is left relocated, so checking it again works on addresses and moves nothing
// a second time.
int DemoCam_CheckAnim(GAddr anim, u32 size) {
    if (!Fits(anim, size)) return 0;
    DemoCam_FixupAnim(Port_Ptr<DemoCamAnim>(anim));
    // Channels may overlap the head or each other, so relocating can change what was checked:
    // the relocated record is checked again.
    return Fits(anim, size) ? 1 : 0;
}

// needsFixup guards against adding the base twice. An extraBlock of zero means none and stays zero
// instead of becoming the record's own address.
void DemoCam_FixupAnim(DemoCamAnim *a) {
    if (!a->needsFixup) return;
    const u32 base = Port_Addr(a);
    a->channels += base;
    a->defaults += base;
    if (a->extraBlock) a->extraBlock += base;
    if (a->version <= 1) a->extraBlock = 0;
    // Count and array taken once: a channel may overlap the head and change them as it moves.
    const s32 n = a->channelCount;
    DemoCamChannel *ch = Port_Ptr<DemoCamChannel>(a->channels);
    a->needsFixup = 0;
    for (s32 i = 0; i < n; ++i) ch[i].keys += base;
}

void DemoCam_Init() {
    gDemoCam = Heap_Alloc(sizeof(DemoCam), 32, 0, 2);
    if (!gDemoCam) {
        // The console never checks this; without its record no cut-scene can be shown.
        Port_Fatal(ExitStatus::Fatal, LogArea::Camera, LogStream::Err,
                   "qor: battle: the game heap cannot hold the cut-scene camera (%d bytes)\n",
                   static_cast<int>(sizeof(DemoCam)));
    }
    DemoCam *c = Cam();
    std::memset(c, 0, sizeof *c);
    View_InitLayout(&c->view, kViewFull);
    DemoCam_Reset();
}

void DemoCam_Reset() {
    DemoCam *c = Cam();
    if (!c) return;
    // Relies on the view being the first member: everything behind it is cleared, including
    // animation, owner, flags, time, shake and the fixed pose.
    std::memset(reinterpret_cast<u8 *>(c) + sizeof(View), 0, sizeof *c - sizeof(View));
    View_InitLayout(&c->view, kViewFull);
    c->base = Identity();
    c->fixedPos = c->fixedRot = Vec4{{{kZero, kZero, kZero, kOne}}};
}

void DemoCam_Term() {
    if (gDemoCam) Heap_Free(gDemoCam);
    gDemoCam = 0;
}

DemoCam *DemoCam_Get() { return Cam(); }

// Binds an animation whose extent is known; a record that does not fit it is refused.
static int SetAnimSized(GAddr anim, u32 size) {
    DemoCam *c = Cam();
    if (!c) return 0;
    // A null animation skips the check and simply unbinds. A refused one also ends up as null, so
    // it removes whatever was bound before.
    if (anim && !DemoCam_CheckAnim(anim, size)) {
        // Said once per record: a caller may bind the same record every frame.
        static GAddr sLastRefused = 0;
        if (anim != sLastRefused)
            Port_Log(LogArea::Camera, LogLevel::Warn, LogStream::Err,
                     "qor: camera animation at 0x%x does not fit its %u bytes; not played\n", anim, size);
        // Only the latest refusal is remembered, so two bad records bound in turn are logged each
        // time.
        sLastRefused = anim;
        anim = 0;
    }
    Bind(c, anim, nullptr, false);
    return anim != 0;
}

void DemoCam_SetAnim(GAddr anim) { SetAnimSized(anim, anim ? Heap_BytesFrom(anim) : 0); }

int DemoCam_SetAnimBytes(GAddr anim, u32 size) { return SetAnimSized(anim, size); }

namespace {
void PlayAttached(int objId, GAddr anim, u32 size, bool asChr) {
    BtlObj *o = BtlObj_Get(objId);
    // A missing animation or object leaves the current animation playing, whereas a record that
    // fails the check unbinds it.
    if (!anim || !o || !SetAnimSized(anim, size)) return;
    Bind(Cam(), anim, o, asChr);
    DemoCam_SetTime(kZero);
    DemoCam_StartAuto();
}
}  // namespace

void DemoCam_PlayObjAnim(int objId, int idx) {
    BtlObj *o = BtlObj_Get(objId);
    u32 size = 0;
    const GAddr a = o ? BtlObj_GetCamAnim(o, idx, &size) : 0;
    PlayAttached(objId, a, size, false);
}

void DemoCam_PlayCharAnim0(int objId) {
    BtlObj *o = BtlObj_Get(objId);
    u32 size = 0;
    PlayAttached(objId, o ? BtlObj_GetCharCamAnim(o, 0, &size) : 0, size, true);
}

void DemoCam_PlayCharAnim1(int objId) {
    BtlObj *o = BtlObj_Get(objId);
    u32 size = 0;
    PlayAttached(objId, o ? BtlObj_GetCharCamAnim(o, 1, &size) : 0, size, true);
}

// Unlike the other two character animations this one binds as obj, so it follows the object's node
// 0 rather than its own matrix.
void DemoCam_PlayCharAnim2(int objId) {
    BtlObj *o = BtlObj_Get(objId);
    u32 size = 0;
    PlayAttached(objId, o ? BtlObj_GetCharCamAnim(o, 2, &size) : 0, size, false);
}

// Has no owner, so it plays in world space, and it marks itself for stopping at its end.
int DemoCam_PlayStageAnim(int idx) {
    u32 size = 0;
    const GAddr a = BtlStage_GetFileMember(idx, &size);
    if (!a || !SetAnimSized(a, size)) return 0;
    DemoCam_SetTime(kZero);
    DemoCam_StartAutoOnce();
    return 1;
}

// Without kAuto the time stands still until the caller moves it with DemoCam_SetTime. Assigning
// the flags also cancels a pending stop.
void DemoCam_Start() {
    if (DemoCam *c = Cam(); Anim(c)) {
        c->fixed = 0;
        c->flags = kPlaying;
    }
}

// At the end of the animation this mode stays active and holds the last pose, as kOnce is not set.
void DemoCam_StartAuto() {
    if (DemoCam *c = Cam(); Anim(c)) {
        c->fixed = 0;
        c->flags = kPlaying | kAuto;
    }
}

void DemoCam_StartAutoOnce() {
    if (DemoCam *c = Cam(); Anim(c)) {
        c->fixed = 0;
        c->flags = kPlaying | kAuto | kOnce;
    }
}

// The view keeps being shown until DemoCam_IsActive sees the mark and resets the record.
void DemoCam_Stop() {
    if (DemoCam *c = Cam(); Anim(c)) c->flags |= kStopPending;
}

void DemoCam_SetTime(f32 t) {
    DemoCam *c = Cam();
    if (!Anim(c)) return;
    // prevTime never lies after time: moving from 10 to 12 keeps 10, while rewinding from 12 to 0
    // gives 0.
    c->prevTime = c->time < t ? c->time : t;
    c->time = t;
}

f32 DemoCam_GetTime() {
    DemoCam *c = Cam();
    return Anim(c) ? c->time : kZero;
}

f32 DemoCam_GetLength() {
    const DemoCamAnim *a = Anim(Cam());
    return a ? a->length : kZero;
}

f32 DemoCam_AnimLength(GAddr anim) { return anim ? Port_Ptr<DemoCamAnim>(anim)->length : kZero; }

// Call it after binding, which resets the base. With an owner set, DemoCam_Update normally
// overwrites it from that owner.
void DemoCam_SetBase(const Mtx44 *m) {
    if (DemoCam *c = Cam(); Anim(c)) c->base = *m;
}

void DemoCam_SetObj(BtlObj *obj) {
    if (DemoCam *c = Cam(); Anim(c)) {
        c->obj = Port_Addr(obj);
        c->chr = 0;
    }
}

void DemoCam_SetChr(BtlObj *obj) {
    if (DemoCam *c = Cam(); Anim(c)) {
        c->chr = Port_Addr(obj);
        c->obj = 0;
    }
}

int DemoCam_OwnedBy(GAddr anim, BtlObj *obj) {
    const DemoCam *c = Cam();
    return c && c->anim && c->anim == anim && c->chr == Port_Addr(obj) ? 1 : 0;
}

void DemoCam_AddShake(f32 time) {
    if (DemoCam *c = Cam()) CamShake_Add(&c->shake, kOne, time);
}

f32 DemoCam_GetShakeTime() {
    DemoCam *c = Cam();
    return c ? CamShake_GetTime(&c->shake) : kZero;
}

// The bound animation is marked for stopping, but DemoCam_IsActive tests the fixed pose first, so
// the reset waits until the pose is cleared.
void DemoCam_SetFixedPose(const Vec4 *pos, const Vec4 *rot) {
    DemoCam *c = Cam();
    if (!c) return;
    if (c->anim) c->flags |= kStopPending;
    c->fixed = 1;
    c->fixedPos = *pos;
    c->fixedRot = *rot;
    c->fixedPos.w = c->fixedRot.w = kOne;
}

void DemoCam_GetFixedPose(Vec4 *pos, Vec4 *rot) {
    if (DemoCam *c = Cam()) {
        *pos = c->fixedPos;
        *rot = c->fixedRot;
    }
}

void DemoCam_ClearFixed() {
    if (DemoCam *c = Cam()) c->fixed = 0;
}

int DemoCam_IsFixed() {
    DemoCam *c = Cam();
    return c ? c->fixed : 0;
}

void DemoCam_SetScaleHeight(int mode) {
    if (DemoCam *c = Cam()) c->scaleHeight = mode;
}

// Not a pure query: a pending stop is carried out here, which wipes the record. DemoCam_IsInUse
// asks without side effects.
int DemoCam_IsActive() {
    DemoCam *c = Cam();
    if (!c) return 0;
    if (c->fixed) return 1;
    if (!c->anim) return 0;
    if (c->flags & kStopPending) {
        DemoCam_Reset();
        return 0;
    }
    return c->flags & kPlaying ? 1 : 0;
}

int DemoCam_IsInUse() {
    const DemoCam *c = Cam();
    return c && (c->anim || c->fixed) ? 1 : 0;
}

// Starts from the defaults, so a value without a usable channel keeps its default. If two channels
// share an index, the later one wins.
void DemoCam_EvalAnim(DemoCamPose *pose, f32 time) {
    const DemoCamAnim *a = Anim(Cam());
    if (!a) return;
    *pose = *Port_Ptr<DemoCamPose>(a->defaults);
    u32 *slots = reinterpret_cast<u32 *>(pose);
    const DemoCamChannel *ch = Port_Ptr<DemoCamChannel>(a->channels);
    for (s32 i = 0; i < a->channelCount; ++i) {
        if (ch[i].keyCount <= 0) continue;
        // The console writes any index; past the eight pose values that is someone else's memory.
        if (ch[i].index < 0 || ch[i].index > 7) continue;
        const DemoCamKey *k = Port_Ptr<DemoCamKey>(ch[i].keys);
        const DemoCamKey *prev = nullptr, *next = nullptr;
        f32 value = kZero;
        bool exact = false;
        // Expects keys in ascending time. Keys of 10 at time 0 and 30 at time 20 give 15 at time
        // 5, or 10 if the earlier key has flag 0x10. Outside the keys the nearest one holds.
        for (s32 j = 0; j < ch[i].keyCount; ++j) {
            if (k[j].time == time) {
                pose->frame = time.toInt();
                value = k[j].value;
                exact = true;
                break;
            }
            if (k[j].time < time) prev = &k[j];
            if (k[j].time > time && !next) next = &k[j];
        }
        if (!exact) {
            if (prev && next) {
                value = (prev->flags & 0x10)
                            ? prev->value
                            : prev->value + (next->value - prev->value) * ((time - prev->time) / (next->time - prev->time));
            } else if (next) {
                value = next->value;
            } else if (prev) {
                value = prev->value;
            } else {
                continue;  // only NaN times: nothing to take
            }
        }
        slots[ch[i].index] = value.bits;
    }
}

// Returns 0 when a view was applied and 1 when there was nothing to show.
int DemoCam_Update() {
    DemoCam *c = Cam();
    if (!c) return 1;
    Vec4 posOfs, rotOfs;
    if (c->fixed) {
        Vec4 pos = c->fixedPos, rot = c->fixedRot;
        CamShake_Calc(&c->shake, &posOfs, &rotOfs);
        for (int k = 0; k < 3; ++k) {
            pos[k] = posOfs[k] + pos[k];
            rot[k] = rotOfs[k] + rot[k];
        }
        CamShake_Tick(&c->shake);
        View_SetTransform(&c->view.world2view, &c->view.world2view2, &pos, &rot);
        View_UpdateMatrices(&c->view, &pos);
        View_Apply(&c->view, 1);
        return 0;
    }
    const DemoCamAnim *a = Anim(c);
    if (!a) return 1;
    // Pausing stops only the time; the view and the shake go on. With length 100, time 98 steps to
    // 100; the next step would be 102, so time stays at 100 and kOnce marks the stop.
    if ((c->flags & kAuto) && !(Battle_WorkFlags() & kBwPaused)) {
        const f32 t = c->time + kStep;
        if (a->length < t) {
            if (c->flags & kOnce) c->flags |= kStopPending;
            DemoCam_SetTime(a->length);
        } else {
            DemoCam_SetTime(t);
        }
    }
    // Read again on each update so the camera follows its owner. If node 0 is missing, the
    // previous base stays in use.
    if (c->obj) {
        if (BObjNode *n = BtlObj_GetNode(Port_Ptr<BtlObj>(c->obj), 0)) c->base = n->world;
    } else if (c->chr) {
        c->base = Port_Ptr<BtlObj>(c->chr)->xfm.mtx;
    }
    DemoCam_EvalAnim(&c->pose, c->time);

    CamShake_Calc(&c->shake, &posOfs, &rotOfs);
    Vec4 rot{{{c->pose.rot[0] + rotOfs.x, c->pose.rot[1] + rotOfs.y, c->pose.rot[2] + rotOfs.z, kZero}}};
    CamShake_Tick(&c->shake);
    // Two passes bring angles of up to five pi either way into range, as one pass removes a single
    // turn.
    for (int k = 0; k < 3; ++k) rot[k] = WrapPi(WrapPi(rot[k]));

    const Mtx44 id = Identity();
    Mtx44 m = id, r;
    Mtx_RotateX(&r, &id, rot.x);
    Mtx_Mul(&m, &r, &m);
    Mtx_RotateY(&r, &id, rot.y);
    Mtx_Mul(&m, &r, &m);
    Mtx_RotateZ(&r, &id, rot.z);
    Mtx_Mul(&m, &r, &m);

    const GAddr ownerAddr = c->obj ? c->obj : c->chr;
    BtlObj *owner = ownerAddr ? Port_Ptr<BtlObj>(ownerAddr) : nullptr;
    bool scaled = false;
    if (owner && c->scaleHeight != 0 && owner->param &&
        BtlCharApi_HasMemberUnk70(BtlCharApi_GetPlayer(owner->id))) {
        // Only the animated height is scaled, not x, z or the shake: an owner of height 2.2 gives
        // s of 2, so a y of 10 becomes 20.
        const f32 s = Port_Ptr<f32>(owner->param)[1] / F32(0x3F8CCCCC);  // height / 1.1
        m.m[3][0] = c->pose.pos[0] + posOfs.x;
        m.m[3][1] = (s * c->pose.pos[1]) + posOfs.y;
        m.m[3][2] = c->pose.pos[2] + posOfs.z;
        scaled = true;
    }
    if (!scaled)
        for (int k = 0; k < 3; ++k) m.m[3][k] = c->pose.pos[k] + posOfs[k];
    // Moves back along the camera's own rotated z axis, before the base is applied, so the shift
    // is made in the owner's space.
    if (c->scaleHeight == 2)
        for (int k = 0; k < 3; ++k) m.m[3][k] = m.m[3][k] - m.m[2][k] * F32(0x42500000);  // back 52.0

    Mtx_Mul(&m, &c->base, &m);
    Mtx_InverseRT(&m, &m);
    Vu0View_LoadMtx(&m);
    Mtx44 cm;
    // Inverting the view again gives the camera's world matrix, whose last row is the position the
    // stage trace needs.
    Mtx_InverseRT(&cm, &m);
    Vec4 camPos = cm.row[3];
    if (owner && BtlStage_IsReady()) {
        Vec4 focus, hit;
        BtlCharApi_GetCamUnk460(owner->id, &focus);
        // A hit between camera and owner moves the camera there and keeps its rotation. The view
        // matrix must then be rebuilt and loaded again, since the one loaded above holds the old
        // position.
        if (BtlCam_TraceStage(&hit, &camPos, &focus, nullptr, nullptr)) {
            cm.row[3] = hit;
            camPos = hit;
            Mtx_InverseRT(&m, &cm);
            Vu0View_LoadMtx(&m);
        }
    }
    c->view.world2view = m;
    c->view.world2view2 = m;
    View_UpdateMatrices(&c->view, &camPos);
    View_Apply(&c->view, 1);
    return 0;
}

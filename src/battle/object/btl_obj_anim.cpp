// Animation of battle objects: motion loading and checks, the two-layer player, sampling,
// blends, retargeting, root edits and the per-frame event pass.
#include "battle/object/btl_obj_anim.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "battle/object/btl_obj.h"
#include "maths/quat.h"
#include "port/core/log.h"
#include "sys/bpe.h"
#include "vu0/vec.h"

// Plays motions made of per-node key tracks on battle objects and turns their events into hit
// data. A play call decodes a motion into the layer's work buffer, or takes a model motion in
// place, checks it, and may rewrite its keys to suit the object's own rest pose. Sampling then
// writes each bound node's position and rotation for the current frame, and the event pass reads
// the same motion for the frames just crossed. Layer 0 owns the clock; layer 1 is only mixed in.
// The checks must come first, because the track readers use stored counts and offsets as they
// stand.
Vec4 gBtlResetVec;
// Rest positions indexed by node number, which BtlObjAnim_Retarget subtracts from the keys when
// its useTable argument is set.
f32 gBtlRefSkeleton[kBtlAnimNodes][3];

namespace {
constexpr f32 kBlendMin = F32(0x3D088888);  // 1/30 second
constexpr f32 kFps = F32(0x41F00000);       // 30
constexpr f32 kSmoothstepK = F32(0x40400000);    // 3 of the blend curve 3b^2 - 2b^3
constexpr f32 kFrameReachEps = F32(0x3C888888);  // 1/60: a frame counts once it is reached
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kRefPoseHeight = F32(0x3F8CCCCC);  // 1.1

u8 *P(GAddr a) { return Port_Ptr<u8>(a); }
// Multi-byte fields are copied out with memcpy, so a read needs no alignment and breaks no
// aliasing rule.
u16 Rd16(GAddr a) {
    u16 v;
    memcpy(&v, P(a), 2);
    return v;
}
u32 Rd32(GAddr a) {
    u32 v;
    memcpy(&v, P(a), 4);
    return v;
}
void Wr16(GAddr a, u16 v) { memcpy(P(a), &v, 2); }
void Wr32(GAddr a, u32 v) { memcpy(P(a), &v, 4); }
f32 RdF(GAddr a) { return f32::fromBits(Rd32(a)); }
void WrF(GAddr a, f32 v) { Wr32(a, v.bits); }
// The low word comes first. Packed rotations start 4 bytes into a track, so they are only sure of
// 4-byte alignment and are read as two words.
u64 Rd64(GAddr a) { return Rd32(a) | static_cast<u64>(Rd32(a + 4)) << 32; }
void Wr64(GAddr a, u64 v) {
    Wr32(a, static_cast<u32>(v));
    Wr32(a + 4, static_cast<u32>(v >> 32));
}

void Identity(Quat *q) { *q = Quat{kZero, kZero, kZero, kOne}; }

// Track layout.
bool RotOnly(GAddr track) { return Rd16(track) & 1; }
// A track opens with a 4-byte header: bit 0 of the first halfword marks a rotation-only track, and
// the second halfword is the key count.
int KeyCount(GAddr track) { return Rd16(track + 2); }
// A rotation-only track holds all its 8-byte packed rotations first and then one 16-bit frame
// number per key, 10 bytes a key. With 3 keys the rotations lie at 4, 12 and 20 and the frames at
// 28, 30 and 32.
GAddr RotKey(GAddr track, int j) { return track + 4 + 8u * static_cast<u32>(j); }
u32 RotFrame(GAddr track, int j) { return Rd16(track + 4 + 8u * static_cast<u32>(KeyCount(track)) + 2u * j); }
// A full key is 24 bytes: three position floats, the frame as a 32-bit word at 12 and the packed
// rotation at 16.
GAddr FullKey(GAddr track, int j) { return track + 4 + 24u * static_cast<u32>(j); }
u32 KeyFrame(GAddr track, int j) { return RotOnly(track) ? RotFrame(track, j) : Rd32(FullKey(track, j) + 12); }

// Decoded rotation keys by their packed bits. A key pair is decoded again every frame it spans,
// by every object playing the motion and by the counter rule's ghost of the same fighter; the
// decode is a function of the 64 bits alone, so a kept copy is the same quaternion bit for bit.
// Per thread: nothing is shared between two battles run side by side.
struct DecodedKey {
    u64 tag;  // the packed bits + 1 (a valid key has its top two bits clear); 0 empty
    Quat q;
};
constexpr int kDecodedKeyBits = 12;  // 4,096 slots: ten fighters' pairs of keys of 71 nodes fit
thread_local std::unique_ptr<DecodedKey[]> tDecoded;

// Looks the packed bits up in this thread's table and decodes only when the slot holds another
// key. Two keys that hash to one slot simply replace each other, which costs a decode but never
// gives a wrong rotation, since the tag holds the whole key.
void KeyRot(GAddr track, int j, Quat *q) {
    const u64 packed = Rd64(RotOnly(track) ? RotKey(track, j) : FullKey(track, j) + 16);
    if (packed >> 62) {  // never kept: the decode stops the game on it
        Quat_Unpack(q, packed);
        return;
    }
    // The table is made on first use. The trailing parentheses zero it, so every slot starts out
    // marked empty.
    if (!tDecoded) tDecoded.reset(new DecodedKey[1u << kDecodedKeyBits]());
    // The multiply spreads the key over 64 bits and the shift keeps the top 12, so the index
    // always lies within the 4,096 slots.
    DecodedKey &e = tDecoded[(packed * 0x9E3779B97F4A7C15ull) >> (64 - kDecodedKeyBits)];
    // Keys that get here are below 2^62, so adding 1 can neither overflow nor give the 0 that
    // marks an empty slot.
    if (e.tag != packed + 1) {
        Quat_Unpack(&e.q, packed);
        e.tag = packed + 1;
    }
    *q = e.q;
}
// Valid for full tracks only; a rotation-only track has no floats at these offsets.
void KeyPos(GAddr track, int j, Vec4 *p) {
    GAddr k = FullKey(track, j);
    *p = Vec4{RdF(k), RdF(k + 4), RdF(k + 8), kOne};
}

// Samples key j, key j + 1 or between them.
void SampleAt(GAddr track, bool full, int j, f32 t, int which, Vec4 *pos, Quat *rot) {
    // 0 means the frame is exactly on key j and 2 exactly on key j + 1. Neither reads the other
    // key, which lets a one-key track pass j = 0 with 0.
    if (which == 0 || which == 2) {
        int k = which == 0 ? j : j + 1;
        KeyRot(track, k, rot);
        if (full) KeyPos(track, k, pos);
        return;
    }
    Quat a, b;
    KeyRot(track, j, &a);
    KeyRot(track, j + 1, &b);
    Quat_Slerp(rot, &a, &b, t);
    if (!full) return;
    Vec4 p0, p1;
    KeyPos(track, j, &p0);
    KeyPos(track, j + 1, &p1);
    // Positions are interpolated linearly per axis, while the rotation above goes along the arc.
    for (int i = 0; i < 3; i++) (*pos)[i] = p0[i] + (p1[i] - p0[i]) * t;
    pos->w = kOne;
}

// Searches the keys from j0 for the pair holding f; false when none does.
bool Search(GAddr track, bool full, int j0, f32 f, u16 *cursor, Vec4 *pos, Quat *rot) {
    int count = KeyCount(track);
    // Stops one short of the last key because each step also reads key j + 1. The cursor is
    // written only on a hit, so a failed search leaves the caller's value alone.
    for (int j = j0; j < count - 1; j++) {
        f32 f0 = f32::fromUint(KeyFrame(track, j)), f1 = f32::fromUint(KeyFrame(track, j + 1));
        int which = -1;
        f32 t = kZero;
        // The equal case is tested first and the middle case needs f strictly between the two
        // frames, so two keys on the same frame never reach the division. Keys at 10 and 20 with f
        // = 15 give t = 0.5.
        if (f == f0) which = 0;
        else if (f0 < f && f < f1) which = 1, t = (f - f0) / (f1 - f0);
        else if (f == f1) which = 2;
        if (which < 0) continue;
        SampleAt(track, full, j, t, which, pos, rot);
        *cursor = static_cast<u16>(j);
        return true;
    }
    return false;
}

// Finds the key pair for frame f, starting at the pair used last time. In forward play the answer
// is usually that pair or the next, so long tracks are not scanned from the start each frame.
void SampleTrack(GAddr track, bool full, Vec4 *pos, Quat *rot, u16 *cursor, f32 f) {
    // A single key holds for every frame, and the pair search could never match it.
    if (KeyCount(track) == 1) {
        SampleAt(track, full, 0, kZero, 0, pos, rot);
        return;
    }
    // A cursor without a following key, such as one left by a longer track, starts over at the
    // first pair.
    if (*cursor >= KeyCount(track) - 1) *cursor = 0;
    if (Search(track, full, *cursor, f, cursor, pos, rot)) return;
    // The frame may have moved back, as after a loop, so the search is repeated from key 0. If
    // that fails too, the frame lies outside the keys and the shared reset vector supplies the
    // result.
    if (*cursor > 0 && Search(track, full, 0, f, cursor, pos, rot)) return;
    if (full) *pos = gBtlResetVec;
    *rot = Quat{gBtlResetVec.x, gBtlResetVec.y, gBtlResetVec.z, gBtlResetVec.w};
}

// The bound chain of an object, record by record.
template <class F>
void ForBounds(const BtlObj *obj, F f) {
    // The cap of 1,024 records ends the walk even if the chain does not.
    int n = 0;
    for (GAddr a = obj->bounds; a && n < 1024; n++) {
        const BtlBound *b = Port_Ptr<BtlBound>(a);
        f(b);
        // The link is a byte offset from the current record. The test comes after the callback, so
        // the final record is visited as well.
        if (b->last || b->next <= 0) break;
        a += static_cast<u32>(b->next);
    }
}

// The first record for the node wins. The walk has no early exit, so the callback ignores later
// matches; the result is null when the node is not bound.
const BtlBound *FindBound(const BtlObj *obj, int node) {
    const BtlBound *found = nullptr;
    ForBounds(obj, [&](const BtlBound *b) {
        if (!found && b->node == node) found = b;
    });
    return found;
}

// Without a model the height counts as 1, which keeps the height ratios in BtlObjAnim_Retarget
// defined.
f32 ModelHeight(const BtlObj *obj) { return obj->mdl.model ? RdF(obj->mdl.model + 116) : kOne; }

// A pose from a layer's track of a node (rest and identity without one).
void SampleLayerNode(BtlObjLayer *l, int node, const Vec4 &rest, f32 t, Vec4 *pos, Quat *rot) {
    GAddr tr = BtlObjAnim_Track(l->data, node);
    if (!tr) {
        *pos = rest;
        Identity(rot);
        return;
    }
    // A rotation-only track says nothing about position, so the node keeps its rest position. The
    // cursor is kept per layer and node, as the two layers run through different keys.
    if (RotOnly(tr)) {
        BtlObjAnim_SampleRot(tr, rot, &l->cursor[node], t);
        *pos = rest;
    } else {
        BtlObjAnim_SamplePosRot(tr, pos, rot, &l->cursor[node], t);
    }
}

BobjWork *WorkOf(BtlObj *obj) { return obj->charaWork ? Port_Ptr<BobjWork>(obj->charaWork) : nullptr; }

struct Event {
    u64 attr;
    u32 frame, shape, arg;
};
Event EventAt(GAddr motion, int i) {
    // The 16-byte event records follow the motion header directly. The shape field is a word
    // offset from the start of the motion, with 0 for none.
    GAddr e = motion + kBtlMotionHeader + 16u * static_cast<u32>(i);
    return Event{Rd32(e) | static_cast<u64>(Rd32(e + 4)) << 32, Rd16(e + 8), Rd16(e + 10), Rd32(e + 12)};
}
// The count is a single byte, so a motion has at most 255 events.
int EventCount(GAddr motion) { return P(motion)[1]; }
}  // namespace

// The header holds one 16-bit offset per node from byte 6, counted in 4-byte words from the start
// of the motion. 0 means the node has no track, and callers get 0 for a missing motion or a node
// outside the table too.
GAddr BtlObjAnim_Track(GAddr motion, int node) {
    if (!motion || node < 0 || node >= kBtlAnimNodes) return 0;
    u16 a = Rd16(motion + 6 + 2u * node);
    return a ? motion + 4u * a : 0;
}

// Repairs the motion in place instead of refusing it: bad events are cut and bad tracks have their
// offset zeroed, so those nodes fall back to rest. It returns 0 only when the data is shorter than
// the header.
int BtlObjAnim_CheckMotion(GAddr motion, u32 size) {
    if (size < static_cast<u32>(kBtlMotionHeader)) return 0;
    // Events past the end are cut; a shape that leaves the motion is taken as none.
    u32 fit = (size - kBtlMotionHeader) / 16;
    if (EventCount(motion) > static_cast<int>(fit)) P(motion)[1] = static_cast<u8>(fit);
    for (int i = 0; i < EventCount(motion); i++) {
        GAddr e = motion + kBtlMotionHeader + 16u * static_cast<u32>(i);
        // A shape is seven floats, 28 bytes, and must end within the motion. With size 1000 the
        // last offset allowed is 243, since 4 * 243 + 28 = 1000.
        if (4u * Rd16(e + 10) + 28 > size) Wr16(e + 10, 0);
    }
    s64 s = size;
    s64 from[kBtlAnimNodes] = {}, to[kBtlAnimNodes] = {};
    for (int node = 0; node < kBtlAnimNodes; node++) {
        GAddr at = motion + 6 + 2u * node;
        s64 a = Rd16(at);
        if (!a) continue;
        // With 71 nodes the offset table ends at byte 6 + 2 * 71 = 148, which is word 37, so a
        // lower offset would point into the table. The second test leaves room for the 4-byte
        // track header read next.
        bool drop = a < 37 || s - 4 < 4 * a;
        if (!drop) {
            GAddr tr = motion + 4u * static_cast<u32>(a);
            s64 count = KeyCount(tr);
            bool rotOnly = RotOnly(tr);
            // The size follows from the two key layouts plus the header: 5 full keys need 24 * 5 +
            // 4 = 124 bytes. This has to pass before the loop below may read the keys.
            drop = count == 0 || s - 4 * a < (rotOnly ? 10 : 24) * count + 4;
            // Tests the high word of each packed rotation. A value above 0x3FFFFFFF has one of the
            // top two bits set, which KeyRot would hand to a decode that stops the game.
            for (int j = 0; !drop && j < count; j++)
                drop = Rd32((rotOnly ? RotKey(tr, j) : FullKey(tr, j) + 16) + 4) > 0x3FFFFFFF;
            from[node] = 4 * a, to[node] = 4 * a + (rotOnly ? 10 : 24) * count + 4;
        }
        // Equal bounds mark the node as having no track, so the overlap pass skips it.
        if (drop) Wr16(at, 0), from[node] = to[node] = 0;
    }
    // The root edits and retargeting rewrite keys in place: a track that runs into the event
    // table or into another track (other than one it shares whole) would have its counts and
    // offsets rewritten after these checks, so it is dropped too.
    s64 events = kBtlMotionHeader + 16 * static_cast<s64>(EventCount(motion));
    // Verdicts are collected first and applied afterwards, so the outcome does not depend on node
    // order: of two tracks that overlap, both go.
    bool bad[kBtlAnimNodes] = {};
    for (int i = 0; i < kBtlAnimNodes; i++) {
        if (from[i] == to[i]) continue;
        bad[i] = from[i] < events;
        // Ranges are half open, and an equal start counts as sharing. Tracks at 200-324 and
        // 300-424 clash, while 200-324 and 324-424 only touch and are kept.
        for (int j = 0; j < kBtlAnimNodes && !bad[i]; j++)
            bad[i] = j != i && from[j] != to[j] && from[j] != from[i] && from[i] < to[j] && from[j] < to[i];
    }
    for (int i = 0; i < kBtlAnimNodes; i++)
        if (bad[i]) Wr16(motion + 6 + 2u * i, 0);
    return 1;
}

// Gives a checked motion by number or 0. Model motions are used where they lie in the model file
// and need no buffer; the others are unpacked into the caller's buffer, whose former motion is
// lost even if the check then fails.
GAddr BtlObjAnim_Load(BtlObj *obj, GAddr buffer, int n, u32 *size) {
    if (n >= kBtlAnimModelFirst && n <= kBtlAnimModelLast) {
        int k = n - kBtlAnimModelFirst;
        GAddr m = obj->tbl.modelAnims[k];
        // For a model motion the reported size is just 1, not a byte count.
        if (size) *size = 1;
        if (!m || !BtlObjAnim_CheckMotion(m, obj->tbl.modelAnimSize[k])) return 0;
        return m;
    }
    // Numbers past the model motions name nothing.
    if (n < 0 || n >= kBtlAnimCount || !buffer) return 0;
    GAddr packed = obj->tbl.anims[n];
    if (!packed) return 0;
    // The first word of a packed motion is its decoded length, so an oversized one is refused
    // before anything is written.
    u32 decoded = Rd32(packed);
    if (decoded > static_cast<u32>(kBobjLayerBytes)) {
        Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
                 "qor: motion %d of character %d decodes to %u bytes, more than its %d-byte buffer; not played\n", n,
                 obj->chara, decoded, kBobjLayerBytes);
        return 0;
    }
    u32 s = 0;
    // The check uses the length the decoder reports, not the one stated in the packed header.
    Bpe_Decode(packed, buffer, kBobjLayerBytes, &s);
    if (size) *size = s;
    if (!BtlObjAnim_CheckMotion(buffer, s)) return 0;
    return buffer;
}

// The radii in BtlObjAnim_UpdateEvents are multiplied by hit.scale, so it must start at one.
void BtlObjAnim_Init(BtlObj *obj) {
    obj->anim.step = BtlObj_GetUnk44FC4();
    Identity(&obj->look.rot2);
    Identity(&obj->look.target[0]);
    Identity(&obj->look.target[1]);
    obj->hit.scale = kOne;
}

int BtlObjAnim_Play(BtlObj *obj, int layer, int n, int reset) {
    BtlObjAnim *an = &obj->anim;
    BtlObjLayer *l = &an->layer[layer & 1];
    BobjWork *w = WorkOf(obj);
    // An object without a per-character work has no buffer to decode into: no motion.
    GAddr m = w ? BtlObjAnim_Load(obj, Port_Addr(w->layer[layer & 1]), n, nullptr) : 0;
    // Stored even when loading failed. A zero here makes sampling and the event pass leave the
    // object alone instead of reading a buffer that may be half replaced.
    l->data = m;
    if (!m) return 0;
    an->manual = 1;
    l->id = static_cast<u16>(n);
    l->length = f32::fromUint(Rd16(m + 2));
    // Only layer 0 drives the clock, so starting a motion on layer 1 leaves the frame alone.
    // Without reset the frame carries over but is held to the new length: frame 50 in a motion of
    // length 30 becomes 30.
    if ((layer & 1) == 0) {
        obj->hit.node = 3;
        if (reset) {
            an->frame = an->prevFrame = kZero;
        } else {
            if (an->frame > l->length) an->frame = l->length;
            if (an->prevFrame > l->length) an->prevFrame = l->length;
        }
    }
    // The cursors index the keys of the previous motion and mean nothing in this one.
    memset(l->cursor, 0, sizeof l->cursor);
    if (w->retarget) BtlObjAnim_Retarget(m, obj, obj, 0, 1);
    return 1;
}

// Plays a motion from another object's tables on this one. A packed motion is decoded into this
// object's own buffer, so the retargeting that always follows does not alter the other object's
// playing copy.
void BtlObjAnim_PlayFrom(BtlObj *obj, BtlObj *other, int n, int useTable) {
    BtlObjAnim *an = &obj->anim;
    BtlObjLayer *l = &an->layer[0];
    BobjWork *w = WorkOf(obj);
    GAddr m = w && other ? BtlObjAnim_Load(other, Port_Addr(w->layer[0]), n, nullptr) : 0;
    l->data = m;
    obj->hit.node = 3;
    if (!m) return;
    an->manual = 1;
    l->id = static_cast<u16>(n);
    l->length = f32::fromUint(Rd16(m + 2));
    an->frame = an->prevFrame = kZero;
    memset(l->cursor, 0, sizeof l->cursor);
    BtlObjAnim_Retarget(m, obj, other, useTable, 0);
}

// BtlObjAnim_Play sets manual, so it is cleared afterwards. If the motion did not load, mode
// becomes 0 and BtlObjAnim_Step does not move the clock.
void BtlObjAnim_PlayAuto(BtlObj *obj, int n, int mode) {
    int ok = BtlObjAnim_Play(obj, 0, n, 1);
    obj->anim.manual = 0;
    obj->anim.mode = ok ? static_cast<u32>(mode) : 0;
}

void BtlObjAnim_PlayModel(BtlObj *obj, int n, int mode) {
    if (n < 0 || n > 7) return;
    BtlObjAnim *an = &obj->anim;
    BtlObjLayer *l = &an->layer[0];
    // No buffer is passed because model motions are used in place. The id stored below is the
    // small number n, not the shifted one given to the loader.
    GAddr m = BtlObjAnim_Load(obj, 0, kBtlAnimModelFirst + n, nullptr);
    l->data = m;
    if (!m) {
        an->mode = 0;
        return;
    }
    l->id = static_cast<u16>(n);
    an->frame = an->prevFrame = kZero;
    l->length = f32::fromUint(Rd16(m + 2));
    an->mode = static_cast<u32>(mode);
    memset(l->cursor, 0, sizeof l->cursor);
}

void BtlObjAnim_PromoteLayer(BtlObj *obj) {
    BtlObjAnim *an = &obj->anim;
    BtlObjLayer *l0 = &an->layer[0], *l1 = &an->layer[1];
    BobjWork *w = WorkOf(obj);
    // Only the work's own buffers are copied whole; a model motion is taken by address.
    if (w && l1->data == Port_Addr(w->layer[1])) {
        // Offsets inside a motion are relative to its start, so the copy works at its new address.
        // Any retargeting already done to the keys comes along with it.
        memcpy(w->layer[0], w->layer[1], kBobjLayerBytes);
        l0->data = Port_Addr(w->layer[0]);
    } else {
        l0->data = l1->data;
    }
    l0->id = l1->id;
    l0->length = l1->length;
    an->frame = an->prevFrame = kZero;
    memset(l0->cursor, 0, sizeof l0->cursor);
}

void BtlObjAnim_Step(BtlObj *obj) {
    BtlObjAnim *an = &obj->anim;
    f32 len = an->layer[0].length;
    // Mode 2 loops. Reaching the end sets both frames to 0 and drops the overshoot, so the event
    // pass sees no span running backwards: with length 30 and step 1, frame 29 is followed by 0.
    // Mode 1 instead stops and holds the last frame.
    if (an->mode == 2) {
        an->prevFrame = an->frame;
        an->frame += an->step;
        if (len <= an->frame) an->frame = an->prevFrame = kZero;
    } else if (an->mode == 1) {
        an->prevFrame = an->frame;
        an->frame += an->step;
        if (len <= an->frame) {
            an->mode = 0;
            an->frame = an->prevFrame = len;
        }
    }
}

void BtlObjAnim_SetStep(BtlObj *obj, f32 step) { obj->anim.step = step; }
int BtlObjAnim_GetMode(BtlObj *obj) { return static_cast<int>(obj->anim.mode); }

void BtlObjAnim_StartBlend(BtlObj *obj, f32 seconds) {
    BtlObjAnim *an = &obj->anim;
    // A blend of one frame or less is no blend at all.
    if (seconds <= kBlendMin) {
        an->blend = kZero;
        an->blendStep = kOne;
        return;
    }
    an->blend = kOne;
    // The weight starts at 1 and the step is sized for 30 frames a second: 0.2 seconds is 6
    // frames, so 1/6 per frame.
    an->blendStep = kOne / (seconds * kFps);
    ForBounds(obj, [&](const BtlBound *b) {
        // Keeps the pose now on the nodes as the blend's source. This must happen before the next
        // sampling pass overwrites it.
        if (BObjNode *n = BtlObj_GetNode(obj, b->node)) {
            n->fromPos = n->unk90;
            n->fromRot = n->rot;
        }
    });
}

// Frees the table of the calling thread only. KeyRot makes a new one when needed, so the only cost
// is decoding again.
void BtlObjAnim_ForgetDecodedKeys() { tDecoded.reset(); }

// Position is never written here, so this also works on rotation-only tracks.
// BtlObjAnim_SamplePosRot needs a full track.
void BtlObjAnim_SampleRot(GAddr track, Quat *rot, u16 *cursor, f32 f) {
    Vec4 unused;
    SampleTrack(track, false, &unused, rot, cursor, f);
}

void BtlObjAnim_SamplePosRot(GAddr track, Vec4 *pos, Quat *rot, u16 *cursor, f32 f) {
    SampleTrack(track, true, pos, rot, cursor, f);
}

void BtlObjAnim_SamplePose(BtlObj *obj) { BtlObjAnim_SamplePoseOf(obj, nullptr); }

// Writes the local pose of each bound node from layer 0, mixes in layer 1, then blends from the
// pose saved by BtlObjAnim_StartBlend. The want bytes follow the order of the bound chain, not
// node numbers.
void BtlObjAnim_SamplePoseOf(BtlObj *obj, const u8 *want) {
    BtlObjAnim *an = &obj->anim;
    BtlObjLayer *l0 = &an->layer[0], *l1 = &an->layer[1];
    if (!l0->data) return;
    f32 b = an->blend, w = kZero;
    // Smooths the linear weight so the blend eases in and out: 1 stays 1, 0.5 stays 0.5, and 0.25
    // becomes 0.1875 - 0.03125 = 0.15625.
    if (b > kZero) w = b * b * kSmoothstepK - kTwo * b * b * b;
    bool mix = l1->data && an->mix > kZero;
    f32 t1 = an->frame;
    // Layer 1 is stretched over layer 0 so that both end together: lengths 40 and 20 at frame 10
    // sample layer 1 at frame 5.
    if (mix && l1->length != l0->length) {
        t1 = an->frame * (l1->length / l0->length);
        if (t1 > l1->length) t1 = l1->length;
    }
    int index = 0;
    ForBounds(obj, [&](const BtlBound *bd) {
        BObjNode *n = BtlObj_GetNode(obj, bd->node);
        // The index must advance for every record, including those whose node does not exist, so
        // this test comes before the null test.
        if (want && !want[index++]) return;
        if (!n) return;
        n->flags &= ~1u;
        Quat rot;
        // Motions have track slots for nodes 0 to 70 only.
        if (bd->node > 70) {
            n->unk90 = bd->rest;
            Identity(&rot);
        } else {
            SampleLayerNode(l0, bd->node, bd->rest, an->frame, &n->unk90, &rot);
            if (mix) {
                Vec4 tp;
                Quat tr;
                SampleLayerNode(l1, bd->node, bd->rest, t1, &tp, &tr);
                // The operand order differs between these two calls: layer 1 comes first for the
                // position and second for the rotation.
                Vec4_Lerp(&n->unk90, &tp, &n->unk90, an->mix);
                n->unk90.w = kOne;
                Quat_Slerp(&rot, &rot, &tr, an->mix);
            }
        }
        // The root is left out of the blend, so it takes its position and rotation from the motion
        // at once.
        if (bd->node != 0 && w > kZero) {
            Vec4_Lerp(&n->unk90, &n->fromPos, &n->unk90, w);
            n->unk90.w = kOne;
            Quat from{n->fromRot.x, n->fromRot.y, n->fromRot.z, n->fromRot.w};
            Quat_Slerp(&rot, &rot, &from, w);
        }
        n->rot = Vec4{rot.x, rot.y, rot.z, rot.w};
    });
}

// Moves each position key from a reference skeleton to this object's rest pose. The reference is
// the shared table, the bound reference pose or the other object's rest positions, in that order.
// Keys are rewritten in place, so a second pass over the same keys would shift them again.
void BtlObjAnim_Retarget(GAddr motion, BtlObj *obj, BtlObj *other, int useTable, int useOwn) {
    if (!motion) return;
    f32 height = ModelHeight(obj);
    bool own = useOwn && !useTable && obj->tbl.refPose;
    ForBounds(obj, [&](const BtlBound *b) {
        if (b->node > 70) return;
        GAddr tr = BtlObjAnim_Track(motion, b->node);
        if (!tr || RotOnly(tr)) return;
        f32 ref[3], s;
        if (useTable) {
            for (int k = 0; k < 3; k++) ref[k] = gBtlRefSkeleton[b->node][k];
            s = height;
        } else if (own) {
            for (int k = 0; k < 3; k++) ref[k] = RdF(obj->tbl.refPose + 12u * b->node + 4u * k);
            s = height / kRefPoseHeight;
        } else {
            const BtlBound *ob = other ? FindBound(other, b->node) : nullptr;
            // Without a reference position for this node its keys stay as they are.
            if (!ob) return;
            for (int k = 0; k < 3; k++) ref[k] = ob->rest[k];
            s = height / ModelHeight(other);
        }
        for (int j = 0; j < KeyCount(tr); j++) {
            GAddr k = FullKey(tr, j);
            // Only the vertical offset is scaled by height; x and z are just shifted. With
            // reference y 8, rest y 10 and scale 1.2, a key at 9 becomes (9 - 8) * 1.2 + 10 =
            // 11.2.
            WrF(k, (RdF(k) - ref[0]) + b->rest.x);
            WrF(k + 4, (RdF(k + 4) - ref[1]) * s + b->rest.y);
            WrF(k + 8, (RdF(k + 8) - ref[2]) + b->rest.z);
        }
    });
}

void BtlObjAnim_ZeroRootAxes(GAddr motion, int x, int y, int z) {
    GAddr tr = BtlObjAnim_Track(motion, 0);
    if (!tr || RotOnly(tr)) return;
    int flags[3] = {x, y, z};
    for (int j = 0; j < KeyCount(tr); j++)
        for (int c = 0; c < 3; c++)
            if (flags[c]) WrF(FullKey(tr, j) + 4u * c, kZero);
}

void BtlObjAnim_RebaseRoot(GAddr motion) {
    GAddr tr = BtlObjAnim_Track(motion, 0);
    if (!tr || RotOnly(tr)) return;
    // Copied out first because the loop overwrites key 0 at once. Root x keys of 5, 7 and 9 become
    // 0, 2 and 4.
    f32 first[3] = {RdF(FullKey(tr, 0)), RdF(FullKey(tr, 0) + 4), RdF(FullKey(tr, 0) + 8)};
    for (int j = 0; j < KeyCount(tr); j++)
        for (int c = 0; c < 3; c++) WrF(FullKey(tr, j) + 4u * c, RdF(FullKey(tr, j) + 4u * c) - first[c]);
}

// Overwrites every rotation key with the packed identity in either track form; positions and frame
// numbers stay.
void BtlObjAnim_ClearNodeRot(GAddr motion, int node) {
    GAddr tr = BtlObjAnim_Track(motion, node);
    if (!tr) return;
    for (int j = 0; j < KeyCount(tr); j++) Wr64(RotOnly(tr) ? RotKey(tr, j) : FullKey(tr, j) + 16, kBtlIdentityRot);
}

int BtlObjAnim_MaskToNode(u32 mask) {
    // The two arrays run in parallel, and their order sets the priority when several bits are set.
    // Bits 6 to 8 come before 4 and 5, so a mask with bits 4 and 6 gives node 19, not 14. The
    // result 0 stands both for bit 15 and for no match.
    static const u8 kBits[] = {0, 1, 2, 3, 6, 7, 8, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    static const u8 kNodes[] = {3, 4, 10, 11, 19, 20, 21, 14, 15, 33, 34, 35, 46, 64, 65, 0, 31, 45, 54};
    for (size_t i = 0; i < sizeof kBits; i++)
        if (mask & 1u << kBits[i]) return kNodes[i];
    return 0;
}

// Works in two passes over the events: the first pairs begin and end events into hit windows and
// picks the live one, the second collects the events whose frame was crossed since the last step.
void BtlObjAnim_UpdateEvents(BtlObj *obj) {
    BtlObjHit *h = &obj->hit;
    h->nodeMask = 0;
    h->hitCount = 0;
    h->hitIndex = -1;
    GAddr m = obj->anim.layer[0].data;
    if (!m) return;
    // The small addition makes a frame count as reached despite rounding: 9.99 is taken as 10.
    int cur = (obj->anim.frame + kFrameReachEps).toInt();
    int prev = (obj->anim.prevFrame + kFrameReachEps).toInt();
    // When the clock has not reached a new whole frame the span still covers one frame, so events
    // on the current frame keep being reported.
    int o = cur == prev ? prev - 1 : prev;
    int count = EventCount(m);
    if (!count) {
        h->eventCount = 0;
        return;
    }
    int begins = 0, ends = 0;
    bool taken = false;
    Event open{};
    for (int i = 0; i < count; i++) {
        Event e = EventAt(m, i);
        if (e.attr & 1) {
            open = e;
            begins++;
        }
        if (!(e.attr & 2)) continue;
        // An end event that does not match exactly one open begin only advances the count. For
        // begin, begin, end, end, the first end is passed over and the second closes the later
        // begin.
        if (begins != ends + 1) {
            ends++;
            continue;
        }
        h->hitCount++;
        // The window is live if any part of it falls in the span just crossed. With begin 10 and
        // end 14, moving from 13 to 15 still hits, while 14 to 15 does not. The first live window
        // wins.
        if (!taken && static_cast<int>(open.frame) <= cur && o < static_cast<int>(e.frame)) {
            taken = true;
            f32 sz[7] = {};
            if (open.shape)
                for (int k = 0; k < 7; k++) sz[k] = RdF(m + 4u * open.shape + 4u * k);
            h->x = sz[0], h->y = sz[1], h->z = sz[2];
            // Only the radii take the object's scale; the offsets above are used as stored. The
            // fourth float is not used.
            h->r0 = sz[4] * h->scale, h->r1 = sz[5] * h->scale, h->r2 = sz[6] * h->scale;
            h->hitIndex = static_cast<s8>(ends);
            h->nodeMask = open.arg;
            h->sphere = (open.attr >> 32) & 1;
        }
        ends = begins;
    }
    // With no live window the index is negative and tells how many begins have passed: begins at 5
    // and 20 with the clock at 12 give -2. The early break relies on events being stored in frame
    // order.
    if (h->hitCount > 0 && !taken) {
        h->hitIndex = -1;
        for (int i = 0; i < count; i++) {
            Event e = EventAt(m, i);
            if (!(e.attr & 1)) continue;
            if (static_cast<int>(e.frame) > cur) break;
            h->hitIndex--;
        }
    }
    int n = 0;
    for (int i = 0; i < count && n < 8; i++) {
        Event e = EventAt(m, i);
        // Takes events after o and up to the current frame. The lower bound applies only once o is
        // above 0, so events on frame 0 are not lost when play starts.
        if (static_cast<int>(e.frame) > cur || (o > 0 && static_cast<int>(e.frame) <= o)) continue;
        int k = 0;
        while (k < n && h->event[k] != e.attr) k++;
        // Events with the same attribute share one slot and their arguments are merged, so the
        // eight slots hold distinct attributes.
        if (k < n) {
            h->eventArg[k] |= e.arg;
        } else {
            h->event[n] = e.attr;
            h->eventArg[n] = e.arg;
            n++;
        }
    }
    h->eventCount = static_cast<s8>(n);
    u32 parts = 0;
    bool any = false;
    for (int k = 0; k < n; k++)
        if (h->event[k] & 1ull << 34) any = true, parts |= h->eventArg[k];
    // Without such an event the node keeps its last value, which starting a layer 0 motion sets to
    // 3.
    if (any) h->node = BtlObjAnim_MaskToNode(parts);
}

int BtlObjAnim_TestEvent(BtlObj *obj, u64 mask) {
    for (int k = 0; k < obj->hit.eventCount && k < 8; k++)
        if (obj->hit.event[k] & mask) return 1;
    return 0;
}

u32 BtlObjAnim_GetEventArg(BtlObj *obj, u64 mask) {
    u32 arg = 0;
    for (int k = 0; k < obj->hit.eventCount && k < 8; k++)
        if (obj->hit.event[k] & mask) arg |= obj->hit.eventArg[k];
    return arg;
}

// Answers one question about the matching events of a whole motion, not only those due now. With
// matches at 5, 12 and 20 and the clock at 12, the next is 20, one is later and two are not. Frame
// queries give -1 when nothing matches.
int BtlObjAnim_QueryEvent(BtlObj *obj, u64 mask, int layer, int what) {
    GAddr m = obj->anim.layer[layer & 1].data;
    if (!m) return 0;
    // This is layer 0's clock for either layer, without the length scaling that sampling applies
    // to layer 1.
    f32 t = obj->anim.frame;
    int first = -1, later = -1, last = -1, count = 0, nLater = 0, nBefore = 0;
    u32 firstArg = 0, laterArg = 0, lastArg = 0;
    for (int i = 0; i < EventCount(m); i++) {
        Event e = EventAt(m, i);
        if (!(e.attr & mask)) continue;
        if (!count) first = static_cast<int>(e.frame), firstArg = e.arg;
        count++;
        last = static_cast<int>(e.frame), lastArg = e.arg;
        if (f32::fromUint(e.frame) > t) {
            if (!nLater) later = static_cast<int>(e.frame), laterArg = e.arg;
            nLater++;
        } else {
            nBefore++;
        }
    }
    switch (what) {
    case 0: return first;
    case 1: return later;
    case 2: return last;
    case 3: return count;
    case 4: return nLater;
    case 5: return nBefore;
    case 6: return static_cast<int>(firstArg);
    case 7: return static_cast<int>(laterArg);
    case 8: return static_cast<int>(lastArg);
    default: return 0;
    }
}

GAddr BtlObj_FindBound(BtlObj *obj, int node) { return Port_Addr(FindBound(obj, node)); }

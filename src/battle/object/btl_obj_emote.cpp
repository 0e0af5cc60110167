// Emote poses: the program's own 28 emote motions (built once from a small table of swinging
// bones), and the drawing of a fighter once in an emote pose, leaving its matrices as they were.
#include <cstring>

#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "maths/mathf.h"
#include "maths/quat.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr int kEmotes = 28;
constexpr int kEmoteBytes = 4096;
constexpr int kKeyStep = 5;  // frames between keys
constexpr f32 kTwoPi = F32(0x40C90FDB);
constexpr f32 kEmoteBlendFrames = F32(0x40C00000);  // 6
constexpr f32 kSmoothstepK = F32(0x40400000);       // 3 of the blend curve 3b^2 - 2b^3
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kHeightRef = F32(0xC12170A3);  // -10.09: rest height of node 2 the emotes were made for
// Models with a deeper tree or more nodes than these limits are drawn without the emote.
constexpr int kStackMax = 64;
constexpr int kNodesMax = 128;

// One swinging bone: about axis (0 x, 1 y, 2 z) by amp thousandths of a turn, period frames.
struct Swing {
    // The amplitude is signed and reached on both sides: 250 swings a quarter turn each way.
    u8 node, axis;
    s16 amp;
    // A period of 0 marks an unused entry. A phase of 2 starts the swing at its peak, because two
    // eighths are a quarter of the sine.
    u8 period, phase;  // phase in eighths of a period
};
// An emote: its length, up to four swings and a bounce of node 2 (tenths of a unit, up).
struct EmoteDef {
    u16 length;
    s8 bounce;
    Swing swings[4];
};
// Nodes: 2 the body, 17 the head, 19..21 one arm, 33..35 the other.
const EmoteDef kDefs[kEmotes] = {
    {60, 0, {{19, 2, 180, 20, 0}, {20, 0, 80, 20, 2}, {17, 1, 30, 30, 0}}},                        // 1 wave
    {45, 0, {{17, 0, 60, 15, 0}}},                                                                 // 2 nod
    {45, 0, {{17, 1, 70, 15, 0}}},                                                                 // 3 shake head
    {60, 4, {{19, 2, 250, 30, 2}, {33, 2, -250, 30, 2}}},                                          // 4 arms up
    {40, 0, {{2, 0, 40, 40, 2}, {17, 0, 40, 40, 2}}},                                              // 5 bow
    {60, 2, {{2, 1, 50, 20, 0}, {19, 0, 100, 20, 0}, {33, 0, -100, 20, 0}}},                       // 6 dance
    {50, 0, {{20, 0, 150, 10, 0}, {34, 0, 150, 10, 4}}},                                           // 7 clap
    {60, 0, {{19, 1, 120, 60, 0}, {33, 1, -120, 60, 0}, {17, 2, 30, 60, 2}}},                      // 8 shrug
    {45, 6, {{2, 0, -30, 15, 0}}},                                                                 // 9 hop
    {60, 0, {{19, 2, 200, 60, 2}, {20, 0, 200, 60, 2}}},                                           // 10 salute
    {60, 0, {{17, 2, 50, 30, 0}, {2, 2, 20, 30, 0}}},                                              // 11 sway
    {40, 0, {{19, 0, -200, 40, 2}, {20, 0, 120, 20, 0}}},                                          // 12 point
    {60, 3, {{19, 2, 220, 15, 0}, {33, 2, -220, 15, 4}}},                                          // 13 cheer
    {60, 0, {{2, 1, 120, 60, 0}}},                                                                 // 14 turn
    {45, 0, {{33, 2, -180, 15, 0}, {34, 0, 90, 15, 2}}},                                           // 15 beckon
    {60, 0, {{17, 0, -50, 60, 2}, {19, 0, 60, 30, 0}, {33, 0, 60, 30, 0}}},                        // 16 look up
    {50, 0, {{2, 0, 60, 50, 2}, {19, 0, 90, 25, 0}}},                                              // 17 taunt
    {60, 5, {{19, 2, 160, 20, 0}, {33, 2, -160, 20, 0}, {2, 1, 40, 20, 2}}},                       // 18 jump for joy
    {45, 0, {{20, 1, 150, 15, 0}}},                                                                // 19 flex
    {60, 0, {{17, 1, 40, 20, 0}, {19, 0, 40, 20, 4}, {33, 0, 40, 20, 0}}},                         // 20 look around
    {40, 0, {{2, 2, 60, 40, 0}, {17, 2, -40, 40, 0}}},                                             // 21 lean
    {60, 0, {{19, 1, 200, 30, 0}, {33, 1, -200, 30, 0}}},                                          // 22 stretch
    {45, 2, {{2, 0, 30, 15, 0}, {17, 0, 30, 15, 0}}},                                              // 23 laugh
    {60, 0, {{20, 0, 100, 12, 0}, {19, 2, 100, 60, 2}}},                                           // 24 fist pump
    {50, 0, {{17, 0, 80, 50, 2}, {2, 0, 50, 50, 2}}},                                              // 25 sigh
    {60, 0, {{34, 0, 120, 20, 0}, {33, 2, -120, 60, 2}}},                                          // 26 thumbs up
    {45, 0, {{19, 2, 120, 9, 0}, {33, 2, -120, 9, 0}}},                                            // 27 shiver
    {90, 5, {{19, 2, 260, 30, 2}, {33, 2, -260, 30, 2}, {2, 1, 60, 45, 0}, {17, 0, -40, 30, 2}}},  // 28 celebrate
};

// Process lifetime: the emote motions, built on first use (the same bytes every time).
alignas(16) u8 sEmoteData[kEmotes][kEmoteBytes];
// Filled by Build, so it is valid only after BuildAll has run.
u32 sEmoteSize[kEmotes];

// Copying by memcpy allows writes at addresses that are not aligned for the type.
void Wr16(u8 *p, u16 v) { memcpy(p, &v, 2); }
void Wr32(u8 *p, u32 v) { memcpy(p, &v, 4); }

// The rotation of a swing at frame f.
u64 SwingRot(const Swing &s, int f) {
    // For amp 250, period 30 and phase 2, frame 0 gives sin(pi/2) = 1 and a turn of 90 degrees;
    // frame 15 gives -90.
    f32 phase = kTwoPi * (f32::fromInt(f) / f32::fromInt(s.period) + f32::fromInt(s.phase) / f32::fromInt(8));
    f32 angle = kTwoPi * f32::fromInt(s.amp) / f32::fromInt(1000) * Mathf_Sin(phase);
    f32 ax[3] = {kZero, kZero, kZero};
    ax[s.axis] = kOne;
    Quat q;
    Quat_FromAxisAngle(&q, ax[0], ax[1], ax[2], angle);
    return Quat_Pack(&q);
}

// Writes one motion: the length at byte 2, a table of track positions from byte 6 with one entry
// per node, then the tracks. The largest, emote 28, has 19 keys and needs 3 * 196 + 460 = 1048
// bytes after the header, so a longer or richer emote must be checked against kEmoteBytes.
void Build(int e) {
    const EmoteDef &d = kDefs[e];
    u8 *m = sEmoteData[e];
    memset(m, 0, kEmoteBytes);
    Wr16(m + 2, d.length);
    // The extra key covers the last frame too: a length of 60 gives 13 keys, at 0, 5 and so on up
    // to 60. Lengths should be multiples of 5, or the end has no key.
    int keys = d.length / kKeyStep + 1;
    u32 at = kBtlMotionHeader;
    for (const Swing &s : d.swings) {
        if (!s.period || s.node == 2) continue;
        // Positions are stored in units of 4 bytes. There is one entry per node, so a second swing
        // for the same node would replace the first.
        Wr16(m + 6 + 2 * s.node, static_cast<u16>(at / 4));
        // Flag 1 marks a track with rotations only: 8 bytes per key, followed by the 2-byte frame
        // numbers.
        Wr16(m + at, 1);
        Wr16(m + at + 2, static_cast<u16>(keys));
        for (int k = 0; k < keys; k++) {
            u64 r = SwingRot(s, k * kKeyStep);
            memcpy(m + at + 4 + 8 * k, &r, 8);
            Wr16(m + at + 4 + 8 * keys + 2 * k, static_cast<u16>(k * kKeyStep));
        }
        // Rounded up to a multiple of 4, because the table cannot express other positions.
        at = (at + 4 + 10 * keys + 3) & ~3u;
    }
    // Node 2: a full track that bounces and may turn.
    const Swing *body = nullptr;
    for (const Swing &s : d.swings)
        if (s.period && s.node == 2) body = &s;
    // This track is written for every emote, with the identity rotation if no swing names node 2.
    // Its flags stay 0 from the memset, which tells the sampler that it carries positions.
    Wr16(m + 6 + 4, static_cast<u16>(at / 4));
    Wr16(m + at + 2, static_cast<u16>(keys));
    for (int k = 0; k < keys; k++) {
        u8 *key = m + at + 4 + 24 * k;
        // Up is negative y. The absolute sine of a 30-frame period gives one bounce every 15
        // frames: with bounce 6, frame 5 yields about -0.52.
        f32 up = -f32::fromInt(d.bounce) / f32::fromInt(10) *
                 Port_fabsf(Mathf_Sin(kTwoPi * f32::fromInt(k * kKeyStep) / f32::fromInt(30)));
        Wr32(key + 4, up.bits);
        Wr32(key + 12, static_cast<u32>(k * kKeyStep));
        u64 r = body ? SwingRot(*body, k * kKeyStep) : kBtlIdentityRot;
        memcpy(key + 16, &r, 8);
    }
    at += 4 + 24 * keys;
    sEmoteSize[e] = at;
}

// Builds the whole set once; later calls return at once, so addresses already handed out keep
// their contents.
void BuildAll() {
    static bool built = false;
    if (built) return;
    for (int e = 0; e < kEmotes; e++) Build(e);
    built = true;
}

struct Saved {
    BObjNode *node;
    Mtx44 world, parent;
};

void Restore(Saved *saved, int n) {
    for (int i = 0; i < n; i++) {
        saved[i].node->world = saved[i].world;
        saved[i].node->parent = saved[i].parent;
    }
}

void LocalMtx(Mtx44 *out, const Quat &rot, const Vec4 &pos) {
    Quat_ToMtx(out, &rot);
    out->row[3] = Vec4{pos.x, pos.y, pos.z, kOne};
}
}  // namespace

// Emotes are numbered from 1. Any number outside 1..28 gives 0, which BtlObjEmote_Draw takes as a
// request for a plain draw.
GAddr BtlEmote_Motion(int emote) {
    if (emote < 1 || emote > kEmotes) return 0;
    BuildAll();
    return Port_Addr(sEmoteData[emote - 1]);
}

u32 BtlEmote_MotionSize(int emote) {
    if (emote < 1 || emote > kEmotes) return 0;
    BuildAll();
    return sEmoteSize[emote - 1];
}

// pos and rot are inputs as well as results. Without a track both keep what the caller put there,
// and a rotation-only track leaves pos alone, so the caller must fill in the rest position first.
void BtlObjEmote_Sample(GAddr motion, int bone, f32 frame, f32 height, Vec4 *pos, Quat *rot) {
    GAddr tr = BtlObjAnim_Track(motion, bone);
    if (!tr) return;
    // The cursor starts from 0 on each call, so frames can be sampled in any order.
    u16 cursor = 0;
    u16 flags;
    memcpy(&flags, Port_Ptr(tr), 2);
    if (flags & 1) {
        BtlObjAnim_SampleRot(tr, rot, &cursor, frame);
        return;
    }
    Vec4 rest = *pos, s;
    BtlObjAnim_SamplePosRot(tr, &s, rot, &cursor, frame);
    // Node 2 moves relative to its rest position, with the bounce scaled to the model's height;
    // other nodes take the sampled position as it is.
    if (bone == 2) *pos = Vec4{rest.x + s.x, rest.y + s.y * height, rest.z + s.z, kOne};
    else *pos = s;
}

// Poses the nodes' world and parent matrices, calls draw, then puts the matrices back. The nodes'
// own rotation and position are only read, so the running animation is not disturbed.
void BtlObjEmote_Draw(BtlObj *obj, BtlObjDrawFn draw, int emote, int frame) {
    GAddr m = BtlEmote_Motion(emote);
    if (!m) {
        draw(obj);
        return;
    }
    u16 len16;
    memcpy(&len16, Port_Ptr<u8>(m) + 2, 2);
    f32 length = f32::fromUint(len16), elapsed = f32::fromInt(frame);
    f32 t = Port_fmodf(elapsed, length), b = t / kEmoteBlendFrames;
    bool ended = elapsed >= length;
    // Eases in over the first 6 frames of each pass: frame 3 gives b = 0.5 and w = 0.5, and from
    // frame 6 on w is 1.
    f32 w = b < kOne ? b * b * (kSmoothstepK - kTwo * b) : kOne;
    // The last emote repeats without easing at the start of later passes.
    if (emote == kEmotes && ended) w = kOne;
    f32 h = kOne;
    if (GAddr bone = BtlObj_FindBound(obj, 2)) {
        // A model whose node 2 rests at half the reference height bounces half as far. A ratio of
        // zero or below is ignored and the scale stays 1.
        f32 v = Port_Ptr<BtlBound>(bone)->rest.y / kHeightRef;
        if (v > kZero) h = v;
    }
    static Mtx44 stack[kStackMax];
    // Static and still needed after draw returns, so draw must not call this function again.
    static Saved saved[kNodesMax];
    int depth = 0, n = 0;
    stack[0] = obj->xfm.mtx;
    bool ok = obj->bounds != 0;
    for (GAddr a = obj->bounds; a && ok;) {
        const BtlBound *bd = Port_Ptr<BtlBound>(a);
        BObjNode *node = BtlObj_GetNode(obj, bd->node);
        if (!node || n >= kNodesMax) {
            ok = false;
            break;
        }
        // Saved before the first write to the node, so an abort at any later point can still be
        // undone.
        saved[n++] = Saved{node, node->world, node->parent};
        Mtx44 local;
        if (bd->node <= 70 && BtlObjAnim_Track(m, bd->node)) {
            Vec4 pos = bd->rest;
            Quat rot;
            BtlObjEmote_Sample(m, bd->node, t, h, &pos, &rot);
            if (w < kOne) {
                Vec4 fromPos = node->unk90;
                Quat fromRot{node->rot.x, node->rot.y, node->rot.z, node->rot.w};
                if (ended) {
                    // On repeats the blend starts from the motion's own last frame instead of the
                    // fighter's current pose, which joins the end of one pass to the start of the
                    // next.
                    fromPos = bd->rest;
                    BtlObjEmote_Sample(m, bd->node, length, h, &fromPos, &fromRot);
                }
                Vec4_Lerp(&pos, &pos, &fromPos, w);
                Quat_Slerp(&rot, &fromRot, &rot, w);
            }
            LocalMtx(&local, rot, pos);
        } else {
            // Nodes the emote does not move keep their current local pose but follow their newly
            // posed parent.
            BtlObjPose_GetNodeMtx(obj, node, &local);
            local.row[3] = Vec4{node->unk90.x, node->unk90.y, node->unk90.z, kOne};
        }
        node->parent = stack[depth];
        Mtx_Mul(&node->world, &stack[depth], &local);
        // Stops before the stack would overflow or a pop would take depth below 0.
        if (depth + 1 >= kStackMax || bd->pop > depth + 1) {
            ok = false;
            break;
        }
        stack[++depth] = node->world;
        // The node was just pushed as a possible parent; a pop of 1 removes it again, so the next
        // record becomes its sibling.
        depth -= bd->pop;
        if (bd->last || bd->next <= 0) break;
        a += static_cast<u32>(bd->next);
    }
    if (ok) draw(obj);
    Restore(saved, n);
    // After a failed walk the fighter is drawn only once the matrices are restored, so a
    // half-posed model is not shown.
    if (!ok) draw(obj);
}

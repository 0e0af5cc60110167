// VU1 program packets and stage model node trees.
#include "gfx/vu1pkt.h"

#include <cstring>

#include "battle/object/btl_obj.h"
#include "gfx/mdl_reloc.h"
#include "port/fpu/f32.h"
#include "vu0/vu0.h"

namespace {
// Builds VIF1 packets in the DMA list that upload VU1 microcode with its constants or call a mesh
// chain, and walks the node trees of stage models. The Load functions reference a microcode block
// and then send constants; the Call functions send constants, start the program and jump to a
// chain. Each returns its tag quadword q with the constants from q + 1 on, some left for the
// caller to fill. Vu1Node_Animate must run before Vu1Node_Draw, which copies the matrices stored
// in the nodes into program 8 calls.
constexpr u32 kMicrocodeBytes = 1024 + 1008 + 800 + 816 + 3216 + 3456 + 3632 + 848 + 768;
}  // namespace

// Start-up data: the nine microcode blocks of the game data.
alignas(16) u8 gVu1Microcode[kMicrocodeBytes];

namespace {
// Base and offset count quadwords and set up the VIF1 double buffer: two buffers of offset
// quadwords start at base. They must fit the 1024 quadwords of VU1 data memory; for kProg0, 34 + 2
// * 495 = 1024.
struct Prog {
    Vu1Block block;
    u32 base, offset;
};
constexpr Prog kProg0{kVu1Prog0, 34, 495}, kProg1{kVu1Prog1, 34, 495}, kProg2{kVu1Prog2, 19, 502},
    kProg4{kVu1Prog4, 141, 436}, kProg5{kVu1Prog5, 141, 436}, kProg6{kVu1Prog6, 146, 434}, kProg7{kVu1Prog7, 13, 505},
    kProg8{kVu1Prog8, 18, 503};

// The VIF reads an UNPACK count of 0 as 256 vectors, so a packet without constants needs a NOP.
u32 Unpack(u32 d) { return d ? kVif1CodeUnpackV4_32 | (d & 0xFF) << 16 : kVifCodeNop; }

void Tail(GsQword *q, u32 first, const Prog &p) {
    q->w[0] = first;
    q->w[1] = kVif1CodeBase | p.base;
    q->w[2] = kVif1CodeOffset | p.offset;
    q->w[3] = kVifCodeNop;
}

GsQword *Load(const Prog &p, u32 d, Vu1Block block) {
    Dma_AddRef(Vu1_Block(block), static_cast<int>(kVu1BlockBytes[block]));
    auto *q = static_cast<GsQword *>(Dma_Alloc(static_cast<int>(16 * (d + 2))));
    q[0].d[0] = Dma_Tag(kDmaTagCnt, d + 1, 0);
    // FLUSHE waits for the running microprogram to end, so constants it still reads are not
    // overwritten.
    q[0].w[2] = kVifCodeFlushe;
    q[0].w[3] = kVif1CodeUnpackV4_32 | (d & 0xFF) << 16;
    Tail(q + 1 + d, kVifCodeNop, p);
    return q;
}
GsQword *Load(const Prog &p, u32 d) { return Load(p, d, p.block); }

GsQword *Call(const Prog &p, u32 d, GAddr target) {
    auto *q = static_cast<GsQword *>(Dma_Alloc(static_cast<int>(16 * (d + 2))));
    q[0].d[0] = Dma_Tag(kDmaTagCall, d + 1, target);
    q[0].w[2] = kVifCodeFlushe;
    q[0].w[3] = Unpack(d);
    Tail(q + 1 + d, kVif1CodeMscalf, p);
    return q;
}

Mtx44 *M(GsQword *q) { return reinterpret_cast<Mtx44 *>(q); }
}  // namespace

// Finds a block by adding up the sizes before it, so kVu1BlockBytes must follow the order in which
// the blocks lie in gVu1Microcode.
GAddr Vu1_Block(Vu1Block b) {
    u32 off = 0;
    for (int i = 0; i < b; i++) off += kVu1BlockBytes[i];
    return Port_Addr(gVu1Microcode + off);
}

GsQword *Vu1Pkt_LoadProg0() { return Load(kProg0, 34); }
GsQword *Vu1Pkt_LoadProg1() { return Load(kProg1, 34); }
GsQword *Vu1Pkt_LoadProg2(int alt) { return Load(kProg2, 19, alt ? kVu1Prog2Alt : kVu1Prog2); }

GsQword *Vu1Pkt_LoadProg4(const Mtx44 *matrix) {
    GsQword *q = Load(kProg4, 12);
    Vu0Screen_StoreMtx(M(q + 1));
    Vu0Clip_StoreMtx(M(q + 5));
    Mtx_Copy(M(q + 9), matrix);
    return q;
}

GsQword *Vu1Pkt_LoadProg5(const Mtx44 *matrix) {
    GsQword *q = Load(kProg5, 16);
    Mtx_StoreIdentity(M(q + 1));
    Vu0Screen_StoreMtx(M(q + 5));
    Vu0Clip_StoreMtx(M(q + 9));
    Mtx_Copy(M(q + 13), matrix);
    return q;
}

GsQword *Vu1Pkt_LoadProg6(const View *camera, const Mtx44 *matrix, const Vec4 *vector) {
    GsQword *q = Load(kProg6, 17);
    memset(q + 1, 0, 17 * 16);
    Mtx_Mul(M(q + 1), &camera->world2view2, &camera->world2view);
    Mtx_Mul(M(q + 5), &camera->world2screen, &camera->world2view);
    Mtx_Copy(M(q + 9), &camera->world2clip);
    Mtx_Copy(M(q + 13), matrix);
    memcpy(q + 17, vector, 16);
    return q;
}

GsQword *Vu1Pkt_LoadProg7() {
    GsQword *q = Load(kProg7, 13);
    Vu0Screen_StoreMtx(M(q + 6));
    Vu0Clip_StoreMtx(M(q + 10));
    return q;
}

GsQword *Vu1Pkt_LoadProg8() { return Load(kProg8, 18); }
GsQword *Vu1Pkt_CallProg0(GAddr chain) { return Call(kProg0, 34, chain); }
GsQword *Vu1Pkt_CallProg1(GAddr object) { return Call(kProg1, 34, object + 96); }
GsQword *Vu1Pkt_CallProg2(GAddr object) { return Call(kProg2, 11, object + 96); }
GsQword *Vu1Pkt_CallProg4(GAddr chain) { return Call(kProg4, 0, chain); }

// The unpack code is the same as in LoadProg5, so these four vectors land where the identity went
// and the other three matrices stay as loaded.
GsQword *Vu1Pkt_CallProg5(GAddr chain, const Mtx44 *matrix) {
    GsQword *q = Call(kProg5, 4, chain);
    Mtx_Copy(M(q + 1), matrix);
    return q;
}

GsQword *Vu1Pkt_CallProg6(GAddr chain) { return Call(kProg6, 0, chain); }

GsQword *Vu1Pkt_CallProg7(GAddr chain, u32 w) {
    GsQword *q = Call(kProg7, 13, chain);
    Vu0Cur_StoreMtx(M(q + 1));
    Vu0Screen_StoreMtx(M(q + 5));
    Vu0Clip_StoreMtx(M(q + 9));
    q[13].w[3] = w;
    return q;
}

GsQword *Vu1Pkt_CallProg8(Vu1Node *node) { return Call(kProg8, 10, Port_Addr(node) + sizeof(Vu1Node)); }

// Node trees ------------------------------------------------------------------------------------

namespace {
Vu1Node *NextNode(Vu1Node *n) { return Port_Ptr<Vu1Node>(Port_Addr(n) + static_cast<u32>(n->size)); }
// A track is a 16-byte header and h[5] keys of 32 bytes, so 3 keys put the next track 112 bytes
// on.
Vu1Track *NextTrack(Vu1Track *t) { return Port_Ptr<Vu1Track>(Port_Addr(t) + 16 + 32u * t->h[5]); }
const Vu1Key *Keys(const Vu1Track *t) { return reinterpret_cast<const Vu1Key *>(t + 1); }

void TakeKey(Vu1Node *n, const Vu1Key &k) {
    n->pos.x = k.pos[0], n->pos.y = k.pos[1], n->pos.z = k.pos[2];
    n->rot.x = k.rot[0], n->rot.y = k.rot[1], n->rot.z = k.rot[2], n->rot.w = k.rot[3];
}

// Finds the neighbouring keys around the frame and blends linearly: at frame 15 between keys at 10
// and 20, u is 0.5. A frame before the first key or after the last leaves the pose as it was.
void Sample(Vu1Node *n, const Vu1Track *t, u32 frame) {
    const Vu1Key *k = Keys(t);
    for (u32 i = 0; i + 1 < t->h[5]; i++) {
        const Vu1Key &a = k[i], &b = k[i + 1];
        if (frame == a.frame) {
            TakeKey(n, a);
            return;
        }
        // Strictly between the two, so the divisor below cannot be zero even when keys share a
        // frame.
        if (frame > a.frame && frame < b.frame) {
            f32 fa = f32::fromUint(a.frame);
            f32 u = (f32::fromUint(frame) - fa) / (f32::fromUint(b.frame) - fa);
            for (int c = 0; c < 3; c++) {
                n->pos[c] = a.pos[c] + u * (b.pos[c] - a.pos[c]);
                n->rot[c] = a.rot[c] + u * (b.rot[c] - a.rot[c]);
            }
            return;
        }
        if (frame == b.frame) {
            TakeKey(n, b);
            return;
        }
    }
}
}  // namespace

void Vu1Node_Animate(Vu1Node *nodes, Vu1Track *tracks, const Mtx44 *matrix, u32 frame) {
    Vu0Cur_ResetStack();
    Vu0Cur_LoadMtx(matrix);
    for (Vu1Node *n = nodes;; n = NextNode(n)) {
        Vu0Cur_Push();
        if (tracks && tracks->h[5] > 1) Sample(n, tracks, frame);
        n->pos.w = kOne;
        n->rot.w = kOne;
        // Stored before the node's own move and turn, so this is the matrix the node hangs from.
        Vu0Cur_StoreMtx(&n->parent);
        Vu0Cur_TranslateLocal(&n->pos);
        Vu0Cur_RotateYXZ(&n->rot);
        Vu0Cur_StoreMtx(&n->world);
        n->sentA = n->vecA;
        n->sentB = n->vecB;
        // With popCount 0 the next node becomes a child of this one; 1 makes it a sibling, and 2 a
        // sibling of the parent.
        if (n->popCount) Vu0Cur_PopN(n->popCount);
        if (n->last) return;
        // Tracks lie in node order, one for each node, so a node without keys still needs a track
        // header.
        if (tracks) tracks = NextTrack(tracks);
    }
}

void Vu1Node_Draw(Vu1Node *nodes) {
    for (Vu1Node *n = nodes;; n = NextNode(n)) {
        if (n->hasMesh) {
            GsQword *q = Vu1Pkt_CallProg8(n);
            memcpy(q + 1, &n->world, 64);
            memcpy(q + 5, &n->parent, 64);
            memcpy(q + 9, &n->sentA, 16);
            memcpy(q + 10, &n->sentB, 16);
        }
        if (n->last) return;
    }
}

void Vu1Node_OrFlags(Vu1Node *nodes, u32 bits0, u32 bits1) {
    for (Vu1Node *n = nodes;; n = NextNode(n)) {
        if (n->hasMesh) {
            GAddr at = Port_Addr(n) + sizeof(Vu1Node);
            for (;; at += 4) {
                u32 w = *Port_Ptr<u32>(at);
                if (w == kVifChainEnd) break;
                // The flags sit 20 and 24 bytes past this word. They are only ORed in, so a
                // repeated call changes nothing more; bits1 moves up by 5, so 1 sets 0x20.
                if (w == 0x6C038000) {
                    *Port_Ptr<u32>(at + 20) |= bits0;
                    *Port_Ptr<u32>(at + 24) |= bits1 << 5;
                }
            }
        }
        if (n->last) return;
    }
}

// VU1 program packets: the load packet that uploads a microcode block and its constants, and the
// call packet that starts the program over a model's vertex chain; and the stage model node trees
// (key-frame animation and drawing through program 8).
#pragma once
#include "gfx/dma.h"
#include "port/core/types.h"
#include "vu0/types.h"

// The microcode blocks, one after another as start-up data fills them: programs 0, 1, 2, 2's
// alternative form, 4, 5, 6, 7 and 8.
enum Vu1Block {
    kVu1Prog0,
    kVu1Prog1,
    kVu1Prog2,
    kVu1Prog2Alt,
    kVu1Prog4,
    kVu1Prog5,
    kVu1Prog6,
    kVu1Prog7,
    kVu1Prog8,
    kVu1BlockCount
};
constexpr u32 kVu1BlockBytes[kVu1BlockCount] = {1024, 1008, 800, 816, 3216, 3456, 3632, 848, 768};
// Start of a block (game address).
GAddr Vu1_Block(Vu1Block b);

enum : u32 {
    kVif1CodeMscalf = 0x15000000,
    kVif1CodeMscnt = 0x17000000,
    kVif1CodeBase = 0x03000000,
    kVif1CodeOffset = 0x02000000,
    kVif1CodeUnpackV4_32 = 0x6C000000,
};

// Each returns its packet's first quadword (the tag); the data quadwords follow it.
GsQword *Vu1Pkt_LoadProg0();
GsQword *Vu1Pkt_LoadProg1();
GsQword *Vu1Pkt_LoadProg2(int alt);
GsQword *Vu1Pkt_LoadProg4(const Mtx44 *matrix);
GsQword *Vu1Pkt_LoadProg5(const Mtx44 *matrix);
struct View;
GsQword *Vu1Pkt_LoadProg6(const View *camera, const Mtx44 *matrix, const Vec4 *vector);
GsQword *Vu1Pkt_LoadProg7();
GsQword *Vu1Pkt_LoadProg8();
GsQword *Vu1Pkt_CallProg0(GAddr chain);
GsQword *Vu1Pkt_CallProg1(GAddr object);
GsQword *Vu1Pkt_CallProg2(GAddr object);
GsQword *Vu1Pkt_CallProg4(GAddr chain);
GsQword *Vu1Pkt_CallProg5(GAddr chain, const Mtx44 *matrix);
GsQword *Vu1Pkt_CallProg6(GAddr chain);
GsQword *Vu1Pkt_CallProg7(GAddr chain, u32 w);
struct Vu1Node;
GsQword *Vu1Pkt_CallProg8(Vu1Node *node);

// A stage model's node; nodes follow one another `size` bytes apart, the DMA/VIF data at `vif`.
struct alignas(16) Vu1Node {
    s32 size;
    s32 popCount;
    s32 last;
    s32 hasMesh;
    Vec4 pos;
    Vec4 rot;  // angles, applied Y, X, Z
    Vec4 vecA, vecB;
    Mtx44 parent;
    Mtx44 world;
    Vec4 sentA, sentB;
    // vif data follows, up to an end tag
};
static_assert(sizeof(Vu1Node) == 240);

struct Vu1Key {
    f32 pos[3];
    u32 frame;
    f32 rot[4];
};
static_assert(sizeof(Vu1Key) == 32);
struct Vu1Track {
    u16 h[8];  // h[5]: key count
};

void Vu1Node_Animate(Vu1Node *nodes, Vu1Track *tracks, const Mtx44 *matrix, u32 frame);
void Vu1Node_Draw(Vu1Node *nodes);
void Vu1Node_OrFlags(Vu1Node *nodes, u32 bits0, u32 bits1);

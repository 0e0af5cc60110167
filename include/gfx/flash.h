// Vector-animation clips: the file format (read in place), the player (main timeline, nested
// clips, frame commands and actions), drawing into the frame's packets, and the control and
// setters the menus steer their instances with. All records live in the game heap and hold
// 32-bit game addresses.
//
// Clip files come from the disc and from mod folders, so a file is checked whole when an
// instance is made (Flash_CheckFile): every offset, count and operand must lie inside the file.
// An instance of a damaged file keeps `data` 0: it plays and draws nothing (one log line).
#pragma once
#include <cstddef>

#include "gfx/dma.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct FlashMtx {
    f32 m[9];  // 3x3 by rows: x' = m2 + (x*m0 + y*m3), y' = m5 + (x*m1 + y*m4)
};
static_assert(sizeof(FlashMtx) == 36);

struct FlashCxform {
    f32 mul[4];  // red, green, blue, alpha
    s16 add[4];
};
static_assert(sizeof(FlashCxform) == 24);

struct FlashUv {
    s32 u0, v0, u1, v1, tex;
};
static_assert(sizeof(FlashUv) == 20);

// Override bits of FlashProp::flags.
enum : u32 {
    kFlashPropTex = 0x0001,
    kFlashPropOffset = 0x0002,
    kFlashPropUv = 0x0004,
    kFlashPropAlpha = 0x0008,
    kFlashPropScale = 0x0010,
    kFlashPropColor = 0x0020,
    kFlashPropMirrorU = 0x0040,
    kFlashPropMirrorV = 0x0080,
    kFlashPropRepeat = 0x0100,
    kFlashPropNoOfs = 0x0200,
    kFlashPropAdd = 0x0400,
    kFlashPropSub = 0x0800,
    kFlashPropMasked = 0x1000,
    kFlashPropMask = 0x2000,
};

struct FlashProp {
    u32 flags;
    f32 x, y;
    f32 alpha, scaleX, scaleY, color;
    FlashUv uv;
    FlashMtx mtx;
    FlashCxform cx;
};
static_assert(sizeof(FlashProp) == 108);

// Timeline state bits.
enum : u8 {
    kFlashTlPlaying = 0x01,
    kFlashTlMoved = 0x02,
    kFlashTlJump = 0x04,
    kFlashTlQuiet = 0x08,
    kFlashTlFromPrev = 0x10,
};

struct FlashTl {
    GAddr owner;   // the Flash
    GAddr slots;   // `depths` FlashSlot
    GAddr frames;  // the frame list
    u32 frame;     // the next frame to run
    u32 prev;      // the frame current when the last label jump was asked for
    u8 spare;      // 1 while the timeline is being advanced or drawn (a loop guard)
    u8 state;
    u16 depths;
};
static_assert(sizeof(FlashTl) == 24);

struct FlashSlot {
    GAddr shape;
    GAddr clip;
};
static_assert(sizeof(FlashSlot) == 8);

struct FlashShape {
    u16 used;
    u16 id;  // shape record of tag 4
    FlashMtx mtx;
    FlashCxform cx;
};
static_assert(sizeof(FlashShape) == 64);

struct FlashShapePool {
    GAddr items;
    u32 count;
};

// Clip flag bits.
enum : u32 {
    kFlashClipUsed = 0x01,
    kFlashClipVisible = 0x02,
    kFlashClipForce = 0x08,
    kFlashClipNoSlots = 0x10,
};

struct FlashClip {
    char name[64];
    u16 id;     // timeline record of tag 6
    u16 index;  // position in the list
    u32 flags;
    FlashProp prop;
    u32 preDraw, postDraw;  // code addresses of void(u32)
    u32 preArg, postArg;
    u32 drawOver;  // code address of void(u32, FlashProp *)
    u32 overArg;
    FlashTl tl;
};
static_assert(sizeof(FlashClip) == 228);
static_assert(offsetof(FlashClip, prop) == 72 && offsetof(FlashClip, tl) == 204);

struct FlashClipList {
    GAddr items;
    u32 count;
    u32 depths;
};
static_assert(sizeof(FlashClipList) == 12);

// Instance flag bits.
enum : u32 {
    kFlashPlaying = 0x01,
    kFlashInput = 0x02,
    kFlashHidden = 0x04,
    kFlashEnd = 0x08,
};

struct Flash {
    GAddr data;  // the file's tag list (file + 8); 0 for a damaged file
    GAddr tex;   // the owner's table of texture-entry addresses, one per image of tag 3
    u32 flags;
    u32 trig;
    u32 se;
    s32 speed;
    s32 ofs[2];
    GAddr root;    // FlashTl
    GAddr clips;   // FlashClipList
    GAddr shapes;  // FlashShapePool
};
static_assert(sizeof(Flash) == 44);

struct FlashRef {
    s32 index;  // -1 when not found
    s32 more;   // further clips of the same name that setters also change
};
static_assert(sizeof(FlashRef) == 8);

// One quad while drawing.
struct FlashQuad {
    u32 flags;  // 0x01 mirror U, 0x02 mirror V, 0x04 repeat, 0x08 add, 0x10 subtract, 0x20 masked, 0x40 mask
    f32 pt[4][2];
    FlashUv uv;
    s32 rgba[4];
};
static_assert(sizeof(FlashQuad) == 72);

using FlashDrawFn = void (*)(u32 arg);
using FlashOverFn = void (*)(u32 arg, FlashProp *prop);

// File format --------------------------------------------------------------------------------

// Checks a whole clip file of `size` bytes; null when it can be played, else what is wrong.
const char *Flash_CheckFile(const u8 *file, u32 size);
int Flash_CheckHeader(const u8 *file);
const u8 *Flash_FindTag(const u8 *data, int code);
const u8 *Flash_GetRecord(const u8 *data, int code, int index);
int Flash_GetRecordCount(const u8 *data, int code);
const u8 *Flash_SkipRecords(const u8 *tag, int n);
const u8 *Flash_SkipNamed(const u8 *list, u32 n);
u32 Flash_FindName(const u8 *list, const char *name);
void Flash_ReadString(char *dst, const u8 *data, u32 *ofs);
u32 Flash_ReadBits(const u8 *data, u32 *bitPos, int n);
s32 Flash_ReadSBits(const u8 *data, u32 *bitPos, int n);
void Flash_MtxIdentity(FlashMtx *mtx);
void Flash_CxformIdentity(FlashCxform *cx);
void Flash_ReadMtx(const u8 *data, FlashMtx *mtx, u32 *ofs);
void Flash_ReadCxform(const u8 *data, FlashCxform *cx, u32 *ofs);

// Player ---------------------------------------------------------------------------------------

// Makes an instance of the clip file at `file`, `size` bytes long.
void Flash_CreateSized(Flash *flash, GAddr file, u32 size, GAddr tex);
// The same for a file inside a game-heap block (its extent is the rest of that block).
void Flash_Create(Flash *flash, GAddr file, GAddr tex);
void Flash_Destroy(Flash *flash);
void Flash_Reset(Flash *flash, int keepClips);
void Flash_Advance(Flash *flash);
int Flash_GotoLabel(Flash *flash, const char *label, int restart);
int Flash_StepFrames(Flash *flash, int step);

void FlashTl_Init(FlashTl *tl, const u8 *record, Flash *owner);
void FlashTl_Term(FlashTl *tl);
void FlashTl_RunFrame(FlashTl *tl, const u8 *entry);
void FlashTl_Advance(FlashTl *tl, int n, int nested, int force);
int FlashTl_GotoLabel(FlashTl *tl, const char *label, int restart);
int FlashTl_StepFrames(FlashTl *tl, int step);
void FlashTl_Rewind(FlashTl *tl);

void FlashClipList_Init(FlashClipList *list, Flash *flash);
void FlashClipList_Term(FlashClipList *list);
void FlashClipList_Reset(FlashClipList *list);
FlashClip *FlashClipList_FindByName(FlashClipList *list, const char *name);
FlashClip *FlashClipList_FindFree(FlashClipList *list, u16 id);
void FlashClipList_Advance(FlashClipList *list, int n);

void FlashShapePool_Init(FlashShapePool *pool, u32 count);
void FlashShapePool_Term(FlashShapePool *pool);
void FlashShapePool_Clear(FlashShapePool *pool);
FlashShape *FlashShapePool_Alloc(FlashShapePool *pool);
FlashShape *FlashShape_Create(FlashShapePool *pool, u16 id, const FlashMtx *mtx, const FlashCxform *cx);
void FlashShape_Free(FlashShape *shape);
void FlashShape_Set(FlashShape *shape, const FlashMtx *mtx, const FlashCxform *cx);

FlashClip *FlashClip_Start(FlashClipList *list, u16 id, const char *name, const FlashMtx *mtx, const FlashCxform *cx);
void FlashClip_Reset(FlashClip *clip);
void FlashClip_Set(FlashClip *clip, const FlashMtx *mtx, const FlashCxform *cx);

void FlashSlot_Clear(FlashSlot *slot);
void FlashSlot_SetShape(FlashSlot *slot, u16 id, const FlashMtx *mtx, const FlashCxform *cx, Flash *flash);
void FlashSlot_SetClip(FlashSlot *slot, u16 id, const char *name, const FlashMtx *mtx, const FlashCxform *cx,
                       Flash *flash);
void FlashSlot_Move(FlashSlot *slot, const FlashMtx *mtx, const FlashCxform *cx);
void FlashSlot_Advance(FlashSlot *slot, int n);

// Drawing --------------------------------------------------------------------------------------

// Measuring state of the menu-part layout: 1 while measuring; the smallest and largest x seen.
extern int gPortFlashMeasure;
extern f32 gPortFlashBox[2];

void Flash_Draw(Flash *flash);
void FlashTl_Draw(FlashTl *tl, const FlashProp *prop);
void FlashSlot_Draw(FlashSlot *slot, const FlashProp *parent, Flash *flash);
void FlashShape_Draw(FlashShape *shape, const FlashProp *parent, Flash *flash);
void FlashDraw_TransformQuad(FlashQuad *q, const FlashMtx *s, const FlashCxform *cx, const FlashProp *p,
                             const s32 *ofs);
void FlashDraw_Quad(GAddr texture, FlashQuad *q);
GsQword *FlashDraw_PutSprite(GsQword *p, const FlashQuad *q, u64 tex0);
void FlashDraw_FlatQuad(const FlashQuad *q);
void FlashDraw_MaskQuad(const FlashQuad *q, u64 tex0, int set);
void Flash_PortPortraits(GAddr a, GAddr b);

// Control and setters ----------------------------------------------------------------------------

void Flash_Play(Flash *flash, int speed);
void Flash_Stop(Flash *flash);
void Flash_SetOffset(Flash *flash, int x, int y);
void Flash_SetFlag(Flash *flash, u32 mask, int on);
int Flash_FindLabel(Flash *flash, const char *parent, const char *name, FlashRef *out);
int FlashClipList_FindRef(FlashClipList *list, const char *parent, const char *name, FlashRef *out);

int Flash_ClipGotoLabel(Flash *flash, const FlashRef *ref, const char *label);
int Flash_ClipSetCallbackA(Flash *flash, const FlashRef *ref, FlashDrawFn fn, u32 arg);
int Flash_ClipSetCallbackB(Flash *flash, const FlashRef *ref, FlashDrawFn fn, u32 arg);
int Flash_ClipSetCallbackC(Flash *flash, const FlashRef *ref, FlashOverFn fn, u32 arg);
int Flash_ClipSetCustomDraw(Flash *flash, const FlashRef *ref, FlashOverFn fn, u32 arg);
int Flash_ClipSetOffset(Flash *flash, const FlashRef *ref, int x, int y);
int Flash_ClipSetScale(Flash *flash, const FlashRef *ref, f32 sx, f32 sy);
int Flash_ClipSetAlpha(Flash *flash, const FlashRef *ref, f32 a);
int Flash_ClipSetColor(Flash *flash, const FlashRef *ref, f32 c);
int Flash_ClipSetTex(Flash *flash, const FlashRef *ref, s32 entry);
int Flash_ClipSetUv(Flash *flash, const FlashRef *ref, const s32 *rect);
int Flash_ClipGetPos(Flash *flash, const FlashRef *ref, int *x, int *y);
f32 Flash_ClipGetAlpha(Flash *flash, const FlashRef *ref);
int Flash_ClipSetFlags(Flash *flash, const FlashRef *ref, u32 props, int on);

void FlashClipList_SetFlags(FlashClipList *list, const FlashRef *ref, u32 mask, int on);
void FlashClipList_SetOverride(FlashClipList *list, const FlashRef *ref, u32 mask, int on);
void FlashClipList_Play(FlashClipList *list, const FlashRef *ref);
void FlashClipList_Stop(FlashClipList *list, const FlashRef *ref);

void Flash_ResetForTest();

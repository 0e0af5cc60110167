// Billboards and line keys: up to 40 single textured quads at a point, either a sprite facing the
// screen and turning about the view axis, or a line quad running from the point along a direction
// and turning about it to face the camera. A keyed billboard blends the definition's three keys
// over its own time; width, height and colour can pulse, a sprite sheet can play, and it fades in
// at the start and out after a stop. Random draws (Port_Rand, two at init) keep their order.
// Create answers null without a manager or a free task; the control operations answer 0 (and
// change nothing) for a null, dead or foreign handle.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftBillCapacity = 40;
constexpr int kEftBillTexEntries = 16;
constexpr int kEftBillLayers = 4;

// The billboard definition of the effect packs (144 bytes, little-endian, read in place). Times in
// seconds, angles in half turns, [k] key k.
struct EftBillDef {
    s32 flags;
    u8 blend;  // draw layer 0..3
    u8 shape;  // 0 sprite, 1 line quad, other: not drawn
    u8 cols, rows;
    f32 frameTime;
    f32 fadeIn, fadeOut;  // 0 or less: none
    f32 keyTime, split;
    f32 spin[3];
    f32 width[3];                // sprite: horizontal extent; line: half its width
    f32 length[3];               // sprite: vertical extent; line: its length
    f32 b0[3], b1[3], bTime[3];  // width pulse: factors at phase 0 and full phase, half period
    f32 c0[3], c1[3], cTime[3];  // height pulse
    f32 spinRange;               // random extra spin per frame
    f32 angleRange;              // random start angle
};
static_assert(sizeof(EftBillDef) == 144);

enum : s32 {
    kBillDefKeyed = 0x1,
    kBillDefDepth = 0x2,  // sprite: depth quad; line: two clipped triangles
    kBillDefSizePulse = 0x4,
    kBillDefSheet = 0x8,
    kBillDefColorPulse = 0x10,
};
enum : u8 { kBillShapeSprite = 0, kBillShapeLine = 1 };

// The billboard colour definition (144 bytes).
struct EftLineDef2 {
    f32 color[3][4];  // r, g, b, a by key
    f32 u[3][2];      // red pulse factor at phase 0 and full phase
    f32 v[3][2];      // green
    f32 q[3][2];      // blue
    f32 scroll[3];    // colour pulse half period, seconds
    u8 unused[12];
};
static_assert(sizeof(EftLineDef2) == 144);

struct alignas(16) EftBillArg {
    Vec4 pos;     // the line quad's start
    Vec4 dir;     // the line quad's direction
    s32 chr;      // owner's object id
    s32 unk24;    // texture entry 0..15 of the set
    f32 life;     // seconds, 0 or less: no limit
    f32 size;     // factor on width and height
    GAddr res;    // EftAeTexSet16
    GAddr def;    // EftBillDef
    GAddr unk38;  // EftLineDef2
    s32 pad;
};
static_assert(sizeof(EftBillArg) == 64);

// One key's values (or a blend of two), converted to frames and radians.
struct EftBillKey {
    Vec4 color;
    f32 pulseCol[3], pulseColAmp[3], pulseColTime;
    f32 spin, w, h;
    f32 pulseW, pulseWAmp, pulseWTime;
    f32 pulseH, pulseHAmp, pulseHTime;
};

struct alignas(16) EftBill {
    EftBillArg arg;
    EftBillKey key;
    Vec4 color;
    f32 u0, u1, v0, v1;
    s32 flags;
    u8 type;
    u8 frame;
    u8 pad[2];
    s32 frameCount;
    f32 du, dv, frameTimer, frameTime;
    f32 life, delay, endDelay;
    f32 keyTimer, keyTime, animSplit;
    f32 angle, spin, w, h;
    f32 pulseWTimer, pulseHTimer, pulseColTimer;
    f32 fadeIn, fadeOut, fadeInLen, fadeOutLen;
    EftAeTex tex0, tex1;
    u64 tex;
};
enum : s32 {
    kBillAlive = 0x1,
    kBillStopping = 0x2,
    kBillEnd = 0x4,
    kBillVisible = 0x8,
    kBillEndless = 0x10,
    kBillFront = 0x20,
    kBillFadedIn = 0x40,
    kBillFadedOut = 0x80,
    kBillWidthFalling = 0x100,
    kBillHeightFalling = 0x200,
    kBillColorFalling = 0x400,
};

extern const BtlTaskCls gEftBillMgrClass;
extern const BtlTaskCls gEftBillClass;

void EftBillMgr_Update(BtlTask *task);
void EftBillMgr_Init(BtlTask *task, u32 arg);
void EftBillMgr_Term(BtlTask *task);
void EftBillMgr_Reset(BtlTask *task, u32 mask);
void EftBill_Update(BtlTask *task);
void EftBill_Init(BtlTask *task, u32 arg);
void EftBill_Term(BtlTask *task);
void EftBill_PostUpdate(BtlTask *task);
void EftBill_Reset(BtlTask *task, u32 mask);
void EftBill_Draw(BtlTask *task);

// The billboard list while the manager exists, else null.
BtlTaskList *EftBill_GetList();

enum class EftBillDefFault : s32 { None = 0, Missing, Short, Layer, TexEntry };
EftBillDefFault EftBillDef_Check(GAddr def, u32 bytes);
EftBillDefFault EftLineDef2_Check(GAddr def2, u32 bytes);
const char *EftBillDef_FaultText(EftBillDefFault f);

// Null without a manager or a free task, or when a record is refused (one "qor: effect:" line).
// The records' extent is their game-heap block; CreateSized takes it from the caller.
BtlTask *EftBill_Create(const EftBillArg *arg);
BtlTask *EftBill_CreateSized(const EftBillArg *arg, u32 defBytes, u32 def2Bytes);

int EftBill_Stop(BtlTask *h);
int EftBill_Kill(BtlTask *h);  // ends at the next update
int EftBill_IsAlive(BtlTask *h);
int EftBill_SetPos(BtlTask *h, const Vec4 *pos);
int EftBill_SetDir(BtlTask *h, const Vec4 *dir);
int EftBill_SetSize(BtlTask *h, f32 size);
int EftBill_SetDelay(BtlTask *h, f32 frames);
int EftBill_SetEndDelay(BtlTask *h, f32 frames);
// Drawn only while the owner is in view, over everything.
int EftBill_SetFront(BtlTask *h);
int EftBill_SetType(BtlTask *h, int type);

// Line keys: key k of the argument's definitions; the blend at w's key timer; the image and palette
// entries a and b of a set (entries outside 0..15 leave the billboard undrawn); this frame's TEX0.
void EftLine_SetKey(EftBillKey *out, const EftBillArg *arg, int k);
void EftLine_Animate(EftBill *w);
void EftLine_SetTex(EftBill *w, GAddr set, int a, int b);
void EftLine_LoadTex(EftBill *w, const EftBillArg *arg);
// Line drawers, with the camera loaded.
void EftLine_DrawSprite(BtlTask *task);
void EftLine_DrawClipped(BtlTask *task);

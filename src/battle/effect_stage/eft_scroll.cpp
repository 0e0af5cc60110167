// The stage's scrolling layer (see battle/effect_stage/eft_scroll.h): its checked entry, the
// sliding offsets, the textures at fixed blocks and the mesh drawn at once inside the stage model.
#include "battle/effect_stage/eft_scroll.h"

#include <cstring>

#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/btl_pool.h"
#include "gfx/dma.h"
#include "gfx/tex.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "port/gs/gs_regs.h"
#include "vu0/vu0.h"

const BtlTaskCls gEftStageScrollClass = BtlTaskCls_Make(EftStageScroll_Update, EftStageScroll_Init, EftStageScroll_Term,
                                                        nullptr, EftStageScroll_Reset, EftStageScroll_DrawStub);

namespace {
constexpr int kTexRoom = 32;
constexpr f32 kSpeedUnit = F32(0x3727C5AC);  // 0.00001
constexpr f32 kRandDiv = F32(0x4EFFFFFF);    // 2,147,483,520
// TEX0: width, format and size kept; image block (bits 0-13), colour component (34), function
// (35-36) and palette block (37-50) placed.
constexpr u64 kTex0Keep = 0xFFF80003FFFFC000ull;
constexpr u32 kBlockMask = 0x3FFF;
constexpr int kTccShift = 34, kTfxShift = 35, kCbpShift = 37;
constexpr u32 kGsMemEnd = 0x4000;             // blocks of local memory
constexpr u64 kAlphaNormal = 0x44;            // (Cs - Cd) * As + Cd
constexpr u64 kTestDepthGreaterEqual = 0x50000;
constexpr u64 kClampRepeat = 0;

// Battle lifetime: the layer record (current pool slot), 0 while none.
GAddr sRec;

EftStageScroll *S() { return sRec ? Port_Ptr<EftStageScroll>(sRec) : nullptr; }
const EftStageNeighbours *N() { return EftStage_Neighbours(); }

void Say(const char *why, u32 size) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: stage effects: no scroll layer: %s (%u bytes)\n",
             why, size);
}

// A range of `blocks` from `at` that stays in local memory.
bool InMemory(u32 at, u32 blocks) { return at <= kGsMemEnd && blocks <= kGsMemEnd - at; }
}  // namespace

EftStageScroll *EftStageScroll_Get() { return S(); }

void EftStageScroll_Init(BtlTask *, u32) {
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftStageScroll));
    if (!a) return;
    EftStageScroll *s = Port_Ptr<EftStageScroll>(a);
    std::memset(static_cast<void *>(s), 0, sizeof(EftStageScroll));
    s->slot = slot;
    sRec = a;
    EftStageScroll_Load();
}

void EftStageScroll_Term(BtlTask *) {
    if (EftStageScroll *s = S()) BtlPool_Free(s->slot, sRec);
    sRec = 0;
}

void EftStageScroll_Reset(BtlTask *, u32) { EftStageScroll_Load(); }

void EftStageScroll_Load() {
    EftStageScroll *s = S();
    if (!s) return;
    s->enabled = 1;
    u32 bytes;
    const GAddr e = EftStage_PackEntry(kEftEntryScroll, &bytes);
    // The header is read in place: an entry too short for it starts no layer.
    if (!e || bytes < sizeof(EftStageScrollHead)) {
        s->enabled = 0;
        if (e) Say("its entry is shorter than its header", bytes);
        return;
    }
    const EftStageScrollHead *h = Port_Ptr<EftStageScrollHead>(e);
    s->size = f32::fromInt(h->size);
    s->spare = f32::fromInt(h->spare);
    s->speed = (f32::fromInt(h->speed) * kSpeedUnit) * s->size;
    s->angle = f32::fromInt(h->angle);
    if (s->angle < kZero) s->angle = (f32::fromInt(static_cast<s32>(Port_Rand())) / kRandDiv) * kDegFullTurn;
    const f32 r = EftMath_WrapAngle(s->angle * kMathfPi / kDegHalfTurn);
    s->dirX = Port_cosf(r);
    s->dirY = Port_sinf(r);
    u32 texBytes;
    std::memset(static_cast<void *>(&s->tex), 0, sizeof s->tex);
    if (const GAddr tex = EftStage_PackEntry(kEftEntryScrollTex, &texBytes))
        EftTexSet_LoadSized(s->tex.tex, &s->tex.count, kTexRoom, tex, texBytes);
    const u32 head = sizeof(EftStageScrollHead);
    EftMesh_InitSized(&s->model, e + head, bytes - head);
    // Only the set's bound textures: an index past them draws untextured.
    EftMesh_SetTexTable(&s->model, Port_Addr(s->tex.tex), s->tex.count);
    EftMesh_SetClip(&s->model, 1);
}

void EftStageScroll_Update(BtlTask *) {
    EftStageScroll *s = S();
    if (!s || N()->paused() || !N()->stageReady() || !s->enabled) return;
    s->offX = s->offX + s->dirX * s->speed;
    s->offY = s->offY + s->dirY * s->speed;
    const f32 neg = -s->size;
    for (f32 *o : {&s->offX, &s->offY}) {
        if (*o > s->size) *o = *o - s->size;
        else if (*o < neg) *o = *o + s->size;
    }
}

void EftStageScroll_DrawStub(BtlTask *) { N()->stageReady(); }

void EftStageScroll_PlaceTextures(int tcc, int tfx) {
    EftStageScroll *s = S();
    if (!s) return;
    u32 image = kEftScrollImageBlock, clut = kEftScrollClutBlock;
    for (s32 i = 0; i < s->tex.count && i < kTexRoom; i++) {
        EftAeTex *t = &s->tex.tex[i];
        if (!t->image) continue;
        const TexEntry *img = Port_Ptr<TexEntry>(t->image);
        // Block counts come from the file: a texture that would pass the end of local memory is
        // not placed, nor any after it.
        if (!InMemory(image, img->tbpStep) || !InMemory(clut, img->cbpStep)) break;
        t->tex0 = (t->tex0 & kTex0Keep) | (image & kBlockMask) | static_cast<u64>(clut & kBlockMask) << kCbpShift |
                  static_cast<u64>(static_cast<u32>(tcc) & 1) << kTccShift |
                  static_cast<u64>(static_cast<u32>(tfx) & 3) << kTfxShift;
        EftVram_Upload(t, static_cast<s32>(image), static_cast<s32>(clut));
        image += img->tbpStep;
        clut += img->cbpStep;
    }
}

void EftStageScroll_Draw() {
    EftStageScroll *s = S();
    if (!s || !N()->stageReady()) return;
    EftGfx_UpdateClipPlanes();
    if (!s->enabled || !EftStage_IsDrawOn()) return;
    EftStageScroll_PlaceTextures(1, 0);
    GsQword *q = Dma_BeginDirect();
    q[0].d[0] = Gif_Tag(3, 1, 0, 1);
    q[0].d[1] = kGifAd;
    q[1].d[0] = kAlphaNormal;
    q[1].d[1] = kGsAlpha_1;
    q[2].d[0] = kTestDepthGreaterEqual;
    q[2].d[1] = kGsTest_1;
    q[3].d[0] = kClampRepeat;
    q[3].d[1] = kGsClamp_1;
    Dma_EndDirect(q + 4);
    // The mesh data is in world coordinates.
    EftMtx identity;
    Mtx_StoreIdentity(&identity);
    EftMesh_SetMtx(&s->model, &identity);
    EftMesh_SetRepeat(&s->model, 1);
    EftMesh_SetUvScale(&s->model, s->size);
    EftMesh_SetUvOfs(&s->model, s->offX, s->offY);
    EftMesh_DrawNow(&s->model, 1);
}

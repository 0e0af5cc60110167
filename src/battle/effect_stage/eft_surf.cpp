// The stage surface (see battle/effect_stage/eft_surf.h): the file's checks and relocation, the
// lit set-up, the per-frame animation, texture placement and palette lighting, and the setters.
#include "battle/effect_stage/eft_surf.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/btl_pool.h"
#include "battle/stage/stage.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs one stage surface for the length of a battle. Init takes the surface from the effect pack,
// checks it, turns its offsets into addresses in place and, when a mesh is lit, prepares the lit
// textures; Term puts the offsets back and frees the record. In between, Update animates the
// meshes, places their textures and clears the built mark, so that the next EftSurf_BuildPalettes
// call lights the palettes afresh. That call uses the frame number and light vector left by
// EftSurf_StepAnim, so it belongs after the update. The functions share the record behind sSurf,
// which exists from Init to Term.
const BtlTaskCls gEftSurfClass =
    BtlTaskCls_Make(EftSurf_Update, EftSurf_Init, EftSurf_Term, EftSurf_PostUpdate, EftSurf_Reset, EftSurf_Draw);

namespace {
// The pack entry starts with the parameter block; the surface file proper follows at this offset,
// and the offsets inside it count from there.
constexpr u32 kParamBytes = sizeof(EftSurfParamFile);
constexpr int kLitTargets = 4;  // two diffuse and two specular targets after the frames
constexpr int kLitMinTex = kLitTargets + 1;
constexpr u32 kPaletteBytes = 1024;
constexpr f32 kDefaultFade = F32(0x447A0000);  // 1,000
// A pulse runs between 1 and 0.95 in steps of 0.001, so about fifty frames each way.
constexpr f32 kPulseStep = F32(0xBA83126E);    // -0.001
constexpr f32 kPulseLow = F32(0x3F733333);     // 0.95
constexpr f32 kTurn = F32(0x40C90FDA);         // 2 pi
constexpr f32 kFrameEdge = F32(0x41200000);    // 10: the tangent frame's reference triangle
constexpr f32 kSplitEye = kHalf;               // row 1, column 2 of the split screen's eye matrix
// Clears bits 37 to 50 of a TEX0 value, the palette base address, so that another palette can be
// put in.
constexpr u64 kTex0NoClut = 0xFFF8001FFFFFFFFFull;
constexpr int kClutShift = 37;
constexpr u64 kGifImageMode = 2;

// Battle lifetime: the record (current pool slot), 0 while none.
GAddr sSurf;
GAddr (*sStageRec)() = BtlStage_GetList58;

EftSurf *S() { return sSurf ? Port_Ptr<EftSurf>(sSurf) : nullptr; }
const EftStageNeighbours *N() { return EftStage_Neighbours(); }
EftSurfFile *File(GAddr file) { return Port_Ptr<EftSurfFile>(file); }

void Say(const char *what) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: stage effects: surface: %s\n", what);
}

// Compares against size - at instead of adding, so a huge byte count cannot wrap: at 90, 20 bytes,
// size 100 fails because only 10 are left.
bool Inside(u64 at, u64 bytes, u32 size) { return at <= size && bytes <= size - at; }
// The ranges are half open: 0 to 16 and 16 to 32 touch but are apart.
bool Apart(u64 a, u64 an, u64 b, u64 bn) { return a + an <= b || b + bn <= a; }

// The counts the file may be walked with, or false when it is refused. Everything relocation and
// the frames write (header, texture table, mesh table) must lie apart: a write into one must not
// change what was checked of another.
bool CheckFile(GAddr file, u32 size, s32 *texN, s32 *meshN) {
    *texN = *meshN = 0;
    // Both counts were zeroed first, so a refusal leaves the caller nothing to walk. The header
    // has to be whole before its fields are read.
    if (size < sizeof(EftSurfFile)) {
        Say("the file is shorter than its header");
        return false;
    }
    const EftSurfFile *f = File(file);
    // Another version is accepted with zero counts: the surface exists but is empty, and Move
    // clears the counts in the file too.
    if (f->version != kEftSurfVersion) return true;
    s32 nt = f->texCount, nm = f->meshCount;
    if (nt < 0 || nm < 0) {
        Say("a negative texture or mesh count: no surface");
        return false;
    }
    // Only the local count is cut, because each texture needs one of the record's slots; the file
    // keeps its own number.
    if (nt > kEftSurfSlots) {
        Say("more textures than the 34 slots: the rest are left out");
        nt = kEftSurfSlots;
    }
    // Widened to 64 bits before multiplying, so a large count cannot wrap to a small size.
    // Negative counts are gone by now.
    const u64 texBytes = sizeof(EftSurfTex) * static_cast<u64>(nt),
              meshBytes = sizeof(EftSurfMesh) * static_cast<u64>(nm);
    // An empty table is not checked, so its offset may be anything. Texture entries hold 64-bit
    // TEX0 values, hence the alignment of 8 on the final address.
    if ((nt && (!Inside(f->texs, texBytes, size) || (file + f->texs) % 8)) ||
        (nm && (!Inside(f->meshes, meshBytes, size) || f->meshes % 4))) {
        Say("the texture or mesh table leaves the file: no surface");
        return false;
    }
    if ((nt && !Apart(0, sizeof(EftSurfFile), f->texs, texBytes)) ||
        (nm && !Apart(0, sizeof(EftSurfFile), f->meshes, meshBytes)) ||
        (nt && nm && !Apart(f->texs, texBytes, f->meshes, meshBytes))) {
        Say("the header, texture and mesh tables overlap: no surface");
        return false;
    }
    for (s32 i = 0; i < nt; i++) {
        const EftSurfTex *t = Port_Ptr<EftSurfTex>(file + f->texs + sizeof(EftSurfTex) * static_cast<u32>(i));
        // A zero offset means the texture has no such data, and its size is then ignored.
        if ((t->ofs0 && !Inside(t->ofs0, t->pixSize, size)) || (t->ofs4 && !Inside(t->ofs4, t->clutSize, size))) {
            Say("a texture's data leaves the file: no surface");
            return false;
        }
    }
    for (s32 i = 0; i < nm; i++) {
        const EftSurfMesh *m = Port_Ptr<EftSurfMesh>(file + f->meshes + sizeof(EftSurfMesh) * static_cast<u32>(i));
        // Checked here while tris is still an offset from the file's start; relocation later turns
        // it into an address.
        if (m->triCount < 0 ||
            (m->triCount &&
             (m->tris % 4 || !Inside(m->tris, sizeof(EftSurfTri) * static_cast<u64>(m->triCount), size)))) {
            Say("a mesh's triangles leave the file: no surface");
            return false;
        }
    }
    *texN = nt;
    *meshN = nm;
    return true;
}

EftSurfTex *Tex(const EftSurf *s, int i) {
    return Port_Ptr<EftSurfTex>(s->texTable + sizeof(EftSurfTex) * static_cast<u32>(i));
}
EftSurfMesh *Mesh(const EftSurf *s, int i) {
    return Port_Ptr<EftSurfMesh>(s->meshTable + sizeof(EftSurfMesh) * static_cast<u32>(i));
}

// Takes an address, not an offset. The end counts from param because s->size includes the
// parameter block, while the lower bound leaves that block out.
bool InFile(const EftSurf *s, GAddr a, u64 bytes) {
    const GAddr end = s->param + static_cast<u32>(s->size);
    return a >= s->file && a <= end && bytes <= end - a;
}

TexEntry *Entry(const EftAeTex &t) { return Port_Ptr<TexEntry>(t.image); }

// A texture's palette is kept as its upload stream (VIF codes, GIF tags, the image data): the 256
// colours are the data of its image-mode tag. Null when the stream holds no whole palette.
u8 *Palette(const EftAeTex &t) {
    const TexEntry *e = Entry(t);
    const EftSurf *s = S();
    // Only inside entry 10: its words may have been changed since they were checked.
    if (!s || !e->clutOfs || e->clutSize < 16 || e->clut < s->litFile || e->clut - s->litFile > s->litSize ||
        e->clutSize > s->litSize - (e->clut - s->litFile))
        return nullptr;
    u8 *b = Port_Ptr<u8>(e->clut);
    const u64 n = e->clutSize / 16;
    u64 q = 1;  // the VIF codes
    // Each round moves q on by at least the tag itself, so the walk ends even on a tag with no
    // data.
    while (q < n) {
        u64 tag;
        std::memcpy(&tag, b + 16 * q, sizeof tag);
        // A register count of 0 in a GIF tag means 16.
        const u64 loops = tag & 0x7FFF, mode = tag >> 58 & 3, regs = (tag >> 60) ? tag >> 60 : 16;
        q++;
        // The first image tag settles it: 64 loops of 16 bytes are the 1024 bytes of a palette,
        // and any other length gives null.
        if (mode == kGifImageMode) return loops * 16 == kPaletteBytes && q + loops <= n ? b + 16 * q : nullptr;
        // Packed data takes a quadword per register; otherwise two registers share one, rounded
        // up, so 3 loops of 3 registers take 5 quadwords.
        q += mode == 0 ? loops * regs : (loops * regs + 1) / 2;
    }
    return nullptr;
}

// Every texture of the lit set must carry a whole palette: the frames' normals are read from it
// and the targets' lit colours written into it.
bool LitSetOk(const EftSurf *s, GAddr e10) {
    if (s->tex.count < kLitMinTex) {
        Say("the lit surface needs five textures (a frame and four targets): it is not lit");
        return false;
    }
    // The texture file's header and entry table: the targets' palettes must not write over them.
    const TexFile *tf = Port_Ptr<TexFile>(e10);
    // The load has already made ent an address, so taking e10 away gives its offset; the range
    // runs from the file's start to the end of the entry table.
    const u64 table = tf->ent - e10 + sizeof(TexEntry) * static_cast<u64>(tf->count);
    for (int i = 0; i < s->tex.count; i++) {
        const u8 *pal = Palette(s->tex.tex[i]);
        if (!pal) {
            Say("a lit-surface texture has no 256-colour palette: it is not lit");
            return false;
        }
        if (!Apart(Port_Addr(pal) - e10, kPaletteBytes, 0, table)) {
            Say("a lit-surface palette lies over its texture table: it is not lit");
            return false;
        }
    }
    return true;
}

// An early return leaves both flags clear, which keeps StepAnim and RenderPalettes idle. The flags
// are therefore set last, once the textures, indices and parameters are in place.
void LitSetUp(EftSurf *s) {
    u32 size10;
    const GAddr e10 = EftStage_PackEntry(kEftEntrySurfTex, &size10);
    if (!e10) {
        Say("no lit-surface textures: it is not lit");
        return;
    }
    // Loading relocates the texture file in place: never over the surface file.
    if (!Apart(e10, size10, s->param, static_cast<u64>(s->size))) {
        Say("the lit-surface textures overlap the surface file: it is not lit");
        return;
    }
    // Set before the load is judged, because LitSetOk calls Palette, which bounds its reads by
    // these two.
    s->litFile = e10;
    s->litSize = size10;
    if (EftTexSet_LoadSized(s->tex.tex, &s->tex.count, kEftSurfSlots, e10, size10) < 0 || !LitSetOk(s, e10)) {
        s->tex.count = 0;
        return;
    }
    GfxClut_InitPacket(&s->pal[0], kEftSurfClutNormal);
    GfxClut_InitPacket(&s->pal[1], kEftSurfClutDiffuse);
    GfxClut_InitPacket(&s->pal[2], kEftSurfClutSpecular);
    const s32 n = s->tex.count;
    // With 12 textures, 0 to 7 are animation frames, 8 and 9 the diffuse targets and 10 and 11 the
    // specular ones: animCount 8, texA 8, texB 10.
    s->animCount = n - kLitTargets;
    s->texA = n - kLitTargets;
    s->texB = n - kLitTargets / 2;
    const EftSurfParamFile *p = Port_Ptr<EftSurfParamFile>(s->param);
    EftSurfParam &w = s->work;
    w.colorA = Vec4{p->colorA[0], p->colorA[1], p->colorA[2], p->colorA[3]};
    w.colorB = Vec4{p->colorB[0], p->colorB[1], p->colorB[2], p->colorB[3]};
    w.lightDir = Vec4{p->lightDir[0], p->lightDir[1], p->lightDir[2], p->lightDir[3]};
    w.unk30 = p->unk30;
    w.animSpeed = p->animSpeed;
    w.fadeDist = p->fadeDist;
    w.unk3C = p->unk3C;
    // A stage record overrides the file's parameters, except unk3C, which it does not supply. Its
    // colours are bytes and become floats; the light's fourth component is set to 1.
    if (const GAddr ra = sStageRec ? sStageRec() : 0) {
        const StgSurfRec *r = Port_Ptr<StgSurfRec>(ra);
        auto B = [](u8 v) { return f32::fromUint(v); };
        w.colorA = Vec4{B(r->colorA[0]), B(r->colorA[1]), B(r->colorA[2]), B(r->colorA[3])};
        w.colorB = Vec4{B(r->colorB[0]), B(r->colorB[1]), B(r->colorB[2]), B(r->colorB[3])};
        w.lightDir = Vec4{r->lightDir[0], r->lightDir[1], r->lightDir[2], kOne};
        w.unk30 = r->unkC;
        w.animSpeed = r->animSpeed;
        w.fadeDist = r->fadeDist;
    }
    // The draw divides by the square of this distance, so zero must not get through.
    if (w.fadeDist == kZero) w.fadeDist = kDefaultFade;
    s->texTbl = Port_Addr(&s->tex);
    s->flags |= kEftSurfLitReady | kEftSurfPalInUse;
}

void Shift(u32 &field, GAddr by, bool add) { field = add ? field + by : field - by; }

// Relocation and its undo: one walk, adding or taking away the file's address.
void Move(GAddr file, bool add) {
    EftSurf *s = S();
    EftSurfFile *f = File(file);
    Shift(f->unkC, file, add);
    Shift(f->texs, file, add);
    Shift(f->meshes, file, add);
    // The three header offsets are shifted for any version, but tables of an unknown version are
    // not walked.
    if (f->version != kEftSurfVersion) {
        f->meshCount = f->texCount = 0;
        return;
    }
    if (!s) return;
    // Adding only: ptr0 and ptr4 are worked out from offsets that stay as they are, so there is
    // nothing to take back.
    for (s32 i = 0; i < s->texCount && add; i++) {
        EftSurfTex *t = Tex(s, i);
        t->ptr0 = file + t->ofs0;
        t->ptr4 = file + t->ofs4;
    }
    // Uses the record's checked count. tris is overwritten in place, so each add must be matched
    // by exactly one undo.
    for (s32 i = 0; i < s->meshCount; i++) Shift(Mesh(s, i)->tris, file, add);
}
}  // namespace

EftSurf *EftSurf_Get() { return S(); }

// Neither accessor checks anything: they need a live record and an index below its count.
EftSurfMesh *EftSurf_Mesh(int i) { return Mesh(S(), i); }
EftSurfTex *EftSurf_Tex(int i) { return Tex(S(), i); }

// Checks the address again at each call, since the mesh lies in writable file memory. Null also
// stands for an empty mesh.
const EftSurfTri *EftSurf_Tris(const EftSurfMesh *m) {
    const EftSurf *s = S();
    if (!s || m->triCount <= 0 || m->tris % 4 ||
        !InFile(s, m->tris, sizeof(EftSurfTri) * static_cast<u64>(m->triCount)))
        return nullptr;
    return Port_Ptr<EftSurfTri>(m->tris);
}

void EftSurf_SetStageRecordForTest(GAddr (*rec)()) { sStageRec = rec ? rec : BtlStage_GetList58; }

void EftSurf_Relocate(GAddr file) { Move(file, true); }
void EftSurf_Unrelocate(GAddr file) { Move(file, false); }

void EftSurf_Init(BtlTask *, u32) {
    u32 size;
    const GAddr param = EftStage_PackEntry(kEftEntrySurf, &size);
    if (!param || size < kParamBytes) {
        if (param) Say("entry 13 is shorter than its parameter block: no surface");
        return;
    }
    // The slot is remembered so that Term frees from the same one, whichever is current by then.
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftSurf));
    if (!a) return;
    EftSurf *s = Port_Ptr<EftSurf>(a);
    std::memset(static_cast<void *>(s), 0, sizeof(EftSurf));
    s->slotOwner = slot;
    // Published before relocation and the lit set-up, because Move and Palette reach the record
    // through S().
    sSurf = a;
    s->param = param;
    s->file = param + kParamBytes;
    s->size = static_cast<s32>(size);
    // On refusal the record stays, with zero counts and relocated clear, so updates find no meshes
    // or textures and Term only frees it.
    if (!CheckFile(s->file, size - kParamBytes, &s->texCount, &s->meshCount)) return;
    const EftSurfFile *f = File(s->file);
    // Taken before relocation, while texs and meshes are still offsets; afterwards the file
    // address would be added twice.
    s->texTable = s->file + f->texs;
    s->meshTable = s->file + f->meshes;
    EftSurf_Relocate(s->file);
    s->relocated = 1;
    // One lit mesh is enough: the lit set is shared by the whole surface and is set up once.
    for (s32 i = 0; i < s->meshCount; i++)
        if (Mesh(s, i)->flags & kEftSurfLit) {
            LitSetUp(s);
            break;
        }
}

void EftSurf_Term(BtlTask *) {
    EftSurf *s = S();
    if (!s) return;
    // Must come before the free, because Move finds the mesh table through the record. The tables
    // are offsets again afterwards, so the file can be relocated anew.
    if (s->relocated) EftSurf_Unrelocate(s->file);
    BtlPool_Free(s->slotOwner, sSurf);
    sSurf = 0;
}

void EftSurf_PostUpdate(BtlTask *) {}
void EftSurf_Reset(BtlTask *, u32) {}

void EftSurf_UpdateTextures(GAddr) {
    EftSurf *s = S();
    if (!s) return;
    for (s32 i = 0; i < s->texCount; i++) {
        EftSurfTex *t = Tex(s, i);
        // Data moved out of the file since the checks is not placed.
        if ((t->ofs0 && !InFile(s, t->ptr0, t->pixSize)) || (t->ofs4 && !InFile(s, t->ptr4, t->clutSize))) {
            // A mesh using this texture then gets a zero TEX0 instead of an earlier frame's
            // placement.
            t->tex0 = 0;
            continue;
        }
        // Starts from the file's template every frame; the placed TEX0 goes back into the table,
        // where EftSurf_DrawMeshes reads it.
        s->slot[i].tex0 = t->tmpl;
        s->slot[i].image = Port_Addr(t);
        t->tex0 = EftVram_AddTex(&s->slot[i], 1, 0);
    }
}

void EftSurf_Update(BtlTask *) {
    EftSurf *s = S();
    if (!s || !N()->stageReady()) return;
    // A pause stops the animation, but textures are still placed, as the surface is still drawn.
    if (!N()->paused()) EftSurf_Animate(s->file);
    EftSurf_UpdateTextures(s->file);
    if (s->flags & kEftSurfPalInUse) s->flags &= ~kEftSurfPalBuilt;
}

void EftSurf_Animate(GAddr) {
    EftSurf *s = S();
    if (!s) return;
    s->flags &= ~kEftSurfStepped;
    for (s32 i = 0; i < s->meshCount; i++) {
        EftSurfMesh *m = Mesh(s, i);
        if (m->flags & kEftSurfPulse) {
            const f32 v = m->dv + m->v;
            m->v = v;
            // A zero step marks a pulse that has not begun: it starts at 1, going down. At either
            // end v is held at the limit and the step changes sign.
            if (m->dv == kZero) {
                m->dv = kPulseStep;
                m->v = kOne;
            } else if (v > kOne) {
                m->v = kOne;
                m->dv = -m->dv;
            } else if (v < kPulseLow) {
                m->v = kPulseLow;
                m->dv = -m->dv;
            }
            f32 u = m->du + m->u;
            if (u < kZero) u = kZero;
            m->u = u;
            if (m->u > kTurn) m->u = -kTurn;
        } else if (m->flags & kEftSurfWave) {
            // v scrolls and wraps by one texture length, 1.02 becoming 0.02. u is the phase of the
            // sway and restarts at -2 pi, where the sine is again 0.
            m->v = m->dv + m->v;
            m->u = m->du + m->u;
            if (m->v > kOne) m->v = m->v + kMinusOne;
            if (m->u > kTurn) m->u = -kTurn;
        } else if (m->flags & kEftSurfLit) {
            // Lit meshes share one animation, so the first one met steps it and the mark holds off
            // the others until the next frame.
            if (!(s->flags & kEftSurfStepped)) {
                EftSurf_StepAnim();
                s->flags |= kEftSurfStepped;
            }
        } else {
            m->u = m->du + m->u;
            m->v = m->dv + m->v;
            if (m->u > kOne) m->u = m->u + kMinusOne;
            if (m->v > kOne) m->v = m->v + kMinusOne;
        }
    }
}

// Without the lit set-up there are no animation frames to step (their count would be 0 or less).
void EftSurf_StepAnim() {
    EftSurf *s = S();
    if (!s || !(s->flags & kEftSurfLitReady) || s->animCount <= 0) return;
    // Speed 2 over 8 frames adds 0.25 per update, so a frame lasts four. The sum restarts at zero,
    // dropping any excess, so an update moves on by one frame at most.
    const f32 step = f32::fromInt(s->work.animSpeed) / f32::fromInt(s->animCount);
    const EftVec pos[3] = {
        {kZero, kZero, kZero, kOne}, {kFrameEdge, kZero, kZero, kOne}, {kZero, kZero, kFrameEdge, kOne}};
    const EftVec uv[3] = {
        {kZero, kZero, kZero, kZero}, {kFrameEdge, kZero, kZero, kZero}, {kZero, kFrameEdge, kZero, kZero}};
    // The reference triangle lies flat in the XZ plane with its texture axes along X and Z. The
    // dot products below turn the light direction into that frame, where the palette normals are.
    EftMath_CalcTangentFrame(&s->frame, pos, uv);
    const Vec4 d{s->work.lightDir.x, s->work.lightDir.y, s->work.lightDir.z, kOne};
    s->light =
        Vec4{Vec3_Dot(&d, &s->frame.row[0]), Vec3_Dot(&d, &s->frame.row[1]), Vec3_Dot(&d, &s->frame.row[2]), kOne};
    s->animAcc = step + s->animAcc;
    if (s->animAcc >= kOne) {
        s->animAcc = kZero;
        s->animFrame += 1;
    }
    if (s->animFrame >= s->animCount) s->animFrame = 0;
}

void EftSurf_BuildPalettes() {
    EftSurf *s = S();
    if (!s || !(s->flags & kEftSurfPalInUse) || (s->flags & kEftSurfPalBuilt)) return;
    // Switches to the other target of each pair, leaving the palettes built last time untouched.
    s->flip ^= 1;
    EftSurf_RenderPalettes();
    s->flags |= kEftSurfPalBuilt;
}

void EftSurf_RenderPalettes() {
    EftSurf *s = S();
    // Without the lit set-up animCount is 0, so the range test fails as well.
    if (!s || !(s->flags & kEftSurfPalInUse) || s->animFrame < 0 || s->animFrame >= s->animCount) return;
    EftAeTex &f = s->tex.tex[s->animFrame];
    u8 *normals = Port_Ptr<u8>(s->pal[0].clut);
    u8 *diffuse = Port_Ptr<u8>(s->pal[1].clut);
    u8 *specular = Port_Ptr<u8>(s->pal[2].clut);
    // The frame's palette holds normals, not colours; it is copied so that lighting works on a
    // buffer and the texture keeps its normals.
    std::memcpy(normals, Palette(f), kPaletteBytes);
    std::memset(diffuse, 0, kPaletteBytes);
    const EftSurfParam &w = s->work;
    // Each component is cut to a whole number and its low byte: 255 stays 255, 256 would become 0.
    EftGfx_LightClutDiffuse(diffuse, normals, &s->light, static_cast<int>(w.colorB.x.toUint() & 0xFF),
                            static_cast<int>(w.colorB.y.toUint() & 0xFF), static_cast<int>(w.colorB.z.toUint() & 0xFF));
    std::memset(specular, 0, kPaletteBytes);
    Mtx44 eye;
    const View *view = EftGfx_Neighbours()->view();
    if (N()->splitScreen() || !view) {
        Mtx_StoreIdentity(&eye);
        eye.m[1][2] = kSplitEye;
    } else {
        eye = view->world2view2;
    }
    EftGfx_LightClutSpecular(specular, normals, &s->light, &eye, s->frame.row, w.unk30);
    f.tex0 = EftVram_AddImage(&f, 1, 0);
    const u8 *work[2] = {diffuse, specular};
    const s32 first[2] = {s->texA, s->texB};
    for (int k = 0; k < 2; k++) {
        EftAeTex &t = s->tex.tex[first[k] + s->flip];
        // Written into the target's own upload stream, so it has to be done before EftVram_AddClut
        // takes the texture.
        std::memcpy(Palette(t), work[k], kPaletteBytes);
        // The target shows the frame's pixels through its own palette: the same indices that pick
        // a normal now pick the lit colour.
        t.tex0 = (f.tex0 & kTex0NoClut) | static_cast<u64>(static_cast<u32>(EftVram_AddClut(&t))) << kClutShift;
    }
}

// ---- setters ----

void EftSurf_SetColorA(f32 r, f32 g, f32 b, f32 a) {
    if (EftSurf *s = S()) s->work.colorA = Vec4{r, g, b, a};
}
void EftSurf_SetColorB(f32 r, f32 g, f32 b, f32 a) {
    if (EftSurf *s = S()) s->work.colorB = Vec4{r, g, b, a};
}
void EftSurf_SetLightDir(f32 x, f32 y, f32 z, f32 w) {
    if (EftSurf *s = S()) s->work.lightDir = Vec4{x, y, z, w};
}
// The speed is kept as an integer, so a fraction is lost.
void EftSurf_SetAnimFrames(f32 f) {
    if (EftSurf *s = S()) s->work.animSpeed = f.toInt();
}
void EftSurf_SetParam30(f32 f) {
    if (EftSurf *s = S()) s->work.unk30 = f;
}
// Gives the live block, not a copy: writes through it take effect at the next step, palette build
// or draw. It is invalid after Term.
EftSurfParam *EftSurf_GetParam() {
    EftSurf *s = S();
    return s ? &s->work : nullptr;
}

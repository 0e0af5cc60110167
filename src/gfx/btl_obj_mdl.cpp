// Battle object model instances and the frame's object draw lists.
#include "gfx/btl_obj_mdl.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_bind.h"
#include "gfx/gfx.h"
#include "gfx/mdl_reloc.h"
#include "gfx/obj_draw.h"
#include "gfx/obj_shadow.h"
#include "gfx/tex.h"
#include "port/core/log.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"

namespace {
constexpr u32 kFlagProjected = 1u << 28;

const BtlObjDrawNeighbours kReal = {KrvBodyChange_HideModel, BtlEmote_Pose};
// Process lifetime: the neighbours in use.
const BtlObjDrawNeighbours *sN = &kReal;

ObjMdlFile *Header(const BtlObj *obj) { return Port_Ptr<ObjMdlFile>(obj->mdl.model); }

int Refuse(BtlObj *obj) {
    obj->mdl.model = obj->mdl.meshes = obj->mdl.tex = 0;
    return 0;
}

// A texture file as its package entry bounds it.
struct TexPart {
    GAddr at;
    u32 size;
};

bool Overlap(GAddr a, u64 aSize, GAddr b, u64 bSize) { return a < b + bSize && b < a + aSize; }

// Why binding may not relocate the texture file, or nullptr. The relocation writes the header's
// table address (bytes 16-19) and each entry's two addresses; the alpha slots write palette words
// 24-39. None of those writes may change a header or an entry still to be read.
const char *TexProblem(const TexPart &t) {
    if (!TexFile_Fits(t.at, t.size)) return "an entry leaves its package entry";
    const TexFile *f = Port_Ptr<TexFile>(t.at);
    if (f->count == 0) return nullptr;  // nothing but the header's own address to write
    const u64 ent = 4ull * f->entOfs, entEnd = ent + 64ull * f->count;
    if (ent < sizeof(TexFile)) return "its entry table lies over its header";
    for (u32 i = 0; i < f->count; i++) {
        TexEntry e;
        memcpy(&e, Port_Ptr<u8>(t.at) + ent + 64ull * i, sizeof e);
        if (!e.clutOfs || e.clutSize / 4 <= 24) continue;
        const u64 from = 4ull * e.clutOfs + 4 * 24;
        const u64 to = 4ull * e.clutOfs + 4ull * (e.clutSize / 4 < 40 ? e.clutSize / 4 : 40);
        if (from < entEnd && to > ent) return "a palette lies over its entries";
    }
    return nullptr;
}

bool TexRefused(const TexPart &t, const char *why) {
    Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err, "qor: model: the texture file at %08x (%u bytes) is refused: %s\n",
             t.at, t.size, why);
    return true;
}

// The package entries' sizes when the object's tables were bound from a package, else what the
// heap block holds from there on.
u32 EntryBytes(GAddr at, u32 entrySize) { return entrySize ? entrySize : Heap_BytesFrom(at); }

// The model file runs up to the first texture file after it: its walks and rebase then stay off
// the texture files, and their relocation off the model. Texture files before it must end there.
// False (with one line) when a texture file fails its own checks or overlaps the model or the
// other texture file.
bool PlaceFiles(const BtlObj *obj, u32 *modelBytes) {
    const GAddr file = obj->mdl.file;
    TexPart parts[2] = {{obj->mdl.texFile, EntryBytes(obj->mdl.texFile, obj->tbl.texFileSize)},
                        {obj->mdl.faceTexFile, obj->mdl.faceTexFile ? EntryBytes(obj->mdl.faceTexFile, obj->tbl.eyeTexSize) : 0}};
    // A tag battle's fighter files lie outside the game heap: its model package bounds them there.
    u32 room = Heap_BytesFrom(file);
    if (!room) room = BtlObj_ModelPackBytesFrom(obj, file);
    if (!room) {
        Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err,
                 "qor: model: the model file at %08x is refused: no heap block or package holds it\n", file);
        return false;
    }
    u64 end = static_cast<u64>(file) + room;
    for (const TexPart &t : parts) {
        if (!t.at) continue;
        if (const char *why = TexProblem(t)) return !TexRefused(t, why);
        if (t.at >= file) {
            if (t.at < end) end = t.at;
        } else if (static_cast<u64>(t.at) + t.size > file) {
            return !TexRefused(t, "it overlaps the model file");
        }
    }
    // The same file twice relocates to the same addresses; a partial overlap would not.
    if (parts[1].at && parts[1].at != parts[0].at &&
        Overlap(parts[0].at, parts[0].size, parts[1].at, parts[1].size))
        return !TexRefused(parts[1], "it overlaps the model's texture file");
    if (end == file) return !TexRefused(parts[0].at == file ? parts[0] : parts[1], "it overlaps the model file");
    *modelBytes = static_cast<u32>(end - file);
    return true;
}

void RelocateTex(BtlObj *obj, int row, bool slots) {
    ObjMdlFile *h = Header(obj);
    if (GAddr face = obj->mdl.faceTexFile) {
        GAddr out;
        Res_RelocateOffsets(&out, face, Port_Ptr<TexFile>(face));
        if (slots) BtlObjMdl_InitAlphaSlots(Port_Ptr<TexFile>(face), h, row);
    }
    Res_RelocateOffsets(&obj->mdl.tex, obj->mdl.texFile, Port_Ptr<TexFile>(obj->mdl.texFile));
    if (slots) BtlObjMdl_InitAlphaSlots(Port_Ptr<TexFile>(obj->mdl.tex), h, row);
}
}  // namespace

void BtlObjDraw_SetNeighboursForTest(const BtlObjDrawNeighbours *n) { sN = n ? n : &kReal; }

u32 BtlObjDraw_Marker(const BtlObj *obj) {
    return kGsMarkerObject | ((static_cast<u32>(obj->chara + 1) << 4) & 0xFFFFF) |
           (static_cast<u32>(obj->id + 1) & 0xF);
}

void BtlObjMdl_Create(int type, BtlObj *obj, GAddr res) {
    memset(obj, 0, sizeof *obj);
    obj->type = type;
    obj->res = res;
    BtlObjMdl_Init(obj);
}

void BtlObjMdl_Init(BtlObj *obj) {
    BtlObj_BindTables(obj);
    BtlObjMdl_BindFiles(obj);
    BtlObjMdl_AllocParts(obj);
    BtlObj_InitFlags(obj);
    BtlObjXf_Reset(obj);
    BtlObjBody_Init(obj);
    BtlObj_CreateFace(obj);
    if (obj->state.flags & kFlagProjected) ObjShadow_Alloc(obj);
    BtlObjAnim_Init(obj);
    obj->ready = 1;
}

int BtlObjMdl_BindFiles(BtlObj *obj) {
    GAddr file = obj->mdl.file;
    if (!file || !obj->mdl.texFile) return Refuse(obj);
    // Model and texture files may come from mod folders: nothing is written unless every walk
    // below stays inside them.
    u32 modelBytes = 0;
    if (!PlaceFiles(obj, &modelBytes) || !MdlFile_Check(file, modelBytes, obj->mdl.extra, 8)) return Refuse(obj);
    obj->mdl.model = file;
    ObjMdlFile *h = Header(obj);
    obj->mdl.meshes = file + h->meshOfs;
    // The bound chain is the mesh record chain; the body set-up that follows looks its bones up in it.
    obj->bounds = obj->mdl.meshes;
    if (h->flags & kMdlBound) {
        RelocateTex(obj, static_cast<int>(h->alphaRow), false);
        return BtlObjVis_AllocBit(static_cast<int>(h->alphaRow));
    }
    h->tbp = kMdlTbp, h->cbp = kMdlCbp, h->cbp2 = kMdlCbp2, h->tbp2 = kMdlTbp2, h->fadeCbp = kMdlFadeCbp;
    h->alphaRow = static_cast<u32>(BtlObjVis_AllocFreeBit());
    MdlTex_RebaseChain(0, obj->mdl.meshes, h->tbp, h->cbp, 0x3D40, h->cbp2, 0x7FFFFFFF, 0x7FFFFFFF);
    for (GAddr chain : obj->mdl.extra)
        if (chain) MdlTex_RebaseChain(1, chain, h->tbp, h->cbp, 0x3D40, h->cbp2, 0, 0);
    RelocateTex(obj, static_cast<int>(h->alphaRow), true);
    h->flags |= kMdlBound;
    return 1;
}

void BtlObjMdl_InitAlphaSlots(const TexFile *texFile, ObjMdlFile *mdl, int row) {
    // Model and texture files come from the package and may overlap: everything is read from the
    // unchanged files first, then written, so no write changes an address still to be used.
    struct Slot {
        u32 slot, alpha;
        GAddr pal;  // 0: no palette of its own (an entry without an offset keeps no address)
        u32 words;
    };
    std::vector<Slot> slots;
    const int first = mdl->texFirst, count = mdl->texCount, noAlpha = mdl->texNoAlpha;
    for (int i = first; i < first + count; i++) {
        const TexEntry *e = TexFile_Entry(texFile, i);
        if (!e) continue;
        const u8 *b = reinterpret_cast<const u8 *>(e);
        u32 slot = b[44], a = b[45];
        if (slot >= 16) continue;
        if (a > 128) a = 127;
        if (noAlpha == 0 || noAlpha != i) slots.push_back({slot, a, e->clutOfs ? e->clut : 0, e->clutSize / 4});
        else slots.push_back({slot, 0, 0, 0});
    }
    memset(mdl->alpha, 0, sizeof mdl->alpha);
    for (const Slot &s : slots) {
        mdl->alpha[s.slot] = static_cast<u8>(s.alpha);
        if (!s.pal) continue;
        // Only the palette's own words: a short palette keeps the rest of the file intact.
        u8 *pal = Port_Ptr<u8>(s.pal);
        for (u32 k = 24; k < 40 && k < s.words; k++) pal[4 * k + 3] = static_cast<u8>(s.slot + row * 15);
    }
}

namespace {
// The palettes of a face texture table as loaded (first 16 colours, the bytes the alpha pass
// writes), all taken before anything is written. False when the table leaves its size or a
// palette lies over the table's header or entry records: writing it would change the addresses
// the rest of the pass and the drawing read.
bool FacePalettes(GAddr table, u32 size, std::vector<GAddr> *out) {
    if (!TexFile_Fits(table, size)) return false;
    TexFile head;
    memcpy(&head, Port_Ptr<u8>(table), sizeof head);
    const u64 ent = 4ull * head.entOfs, recEnd = ent + 64ull * head.count;
    for (u32 i = 0; i < head.count; i++) {
        TexEntry e;
        memcpy(&e, Port_Ptr<u8>(table) + ent + 64ull * i, sizeof e);
        if (!e.clutOfs || e.clutSize < 64) continue;
        const u64 at = 4ull * e.clutOfs;
        if (at < sizeof(TexFile) || (at < recEnd && at + 64 > ent)) return false;
        if (out) out->push_back(table + static_cast<u32>(at));
    }
    return true;
}

// The first 16 alphas of the source table's face-texture palette, read through the offsets of
// the table as it stands (an earlier pass may have written over its address words).
bool FaceAlphas(const BtlObj *obj, GAddr src, u8 alpha[16]) {
    const ObjMdlFile *h = obj->mdl.model ? Header(obj) : nullptr;
    if (!h || !src) return false;
    const u32 size = Heap_BytesFrom(src);
    if (!TexFile_Fits(src, size)) return false;
    const TexFile *file = Port_Ptr<TexFile>(src);
    if (h->faceTex >= file->count) return false;
    TexEntry e;
    memcpy(&e, Port_Ptr<u8>(src) + 4ull * file->entOfs + 64ull * h->faceTex, sizeof e);
    if (!e.clutOfs || e.clutSize < 64) return false;
    const u8 *pal = Port_Ptr<u8>(src + 4 * e.clutOfs);
    for (int k = 0; k < 16; k++) alpha[k] = pal[4 * k + 3];
    return true;
}
}  // namespace

int BtlObjMdl_FaceTableFits(GAddr table, u32 size) { return table && FacePalettes(table, size, nullptr) ? 1 : 0; }

int BtlObjMdl_CopyTexAlpha(BtlObj *obj, GAddr src, GAddr dst, u32 dstSize) {
    if (!dst) return 0;
    // The tables come straight from the model package: nothing is written into one that leaves
    // its entry or overlaps itself, and every address comes from the table as loaded.
    std::vector<GAddr> pals;
    if (!FacePalettes(dst, dstSize, &pals)) {
        Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err,
                 "qor: model: the face texture table at %08x (%u bytes) is refused: an entry leaves it or a "
                 "palette lies over its records\n",
                 dst, dstSize);
        return 0;
    }
    u8 alpha[16];
    const bool copy = FaceAlphas(obj, src, alpha);
    TexFile *to = Port_Ptr<TexFile>(dst);
    GAddr out;
    Res_RelocateOffsets(&out, dst, to);
    // An entry without a block keeps whatever its address words held: make them none, since
    // these records are drawn in place of the face.
    for (u32 i = 0; i < to->count; i++) {
        TexEntry *e = TexFile_Entry(to, static_cast<int>(i));
        if (!e->pixOfs) e->pix = 0;
        if (!e->clutOfs) e->clut = 0;
    }
    if (!copy) return 1;
    for (GAddr p : pals) {
        u8 *d = Port_Ptr<u8>(p);
        for (int k = 0; k < 16; k++) d[4 * k + 3] = alpha[k];
    }
    return 1;
}

void BtlObjMdl_AllocParts(BtlObj *obj) {
    for (GAddr a = obj->mdl.meshes; a; a += static_cast<u32>(Port_Ptr<ObjMdlMesh>(a)->next)) {
        const ObjMdlMesh *mesh = Port_Ptr<ObjMdlMesh>(a);
        BObjNode *n = BtlObjPoolE0_Alloc();
        if (!n) {
            Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err,
                     "qor: model: the node pool is empty: object %d gets no more parts\n", obj->id);
            return;
        }
        n->id = mesh->node;
        n->flags = 0;
        n->active = 0;
        SList_PushBack(&obj->parts, &n->link);
        // Node numbers past the table have no entry (the console's table has no such bound).
        if (mesh->node < kBtlObjNodes && !obj->nodes[mesh->node]) obj->nodes[mesh->node] = Port_Addr(n);
        if (mesh->last) return;
    }
}

void BtlObjMdl_FreeParts(BtlObj *obj) { BtlObjPoolE0_FreeList(&obj->parts); }

void BtlObjMdl_Destroy(BtlObj *obj) {
    if (!obj->ready) return;
    if (obj->mdl.model) BtlObjVis_FreeBit(static_cast<int>(Header(obj)->alphaRow));
    BtlObjMdl_FreeParts(obj);
    BtlObj_FreeFace(obj);
    if (obj->shadow) ObjShadow_Free(obj);
    memset(obj, 0, sizeof *obj);
}

void ObjShadow_Alloc(BtlObj *obj) {
    if (obj->state.flags & kFlagProjected) obj->shadow = BtlObjPool3_Alloc();
}

void ObjShadow_Free(BtlObj *obj) {
    if (obj->shadow) BtlObjPool3_Free(obj->shadow);
}

int BtlObjDraw_IsInList(int view, const BtlObj *obj) {
    const BtlObjDrawList *l = BtlObjVis_GetList(view);
    GAddr a = Port_Addr(obj);
    for (int i = 0; i < l->count && i < kBtlObjDrawListMax; i++)
        if (l->objs[i] == a) return 1;
    return 0;
}

void BtlObjDraw_ApplyView(int view, int viewCount) {
    if (viewCount <= 1) return;
    if (GAddr v = BtlObjVis_GetView(view)) View_Apply(Port_Ptr<View>(v), 1);
}

namespace {
void DrawPass(int viewCount, bool fade) {
    for (int v = 0; v < viewCount && v < 2; v++) {
        BtlObjDraw_ApplyView(v, viewCount);
        const BtlObjDrawList *l = BtlObjVis_GetList(v);
        for (int i = 0; i < l->count && i < kBtlObjDrawListMax; i++) {
            BtlObj *obj = Port_Ptr<BtlObj>(l->objs[i]);
            if (!obj) continue;
            if (fade && !(obj->state.views[v].flags & 8)) continue;
            obj->state.view = Port_Addr(&obj->state.views[v]);
            Port_GsMarker(static_cast<int>(BtlObjDraw_Marker(obj)));
            if (!(obj->type == 0 && sN->hideModel(obj->id))) {
                int emote, frame;
                BtlObjDrawFn draw = fade ? BtlObjDraw_DrawModelFade : BtlObjDraw_DrawModel;
                if (!fade && obj->type == 0 && sN->emotePose(obj->id, &emote, &frame))
                    BtlObjEmote_Draw(obj, draw, emote, frame);
                else draw(obj);
            }
            Port_GsMarker(static_cast<int>(kGsMarkerObject));
        }
    }
}
}  // namespace

void BtlObjDraw_DrawLists(int viewCount) { DrawPass(viewCount, false); }
void BtlObjDraw_DrawFadeLists(int viewCount) { DrawPass(viewCount, true); }

void BtlObjDraw_Draw() {
    int viewCount = BtlObjVis_Get()->viewCount;
    if (!BtlObjVis_TestFlags(2)) return;
    Gfx_ClearScreen(0xFFFFFF, 0xFF000000);
    BtlObjLight_FindRes0();
    BtlObjDraw_DrawLists(viewCount);
    BtlObj_BeginDraw();
    if (BtlObjVis_TestFlags(8)) BtlObjDraw_DrawFadeLists(viewCount);
    BtlObjDraw_DrawShadows(viewCount);
    BtlObjDraw_End();
}

void BtlObjDraw_End() { BtlObjDraw_SetEnv(); }

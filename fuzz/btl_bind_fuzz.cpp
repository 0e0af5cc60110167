// A resource slot's three packages as the object binding reads them: bytes 0..1 and 2..3 are the
// lengths of the model package and the first animation package, the rest is the second
// animation package; byte 4 picks motions to play. Each package lies in its own game-heap block
// with a guard block after it. The tables are bound, the face made from the eye and mouth tables
// (with the model header and texture file when they fit their entries) and asked for its texture
// in every shape, then motions of the bound table and a model motion are played. Properties:
// every bound entry lies inside its package; a face texture is a record inside the model package;
// nothing is written into the guards.
#include <cstring>

#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/object/btl_obj_face.h"
#include "battle/object/btl_res.h"
#include "fuzz_support.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kGuard = 256;
constexpr u8 kGuardByte = 0xA5;
BtlObj *sObj;
GAddr sSlot;

struct File {
    GAddr buf;
    u32 size;
};
File Load(const u8 *p, size_t n) {
    GAddr a = Heap_Alloc(static_cast<int>(n + kGuard), 16, 0, kHeapAny);
    FUZZ_CHECK(a, "the heap ran out");
    if (n) memcpy(Port_Ptr(a), p, n);
    memset(Port_Ptr<u8>(a) + n, kGuardByte, kGuard);
    return File{a, static_cast<u32>(n)};
}
bool Inside(GAddr e, const File &f) { return !e || (e >= f.buf && e < f.buf + f.size); }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    Vu0_Init();
    BtlObj_Init(1);
    KrvPack_SetDiscForTest(0);
    sObj = BtlObj_Get(BtlObj_Create(0, 0, 1));
    sSlot = Heap_Alloc(sizeof(BtlResSlot), 16, 0, kHeapAny);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 5 || size > 300000) return 0;
    size_t m = static_cast<size_t>(data[0] | data[1] << 8), a = static_cast<size_t>(data[2] | data[3] << 8);
    size_t rest = size - 5;
    if (m > rest) m = rest;
    if (a > rest - m) a = rest - m;
    const u8 *p = data + 5;
    File f[3] = {Load(p, m), Load(p + m, a), Load(p + m + a, rest - m - a)};
    BtlResSlot *slot = Port_Ptr<BtlResSlot>(sSlot);
    memset(slot, 0, sizeof *slot);
    for (int k = 0; k < 3; k++) {
        // A file's size is a whole number of sectors no smaller than the data; the heap block
        // (without the guard) bounds what is read.
        slot->file[k] = BtlResFile{f[k].size ? f[k].buf : 0, static_cast<s32>(f[k].size), k == 1 ? 3401 : 3400 + k, 0};
    }
    BtlObj *obj = sObj;
    obj->res = sSlot;
    BtlObj_BindTables(obj);
    const BtlObjTables &t = obj->tbl;
    FUZZ_CHECK(Inside(obj->mdl.file, f[0]) && Inside(obj->mdl.texFile, f[0]) && Inside(t.body, f[0]) &&
                   Inside(t.chain, f[0]) && Inside(t.mdl51, f[0]),
               "a model entry lies outside the model package");
    for (int k = 0; k < 8; k++) {
        FUZZ_CHECK(Inside(t.modelAnims[k], f[0]), "model motion %d lies outside the model package", k);
        FUZZ_CHECK(!t.modelAnims[k] || t.modelAnims[k] + t.modelAnimSize[k] <= f[0].buf + f[0].size,
                   "model motion %d runs past the model package", k);
    }
    for (int k = 0; k < kBtlAnimCount; k++) FUZZ_CHECK(Inside(t.anims[k], f[1]), "motion %d lies outside", k);
    for (int k = 0; k < 5; k++) FUZZ_CHECK(Inside(t.a1[k], f[2]), "second-package entry %d lies outside", k);
    // The face's source: the model header and the texture file as the file binding leaves them
    // when they fit their entries.
    u32 modelLen = 0, texLen = 0;
    obj->mdl.model = obj->mdl.tex = 0;
    if (BtlPkg_Entry(f[0].buf, f[0].size, 2, &modelLen) && modelLen >= sizeof(ObjMdlFile))
        obj->mdl.model = obj->mdl.file;
    if (GAddr tex = BtlPkg_Entry(f[0].buf, f[0].size, 11, &texLen); tex && TexFile_Fits(tex, texLen))
        Res_RelocateOffsets(&obj->mdl.tex, tex, Port_Ptr<TexFile>(tex));
    BtlObj_CreateFace(obj);
    if (BObjFace *face = BtlObj_Face(obj)) {
        for (int shape = 0; shape <= 9; shape++)
            for (int eye = 0; eye <= 3; eye++) {
                face->shape = shape;
                face->eye = eye;
                GAddr rec = BtlObj_GetFaceTexture(obj);
                FUZZ_CHECK(!rec || (rec >= f[0].buf && rec + 64 <= f[0].buf + f[0].size),
                           "face texture of shape %d eye %d lies outside the model package", shape, eye);
            }
        BtlObj_SetSubState(obj, 3, 0);
        BtlObj_UpdateFace(obj);
    }
    BtlObj_FreeFace(obj);
    obj->mdl.model = obj->mdl.tex = 0;
    BtlObjAnim_Play(obj, 0, data[4] % kBtlAnimCount, 1);
    BtlObjAnim_Play(obj, 1, (data[4] * 7 + 1) % kBtlAnimCount, 1);
    BtlObjAnim_PlayModel(obj, data[4] & 7, 2);
    for (const File &x : f) {
        const u8 *g = Port_Ptr<u8>(x.buf) + x.size;
        for (u32 i = 0; i < kGuard; i++) FUZZ_CHECK(g[i] == kGuardByte, "a write past a package at +%u", i);
        Heap_Free(x.buf);
    }
    obj->res = 0;
    return 0;
}

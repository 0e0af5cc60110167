// A battle object's model package as the object's set-up loads it: the package's members bound
// (model file, texture file, face texture file, motions, chains), then the model and texture
// files checked and relocated (texture registers rebased, texture and palette addresses, the
// alpha slots), bound a second time as a reused resource is, the model's parts taken, motions
// played, then the object destroyed. Byte 0 picks motions; the rest is the package, in a game-heap
// block of exactly its size followed by a guard block. Properties: bound members lie inside the
// package; nothing is written past it; the object gives back its parts, its visibility row and
// its heap.
#include <cstring>

#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/object/btl_res.h"
#include "fuzz_support.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/mdl_reloc.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kGuard = 256;
constexpr u8 kGuardByte = 0xA5;
int sObjId;
GAddr sSlot;

bool Inside(GAddr e, GAddr buf, u32 size) { return !e || (e >= buf && e < buf + size); }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    Vu0_Init();
    BtlObj_Init(1);
    KrvPack_SetDiscForTest(0);
    sObjId = BtlObj_Create(0, 0, 1);
    sSlot = Heap_Alloc(sizeof(BtlResSlot), 16, 0, kHeapAny);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 300000) return 0;
    const u32 n = static_cast<u32>(size - 1);
    const u32 freeBefore = Heap_GetFreeSize();
    const GAddr pkg = Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny);
    const GAddr guard = Heap_Alloc(static_cast<int>(kGuard), 16, 0, kHeapAny);
    FUZZ_CHECK(pkg && guard, "the heap ran out");
    memcpy(Port_Ptr(pkg), data + 1, n);
    memset(Port_Ptr(guard), kGuardByte, kGuard);

    BtlResSlot *slot = Port_Ptr<BtlResSlot>(sSlot);
    memset(slot, 0, sizeof *slot);
    slot->file[0] = BtlResFile{pkg, static_cast<s32>(n), 3400, 0};
    BtlObj *obj = BtlObj_Get(sObjId);
    const BtlObj keep = *obj;
    obj->res = sSlot;
    BtlObj_BindTables(obj);
    FUZZ_CHECK(Inside(obj->mdl.file, pkg, n) && Inside(obj->mdl.texFile, pkg, n) &&
                   Inside(obj->mdl.faceTexFile, pkg, n),
               "a model member lies outside the package");
    if (BtlObjMdl_BindFiles(obj)) {
        FUZZ_CHECK(obj->mdl.model == obj->mdl.file && Inside(obj->mdl.meshes, pkg, n),
                   "the bound model lies outside the package");
        BtlObjVis_FreeBit(static_cast<int>(Port_Ptr<ObjMdlFile>(obj->mdl.model)->alphaRow));
        // A resource slot shared by a second object is bound again (a file the first binding
        // made inconsistent is refused then).
        if (BtlObjMdl_BindFiles(obj)) {
            FUZZ_CHECK(Inside(obj->mdl.meshes, pkg, n), "the model bound again lies outside the package");
            BtlObjMdl_AllocParts(obj);
            BtlObjAnim_Init(obj);
            obj->ready = 1;
            BtlObjAnim_PlayModel(obj, data[0] & 7, 2);
            BtlObjMdl_Destroy(obj);
        }
    }
    *obj = keep;
    const u8 *g = Port_Ptr<u8>(guard);
    for (u32 i = 0; i < kGuard; i++) FUZZ_CHECK(g[i] == kGuardByte, "a write past the package at +%u", i);
    Heap_Free(guard);
    Heap_Free(pkg);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the object kept %d bytes of game heap",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}

// Motions of the animation packages: the first byte chooses the form (even: a packed motion as
// the binding finds it in a package, decoded into the fighter's layer buffer; odd: an expanded
// model motion used in place), the second and third pick the frames sampled, the rest is the
// motion. It lies at the very end of a mapped window, followed by an unmapped page, with a guard
// area in front. The fighter plays it on both layers and is sampled, its events are run and
// queried, and the root edits and retargeting rewrite it. Properties: nothing outside the
// motion and the layer buffers changes; the work's fields after the buffers stay as they were.
#include <cstring>

#include "../tests/support/btl_obj_files.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "fuzz_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
constexpr u8 kGuardByte = 0xA5;
BtlObj *sObj;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    Vu0_Init();
    BtlObj_Init(1);
    sObj = BtlObj_Get(BtlObj_Create(0, 0, 1));
    std::vector<ObjBone> bones;
    for (u16 n = 0; n <= 70; n++) bones.push_back({n, static_cast<u16>(n % 3 == 2), {0, -static_cast<float>(n), 1}});
    bones.push_back({80, 0, {1, 2, 3}});
    ObjBytes chain = ObjBoundChain(bones);
    GAddr c = Heap_Alloc(static_cast<int>(chain.size()), 16, 0, kHeapAny);
    memcpy(Port_Ptr(c), chain.data(), chain.size());
    sObj->bounds = c;
    for (const ObjBone &b : bones) sObj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
    ObjBytes header(128, 0);
    ObjPutF(header, 116, 1.5f);
    GAddr h = Heap_Alloc(128, 16, 0, kHeapAny);
    memcpy(Port_Ptr(h), header.data(), header.size());
    sObj->mdl.model = h;
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 3 || size - 3 > kWindowSize - kFuzzWindowGuard) return 0;
    bool packed = (data[0] & 1) == 0;
    u32 n = static_cast<u32>(size - 3);
    GAddr m = FuzzWindow_Place(kWindow, kWindowSize, data + 3, n);
    BtlObj *obj = sObj;
    BobjWork *w = Port_Ptr<BobjWork>(obj->charaWork);
    memset(&w->flash, kGuardByte, sizeof w->flash);
    memset(&obj->tbl, 0, sizeof obj->tbl);
    memset(&obj->anim.layer, 0, sizeof obj->anim.layer);
    int played;
    if (packed) {
        // The binding takes a packed motion only when its packed length stays in its entry.
        if (n < 8) return 0;
        u32 len;
        memcpy(&len, data + 3 + 4, 4);
        if (len > n - 8) return 0;
        obj->tbl.anims[5] = m;
        played = BtlObjAnim_Play(obj, 0, 5, 1);
        // The second layer decodes the same bytes into its own buffer when the first took them.
        if (played && (data[1] & 1)) BtlObjAnim_Play(obj, 1, 5, 1);
        else obj->anim.layer[1] = obj->anim.layer[0];
    } else {
        obj->tbl.modelAnims[1] = m;
        obj->tbl.modelAnimSize[1] = n;
        BtlObjAnim_PlayModel(obj, 1, 2);
        played = obj->anim.layer[0].data != 0;
        obj->anim.layer[1] = obj->anim.layer[0];
    }
    if (played) {
        GAddr motion = obj->anim.layer[0].data;
        obj->anim.blend = F32(0x3F400000);
        for (int i = 0; i < 2; i++) {
            obj->anim.prevFrame = obj->anim.frame;
            obj->anim.frame = f32::fromInt((data[1] + 7 * i * data[2]) % 300 - 20);
            obj->anim.mix = i ? kZero : F32(0x3F000000);
            BtlObjAnim_SamplePose(obj);
            BtlObjAnim_UpdateEvents(obj);
            BtlObjAnim_TestEvent(obj, 0xFFFFFFFFFFFFFFFFull);
            for (int what = 0; what < 10; what++) BtlObjAnim_QueryEvent(obj, 1ull << (data[1] & 63), i & 1, what);
        }
        BtlObjAnim_StartBlend(obj, kOne);
        BtlObjAnim_Retarget(motion, obj, obj, data[2] & 1, data[2] & 2);
        BtlObjAnim_ZeroRootAxes(motion, 1, data[1] & 1, 0);
        BtlObjAnim_RebaseRoot(motion);
        BtlObjAnim_ClearNodeRot(motion, data[2] % 72);
        BtlObjAnim_PromoteLayer(obj);
        BtlObjAnim_SamplePose(obj);
    }
    FuzzWindow_CheckGuard(m, "motion");
    const u8 *f = reinterpret_cast<const u8 *>(&w->flash);
    for (size_t i = 0; i < sizeof w->flash; i++) FUZZ_CHECK(f[i] == kGuardByte, "a write past the layer buffers");
    return 0;
}

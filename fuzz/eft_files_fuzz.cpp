// Effect texture files and effect mesh data from the effect resource packs. Byte 0 chooses the
// reader (even: a texture file bound into a set of byte 1's capacity, kept and uploaded; odd: mesh
// data bound and drawn, sorted and at once, plain and clipped); the rest is the file. The file
// lies at the very end of a mapped window followed by an unmapped page, so a read past it stops
// the process. Properties: a refused file changes nothing; a bound set's textures and every
// reference an upload sends lie inside the file; nothing is written before the file.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect/eft_vram.h"
#include "battle/object/btl_obj.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/mdl_reloc.h"
#include "gfx/ot.h"
#include "gfx/tex.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;  // below the game heap

EftTexSet34 sSet;

void CheckInside(GAddr a, u64 bytes, GAddr file, u32 size, const char *what) {
    FUZZ_CHECK(a >= file && a - file <= size && bytes <= size - (a - file), "%s at %08x (%llu bytes) leaves the file",
               what, a, static_cast<unsigned long long>(bytes));
}

void Textures(GAddr file, u32 size, int capacity) {
    int n = EftTexSet_LoadSized(sSet.tex, &sSet.count, capacity, file, size);
    FUZZ_CHECK(n <= capacity, "bound %d of a set of %d", n, capacity);
    for (int i = 0; i < sSet.count; i++) CheckInside(sSet.tex[i].image, 64, file, size, "an image entry");
    EftVram_Reset();
    for (int i = 0; i < sSet.count; i++) sSet.tex[i].tex0 = EftVram_AddTex(&sSet.tex[i], 1, 0);
    for (int i = 0; i < sSet.count; i++) {
        u64 t = sSet.tex[i].tex0;
        if (!t) continue;
        FUZZ_CHECK((t & 0x3FFF) >= 0x2B00 && ((t >> 37) & 0x3FFF) >= 0x2A00, "a placement outside the effect area");
    }
    Dma_ResetBuffers();
    GAddr start = gDmaCur;
    EftVram_UploadAll();
    // The stream: 48-byte headers, each followed by a reference tag.
    for (GAddr a = start; a < gDmaCur; a += 64) {
        const GsQword *ref = Port_Ptr<GsQword>(a + 48);
        CheckInside(static_cast<GAddr>(ref->d[0] >> 32), (ref->d[0] & 0xFFFF) * 16, file, size, "an upload");
    }
}

void Mesh(GAddr file, u32 size, u8 flags) {
    static EftMesh mesh;
    if (!EftMesh_InitSized(&mesh, file, size)) {
        FUZZ_CHECK(mesh.data == 0, "a refused mesh stayed bound");
        return;
    }
    static u64 texTable[2 * 64];
    EftMesh_SetTex(&mesh, (flags & 2) ? Port_Addr(texTable) : 0);
    EftMesh_SetRepeat(&mesh, flags & 4);
    EftMesh_SetLayer(&mesh, (flags >> 4) % 5 - 1);
    for (int clip = 0; clip < 2; clip++) {
        EftMesh_SetClip(&mesh, clip);
        Ot_Reset();
        Dma_ResetBuffers();
        EftMesh_Draw(&mesh);
        EftMesh_DrawNow(&mesh, 1);
    }
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    EftTest_StartDrawWorld();
    EftVram_Init();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size - 2 > kWindowSize - kFuzzWindowGuard) return 0;
    // Files are loaded at 16-byte boundaries; the end of the window is one.
    u32 n = static_cast<u32>(size - 2) & ~15u;
    GAddr file = FuzzWindow_Place(kWindow, kWindowSize, data + 2, n);
    if ((data[0] & 1) == 0) {
        static const int kCaps[5] = {4, 8, 16, 32, 34};
        int before = TexFile_Fits(file, n);
        Textures(file, n, kCaps[data[1] % 5]);
        if (!before) FUZZ_CHECK(memcmp(Port_Ptr(file), data + 2, n) == 0, "a refused texture file was changed");
    } else {
        Mesh(file, n, data[1]);
        FUZZ_CHECK(memcmp(Port_Ptr(file), data + 2, n) == 0, "drawing a mesh changed its data");
    }
    FuzzWindow_CheckGuard(file, "file");
    return 0;
}

// The HUD resource file as the battle's HUD binds it from the common resources: the input is the
// whole file, in a game-heap block of its size. The HUD is made, reset, fed and drawn for a few
// frames with every element shown, then taken down. Properties: a refused file makes no HUD; a
// taken one has every resource, entry table and block the HUD may send inside the file; the
// frames write nothing outside the packet buffers and the HUD frees all it made.
#include <cstring>

#include "battle/hud/hud.h"
#include "battle/hud/hud_parts.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
CommonRes sCommon;

bool Inside(GAddr a, u64 n, GAddr file, u32 size) { return a >= file && a - file + n <= size; }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    Vu0_Init();
    Dma_InitBuffers();
    gCommonRes.set(&sCommon);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > 1 << 20) return 0;
    const u32 before = Heap_GetUsedSize();
    const GAddr file = size ? Heap_Alloc(static_cast<int>(size), 64, 0, kHeapAny) : 0;
    if (file) std::memcpy(Port_Ptr<u8>(file), data, size);
    reinterpret_cast<u32 *>(sCommon.unk20)[2] = file;
    const u32 room = file ? Heap_BytesFrom(file) : 0;
    const int ok = Hud_CheckFile(file, room, nullptr);
    Hud_Init();
    FUZZ_CHECK((gHud != 0) == (ok != 0), "the HUD is made exactly when the file passes the check");
    if (gHud) {
        const Hud *h = Port_Ptr<Hud>(gHud);
        for (GAddr r : h->res) {
            FUZZ_CHECK(Inside(r, sizeof(HudRes), file, room), "a resource inside the file");
            const HudRes *res = Port_Ptr<HudRes>(r);
            FUZZ_CHECK(Inside(res->ent, 64ull * res->count, file, room), "an entry table inside the file");
            for (u32 i = 0; i < res->count; i++) {
                const HudTex *e = HudRes_Entry(res, static_cast<int>(i));
                // What the uploads send: a block with an offset and a size.
                if (e->pixOfs && e->pixSize)
                    FUZZ_CHECK(Inside(e->pix, e->pixSize, file, room), "texels of entry %u inside", i);
                if (e->clutOfs && e->clutSize)
                    FUZZ_CHECK(Inside(e->clut, e->clutSize, file, room), "palette of entry %u inside", i);
            }
        }
        Hud_Reset();
        Hud_ShowAll(1);
        // The win-talk notice (no voice) reads the notice textures and the streak.
        HudNotice_Show(6);
        for (int frame = 0; frame < 3; frame++) {
            Dma_ResetBuffers();
            Hud_PreUpdate();
            Hud_Draw();
        }
    }
    Hud_Term();
    Heap_Free(file);
    FUZZ_CHECK(Heap_GetUsedSize() == before, "the HUD frees what it made");
    return 0;
}

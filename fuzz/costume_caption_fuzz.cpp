// Costume caption names as the select screens hand them over: a text block from the archive (its
// own game-heap block) and the name's address worked out from it. Input: s32 costume number, u32
// name offset from the block, s32 chara, then the block's bytes. Properties: the caption's name is
// well-formed UTF-8 of at most 127 bytes with no control characters; an offset the block rules out
// leaves no name; drawing the caption (over recording text services) finishes; the heap gets back
// every block.
#include <cstring>

#include "fuzz_support.h"
#include "menu/core/costume_caption.h"
#include "sys/heap.h"

namespace {
s32 TextId(const char *text, s32) { return text[0] & 1 ? 300 : -1; }
s32 TextInfo(s32 id, s32 item) { return (id * 7 + item * 13) % 900 - 50; }
void Sprite(s32, f32, f32, f32, f32, f32, f32, f32, f32, u32, s32) {}
void DefaultEnv() {}
const KrvCostumeNeighbours kServices = {TextId, TextInfo, Sprite, DefaultEnv};

bool WellFormed(const char *s) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p;) {
        const unsigned c = *p++;
        if (c < 32) return false;
        const int more = c >= 0xF0 ? -1 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : c >= 0x80 ? -1 : 0;
        if (more < 0) return false;
        for (int i = 0; i < more; i++)
            if ((*p++ & 0xC0) != 0x80) return false;
    }
    return true;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 12 || size - 12 > 0x20000) return 0;
    s32 number, chara;
    u32 offset;
    std::memcpy(&number, data, 4);
    std::memcpy(&offset, data + 4, 4);
    std::memcpy(&chara, data + 8, 4);
    data += 12;
    size -= 12;
    KrvCostume_ResetForTest();
    KrvCostume_SetNeighboursForTest(&kServices);

    const u32 before = Heap_GetUsedSize();
    const GAddr block = size ? Heap_Alloc(static_cast<int>(size), 16, 0, kHeapAny) : 0;
    if (block) std::memcpy(Port_Ptr<u8>(block), data, size);
    const GAddr storage = Heap_Alloc(16, 16, 0, kHeapAny);
    FUZZ_CHECK(storage, "a storage record");
    std::memset(Port_Ptr<u8>(storage), 0, 16);
    std::memcpy(Port_Ptr<u8>(storage + 4), &block, 4);

    Flash flash{};
    const FlashRef ref{-1, 0};
    const GAddr name = block + offset;
    KrvCostume_AttachCaption(&flash, &ref, chara, number, 3, name, storage);
    const KrvCostumeCaption *c = KrvCostume_Find(storage);
    FUZZ_CHECK(c, "the caption is cached");
    FUZZ_CHECK(std::memchr(c->name, 0, sizeof c->name), "the name is terminated");
    FUZZ_CHECK(std::strlen(c->name) <= 127, "the name fits");
    FUZZ_CHECK(WellFormed(c->name), "the name is well-formed UTF-8 without control characters");
    const u64 least = 4 * static_cast<u64>(number < 0 ? 0 : number) + 4;
    if (!block || offset < least || offset > 65536) FUZZ_CHECK(!c->name[0], "a name outside the block is not read");

    FlashProp prop{};
    prop.x = f32::fromInt(size ? static_cast<s32>(data[0]) - 64 : 0);
    prop.cx.mul[3] = kOne;
    KrvCostume_DrawCaption(Port_Addr(c), &prop);

    Heap_Free(storage);
    if (block) Heap_Free(block);
    FUZZ_CHECK(Heap_GetUsedSize() == before, "every block is freed");
    return 0;
}

// The main menu's readers of disc data: byte 0 picks one. 0: the message table rebuilt in the
// English profile (the rest is the table, in a game-heap block of its own size); 1: the label art
// written into a texture entry (64 bytes of entry, whose pixel address is replaced by a block
// holding the rest of the input, then up to 64 runs from the input's end); 2: the tag-team text
// from a UTF-8 string (the rest, cut at its first zero) into a buffer of byte 1 + 1 units.
// Properties: a rebuilt table reads back line by line inside its block with the built-in online
// lines at 32-35; no write leaves the texel block; the text keeps its terminator inside the room
// and at most 251 units; the heap is whole and as free as before.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gfx/tex.h"
#include "menu/core/menu_pack.h"
#include "menu/title/main_menu.h"
#include "sys/heap.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;

void Table(const u8 *data, u32 n) {
    const GAddr table = Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny);
    FUZZ_CHECK(table != 0, "no heap block for %u bytes", n);
    std::memcpy(Port_Ptr<u8>(table), data, n);
    const GAddr copy = MainMenu_BuildMessages(table);
    if (copy) {
        u32 count;
        std::memcpy(&count, Port_Ptr<u8>(copy), 4);
        FUZZ_CHECK(count >= 36 && count <= 256, "a table of %u lines rebuilt", count);
        for (u32 line = 0; line < count; line++) {
            const u16 *got = TextBlock_Line(copy, static_cast<int>(line));
            FUZZ_CHECK(got != nullptr, "line %u of the copy cannot be read back", line);
            if (line >= 32 && line <= 35) {
                const u16 *want = MainMenu_OnlineDescription(static_cast<int>(line - 32));
                const int units = MainMenu_OnlineDescriptionUnits(static_cast<int>(line - 32));
                FUZZ_CHECK(std::memcmp(got, want, 2 * static_cast<size_t>(units)) == 0, "line %u is not built in",
                           line);
            }
        }
        Heap_Free(copy);
    }
    Heap_Free(table);
}

void Texture(const u8 *data, u32 n) {
    if (n < sizeof(TexEntry) + 1) return;
    const u32 texels = n - sizeof(TexEntry);
    const GAddr entry = Heap_Alloc(sizeof(TexEntry), 16, 0, kHeapAny);
    const GAddr pix = Heap_Alloc(static_cast<int>(texels), 16, 0, kHeapAny);
    FUZZ_CHECK(entry && pix, "no heap blocks for %u bytes", n);
    TexEntry *e = Port_Ptr<TexEntry>(entry);
    std::memcpy(e, data, sizeof *e);
    e->pix = pix;
    std::memcpy(Port_Ptr<u8>(pix), data + sizeof *e, texels);
    int count;
    const PortLabelRun *off = MainMenu_RunsOff(&count);
    PortMainMenu_WriteRuns(entry, off, count);
    const PortLabelRun *on = MainMenu_RunsOn(&count);
    PortMainMenu_WriteRuns(entry, on, count);
    const u32 own = texels / 4 < 64 ? texels / 4 : 64;
    std::vector<PortLabelRun> runs(own);
    if (own) std::memcpy(runs.data(), data + n - 4 * own, 4 * own);
    const int written = PortMainMenu_WriteRuns(entry, runs.data(), static_cast<int>(own));
    FUZZ_CHECK(written >= 0 && static_cast<u32>(written) <= 255u * own + 16384u, "%d bytes written", written);
    Heap_Free(pix);
    Heap_Free(entry);
}

void Text(const u8 *data, u32 n) {
    if (n < 1) return;
    const int room = data[0] + 1;
    std::vector<char> text(data + 1, data + n);
    text.push_back(0);
    std::vector<u16> out(static_cast<size_t>(room) + 8, 0xAAAA);
    const int units = MainMenu_TagText(text.data(), out.data(), room);
    FUZZ_CHECK(units >= 0 && units < room && units <= 251, "%d units in a room of %d", units, room);
    FUZZ_CHECK(out[static_cast<size_t>(units)] == 0, "no terminator after %d units", units);
    for (size_t i = static_cast<size_t>(room); i < out.size(); i++)
        FUZZ_CHECK(out[i] == 0xAAAA, "written past the room");
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > kMaxInput) return 0;
    const u32 freeBefore = Heap_GetFreeSize();
    const u32 n = static_cast<u32>(size - 1);
    switch (data[0] % 3) {
    case 0: Table(data + 1, n); break;
    case 1: Texture(data + 1, n); break;
    default: Text(data + 1, n); break;
    }
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "%u bytes of game heap kept", freeBefore - Heap_GetFreeSize());
    return 0;
}

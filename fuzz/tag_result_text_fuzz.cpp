// The tag result screen's lines from a peer's name (another machine's data) and the outcome: every
// line ends within its 128 units, a title holds at most 95 characters, and the name is copied as
// text, never read as a format.
#include <cstring>
#include <string>

#include "battle/tag/tag_hud.h"
#include "fuzz_support.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 3) return 0;
    TagResultWords w{};
    w.english = data[0] & 1;
    w.freeForAll = data[0] >> 1 & 1;
    w.pending = data[0] >> 2 & 1;
    w.dedicatedMenu = data[0] >> 3 & 1;
    w.winner = data[1];
    w.winningActor = static_cast<signed char>(data[2]);
    const std::string name(reinterpret_cast<const char *>(data) + 3, size - 3);
    w.winnerName = (data[0] & 16) ? nullptr : name.c_str();
    for (int id = 0x7100; id < 0x7120; id++) {
        u16 out[kTagResultLineUnits + 8];
        std::memset(out, 0xAB, sizeof out);
        const int made = TagResult_BuildLine(id, w, out);
        FUZZ_CHECK(made == (id >= 0x7110 && id <= 0x7113), "id %x answered %d", id, made);
        if (!made) {
            FUZZ_CHECK(out[0] == 0xABAB, "id %x wrote a line", id);
            continue;
        }
        int n = 0;
        while (n < kTagResultLineUnits && out[n]) n++;
        FUZZ_CHECK(n < kTagResultLineUnits, "id %x has no end within 128 units", id);
        FUZZ_CHECK(out[kTagResultLineUnits] == 0xABAB, "id %x wrote past its line", id);
        if (id == 0x7110) FUZZ_CHECK(n <= 95, "a title of %d characters", n);
    }
    return 0;
}

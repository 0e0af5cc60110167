// The side panels' face table "bars/faces.txt" as text. Properties: no more lines are accepted
// than the text has, and every face point found is the drawn art's or inside a portrait.
#include <cstring>

#include "fuzz_support.h"
#include "overlay/fight_panels_ui.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    size_t lines = size > 0;
    for (size_t i = 0; i < size; i++) lines += text[i] == '\n' && i + 1 < size;
    const int accepted = PortPanels_FacesParse(text, size);
    FUZZ_CHECK(accepted >= 0 && static_cast<size_t>(accepted) <= lines, "%d of %zu lines", accepted, lines);
    for (int chara = 0; chara < 256; chara++) {
        float x = 0, y = 0;
        PortPanels_FacePoint("00760.bin", chara, 0, 0, -1, -1, &x, &y);
        if (x == -1 && y == -1) continue;
        FUZZ_CHECK(x >= 0 && x < kPortraitW && y >= 0 && y < kPortraitH, "face %g, %g of %d", x, y, chara);
    }
    return 0;
}

// The label catalogue's cache file "labels.tsv" (texts from the id itself, two-line and translated
// ones by the id's first byte) and the same bytes as "name-styles.tsv": every record kept is in the
// ranges the rows rely on.
#include <cstring>

#include "fuzz_support.h"
#include "menutext/menu_label.h"
#include "menutext/menu_text_state.h"

namespace {
// The low first byte picks the case: id "2ab" gives "2ab", a newline and "2ab" again, "tab" gives
// "Ttab", and an id starting with 'n' returns 0 where others return 1.
int Texts(const char *id, int native, const char **text, const char **original) {
    // Shared by every call, so a built text lasts only until the next one; snprintf cuts a doubled
    // id that does not fit.
    static char buf[kLabelIdBytes + 8];
    *original = id;
    if (id[0] == '2') {
        snprintf(buf, sizeof buf, "%s\n%s", id, id);
        *text = buf;
    } else if (id[0] == 't') {
        snprintf(buf, sizeof buf, "T%s", id);
        *text = buf;
    } else {
        *text = id;
    }
    return id[0] != 'n';
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    static MenuLabelTable table;
    table.count = 0;
    // The first byte supplies the flag and is still parsed as text; the size test keeps an empty
    // input from being read.
    MenuLabels_ReadList(reinterpret_cast<const char *>(data), size, size > 0 && (data[0] & 1), Texts, &table);
    FUZZ_CHECK(table.count >= 0 && table.count <= kLabelsMax, "count %d", table.count);
    for (int i = 0; i < table.count; i++) {
        const MenuLabel &l = table.rec[i];
        // The mask test admits powers of two only: 96 & 95 is 64, so 96 fails.
        FUZZ_CHECK(l.width >= 8 && l.width <= 512 && (l.width & (l.width - 1)) == 0, "width %d", l.width);
        FUZZ_CHECK(l.rowHeight >= 1 && l.rowHeight <= 64 && l.y >= 0 && l.y + l.rowHeight <= l.height, "row %d", l.y);
        FUZZ_CHECK(l.rowWidth >= 1 && l.x >= 0 && l.x + l.rowWidth <= l.width, "x %d", l.x);
        // At least one column must remain between the margins: a row 10 wide allows 4, not 5.
        FUZZ_CHECK(l.margin >= 0 && 2 * l.margin < l.rowWidth, "margin %d", l.margin);
        FUZZ_CHECK(l.widthMilli >= 500 && l.widthMilli <= 2000 && l.shadow >= 0 && l.shadow <= 3, "style");
        FUZZ_CHECK(l.cap >= 1 && l.baseline >= 0, "cap %d baseline %d", l.cap, l.baseline);
        const size_t n = strnlen(l.text, sizeof l.text);
        FUZZ_CHECK(n > 0 && n <= kLabelTextMax, "text length %zu", n);
        // The cast keeps UTF-8 bytes above 127 from counting as negative where char is signed.
        for (size_t k = 0; k < n; k++)
            FUZZ_CHECK(static_cast<unsigned char>(l.text[k]) >= 32, "control byte in \"%.40s\"", l.text);
    }
    MenuLabels_AddSizes(&table);
    MenuLabels_ReadNameStyles(reinterpret_cast<const char *>(data), size);
    // Taken after the styles are read and held while the returned pointers are in use.
    MenuTextLock g;
    for (int k = 0; k < kNameStyles; k++) {
        const MenuLabel *s = MenuLabels_NameStyleLocked(k);
        FUZZ_CHECK(s->cap >= 1 && s->cap <= s->rowHeight && s->baseline <= s->rowHeight && s->rowWidth == 512,
                   "name style %d", k);
    }
    return 0;
}

// Members of the art walk: the first byte is the raw flag, the rest the part. A raw member is a
// copy; a packed one has exactly its head's size, up to 64 MiB.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "menutext/menu_labels.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    const int raw = data[0] & 1;
    size_t len = 0;
    u8 *m = ml_member(data + 1, size - 1, raw, &len);
    if (raw) {
        FUZZ_CHECK(m && len == size - 1 && (len == 0 || memcmp(m, data + 1, len) == 0), "raw copy");
    } else if (m) {
        u32 head = 0;
        FUZZ_CHECK(ml_get32(data + 1, size - 1, 0, &head) && head == len && len >= 1 && len <= kMlFileMax,
                   "member of %zu bytes", len);
    }
    free(m);
    return 0;
}

// Menu archives' byte-pair expansion: the input is a packed block with its 8-byte head. Output
// never passes the capacity, a member is made exactly when the expansion gives the head's size,
// and the same bytes come out both ways.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "menutext/menu_labels.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    constexpr size_t kCap = 1u << 20;
    static std::vector<u8> out(kCap);
    const long n = ml_unpack_bytes(data, size, out.data(), kCap);
    FUZZ_CHECK(n >= -1 && n <= static_cast<long>(kCap), "produced %ld", n);
    u32 head = 0;
    size_t len = 0;
    u8 *member = ml_member(data, size, 0, &len);
    if (member) {
        FUZZ_CHECK(ml_get32(data, size, 0, &head) && len == head, "member of %zu bytes", len);
        if (len <= kCap) FUZZ_CHECK(n == static_cast<long>(len) && memcmp(member, out.data(), len) == 0, "differs");
        free(member);
    } else if (ml_get32(data, size, 0, &head) && head >= 1 && head <= kCap) {
        FUZZ_CHECK(n != static_cast<long>(head), "no member although %ld bytes came out", n);
    }
    return 0;
}

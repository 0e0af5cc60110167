// Presence over hostile consumer-3 replies. Byte 0: bit n says whether the hub is open on the
// n-th line. Then one line each: a JSON object is a reply of the inbox (a "serial" of 1 to 64
// names the n-th presence message sent), "+<ms>" moves the clock on. Presence is called after
// every line. Properties: the count is -1 or 0 to 100,000; at most one presence message goes out
// per call, and a call goes out only on a change or a renewal.
#include <string>

#include "online_rooms_fuzz.h"
#include "port/online/nickname.h"

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    onlinefuzz::Initialize();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    onlinefuzz::Begin();
    int line = 0;
    bool was = false;
    onlinefuzz::Lines(data + 1, size - 1, [&](std::string_view text) {
        if (!text.empty() && text[0] == '+') {
            onlinefuzz::gNow += std::strtoull(std::string(text.substr(1, 9)).c_str(), nullptr, 10);
        } else {
            Sj m = onlinefuzz::Message(text);
            if (!m.is_discarded()) krvsignal::emit(3, m);
        }
        const bool active = (data[0] >> (line++ % 8)) & 1;
        const size_t before = onlinefuzz::gSent.size();
        const int count = Port_OnlinePresence(active);
        FUZZ_CHECK(count >= -1 && count <= 100000, "count %d", count);
        const size_t sent = onlinefuzz::gSent.size() - before;
        FUZZ_CHECK(sent <= 1, "%zu presence messages in one call", sent);
        if (sent) FUZZ_CHECK(active || was, "a presence message with nothing to say");
        was = active;
    });
    return 0;
}

// Websocket message assembly: the frames come from a server. Each record of the input is one
// piece of a frame: a flag byte (bit 0 binary, bit 1 continued), a 16-bit length and a 16-bit
// count of the frame's bytes still to come, then the piece's bytes. A message never grows past
// the limit, keeps its first piece's kind, and a failure ends the link.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "port/signal/curl_ws.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    WsAssembly assembly;
    size_t at = 0;
    bool first = true;
    bool kind = false;
    size_t total = 0;
    while (at + 5 <= size) {
        u8 flags = data[at];
        size_t length = data[at + 1] | data[at + 2] << 8;
        size_t left = data[at + 3] | data[at + 4] << 8;
        at += 5;
        length = std::min(length, size - at);
        bool binary = flags & 1;
        if (first) kind = binary;
        first = false;
        auto step = assembly.Add(data + at, length, binary, left, (flags & 2) != 0);
        at += length;
        total += length;
        if (step == WsAssembly::Step::Failed) {
            FUZZ_CHECK(total > kWsMessageMax, "failed at %zu bytes", total);
            return 0;
        }
        FUZZ_CHECK(total <= kWsMessageMax, "assembled %zu bytes", total);
        if (step == WsAssembly::Step::Complete) {
            VoiceWsMessage m = assembly.Take();
            FUZZ_CHECK(m.bytes.size() == total && m.binary == kind, "message of %zu bytes", m.bytes.size());
            first = true;
            total = 0;
        }
    }
    return 0;
}

// The link server's control messages as the direct link handles them (`Session::controlMessage`):
// byte 0 chooses the session (directfuzz::Begin), then records of a kind byte, a 16-bit length
// and the text. Kind bit 0: the clock moves 250 ms and a pass runs after the message; bit 1: the
// text is wrapped as {"version":1,"epoch":<the session's>,"generation":<its>} merged into it when
// it is an object (so the handlers past the identity check see it). Properties (directfuzz::
// Check): every queue and list keeps its cap, no record for this player, a guest holds the host's
// record alone, every text sent is an object of version 1, and the game reads frames only.
#include <cstring>

#include "tag_direct_fuzz.h"

namespace {
constexpr size_t kMaxInput = 64 * 1024;
}

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    directfuzz::Install();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    tagdirect::Session *s = directfuzz::Begin(data[0]);
    directfuzz::Reads reads;
    for (size_t at = 1; at + 3 <= size && s;) {
        const u8 kind = data[at];
        const size_t len = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
        at += 3;
        if (len > size - at) break;
        std::string text(reinterpret_cast<const char *>(data + at), len);
        at += len;
        if (kind & 2) {
            Sj m = krvsignal::parse(text);
            if (m.is_object()) {
                m["version"] = 1;
                m["epoch"] = s->epoch;
                m["generation"] = s->generation;
                text = tagpeer::Dump(m);
            }
        }
        const size_t before = directfuzz::gTexts.size();
        s->controlMessage(text.data(), text.size());
        if (kind & 1) {
            directfuzz::gMs += 250;
            directfuzz::gExtraNs += tagdirect::kFramePeriodNs;
            TagDirect_StepForTest();
        }
        s = TagDirect_SessionForTest();
        directfuzz::Check(s, before);
        directfuzz::Drain(s, reads);
    }
    TagDirect_Close();
    return 0;
}

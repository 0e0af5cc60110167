// The direct link's duplicate filter and hand-over (`Session::deliver`) against a model of it:
// byte 0 chooses the session (directfuzz::Begin), then chunks of a flag byte and a 512-byte
// record. Flag bit 0: the game reads every waiting frame after it; bit 1: the record's frame
// number is the previous one's plus the flag's top bits (so that repeats and slot neighbours
// come often). Properties: the link fails exactly when a frame number still in its slot comes
// with other bytes or when 1,024 frames wait; otherwise a repeat adds nothing and a new frame
// adds one; the queue never passes 1,024.
#include <cstring>

#include "tag_direct_fuzz.h"

namespace {
constexpr size_t kChunk = 1 + kTtwRecordBytes;
constexpr size_t kMaxInput = 1 + 1200 * kChunk;

struct Slot {
    bool valid = false;
    u32 frame = 0;
    u8 bytes[kTtwRecordBytes];
};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    directfuzz::Install();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    tagdirect::Session *s = directfuzz::Begin(data[0]);
    if (!s) return 0;
    static Slot model[tagdirect::kSeenSlots];
    for (Slot &m : model) m.valid = false;
    const int startActive = TagDirect_Active();
    bool failed = startActive < 0;
    int waiting = TagDirect_Pending();
    u32 previous = 0;
    for (size_t at = 1; at + kChunk <= size; at += kChunk) {
        const u8 f = data[at];
        u8 record[kTtwRecordBytes];
        memcpy(record, data + at + 1, sizeof record);
        if (f & 2) Ttw_Write(record + ttw::kArg0, previous + (f >> 2));
        const u32 frame = Ttw_Read(record + ttw::kArg0);
        previous = frame;
        Slot &m = model[frame % tagdirect::kSeenSlots];
        const bool repeat = m.valid && m.frame == frame;
        if (repeat) {
            if (memcmp(m.bytes, record, sizeof record) != 0) failed = true;
        } else {
            m.valid = true;
            m.frame = frame;
            memcpy(m.bytes, record, sizeof record);
            if (waiting >= tagdirect::kFramesMax) failed = true;
            else waiting++;
        }
        s->deliver(record, directfuzz::gMs);
        FUZZ_CHECK((TagDirect_Active() < 0) == failed, "active %d, the model %s", TagDirect_Active(),
                   failed ? "failed" : "not failed");
        FUZZ_CHECK(TagDirect_Pending() == waiting, "%d frames wait, the model %d", TagDirect_Pending(), waiting);
        if (f & 1) {
            u8 r[kTtwRecordBytes];
            while (TagDirect_Read(r, nullptr) == 1) waiting--;
            FUZZ_CHECK(waiting == 0, "%d frames left after reading", waiting);
        }
    }
    TagDirect_Close();
    return 0;
}

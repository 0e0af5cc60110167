// The tag room authority kernel fed request sequences from several members (records from peers
// are hostile): after every step the room keeps its invariants, its snapshot decodes back to it,
// and a refused request changes nothing.
#include "fuzz_support.h"
#include "tag_kernel_steps.h"

namespace {
// Static, so it outlives one input; the target resets it first, so that no input depends on the
// one before.
TagKernel gFuzzKernel;
TagKernel gBefore;
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    TagKernel *k = &gFuzzKernel;
    TagKernel_Reset(k);
    size_t at = 0;
    while (at + kTagStepHeader <= size) {
        const u8 *step = data + at;
        size_t n = step[4];
        at += kTagStepHeader;
        // A last step may claim more bytes than remain: with n = 200 and 7 left, it takes 7 and
        // the loop then ends.
        if (n > size - at) n = size - at;
        if (n > kTtwRecordBytes - ttw::kArg0) n = kTtwRecordBytes - ttw::kArg0;
        TtMember member = TagStepMember(step[1]);
        switch (step[0] % 4) {
        case kTagStepRequest: {
            Ttw_Request(k->input, step[2], k->room.epoch + (step[3] & 1));
            std::memcpy(k->input + ttw::kArg0, data + at, n);
            if (step[3] & 2) k->input[0] ^= 1;  // a wrong magic now and then
            // Copied once the request is built and before the command runs, so that a difference
            // in room or frames comes from the command alone.
            gBefore = *k;
            int rc = TagKernel_Command(k, member);
            FUZZ_CHECK(rc >= TT_OK && rc <= TT_DESYNC, "result %d", rc);
            // TT_DESYNC is exempt: only the other refusals must leave the room and frames byte for
            // byte as they were.
            if (rc != TT_OK && rc != TT_DESYNC)
                FUZZ_CHECK(std::memcmp(&gBefore.room, &k->room, sizeof k->room) == 0 &&
                               std::memcmp(&gBefore.frames, &k->frames, sizeof k->frames) == 0,
                           "kind %u refused with %d but changed the room", step[2], rc);
            break;
        }
        case kTagStepFrame:
            TagKernel_DeadlineFrame(k);
            if (TagKernel_TakeFrame(k))
                FUZZ_CHECK(Ttw_Read(k->output + ttw::kKind) == TTW_FRAME, "frame record");
            break;
        case kTagStepLeave:
            TagKernel_Leave(k, member);
            break;
        default:
            TagKernel_Abort(k);
            break;
        }
        // Skipped for every action, also those that read no arguments, so that the next header is
        // found at the right place.
        at += n;
        const char *broken = TagRoomBroken(k->room);
        FUZZ_CHECK(!broken, "invariant: %s", broken);
        TagKernel_Snapshot(k, 1, 0, "ABCDEF");
        TtRoom d;
        FUZZ_CHECK(Ttw_Decode(k->output, &d, nullptr, nullptr, nullptr) == 1, "own snapshot refused (phase %d)",
                   k->room.phase);
        // The snapshot carries neither the options nor the players' items, so both are zeroed in a
        // copy before the comparison.
        TtRoom expected = k->room;
        std::memset(&expected.options, 0, sizeof expected.options);
        for (TtPlayer &p : expected.players) std::memset(p.items, 0, sizeof p.items);
        FUZZ_CHECK(std::memcmp(&expected, &d, sizeof d) == 0, "snapshot differs from the room");
        // Applied on top of the decoded room, the options record must supply what was zeroed
        // above: d then has to equal the whole room.
        if (k->room.options.version != 0) {
            TagKernel_OptionsSnapshot(k);
            FUZZ_CHECK(Ttw_ApplyOptions(k->output, &d) == 1 && std::memcmp(&d, &k->room, sizeof d) == 0,
                       "options snapshot refused");
        }
    }
    return 0;
}

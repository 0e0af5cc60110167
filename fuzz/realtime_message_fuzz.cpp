// Realtime channel frames: each line of the input is one frame from the project's realtime
// service (a line beginning with byte 1 arrives as a binary frame), read by a joined inbox channel
// while consumer 1 has a live search. Bad frames are dropped or only set the status; what reaches
// an inbox is one of the channel's events, and a signal reaches only the consumer of its channel.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "port/signal/signal.h"
#include "port/signal/supabase.h"

namespace {
std::vector<char> sInbox(kSignalLargeMessageMax + 1);

int ChannelConsumer(const std::string &channel) {
    return channel == "duel" ? 0 : channel == "tag" ? 1 : channel == "voice" ? 2 : -1;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    for (int c = 0; c < kSignalConsumers; c++) KrvSignal_Listen(c, 1);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    krvsignal::RealtimeMessagesForFuzz(data, size);
    int status = KrvSignal_Status();
    FUZZ_CHECK(status == 0, "status %d left behind", status);
    FUZZ_CHECK(krvsignal::PinnedRoomForTest().empty(), "a room stayed pinned");
    for (int c = 0; c < kSignalConsumers; c++) {
        while (KrvSignal_Read(c, sInbox.data(), sInbox.size()) == 1) {
            Sj m = Sj::parse(sInbox.data(), nullptr, false);
            std::string event = krvsignal::str(m, "event");
            FUZZ_CHECK(c <= 2, "consumer %d got %s", c, sInbox.data());
            FUZZ_CHECK(event == "krv.ready" || event == "krv.signal" || event == "krv.room" || event == "krv.closed",
                       "event %s", sInbox.data());
            FUZZ_CHECK(m.contains("body") && m["body"].is_object(), "body of %s", sInbox.data());
            if (event == "krv.signal")
                FUZZ_CHECK(ChannelConsumer(krvsignal::str(m["body"], "channel")) == c, "signal %s on consumer %d",
                           sInbox.data(), c);
        }
    }
    return 0;
}

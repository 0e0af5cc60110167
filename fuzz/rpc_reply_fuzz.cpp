// Answers of a backend project's remote calls: each line of the input is the answer to one call
// (searches, joins, leaves, cancels, creates and presence of consumers 0, 1 and 3, in turn as a
// success and as a failure), handled as the backend thread does. Each call gets exactly one reply
// in its consumer's inbox, and whatever the answers pin is left again.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "port/core/log.h"
#include "port/signal/signal.h"
#include "port/signal/supabase.h"
#include "port/update/update.h"

namespace {
std::vector<char> sInbox(kSignalLargeMessageMax + 1);
}

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    for (int c = 0; c < kSignalConsumers; c++) KrvSignal_Listen(c, 1);
    // A must-update answer starts no release check; failed calls print nothing.
    Update_SetStateForTest(UPD_READY, "", "");
    Port_LogSetLevel(LogLevel::Error);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    krvsignal::RpcRepliesForFuzz(data, size);
    Update_SetOnlineRequired(0);
    FUZZ_CHECK(krvsignal::PinnedRoomForTest().empty(), "a room stayed pinned");
    FUZZ_CHECK(krvsignal::JobsForTest().empty(), "a job was queued for a listening consumer");
    unsigned expected = 1;
    std::vector<unsigned> serials;
    for (int c = 0; c < kSignalConsumers; c++) {
        while (KrvSignal_Read(c, sInbox.data(), sInbox.size()) == 1) {
            Sj m = Sj::parse(sInbox.data(), nullptr, false);
            FUZZ_CHECK(krvsignal::str(m, "event") == "reply" && m.contains("body"), "consumer %d got %s", c,
                       sInbox.data());
            FUZZ_CHECK(c == 0 || c == 1 || c == 3, "consumer %d got %s", c, sInbox.data());
            serials.push_back(m.value("serial", 0u));
        }
    }
    // Replies too large for an inbox are dropped; every other call has its one reply.
    std::sort(serials.begin(), serials.end());
    for (unsigned serial : serials) {
        FUZZ_CHECK(serial >= expected, "serial %u twice", serial);
        expected = serial + 1;
    }
    return 0;
}

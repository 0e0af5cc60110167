// Worker-API socket messages: each line of the input is one text message from the server, read
// with three commands pending (consumers 0, 1 and 2). Bad messages are skipped; what reaches an
// inbox is a JSON object naming its event, and a reply only answers a pending command.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "port/signal/signal.h"
#include "port/signal/worker_api.h"

namespace {
std::vector<char> sInbox(kSignalLargeMessageMax + 1);
}

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    for (int c = 0; c < kSignalConsumers; c++) KrvSignal_Listen(c, 1);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    krvsignal::WorkerEventsForFuzz(data, size);
    for (int c = 0; c < kSignalConsumers; c++) {
        while (KrvSignal_Read(c, sInbox.data(), sInbox.size()) == 1) {
            Sj m = Sj::parse(sInbox.data(), nullptr, false);
            FUZZ_CHECK(m.is_object() && !krvsignal::str(m, "event").empty(), "consumer %d got %s", c, sInbox.data());
            if (krvsignal::str(m, "event") == "reply") {
                unsigned serial = m.value("serial", 0u);
                FUZZ_CHECK(c <= 2 && serial == static_cast<unsigned>(c + 1), "reply %u on consumer %d", serial, c);
            }
        }
    }
    return 0;
}

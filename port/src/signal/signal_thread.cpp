// The project pair's backend thread. Until it is built it only keeps the service's bookkeeping:
// it waits on the wake-up, unpins released rooms and leaves on Close. Queued jobs stay queued.
// The worker API's thread is worker_api.cpp.
#include "signal/signal_thread.h"

namespace {
// The longest sleep between passes; Command, ReleaseRoom and Close wake the thread sooner.
constexpr int kIdleWaitMs = 250;

int Idle() {
    while (!krvsignal::ThreadQuit()) {
        krvsignal::ThreadTakeReleased();
        krvsignal::ThreadWait(kIdleWaitMs);
    }
    return 0;
}
}  // namespace

namespace krvsignal {
int entry(void *) { return Idle(); }
}  // namespace krvsignal

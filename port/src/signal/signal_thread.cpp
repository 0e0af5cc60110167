// The backend threads. Until the worker-API connection and the project pair's thread are built,
// both only keep the service's bookkeeping: they wait on the wake-up, unpin released rooms and
// leave on Close. Queued jobs stay queued.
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
int cloudEntry(void *) { return Idle(); }
int entry(void *) { return Idle(); }
}  // namespace krvsignal

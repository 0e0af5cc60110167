// The worker API's backend thread: its socket event reader offered over bytes for the fuzz
// target (the thread itself starts through KrvSignal_Open).
#pragma once
#include <cstddef>
#include <cstdint>

namespace krvsignal {
// Runs the socket event reader over `size` bytes split into messages at each line feed, with a
// few commands pending on a thread state of its own; replies and events reach the inboxes of
// consumers that listen. Never throws.
void WorkerEventsForFuzz(const uint8_t *data, size_t size);

// Tests: the connection state at the end of the thread's last pass.
struct WorkerView {
    bool socket;
    bool ready;
    uint64_t retry;
    uint64_t httpOnlyUntil;
    unsigned failures;
    unsigned pending;
    uint64_t passes;
};
WorkerView WorkerViewForTest();
}  // namespace krvsignal

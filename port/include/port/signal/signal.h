// The signalling service: the one road from the game to the online backend. Callers queue
// commands by consumer inbox and read replies and realtime events as JSON lines; one backend
// thread ("KRV online signaling") does all network work. Every KrvSignal_ call may come from any
// thread and is a short critical section.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// JSON values of the online client: objects keep their keys in ascending order.
using Sj = nlohmann::json;

enum {
    kSignalConsumers = 6,
    kSignalJobsMax = 64,
    kSignalInboxMax = 128,
    kSignalReleasedMax = 8,
    kSignalGenerationLen = 36,
    kSignalMessageMax = 24576,
    kSignalLargeMessageMax = 3400512,  // consumer 4's picture, clip and preview replies
    kSignalArgsMax = 18000,
    kSignalExpiringMs = 19000,
    kSignalJsonDepthMax = 128,
};

// The consumer inboxes by user.
enum class SignalConsumer : int {
    DuelRooms = 0,
    TagRooms = 1,
    Voice = 2,
    Presence = 3,
    Profiles = 4,
    RankedWatcher = 5,
};

extern "C" {
// 1 when the backend thread runs afterwards, 0 when it cannot start.
int KrvSignal_Open();
// Stops and joins the thread and empties every queue.
void KrvSignal_Close();
// 0 idle or not connected, 1 ready, -1 failure.
int KrvSignal_Status();
// The base address of the backend in use (static text).
const char *KrvSignal_Project();
// 1 when queued, 0 when refused.
int KrvSignal_Command(int consumer, unsigned serial, const char *op, const char *args);
// 1 copied and removed; 0 nothing (or bad arguments); -1 too small (the message stays, except on
// consumers 4 and 2, which lose it).
int KrvSignal_Read(int consumer, char *out, size_t capacity);
void KrvSignal_Listen(int consumer, int enabled);
void KrvSignal_ReleaseRoom(const char *generation);
}

namespace krvsignal {
// Delivery into an inbox (both backend threads).
void emit(int consumer, const Sj &message);
// Posts the backend thread's wake-up; the notify function of its websocket clients.
void wake(void *);
// Parses JSON without exceptions: a discarded value for malformed text, and for text nested
// deeper than kSignalJsonDepthMax, so that later recursive walks (writing, comparing) of server
// data cannot run out of stack.
Sj parse(std::string_view text);
// The string member `key` of an object, else "".
std::string str(const Sj &value, const char *key);
// The active backend project (0 primary, 1 secondary).
int projectIndex();
// The backend's clock in milliseconds (the SDL tick clock unless a test replaced it).
uint64_t Now();
// Tests: replaces the clock of deadlines, back-offs and token lifetimes (null: the real one).
void SetClockForTest(uint64_t (*now)());

// Tests: the queued jobs as the backend thread would take them, front first.
struct JobView {
    int consumer;
    unsigned serial;
    std::string op;
    std::string args;  // compact JSON
    int project;
    std::string generation;
    uint64_t expires;
};
std::vector<JobView> JobsForTest();
// Tests: pins a room generation as the backend thread does when it joins a room.
void PinRoomForTest(const std::string &generation);
// Tests: the pinned generation and the released ones still pending.
std::string PinnedRoomForTest();
size_t ReleasedCountForTest();
// Tests: sets `status` as a backend thread would.
void SetStatusForTest(int status);
// Tests: the next KrvSignal_Project reads the settings again (earlier texts become invalid).
void ProjectRereadForTest();
}  // namespace krvsignal

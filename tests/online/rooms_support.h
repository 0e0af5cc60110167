// Shared set-up of the online rooms, ranked and profile tests: commands are recorded instead of
// queued (nothing opens the signalling service), replies and events go straight into the real
// consumer inboxes, and both clocks are moved by hand.
#pragma once
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "online/online_private.h"
#include "online_fixture.h"
#include "port/online/nickname.h"
#include "port/online/profile_card.h"
#include "port/online/ranked.h"
#include "port/online/replay_clip.h"
#include "port/online/room_discovery.h"

// One call the code under test tried to make. `serial` is what a test passes back to `Reply` so
// that the answer is matched with this command; `args` is the parsed form of the JSON text.
struct SentCommand {
    int consumer;
    unsigned serial;
    std::string op;
    Sj args;
};

// What the recorder saw and which operations it refuses.
struct CommandLog {
    // Guards both containers below. Every access in the fixture takes it, so commands may be
    // recorded from a thread other than the test's.
    std::mutex lock;
    std::vector<SentCommand> sent;
    std::set<std::string> refused;
};
inline CommandLog gCommands;

// Stands in for the real command sender. A refused operation returns 0 and leaves no trace in
// `sent`, so a test of a refusal sees the same count before and after.
inline int RecordCommand(int consumer, unsigned serial, const char *op, const char *args) {
    std::lock_guard<std::mutex> guard(gCommands.lock);
    if (gCommands.refused.count(op)) return 0;
    // With exceptions switched off, malformed `args` become a discarded JSON value instead of a
    // throw inside the code under test.
    gCommands.sent.push_back({consumer, serial, op, Sj::parse(args, nullptr, false)});
    return 1;
}

// The two clocks are independent: moving the ticks does not move the Unix time, so a test that
// needs both to pass must change both.
inline std::atomic<uint64_t> gRoomsNow{5000000};
inline std::atomic<int64_t> gRoomsUnix{1800000000};
inline uint64_t RoomsTicks() { return gRoomsNow.load(); }
inline int64_t RoomsUnix() { return gRoomsUnix.load(); }

// `RoomsProject` hands out a pointer into this string, so assigning a new value may invalidate a
// pointer obtained earlier.
inline std::string gRoomsProject = "https://backend-a.test";
inline const char *RoomsProject() { return gRoomsProject.c_str(); }

inline constexpr const char *kRoomGeneration = "0a1b2c3d-0000-4000-8000-00000000c0de";

class RoomsTest : public OnlineTest {
protected:
    // The log, clocks and project go back to their starting values first, then the hooks are
    // installed, and `ResetForTest` comes after them so that it already runs against the recorder
    // and the test clocks.
    void SetUp() override {
        OnlineTest::SetUp();
        {
            std::lock_guard<std::mutex> guard(gCommands.lock);
            gCommands.sent.clear();
            gCommands.refused.clear();
        }
        gRoomsNow = 5000000;
        gRoomsUnix = 1800000000;
        gRoomsProject = "https://backend-a.test";
        krvonline::SetCommandForTest(RecordCommand);
        krvonline::SetClocksForTest(RoomsTicks, RoomsUnix);
        krvonline::SetProjectForTest(RoomsProject);
        krvonline::ResetForTest();
        for (int c = 0; c < kSignalConsumers; c++) KrvSignal_Listen(c, 1);
        krvsignal::SetStatusForTest(0);
    }
    // Resets the services while the hooks are still installed, then removes them. The tag
    // descriptor is cleared although `SetUp` does not set it, so a test that installs one need not
    // undo it.
    void TearDown() override {
        krvonline::ResetForTest();
        krvonline::SetCommandForTest(nullptr);
        krvonline::SetClocksForTest(nullptr, nullptr);
        krvonline::SetProjectForTest(nullptr);
        krvonline::SetTagDescriptorForTest(nullptr);
        krvsignal::SetStatusForTest(0);
        OnlineTest::TearDown();
    }

    // Returns a copy taken under the lock, so a caller can walk it while more commands arrive. An
    // empty `op` selects every command.
    static std::vector<SentCommand> Sent(const std::string &op = "") {
        std::lock_guard<std::mutex> guard(gCommands.lock);
        std::vector<SentCommand> out;
        for (const SentCommand &c : gCommands.sent)
            if (op.empty() || c.op == op) out.push_back(c);
        return out;
    }
    static size_t SentCount(const std::string &op = "") { return Sent(op).size(); }
    // The last command of `op` (a zero serial when none was sent).
    static SentCommand Last(const std::string &op) {
        std::vector<SentCommand> all = Sent(op);
        return all.empty() ? SentCommand{-1, 0, "", Sj()} : all.back();
    }
    // Passing false for `refused` lifts an earlier refusal, which lets one test cover a failed
    // send and its retry.
    static void Refuse(const std::string &op, bool refused = true) {
        std::lock_guard<std::mutex> guard(gCommands.lock);
        if (refused) gCommands.refused.insert(op);
        else gCommands.refused.erase(op);
    }
    // The default project is read at each call, so a reply follows a change of `gRoomsProject`;
    // pass the old text explicitly to imitate a late answer from the previous project.
    static void Reply(int consumer, unsigned serial, const Sj &body, const std::string &project = gRoomsProject) {
        krvsignal::emit(consumer, Sj{{"event", "reply"}, {"serial", serial}, {"project", project}, {"body", body}});
    }
    static void Event(int consumer, const char *event, const Sj &body) {
        krvsignal::emit(consumer, Sj{{"event", event}, {"body", body}});
    }
};

// Shared set-up of the worker-API tests: the fake worker API over TLS, a hand-moved clock for the
// backend thread and inbox readers with bounded waits.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "fake_worker_api.h"
#include "loop_server.h"
#include "online_fixture.h"
#include "port/core/settings.h"
#include "port/signal/identity.h"
#include "port/signal/worker_api.h"

// The backend thread's clock: tests move it by hand, so back-offs and windows pass at once.
inline std::atomic<uint64_t> gWorkerNow{1000000};
inline uint64_t WorkerClock() { return gWorkerNow.load(); }

// Every wait for the backend thread is bounded by this many real milliseconds: a bound for a
// reply that must come, not a measure (a machine busy on every core takes seconds).
inline constexpr int kWorkerWaitMs = 30000;

// Reads consumer `c`'s inbox until a message satisfies `match` (or the wait ends); the messages
// read on the way are kept in `seen`.
template <typename Match>
inline bool WaitMessage(int c, Match match, Sj *out = nullptr, std::vector<Sj> *seen = nullptr,
                        int timeoutMs = kWorkerWaitMs) {
    static std::vector<char> buf(kSignalLargeMessageMax + 1);
    bool found = false;
    loopkit::LoopServer::WaitFor(
        [&] {
            while (KrvSignal_Read(c, buf.data(), buf.size()) == 1) {
                Sj m = Sj::parse(buf.data(), nullptr, false);
                if (seen) seen->push_back(m);
                if (match(m)) {
                    if (out) *out = m;
                    found = true;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

inline auto EventIs(const char *event) {
    return [event](const Sj &m) { return krvsignal::str(m, "event") == event; };
}

inline auto ReplyTo(unsigned serial) {
    return [serial](const Sj &m) {
        return krvsignal::str(m, "event") == "reply" && m.value("serial", 0u) == serial;
    };
}

class WorkerTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        Online_Reset(pki.CaPath());
        setenv("KRV_SIGNAL_SESSION_DIR", folder.c_str(), 1);
        Port_EnvResetForTest();
        for (const char *host : {"online_worker_host", "online_primary_host", "online_secondary_host"})
            Port_SettingTextSave(host, api.Host().c_str());
        gWorkerNow = 1000000;
        krvsignal::SetClockForTest(WorkerClock);
    }
    void TearDown() override {
        KrvSignal_Close();
        krvsignal::SetClockForTest(nullptr);
        krvsignal::ResetIdentitiesForTest();
        OnlineTest::TearDown();
    }
    // Waits until the thread has run `n` more passes (so it has seen the clock just set).
    bool Passes(uint64_t n = 3) {
        uint64_t start = krvsignal::WorkerViewForTest().passes;
        return loopkit::LoopServer::WaitFor([&] { return krvsignal::WorkerViewForTest().passes >= start + n; },
                                            kWorkerWaitMs);
    }
    // Opens consumer 0 and waits for the ready socket.
    void Ready() {
        KrvSignal_Listen(0, 1);
        ASSERT_EQ(KrvSignal_Open(), 1);
        ASSERT_TRUE(WaitMessage(0, EventIs("krv.ready")));
        EXPECT_EQ(KrvSignal_Status(), 1);
    }

    std::string dir = Test_TempDir("worker_api");
    std::string folder = dir + "/network";
    loopkit::TestPki pki{dir, "ca"};
    loopkit::FakeWorkerApi api{&pki};
};

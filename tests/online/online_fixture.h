// Shared set-up of the online client's tests: no settings file, test switches on, the signalling
// service closed before and after each test, and helpers for JSON texts of exact sizes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/signal/identity.h"
#include "port/signal/signal.h"
#include "test_support.h"

// A JSON object text of exactly `size` bytes (at least 8): {"d":"xxx..."}.
inline std::string JsonOfSize(size_t size, const char *member = "d") {
    std::string head = std::string("{\"") + member + "\":\"";
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

// A loopback address where nothing listens: the backend a test has not started is never reached
// elsewhere.
inline constexpr const char *kOnlineNowhere = "http://127.0.0.1:9";

// Points the switches and settings at a clean state; `ca` names the CA bundle TLS trusts. The
// identity folder is a fresh temporary one and every backend host points at nothing.
inline void Online_Reset(const std::string &ca = "") {
    setenv("QOR_SETTINGS", "", 1);
    setenv("KRV_RENDER_TEST", "1", 1);
    if (ca.empty()) unsetenv("KRV_SIGNAL_TEST_CA");
    else setenv("KRV_SIGNAL_TEST_CA", ca.c_str(), 1);
    unsetenv("KRV_ONLINE_BACKEND");
    unsetenv("KRV_SIGNAL_DIAGNOSTICS");
    unsetenv("KRV_SIGNAL_HTTPS_ONLY");
    setenv("KRV_SIGNAL_SESSION_DIR", Test_TempDir("online_identity").c_str(), 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    for (const char *host : {"online_worker_host", "online_primary_host", "online_secondary_host", "online_route_url"})
        Port_SettingTextSave(host, kOnlineNowhere);
    krvsignal::ResetIdentitiesForTest();
    krvsignal::SetClockForTest(nullptr);
    krvsignal::PinRoomForTest("");  // a room an earlier test joined is not this one's
}

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Online_Reset();
        KrvSignal_Close();
    }
    void TearDown() override { KrvSignal_Close(); }
};

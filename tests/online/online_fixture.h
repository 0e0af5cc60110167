// Shared set-up of the online client's tests: no settings file, test switches on, the signalling
// service closed before and after each test, and helpers for JSON texts of exact sizes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/signal/signal.h"

// A JSON object text of exactly `size` bytes (at least 8): {"d":"xxx..."}.
inline std::string JsonOfSize(size_t size, const char *member = "d") {
    std::string head = std::string("{\"") + member + "\":\"";
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

// Points the switches and settings at a clean state; `ca` names the CA bundle TLS trusts.
inline void Online_Reset(const std::string &ca = "") {
    setenv("QOR_SETTINGS", "", 1);
    setenv("KRV_RENDER_TEST", "1", 1);
    if (ca.empty()) unsetenv("KRV_SIGNAL_TEST_CA");
    else setenv("KRV_SIGNAL_TEST_CA", ca.c_str(), 1);
    unsetenv("KRV_ONLINE_BACKEND");
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
}

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Online_Reset();
        KrvSignal_Close();
    }
    void TearDown() override { KrvSignal_Close(); }
};

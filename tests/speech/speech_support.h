// The speech tests' fixture: a scratch program folder (where the stand-in library is linked in
// when a test wants it), no settings file, a clean environment and a fresh speech layer.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "port/a11y/speech.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/pacing/vblank.h"
#include "support/test_support.h"

class SpeechTest : public ::testing::Test {
protected:
    std::string dir;    // the program's folder as the speech layer sees it
    std::string log;    // QOR_A11Y_LOG when a test sets it
    std::string calls;  // the stand-in's log of calls

    void SetUp() override {
        Test_ClearSwitches();
        dir = Test_TempDir(std::string("speech_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        log = dir + "/speech.log";
        calls = dir + "/calls.log";
        setenv("QOR_SETTINGS", "", 1);
        setenv("QOR_A11Y_LANG", "en", 1);
        setenv("PRISM_STANDIN_LOG", calls.c_str(), 1);
        unsetenv("PRISM_STANDIN_REGISTRY");
        Restart();
        Port_SettingsResetForTest();
    }
    void TearDown() override {
        PortA11y_ResetForTest();
        PortA11y_SetBaseForTest(nullptr);
        unsetenv("PRISM_STANDIN_LOG");
        unsetenv("PRISM_STANDIN_REGISTRY");
        Test_ClearSwitches();
        Port_SettingsResetForTest();
    }
    // A new process as far as speech goes: same folder, environment read again, no calls logged.
    void Restart() {
        PortA11y_ResetForTest();
        Port_EnvResetForTest();
        PortA11y_SetBaseForTest((dir + "/").c_str());
        unlink(calls.c_str());
    }
    void InstallLibrary(bool noSpeak) {
        std::string lib = dir + "/libprism.so";
        unlink(lib.c_str());
        ASSERT_EQ(symlink(noSpeak ? PRISM_STAND_IN_NO_SPEAK : PRISM_STAND_IN, lib.c_str()), 0);
    }
    // Speech on without a library, every phrase logged.
    void StartLogged() {
        setenv("QOR_A11Y_LOG", log.c_str(), 1);
        Port_EnvResetForTest();
        ASSERT_EQ(PortA11y_Begin(), 1);
    }
    // Waits up to two seconds for the speech thread to have logged `text`.
    bool WaitForLog(const std::string &text) const {
        for (int i = 0; i < 200; i++) {
            if (Test_FileExists(log) && Test_ReadFile(log) == text) return true;
            usleep(10000);
        }
        return false;
    }
    // Waits up to two seconds for the speech log to end with `tail`.
    bool WaitForLogEnd(const std::string &tail) const {
        for (int i = 0; i < 200; i++) {
            std::string got = Test_FileExists(log) ? Test_ReadFile(log) : "";
            if (got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0) return true;
            usleep(10000);
        }
        return false;
    }
    std::string Calls() const { return Test_FileExists(calls) ? Test_ReadFile(calls) : ""; }
    static std::string LastLine(const std::string &text) {
        if (text.empty()) return "";
        size_t end = text.back() == '\n' ? text.size() - 1 : text.size();
        size_t start = text.rfind('\n', end - 1);
        return text.substr(start == std::string::npos ? 0 : start + 1,
                           end - (start == std::string::npos ? 0 : start + 1));
    }
    // The real blank with every neighbour quiet but the speech hook.
    static PortBlankHooks QuietBlankHooks() {
        PortBlankHooks h = Port_BlankRealHooks();
        h.now = [] { return u64{1}; };
        h.sleep = [](u64) {};
        h.gpuEnabled = [] { return 0; };
        h.interpPump = [](int, int) {};
        h.renderListWait = [] {};
        h.inputFresh = [] {};
        h.sessionPoll = [] {};
        h.lobbyAuto = [] {};
        h.netActive = [] { return 0; };
        h.netSession = [] { return 0; };
        h.netWarp = [] { return 0; };
        h.netResim = [] { return 0; };
        h.netSpecSkip = [] { return 0; };
        h.netSpeedMilli = [] { return 1000; };
        h.netBeginTick = [](u32) {};
        h.syncTest = [](u32) {};
        h.trace = [](u32) {};
        h.tagCatchup = [] { return 0; };
        h.tagRenderActive = [] { return 0; };
        h.panelsTick = [] {};
        h.modsTick = [] {};
        return h;
    }
};

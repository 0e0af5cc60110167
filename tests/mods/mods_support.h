// Script mod tests: each test writes its own mods folder and settings file under a fresh
// temporary folder and runs ticks of the mods in this process.
#pragma once
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "port/core/env.h"
#include "port/mods/mods.h"
#include "support/test_support.h"

class ModsTest : public ::testing::Test {
protected:
    std::string dir, mods, settings;

    void SetUp() override {
        Test_ClearSwitches();
        const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = Test_TempDir(std::string("mods-") + t->test_suite_name() + "-" + t->name());
        mods = dir + "/mods";
        settings = dir + "/qor_mods.txt";
        std::filesystem::create_directories(mods);
        UseFolders(mods, settings);
        Mods_ResetForTest();
    }
    void TearDown() override {
        Mods_ResetForTest();
        Mods_SetMemoryCapForTest(0);
        Mods_SetNoTimerForTest(false);
        Test_ClearSwitches();
    }
    // For a test whose script loops without calling the C library: under the thread checker the
    // watchdog's signal would wait for such a call, so the counting hook stops the loop there.
    static void LoopWithoutCalls() {
        if (kTestThreadChecker) Mods_SetNoTimerForTest(true);
    }
    static void UseFolders(const std::string &modsFolder, const std::string &settingsFile) {
        setenv("QOR_MODS", modsFolder.c_str(), 1);
        setenv("QOR_MODS_SETTINGS", settingsFile.c_str(), 1);
        Port_EnvResetForTest();
    }
    // mods/<name>/<file> (default the entry script).
    void Write(const std::string &name, const std::string &text, const std::string &file = "mod.lua") {
        const std::string path = mods + "/" + name + "/" + file;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Test_WriteFile(path, text);
    }
    // A mod switched on in the settings file, its entry script `text`.
    void Enabled(const std::string &name, const std::string &text) {
        Write(name, text);
        std::string lines = Test_FileExists(settings) ? Test_ReadFile(settings) : "";
        Test_WriteFile(settings, lines + name + "=1\n");
    }
    // Runs `ticks` ticks; what the mods logged.
    static std::string Ticks(int ticks = 1) {
        ::testing::internal::CaptureStderr();
        for (int k = 0; k < ticks; k++) Mods_Tick();
        return ::testing::internal::GetCapturedStderr();
    }
    static int Find(const char *folder) {
        for (int i = 0; i < Mods_Count(); i++)
            if (std::string(Mods_Info(i)->folder) == folder) return i;
        return -1;
    }
    static std::string Error(const char *folder) {
        const int i = Find(folder);
        return i < 0 ? "(not listed)" : Mods_Info(i)->error;
    }
};

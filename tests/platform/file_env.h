// Shared set-up of the file layer tests: a synthetic data root and a clean environment.
#pragma once
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/files.h"
#include "support/test_support.h"

class FileEnvTest : public ::testing::Test {
protected:
    std::string base;  // scratch folder; the data root is base/root
    std::string root;

    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        root = base + "/root";
        Set("QOR_DATA", root);
        Set("KRV_CONTENT_ROOT", base + "/content");
    }
    void TearDown() override { Reset(); }

    void Set(const char *name, const std::string &value) {
        setenv(name, value.c_str(), 1);
        Reset();
    }
    static void Reset() {
        Port_EnvResetForTest();
        Port_FileResetForTest();
        PortExtras_ResetForTest();
    }
    void Write(const std::string &rel, const std::string &bytes) { Test_WriteFile(root + "/" + rel, bytes); }
};

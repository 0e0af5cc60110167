// Every GL test runs against a private X server with Mesa's software rasteriser, started once
// for the test binary (and inherited by the programs it starts), whatever display the caller has.
#include <csignal>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/test_display.h"

namespace {
class PrivateDisplay : public ::testing::Environment {
public:
    void SetUp() override { Test_StartPrivateDisplay(&pid_); }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

[[maybe_unused]] ::testing::Environment *const kDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);
}  // namespace

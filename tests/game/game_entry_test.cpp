/*
 * Passes the startup sequence a callback that logs service names, then compares the whole log, so
 * a dropped, added or swapped service fails. A second test pins Overlay_Load's result.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sys/startup.h"

namespace {
std::vector<std::string> gSteps;

// Answers false to each name; the startup must still go on to the last service.
bool Record(const char *name) {
    gSteps.push_back(name);
    return false;
}

TEST(GameEntry, StartupRunsEveryServiceInOrder) {
    gSteps.clear();
    Game_RunStartup(Record);
    const std::vector<std::string> expected = {
        "Sys_RebootIop", "Sys_LoadIopModules", "ChangeThreadPriority", "Heap_Init", "Gfx_Init", "Snd_Init",
        "File_Init", "Movie_Init", "Common_Init", "Common_LoadBoot", "Common_Reload", "Progress_Init",
        "Save_Init", "Job_Init", "Vu0_Init", "Dma_InitBuffers", "Dbg_Init", "Pad_Init", "McCard_Init",
        "Font_Init", "FontIcon_Init", "Fade_Init", "PadWatch_Init"};
    EXPECT_EQ(gSteps, expected);
}

TEST(GameEntry, OverlayLoadChangesNothingAndReturnsZero) { EXPECT_EQ(Overlay_Load(0), 0); }
}  // namespace

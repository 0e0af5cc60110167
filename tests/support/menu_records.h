// A test's own zeroed progress and save records made the game's for the test, and the game's own
// put back after it.
#pragma once
#include <cstring>

#include "menu/core/progress.h"
#include "sys/save.h"

struct MenuRecordsSwap {
    GamePtr<ViewProgress> savedProgress;
    GamePtr<SaveData> savedSave;
    void Use(ViewProgress *progress, SaveData *save) {
        std::memset(progress, 0, sizeof *progress);
        std::memset(save, 0, sizeof *save);
        savedProgress = gProgress;
        savedSave = gSaveData;
        gProgress = GamePtr<ViewProgress>::of(progress);
        gSaveData = GamePtr<SaveData>::of(save);
    }
    void Restore() const {
        gProgress = savedProgress;
        gSaveData = savedSave;
    }
};

// The text module's process state forgotten between tests: the translation catalogues, the UI
// text tables, the extraction worker and the fonts, with the switches and settings they read.
#pragma once
#include <chrono>
#include <thread>

#include "menutext/menu_label.h"
#include "menutext/ui_text_extract.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/ui_text.h"

inline void Test_MenuTextResetAll() {
    // The template worker the language list starts ends before the next test's state.
    for (int i = 0; i < 2000 && !UiTextExtract_IdleForTest(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    MenuTranslation_ResetForTest();
    UiText_ResetForTest();
    UiTextExtract_ResetForTest();
    MenuText_StartResetForTest();
}

// Waits (bounded) for a label catalogue build the text module started and lets the poll take it.
inline void Test_MenuTextSettleBuild() {
    for (int i = 0; i < 1000 && MenuLabels_MakeState() != 0; i++) {
        MenuText_Poll();
        if (MenuLabels_MakeState() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The port's wrapper around the menu phase: once-only set-ups, the data check line, then the
// progress-mode state machine.
#include "port/data_check.h"
#include "port/extras.h"
#include "port/menu_phase.h"
#include "sys/frame_test.h"
#include "sys/startup.h"

int gPortMenuMode;

int __wrap_Progress_Main(int arg) {
    PortStages_Init();
    PortSongs_Init();
    Port_VerifyStart();
    gPortMenuMode = 1;
    FrameTest_RunIfAsked();
    int result = Progress_Main(arg);
    gPortMenuMode = 0;
    return result;
}

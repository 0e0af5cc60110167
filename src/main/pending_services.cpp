// Services the game's entry calls whose modules are not built yet. Each is weak: the module
// that implements it for real overrides it. Each does the least its callers rely on.
#include <cstdio>
#include <cstdlib>

#include "sys/sdk.h"
#include "sys/startup.h"

#define PENDING __attribute__((weak))

PENDING void Snd_Init() {}
PENDING void Movie_Init() {}
PENDING void Common_Init() {}
PENDING void Common_LoadBoot() {}
PENDING void Common_Reload() {}
PENDING void Progress_Init() {}
PENDING void Pad_Init() {}
PENDING void McCard_Init() {}
PENDING void Font_Init(int) {}
PENDING void FontIcon_Init() {}
PENDING void PadWatch_Init() {}

// No menu exists yet to fill a battle setup record, so the menu phase cannot return.
PENDING int Progress_Main(int) { Port_NotImplemented("Progress_Main"); }
PENDING int Battle_Main(int) { return 1; }

int Match_SignTest();
PENDING int Match_SignTest() {
    fputs("qor: not implemented yet: Match_SignTest\n", stderr);
    return 3;
}

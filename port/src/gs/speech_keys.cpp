// Speech hot keys and cue volume, read once by the speech start-up.
#include "port/a11y_game.h"
#include "port/settings.h"
#include "port/speech.h"
#include "speech_private.h"

namespace {
constexpr int kKeyRepeat = 59, kKeyGauges1 = 60, kKeyGauges2 = 61;  // SDL scancodes of F2, F3, F4

// Set by the start-up before the speech thread runs; tests: A11yKeys_ResetForTest.
int sKeyRepeat = kKeyRepeat, sKeyGauges1 = kKeyGauges1, sKeyGauges2 = kKeyGauges2;
int sCueVolume = 60;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void A11yKeys_Start() {
    sKeyRepeat = Port_Setting("a11y_key_repeat", kKeyRepeat);
    sKeyGauges1 = Port_Setting("a11y_key_gauges1", kKeyGauges1);
    sKeyGauges2 = Port_Setting("a11y_key_gauges2", kKeyGauges2);
    sCueVolume = Clamp(Port_Setting("a11y_cue_volume", 60), 0, 100);
}

void A11yKeys_ResetForTest() {
    sKeyRepeat = kKeyRepeat;
    sKeyGauges1 = kKeyGauges1;
    sKeyGauges2 = kKeyGauges2;
    sCueVolume = 60;
}

// The least game-state reader: it starts speech on the first blank and counts speech frames.
void PortA11y_GameTick() { PortA11y_Begin(); }

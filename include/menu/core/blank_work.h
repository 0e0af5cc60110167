// The game's work once per vertical blank beside the menu phase (Port_Trace, called by the
// platform's blank): the emote wheel, the fighters' sound world, the state log, the online
// arrival and the overlay's unlock request, then the hook table's per-blank point.
#pragma once

// Forgets the arrival blank, the unlock request and the reporters' state (tests).
void BlankWork_ResetForTest();

// The overlay's text translation for other modules (the mods' tab): English in, the overlay
// language's text out; a text without a translation comes back as given, null stays null.
#pragma once

const char *Port_F1Text(const char *text);

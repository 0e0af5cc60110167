// The menu text engine and its button icons (their files live beside the battle's).
#pragma once

// Start-up list steps: the text engine (mode ignored) and the icon set.
void Font_Init(int mode);
void FontIcon_Init();
// Advances the button icons' animation (1: every second call, else every call).
void FontIcon_Tick(int vsyncs);

// The console's disc drive library. Simplified: the drive is always a ready console DVD and files
// are read through the stream library's file layer (port/console/disc.h), so only status calls remain.
#pragma once

extern "C" {
int sceCdInit(int mode);     // 1
int sceCdMmode(int media);   // 1
int sceCdGetDiskTypeSafe();  // 20: a console DVD
int sceCdStatus();           // 10: paused, ready
// Has no host body (reports itself and exits 3).
int sceCdSearchFile(void *file, const char *name);
}

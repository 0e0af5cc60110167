// The console sound library's remote start-up. Simplified: the audio engine runs in this process,
// so there is nothing to start.
#pragma once

extern "C" {
int sceSdRemoteInit();  // 0
int func_00296B48();    // 0
}

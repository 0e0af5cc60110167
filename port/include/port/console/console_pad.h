// The console pad and vibration calls. A pad packet comes from the netplay session, a recorded
// input file ("QOR_PAD_PLAY") or the host pads, in that order; "QOR_PAD_REC" records the
// packets read from the host pads.
#pragma once
#include "port/core/types.h"

enum {
    kPadPacketSize = 18,
};

// FF FF 80 80 80 80 and twelve zeros: no button down, sticks centred, no pressure.
extern const u8 kPadNeutral[kPadPacketSize];

extern "C" {
// Fills `packet` with the socket's 18-byte pad packet and returns 18.
int scePad2Read(int socket, u8 *packet);
int sceDbcInit();
int scePad2Init(int mode);
// Hands out sockets 0, 1, 2, ... in call order.
int scePad2CreateSocket(void *param, void *dmaBuffer);
int scePad2GetState(int socket);  // always 1 (ready)
// Stores the mask of every button (0x3FFFFFF) and returns its byte length, 4.
int scePad2GetButtonProfile(int socket, u8 *profile);
int sceVibGetProfile(int socket, u8 *profile);
// Drives the rumble from the first data byte: bit 0 the small motor, the rest the large one.
int sceVibSetActParam(int socket, int profileSize, const u8 *profile, int dataSize, const u8 *data);
}

// Byte position in the playback file, or -1 without one.
long Port_PadPlayPos();
// Moves the playback file (negative positions to 0); returns the seek's result, or `pos`
// unchanged without a playback file.
long Port_PadPlaySeek(long pos);
// The last packets read for sockets 0 and 1 (36 bytes).
const u8 *Port_PadLastPackets();

// Where packets come from. Tests replace them to script a session or host pads.
struct PortPadSources {
    int (*netActive)();
    void (*netInput)(int socket, u8 *packet);
    int (*hostRead)(int socket, u8 *packet);
};
void Port_PadSetSourcesForTest(const PortPadSources *sources);  // null: the real ones
// Closes the record files and forgets every pad state and the looked-up switches.
void Port_PadResetForTest();

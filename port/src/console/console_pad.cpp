// The console pad library. The console reads the controller over its serial bus; here a
// packet comes from the netplay session, a recorded input file or the host pads, and the
// other calls report a ready pad with every button.
#include "port/console/console_pad.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/gs/gpu_services.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"

const u8 kPadNeutral[kPadPacketSize] = {0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80};

namespace {
constexpr PortPadSources kRealSources = {Port_NetActive, Port_NetInput, Port_PadRead};
PortPadSources sSources = kRealSources;

// Process lifetime: the record files are looked for once, at the first read not served by
// the network.
FILE *sPadPlay;
FILE *sPadRec;
bool sPadFilesLooked;
bool sPadEndReported;
// Test runs ("KRV_PAD_END_QUIT"): frames still to run after the recorded input ended; -1 none,
// -2 not looked up yet.
int sEndFramesLeft = -2;
int sPadSockets;
u8 sPadLast[2 * kPadPacketSize] = {0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80};

void OpenPadFiles() {
    sPadFilesLooked = true;
    const char *play = Port_GetEnv(Sw::PadPlay);
    if (play) {
        sPadPlay = fopen(play, "rb");  // unreadable: the live pad instead
        return;
    }
    const char *rec = Port_GetEnv(Sw::PadRec);
    if (rec) sPadRec = fopen(rec, "wb");  // not creatable: simply not recorded
}

// A test run ends a set number of frames after its script, by itself rather than at a clock's
// limit; the game thread ends it at the next vertical blank, as a closed window would.
void CountFramesToEnd(int socket) {
    if (socket != 0) return;
    if (sEndFramesLeft == -2) {
        const char *v = Port_GetEnv(Sw::PadEndQuit);
        sEndFramesLeft = v ? atoi(v) : -1;
    }
    if (sEndFramesLeft < 0) return;
    if (sEndFramesLeft-- > 0) return;
    fputs("qor: the test run ends after its recorded input\n", stderr);
    Port_QuitRequest();
}

void ReadPlayback(int socket, u8 *packet) {
    bool testRun = Port_EnvOn(Sw::RenderTest);
    bool stream = testRun && Port_EnvOn(Sw::PadStream);
    if (stream) clearerr(sPadPlay);  // follow a file that is still being written
    Port_StateTouch(packet, kPadPacketSize);
    u8 read[kPadPacketSize];
    size_t n = fread(read, 1, sizeof read, sPadPlay);
    if (n < sizeof read) {
        // A part packet of a followed file is read again whole once it is complete.
        if (stream && n > 0) fseek(sPadPlay, -static_cast<long>(n), SEEK_CUR);
        if (!sPadEndReported) {
            sPadEndReported = true;
            fputs("qor: the recorded input has ended\n", stderr);
        }
        if (testRun && !stream) CountFramesToEnd(socket);
        memcpy(packet, kPadNeutral, kPadPacketSize);
        return;
    }
    memcpy(packet, read, kPadPacketSize);
    if (testRun && Port_EnvOn(Sw::EmoteWheelTest)) PortInput_EmoteWheelTestPad(socket, packet);
}
}  // namespace

extern "C" int scePad2Read(int socket, u8 *packet) {
    if (socket == 0) Port_PaceBeforePadRead();
    if (sSources.netActive()) {
        sSources.netInput(socket, packet);
    } else {
        if (!sPadFilesLooked) OpenPadFiles();
        if (sPadPlay) {
            ReadPlayback(socket, packet);
        } else {
            if (!sSources.hostRead(socket, packet)) memcpy(packet, kPadNeutral, kPadPacketSize);
            if (sPadRec) {
                fwrite(packet, 1, kPadPacketSize, sPadRec);
                fflush(sPadRec);
            }
        }
    }
    if (socket == 0 || socket == 1) memcpy(sPadLast + socket * kPadPacketSize, packet, kPadPacketSize);
    return kPadPacketSize;
}

extern "C" {
int sceDbcInit() { return 1; }
int scePad2Init(int) { return 1; }
int scePad2CreateSocket(void *, void *) { return sPadSockets++; }
int scePad2GetState(int) { return 1; }

int scePad2GetButtonProfile(int, u8 *profile) {
    const u32 all = 0x3FFFFFF;
    memcpy(profile, &all, sizeof all);
    return 4;
}

int sceVibGetProfile(int, u8 *) { return 0; }

int sceVibSetActParam(int socket, int, const u8 *, int dataSize, const u8 *data) {
    if (dataSize >= 1 && data) Port_PadVibrate(socket, data[0] & 1, data[0] >> 1);
    return 0;
}
}

long Port_PadPlayPos() { return sPadPlay ? ftell(sPadPlay) : -1; }

long Port_PadPlaySeek(long pos) {
    if (!sPadPlay) return pos;
    return fseek(sPadPlay, pos < 0 ? 0 : pos, SEEK_SET);
}

const u8 *Port_PadLastPackets() { return sPadLast; }

void Port_PadSetSourcesForTest(const PortPadSources *sources) { sSources = sources ? *sources : kRealSources; }

void Port_PadResetForTest() {
    if (sPadPlay) fclose(sPadPlay);
    if (sPadRec) fclose(sPadRec);
    sPadPlay = sPadRec = nullptr;
    sPadFilesLooked = sPadEndReported = false;
    sEndFramesLeft = -2;
    sPadSockets = 0;
    for (int s = 0; s < 2; s++) memcpy(sPadLast + s * kPadPacketSize, kPadNeutral, kPadPacketSize);
    sSources = kRealSources;
}

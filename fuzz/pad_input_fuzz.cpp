// Pad packets from outside: a recorded input file (QOR_PAD_PLAY) or the network session's pads.
// Byte 0 picks the source (bit 0: the network), the rest is the packet stream, 18 bytes a packet
// and socket; the pad records are rebuilt from it frame by frame as the game's frame does, and the
// game buttons, repeats and sticks read back. Properties: every stick lies in -1..1, game sticks
// too; the last packet of a socket is the one the source gave.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "port/console/console_pad.h"
#include "port/core/env.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {
const u8 *sNet;
size_t sNetLeft;
u8 sNetLast[2][kPadPacketSize];
std::string sFile;

int NetOn() { return 1; }
int NetOff() { return 0; }
void NetInput(int socket, u8 *packet) {
    if (sNetLeft >= kPadPacketSize) {
        memcpy(packet, sNet, kPadPacketSize);
        sNet += kPadPacketSize;
        sNetLeft -= kPadPacketSize;
    } else {
        memcpy(packet, kPadNeutral, kPadPacketSize);
    }
    if (socket == 0 || socket == 1) memcpy(sNetLast[socket], packet, kPadPacketSize);
}
int NoHostPad(int, u8 *) { return 0; }
const PortPadSources kNet = {NetOn, NetInput, NoHostPad};
const PortPadSources kRecording = {NetOff, nullptr, NoHostPad};

bool Unit(f32 v) { return v >= kMinusOne && v <= kOne; }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    sFile = Fuzz_TempDir("pad_input") + "/pad.rec";
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 64 * 1024) return 0;
    const bool net = data[0] & 1;
    const u8 *stream = data + 1;
    const size_t n = size - 1;
    Port_PadResetForTest();
    for (u8 *last : sNetLast) memcpy(last, kPadNeutral, kPadPacketSize);
    if (net) {
        sNet = stream, sNetLeft = n;
        unsetenv("QOR_PAD_PLAY");
        Port_PadSetSourcesForTest(&kNet);
    } else {
        Fuzz_WriteFile(sFile, stream, n);
        setenv("QOR_PAD_PLAY", sFile.c_str(), 1);
        Port_PadSetSourcesForTest(&kRecording);
    }
    Port_EnvResetForTest();
    Pad_ResetForTest();
    Pad_Init();
    // Two sockets a frame, two frames of profiles first, and a few past the end of the stream.
    const size_t frames = n / (2 * kPadPacketSize) + 5;
    for (size_t f = 0; f < frames; f++) {
        Pad_Update();
        for (int p = 0; p < 2; p++) {
            const Pad &pad = gPad[p];
            f32 l[2], r[2];
            Pad_GetSticks(&pad, l, r);
            for (int a = 0; a < 2; a++) {
                FUZZ_CHECK(Unit(pad.left[a]) && Unit(pad.right[a]), "pad %d stick beyond -1..1", p);
                FUZZ_CHECK(Unit(pad.gameLeft[a]) && Unit(pad.gameRight[a]), "pad %d game stick beyond -1..1", p);
                FUZZ_CHECK(Unit(l[a]) && Unit(r[a]), "pad %d read stick beyond -1..1", p);
            }
            Pad_IsHeld(&pad, 0xFFFF);
            Pad_IsRepeat(&pad, 0xFFFF);
            Pad_IsDigitalOnly(&pad);
            if (net && pad.socket >= 0 && pad.socket < 2 && pad.phase == 2)
                FUZZ_CHECK(memcmp(Port_PadLastPackets() + pad.socket * kPadPacketSize, sNetLast[pad.socket],
                                  kPadPacketSize) == 0,
                           "socket %d keeps another packet than the network gave", pad.socket);
        }
        Pad_GamePressed(0);
        Pad_GamePressed(1);
    }
    Port_PadResetForTest();
    Port_PadSetSourcesForTest(nullptr);
    unsetenv("QOR_PAD_PLAY");
    return 0;
}

// Rumble: the console vibration call's two motors as SDL gamepad rumble on the player's pad,
// scaled by the player's strength, silenced while the overlay is open or the window is not in use,
// refreshed before SDL's duration runs out, and throttled or switched off for a pad whose rumble
// command holds the game up. Game thread.
#include <cstdio>
#include <cstdlib>

#include "gs_input.h"
#include "port/core/env.h"
#include "port/gs/gpu_services.h"
#include "port/pacing/vblank.h"

namespace {
constexpr u64 kMs = 1000000;
struct Rumble {
    SDL_Gamepad *pad;
    u16 low, high;  // last sent
    u64 at;         // ms of the last send
    int lastLarge, lastSmall;
    u64 cost;  // slowest command in ns (0: none slower than 4 ms)
    int stalls;
    bool off;
};
// Process lifetime; reset only by tests.
Rumble sRumble[2];
bool sAtExit;
int sRumbleTest = -1;

const char *const kWhy[4] = {"", " (the settings window is open)", " (the window is not in use)",
                             " (vibration is off)"};

void StopAtExit() { PortInput_Shutdown(); }
}  // namespace

void Port_PadVibrate(int socket, int small, int large) {
    if (Port_EnvOn(Sw::RenderTest) || socket < 0 || socket > 1) return;
    if (gInputHooks.resim()) return;
    if (gInputHooks.netActive() && (socket != gInputHooks.netMe() || gInputHooks.netSpectating())) return;
    Input_LockDevices();
    if (!Input_Started()) {
        Input_UnlockDevices();
        return;
    }
    if (!sAtExit) {
        // Shutdown, not a bare motor stop: it is safe after SDL quit and waits for a running command.
        sAtExit = true;
        atexit(StopAtExit);
    }
    Rumble &r = sRumble[socket];
    r.lastLarge = large;
    r.lastSmall = small;
    const InputPlayer &pl = Input_Player(socket);
    u32 s = static_cast<u32>(pl.vib.strength);
    u32 high = small ? s * 65535 / 100 : 0;
    u32 low = (static_cast<u32>(large) * 65535 / 127) * s / 100;
    int why = 0;
    bool log = Port_GetEnv(Sw::RumbleLog) != nullptr;
    if (gInputHooks.overlayOpen() || gInputHooks.inputCapture()) why = 1;
    else if (!gInputHooks.windowFocused() && !log) why = 2;
    else if (!pl.vib.on) why = 3;
    if (why) low = high = 0;

    SDL_Gamepad *pad = Input_PadOf(socket);
    if (pad != r.pad) {
        if ((r.low || r.high) && Input_PadIsOpen(r.pad)) gInputHooks.rumble(r.pad, 0, 0, 0);
        r.cost = 0;
        r.stalls = 0;
        r.off = false;
        r.pad = pad;
    }
    u64 startNs = gInputHooks.nowNs(), now = startNs / kMs;
    u32 duration = 250, gap = 0;
    if (r.off) goto done;
    if (r.cost >= 4 * kMs) {
        u64 g = r.cost * 10 / kMs;
        gap = static_cast<u32>(g > 125 ? g : 125);
        duration = gap + 250;
        if (now - r.at < gap) goto done;
    }
    if (low == r.low && high == r.high) {
        if (!low && !high) goto done;
        if (now - r.at < duration / 2) goto done;
    }
    if (log)
        fprintf(stderr, "rumble: vblank %u, player %d: small %d, large %d/127 -> %s(low %u, high %u, %d ms)%s\n",
                gPortVBlanks, socket + 1, small, large, pad ? "SDL_RumbleGamepad" : "no controller", low, high,
                low || high ? static_cast<int>(duration) : 0, kWhy[why]);
    if (pad) {
        gInputHooks.rumble(pad, static_cast<u16>(low), static_cast<u16>(high), low || high ? duration : 0);
        u64 took = gInputHooks.nowNs() - startNs;
        bool slow = took >= 4 * kMs;
        if (took >= 50 * kMs && ++r.stalls >= 2) {
            r.off = true;
            const char *name = SDL_GetGamepadName(pad);
            fprintf(stderr,
                    "rumble: player %d's controller (%s) took %llu ms for a vibration command: vibration is off for "
                    "it\n",
                    socket + 1, name ? name : "?", static_cast<unsigned long long>(took / kMs));
            gInputHooks.uiNotice("Vibration turned off: the controller held the game up");
        } else if (slow && took > r.cost) {
            if (!r.cost) {
                const char *name = SDL_GetGamepadName(pad);
                fprintf(stderr,
                        "rumble: player %d's controller (%s) took %.1f ms for a vibration command: fewer are sent\n",
                        socket + 1, name ? name : "?", static_cast<double>(took) / kMs);
            }
            r.cost = took;
        }
    }
    r.low = static_cast<u16>(low);
    r.high = static_cast<u16>(high);
    r.at = now;
done:
    Input_UnlockDevices();
}

void PortInput_VibrationTest(int player) {
    if (player < 0 || player > 1) return;
    u32 s = static_cast<u32>(Input_Player(player).vib.strength) * 65535 / 100;
    Input_LockDevices();
    SDL_Gamepad *pad = Input_Started() ? Input_PadOf(player) : nullptr;
    if (Port_GetEnv(Sw::RumbleLog))
        fprintf(stderr, "rumble: test, player %d -> %s(low %u, high %u, 500 ms)\n", player + 1,
                pad ? "SDL_RumbleGamepad" : "no controller", s, s);
    if (pad) gInputHooks.rumble(pad, static_cast<u16>(s), static_cast<u16>(s), 500);
    Input_UnlockDevices();
}

int Port_RumbleTest() {
    if (sRumbleTest < 0) sRumbleTest = Port_GetEnv(Sw::RumbleTest) ? 1 : 0;
    return sRumbleTest;
}

void Input_RumbleReset() {
    for (Rumble &r : sRumble) r = {};
    sRumbleTest = -1;
}

// Host gamepads and keyboard as the console pad: the gamepad list, one 18-byte pad read per
// socket, the overlay's hot keys and the input it swallows. The read runs on the game thread,
// the hot keys on the thread that polls window events; they share the quick-press masks (under a
// spin lock) and the swallow flags (atomics).
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "gs_input.h"
#include "port/console/console_pad.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/fighter_actions.h"
#include "port/gs/game_pad.h"
#include "port/gs/gpu_services.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// ---- neighbours ----
u64 RealNow() { return SDL_GetTicksNS(); }
// Scancode 0 and numbers outside SDL's array read as up, so an unbound action or a bad binding
// cannot index past the key state.
bool RealKeyDown(int sc) {
    int n = 0;
    const bool *state = SDL_GetKeyboardState(&n);
    return state && sc > 0 && sc < n && state[sc];
}
int RealFocused() { return SDL_GetKeyboardFocus() != nullptr; }
int RealResim() { return gPortResim; }
int RealViewedAction(int side) { return PortFighter_ActionBySide(PortMods_ViewActor(side)); }
u32 RealGsFrame() { return gGsFrame; }
bool RealRumble(SDL_Gamepad *pad, u16 low, u16 high, u32 ms) { return SDL_RumbleGamepad(pad, low, high, ms); }

// The initialisers are positional: each entry must stand where PortInputHooks declares its field,
// and two neighbours with the same signature can be swapped without a compile error.
constexpr PortInputHooks kRealHooks = {
    RealNow,
    RealKeyDown,
    GsGpu_Enabled,
    RealFocused,
    Port_OverlayOpen,
    Port_InputCapture,
    Port_ChatTyping,
    PortSpectator_ConsumesInput,
    PortSpectator_FilterButtons,
    Port_UiNotice,
    Port_NetActive,
    Port_NetMe,
    Port_NetSpectating,
    RealResim,
    Port_TagBattleRenderActive,
    PortMods_InBattle,
    RealViewedAction,
    PortFighter_ActionBySide,
    RealGsFrame,
    RealRumble,
    PortOverlay_PresentRect,
};

// Bounds button numbers in the scans and bindings, and is also the button count given to the
// virtual test controller.
constexpr int kSdlButtons = 26;
// Trigger axes run 0..32767, so a trigger counts as a pressed button from a bit over a third of
// its travel.
constexpr int kTriggerHeld = 12000;
// Counts calls of Devices, not frames: reads of both sockets advance the same counter.
constexpr int kRefreshEvery = 120;
constexpr int kStickTestReads = 400;
// Uses buttons b0 to b11, axes a0 to a3 and hat 0, which is why MapGenericPads asks for at least
// 12 buttons, four axes and one hat before applying it.
const char kGenericMapping[] =
    "none,Generic USB Dual Stick,a:b2,b:b1,x:b3,y:b0,back:b8,start:b9,leftstick:b10,rightstick:b11,"
    "leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
    "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,";

// ---- device state (process lifetime; reset only by tests) ----
// The device lock keeps the pad list whole between the game thread's reads and vibrations, the
// overlay's stick view and the window's shutdown.
std::recursive_mutex sDevLock;
// A null `pad` marks the slot as free.
struct OpenPad {
    SDL_JoystickID id;
    SDL_Gamepad *pad;
};
// Slots here are in no player order. A player's padSlot indexes sIds, and the handle is then found
// here by its id, so closing one pad does not move the others.
OpenPad sOpen[kInputPads];
SDL_JoystickID sIds[kInputPads];
int sIdCount;
// sInit is also set when the gamepad subsystem failed to start; sNoPads tells the two cases apart.
// sShut is final until the test reset.
std::atomic<bool> sInit, sShut;
bool sNoPads;  // the gamepad subsystem did not start
u32 sReads;
SDL_Joystick *sTestPad;
std::atomic<int> sXboxGlyphs[2];
std::string sMappingPath;

// ---- shared with the event thread ----
SDL_SpinLock sQuickPressLock;
// Button bits per socket, gathered from key-down events. A key pressed and released between two
// reads would not show in the keyboard state; this mask carries it to the next read, which takes
// and clears it.
u32 sQuickPress[2];
// Written by the hot keys on the event thread and by the read on the game thread.
std::atomic<int> sSwallow, sKeySwallow, sComboLatch;
std::atomic<u64> sPressNs;
bool sWatching;

// ---- per read (game thread) ----
u32 sPrevButtons[2];
u64 sPressReported;
InputScriptPress sScript[256];
int sScriptCount;
bool sScriptParsed;
int sStickTestReads;

// While the test controller is open, real devices are skipped by both the mapping and the listing,
// so plugged-in hardware cannot disturb a test.
bool TestPadsOnly() { return sTestPad != nullptr; }

// The test controller's rumble: reports the motors, and plays a slow controller when asked.
bool SDLCALL TestPadRumble(void *, Uint16 low, Uint16 high) {
    fprintf(stderr, "rumble: the test controller's motors: low %u, high %u\n", low, high);
    if (const char *slow = Port_GetEnv(Sw::RumbleSlow)) {
        int ms = atoi(slow);
        if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
    }
    return true;
}

// The joystick handle stays open because FeedStickTest sets the axes through it. On failure
// sTestPad stays null and real pads are used as usual.
void AttachTestPad() {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = 6;
    desc.nbuttons = kSdlButtons;
    desc.name = "Test controller";
    desc.Rumble = TestPadRumble;
    SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    if (id) sTestPad = SDL_OpenJoystick(id);
    if (!sTestPad) fprintf(stderr, "qor: no test controller: %s\n", SDL_GetError());
}

// SDL may call a watch on whichever thread adds the event, so it does no more than store one
// atomic timestamp. Key repeats are left out, as they are not new presses.
bool SDLCALL PressWatch(void *, SDL_Event *e) {
    if (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || (e->type == SDL_EVENT_KEY_DOWN && !e->key.repeat))
        sPressNs.store(e->common.timestamp, std::memory_order_relaxed);
    return true;
}

// Gives the standard layout to joysticks SDL has no mapping for. The axes, buttons and hats can
// only be counted on an open device, hence the short open and close. Once mapped, a device passes
// SDL_IsGamepad and is skipped at the next refresh. Devices with another declared type, such as
// wheels, are left alone.
void MapGenericPads() {
    int n = 0;
    SDL_JoystickID *js = SDL_GetJoysticks(&n);
    for (int i = 0; js && i < n; i++) {
        SDL_JoystickID id = js[i];
        if (TestPadsOnly() && !SDL_IsJoystickVirtual(id)) continue;
        if (SDL_IsGamepad(id)) continue;
        SDL_JoystickType type = SDL_GetJoystickTypeForID(id);
        if (type != SDL_JOYSTICK_TYPE_UNKNOWN && type != SDL_JOYSTICK_TYPE_GAMEPAD) continue;
        SDL_Joystick *j = SDL_OpenJoystick(id);
        if (!j) continue;
        int buttons = SDL_GetNumJoystickButtons(j);
        if (SDL_GetNumJoystickAxes(j) == 4 && buttons >= 12 && buttons <= 16 && SDL_GetNumJoystickHats(j) == 1 &&
            SDL_SetGamepadMapping(id, kGenericMapping))
            fputs("qor: input: standard USB pad enabled; bindings available in F1\n", stderr);
        SDL_CloseJoystick(j);
    }
    SDL_free(js);
}

// Six virtual axes from "QOR_STICK_TEST": sticks -32768..32767, triggers 0..32767.
void FeedStickTest() {
    const char *text = Port_GetEnv(Sw::StickTest);
    if (!text || !sTestPad) return;
    int v[6] = {0, 0, 0, 0, 0, 0};
    sscanf(text, "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    Sint16 axes[6];
    for (int a = 0; a < 6; a++) {
        // Triggers are stretched from 0..32767 over the whole joystick axis: 0 becomes -32768
        // (released) and 32767 becomes 32766. The clamp keeps larger inputs from wrapping in the
        // 16-bit cast.
        long x = a < 4 ? v[a] : static_cast<long>(v[a]) * 2 - 32768;
        axes[a] = static_cast<Sint16>(x < -32768 ? -32768 : x > 32767 ? 32767 : x);
    }
    // A flipped low bit first, so SDL always sees a change.
    for (int pass = 0; pass < 2; pass++) {
        for (int a = 0; a < 6; a++)
            SDL_SetJoystickVirtualAxis(sTestPad, a, static_cast<Sint16>(pass ? axes[a] : axes[a] ^ 1));
        SDL_UpdateJoysticks();
    }
}

// Mapping comes first so that newly mapped pads already appear in SDL_GetGamepads. Vanished pads
// are closed before new ones are opened, which frees their slots in the same pass. Pads that stay
// connected keep their handles.
void Refresh() {
    MapGenericPads();
    int n = 0;
    SDL_JoystickID *pads = SDL_GetGamepads(&n);
    sIdCount = 0;
    for (int i = 0; pads && i < n && sIdCount < kInputPads; i++) {
        if (TestPadsOnly() && !SDL_IsJoystickVirtual(pads[i])) continue;
        sIds[sIdCount++] = pads[i];
    }
    SDL_free(pads);
    for (OpenPad &o : sOpen) {
        if (!o.pad) continue;
        bool kept = false;
        for (int i = 0; i < sIdCount; i++) kept |= sIds[i] == o.id;
        if (!kept) {
            SDL_CloseGamepad(o.pad);
            o = {};
        }
    }
    for (int i = 0; i < sIdCount; i++) {
        bool open = false;
        for (const OpenPad &o : sOpen) open |= o.pad && o.id == sIds[i];
        if (open) continue;
        for (OpenPad &o : sOpen) {
            if (o.pad) continue;
            if (SDL_Gamepad *pad = SDL_OpenGamepad(sIds[i])) o = {sIds[i], pad};
            break;  // none free, or it cannot be opened: it waits for a later refresh
        }
    }
}

// First read: the gamepad subsystem, the mapping file beside the program and the test
// controller; later reads refresh every 120th time.
bool Devices() {
    // False only after shutdown. Without a gamepad subsystem the answer is still true, so
    // Port_PadRead goes on to the keyboard.
    if (sShut.load()) return false;
    if (sNoPads) return true;
    if (!sInit.load()) {
        if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) {
            // The keyboard still plays.
            fprintf(stderr, "qor: input: no gamepads: %s\n", SDL_GetError());
            sNoPads = true;
            sInit.store(true);
            return true;
        }
        SDL_AddGamepadMappingsFromFile(PortInput_MappingPath());  // a missing file is no fault
        if (Port_GetEnv(Sw::StickTest) || Port_GetEnv(Sw::RumbleLog)) AttachTestPad();
        if (Port_GetEnv(Sw::LagLog) && !sWatching) sWatching = SDL_AddEventWatch(PressWatch, nullptr);
        sInit.store(true);
        // The counter starts at 1 because the refresh below has just been done; the next one comes
        // when the counter reads 120.
        sReads = 1;
        Refresh();
    } else if (sReads++ % kRefreshEvery == 0) {
        Refresh();
    }
    if (sReads < kStickTestReads && sTestPad) FeedStickTest();
    return true;
}

// Looks at every open pad, whether or not a player is assigned to it. The callback is a plain
// function pointer, so the lambdas passed in cannot capture anything.
bool AnyPadHolds(bool (*held)(SDL_Gamepad *)) {
    for (const OpenPad &o : sOpen)
        if (o.pad && held(o.pad)) return true;
    return false;
}

// Decides when pad input reaches the game again after the overlay took it. State 2 holds until no
// pad has any button down, then goes straight to 0. State 1 holds only while Start, Back or the
// overlay button is down. Triggers and sticks do not prolong either state.
void UpdateSwallow() {
    int was = sSwallow.load();
    if (!was) return;
    int now = 0;
    if (was == 2 && AnyPadHolds([](SDL_Gamepad *p) {
            for (int b = 0; b < kSdlButtons; b++)
                if (SDL_GetGamepadButton(p, static_cast<SDL_GamepadButton>(b))) return true;
            return false;
        })) {
        now = 2;
    } else if (AnyPadHolds([](SDL_Gamepad *p) {
                   int ov = Input_OverlayPad();
                   return SDL_GetGamepadButton(p, SDL_GAMEPAD_BUTTON_START) ||
                          SDL_GetGamepadButton(p, SDL_GAMEPAD_BUTTON_BACK) ||
                          (ov >= 0 && ov < kSdlButtons && SDL_GetGamepadButton(p, static_cast<SDL_GamepadButton>(ov)));
               })) {
        now = 1;
    }
    // Only lowered here: a swallow the event thread raised meanwhile stays.
    sSwallow.compare_exchange_strong(was, now);
}

// The real type ignores a type override in the mapping; the mapped type is asked only when the
// real one says nothing about the brand.
bool IsXbox(SDL_Gamepad *pad) {
    SDL_GamepadType t = SDL_GetRealGamepadType(pad);
    if (t == SDL_GAMEPAD_TYPE_UNKNOWN || t == SDL_GAMEPAD_TYPE_STANDARD) t = SDL_GetGamepadType(pad);
    return t == SDL_GAMEPAD_TYPE_XBOX360 || t == SDL_GAMEPAD_TYPE_XBOXONE;
}

// Covers the bindings of both players, since the key swallow is one flag shared by the two
// sockets.
bool AnyBoundKeyHeld() {
    for (int p = 0; p < 2; p++)
        for (int k : Input_Player(p).keys)
            if (k > 0 && k < 512 && gInputHooks.keyDown(k)) return true;
    return false;
}

u32 ScriptButtons() {
    if (!sScriptParsed) {
        sScriptParsed = true;
        if (const char *text = Port_GetEnv(Sw::Pad)) sScriptCount = Input_ParseScript(text, sScript, 256);
    }
    u32 frame = gInputHooks.gsFrame(), bits = 0;
    // A press lasts four frames: one scripted for frame 100 is held on frames 100 to 103. The
    // first comparison must stay in front, because the unsigned subtraction would wrap for a press
    // still to come.
    for (int i = 0; i < sScriptCount; i++)
        if (sScript[i].frame <= frame && frame - sScript[i].frame < 4) bits |= sScript[i].bit;
    return bits;
}

const char *const kDirNames[5] = {"-", "up", "down", "left", "right"};

// Counts the reads of socket 0 during a stick test. Read 40 prints the host's view of the sticks,
// and read 44 prints what the game holds, so the two lines can be compared.
void StickTestReport() {
    ++sStickTestReads;
    // A few reads later: what the game made of the same sticks in its first pad record.
    if (sStickTestReads == 44) {
        PortGamePadView pad{};
        if (!PortGame_PadView(0, &pad)) return;
        const auto host = [](uint32_t bits) {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return static_cast<double>(f);
        };
        fprintf(stderr, "sticks: the game's pad 1 has left %+.4f %+.4f, right %+.4f %+.4f, held %08X\n",
                host(pad.leftBits[0]), host(pad.leftBits[1]), host(pad.rightBits[0]), host(pad.rightBits[1]),
                pad.held);
        return;
    }
    if (sStickTestReads != 40) return;
    PortStickView v;
    PortInput_StickView(0, &v);
    const char *names[2] = {"left ", "right"};
    for (int s = 0; s < 2; s++) {
        int raw[2];
        for (int a = 0; a < 2; a++) raw[a] = static_cast<int>(lround(v.raw[s][a] * 32767.0f));
        fprintf(stderr,
                "sticks: %s: raw %6d %6d (%+.3f %+.3f), deadzone %d -> bytes %3u %3u -> game %+.4f %+.4f, "
                "direction %s\n",
                names[s], raw[0], raw[1], v.raw[s][0], v.raw[s][1], Input_Player(0).deadzone[s], v.bytes[s][0],
                v.bytes[s][1], v.game[s][0], v.game[s][1], kDirNames[v.dir[s]]);
    }
}

const char *const kEmoteKeys[4] = {"battle_emote", "battle_emote_right", "battle_emote_down", "battle_emote_left"};

// Fills the target byte data[17] and may centre the right stick, so the stick bytes must already
// be in the packet. The target comes from the right stick (method 1 in a tag battle, targetStick
// elsewhere) or from the d-pad (method 2 in a tag battle). In the other cases the latches are
// cleared and the byte stays 0.
void TargetReport(int socket, u32 buttons, bool specConsumes, u8 *data) {
    InputPlayer &pl = Input_Player(socket);
    bool battle = gInputHooks.inBattle();
    bool tag = gInputHooks.tagBattle() && battle && !specConsumes;
    int method = pl.tagTargetMethod;
    if ((tag && method == 1) || (!tag && pl.targetStick)) {
        if (battle && !specConsumes) {
            float g[2];
            int dir = 0;
            Input_GameStick(&data[2], g, &dir);
            // A direction is sent once per push: direction 3 gives 0x83 on the first read, then
            // 0x80 until the stick has returned to neutral and released the latch.
            data[17] = static_cast<u8>(dir && !pl.targetLatch ? 0x80 | dir : 0x80);
            pl.targetLatch = dir != 0;
            // The stick has been spent on targeting; centring it keeps the same push from also
            // reaching the game as right-stick movement.
            data[2] = data[3] = 128;
        } else if (!battle) {
            pl.targetLatch = 0;
        }
        pl.dpadHeld = 0;
        if (tag) data[17] |= 0x10;
    } else if (tag) {
        pl.targetLatch = 0;
        u32 m = 0;
        if (method == 2) {
            m = buttons & (kBtnLeft | kBtnRight);
            // L2, L3 or R3 held blocks the target change, but dpadHeld is still updated below.
            // Letting go of them with the d-pad still down therefore does not fire a late change.
            // Left and right together match neither case.
            if (!(buttons & (kBtnL2 | kBtnL3 | kBtnR3))) {
                if (m == kBtnLeft && !(pl.dpadHeld & kBtnLeft)) data[17] = 0x83;
                if (m == kBtnRight && !(pl.dpadHeld & kBtnRight)) data[17] = 0x84;
            }
        }
        pl.dpadHeld = static_cast<int>(m);
        // The method goes into the bits from 4 up: left with method 2 gives 0x83 | 0x20 = 0xA3.
        data[17] |= static_cast<u8>(method << 4);
    } else {
        pl.targetLatch = pl.dpadHeld = 0;
    }
}
}  // namespace

PortInputHooks gInputHooks = kRealHooks;

u64 Input_NowMs() { return gInputHooks.nowNs() / 1000000; }
bool Input_Started() { return sInit.load() && !sShut.load(); }
void Input_LockDevices() { sDevLock.lock(); }
void Input_UnlockDevices() { sDevLock.unlock(); }
bool Input_KeysSwallowed() { return sKeySwallow.load() != 0; }
bool Input_PadsSwallowed() { return sSwallow.load() != 0; }

// Null when the player has no pad slot, the slot is past the listed pads, or the pad could not be
// opened. The lock is recursive because Port_PadRead calls this while already holding it. A caller
// that uses the handle afterwards must hold the device lock too, or a refresh may close it.
SDL_Gamepad *Input_PadOf(int player) {
    std::lock_guard<std::recursive_mutex> lock(sDevLock);
    int slot = Input_Player(player).padSlot;
    if (slot < 0 || slot >= sIdCount) return nullptr;
    for (const OpenPad &o : sOpen)
        if (o.pad && o.id == sIds[slot]) return o.pad;
    return nullptr;
}

// Only compares the pointer and does not follow it, so a handle that has been closed since can
// still be asked about.
bool Input_PadIsOpen(SDL_Gamepad *pad) {
    std::lock_guard<std::recursive_mutex> lock(sDevLock);
    for (const OpenPad &o : sOpen)
        if (pad && o.pad == pad) return true;
    return false;
}

// Takes no lock itself; PortInput_Shutdown calls it with the device lock held.
void Input_StopAllMotors() {
    for (const OpenPad &o : sOpen)
        if (o.pad) SDL_RumbleGamepad(o.pad, 0, 0, 0);
}

// In a net session the socket is ignored and both map to the side this machine plays.
int Input_LocalSide(int socket) { return gInputHooks.netActive() ? gInputHooks.netMe() : socket; }

// Scancodes 4 to 56 are letters, digits, Enter, Escape, Backspace, Space and punctuation, and 84
// to 99 are the keypad. Tab, the arrows and the function keys keep working as game keys while text
// is typed.
bool Input_TypingKey(int sc) { return (sc >= 4 && sc <= 56 && sc != SDL_SCANCODE_TAB) || (sc >= 84 && sc <= 99); }

namespace {
// Maps -1..1 to a byte that skips the band around the centre. The smallest deflection gives 178 or
// 77, full deflection 255 or 0, and 0.5 gives 216 or 39 (0.5 * 77.5 = 38.75, cut to 38). Below
// 0.25 of a step the result is the neutral 128.
u8 GameByte(double v) {
    double a = fabs(v) * 77.5;
    if (a < 0.25) return 128;
    int k = a >= 77 ? 77 : static_cast<int>(a);
    return static_cast<u8>(v > 0 ? 178 + k : 77 - k);
}
}  // namespace

// A negative deadzone means the plain conversion without any deadzone: -32768 gives 0, 0 gives 128
// and 32767 gives 255. Otherwise `deadzone` is a percentage of the stick's radius, tested on both
// axes together, so diagonals are not cut off earlier.
void Input_StickBytes(int x, int y, int deadzone, u8 out[2]) {
    if (deadzone < 0) {
        out[0] = static_cast<u8>((x + 32768) >> 8);
        out[1] = static_cast<u8>((y + 32768) >> 8);
        return;
    }
    double fx = x < -32767 ? -1.0 : x / 32767.0;
    double fy = y < -32767 ? -1.0 : y / 32767.0;
    double m = sqrt(fx * fx + fy * fy), d = deadzone / 100.0;
    // The second test matters with a deadzone of 0: a centred stick has length 0 and would be
    // divided by it below.
    if (m <= d || m <= 0) {
        out[0] = out[1] = 128;
        return;
    }
    // Scaled past the deadzone, and past the game's own dead band of 50 around the centre.
    double scaled = ((m < 1 ? m : 1) - d) / (1 - d);
    // Dividing by the length keeps the direction while the strength is rescaled. With deadzone 20
    // and x at 19660 (0.6), y at 0: (0.6 - 0.2) / 0.8 is just under 0.5, so the bytes are 216 and
    // 128.
    out[0] = GameByte(fx / m * scaled);
    out[1] = GameByte(fy / m * scaled);
}

// Reads "frame:name" items parted by commas: "60:start,120:cross" gives {60, 0x8} and {120,
// 0x4000}. An unknown name is passed over and reading goes on; a malformed item or a missing comma
// ends it, keeping what was read so far. Names are lower case only.
int Input_ParseScript(const char *text, InputScriptPress *out, int max) {
    static const struct {
        const char *name;
        u32 bit;
    } kNames[] = {{"start", 0x8},  {"select", 0x1},   {"up", 0x10},       {"down", 0x40},     {"left", 0x80},
                  {"right", 0x20}, {"cross", 0x4000}, {"circle", 0x2000}, {"square", 0x8000}, {"triangle", 0x1000},
                  {"l1", 0x400},   {"r1", 0x800},     {"l2", 0x100},      {"r2", 0x200}};
    int n = 0;
    const char *p = text;
    while (p && *p && n < max) {
        unsigned frame;
        char name[16];
        int used = 0;
        if (sscanf(p, "%u:%15[a-z0-9]%n", &frame, name, &used) != 2 || used <= 0) break;
        for (const auto &k : kNames)
            if (strcmp(k.name, name) == 0) {
                out[n++] = {frame, k.bit};
                break;
            }
        p += used;
        if (*p != ',') break;
        p++;
    }
    return n;
}

// Built once and kept, so the returned pointer stays valid. Without a base path the name is
// relative to the working directory.
const char *PortInput_MappingPath() {
    if (sMappingPath.empty()) {
        const char *base = SDL_GetBasePath();
        sMappingPath = std::string(base ? base : "") + "gamecontrollerdb.txt";
    }
    return sMappingPath.c_str();
}

// Builds one packet from pad, keyboard, script and quick presses, in that order. Returns 0 with
// `data` untouched when no read is possible, else kPadPacketSize. The device lock is held
// throughout, so neither a refresh nor the shutdown can close the pad midway.
int Port_PadRead(int socket, u8 *data) {
    if (Port_EnvOn(Sw::RenderTest) || !gInputHooks.rendererOn() || socket < 0 || socket > 1) return 0;
    std::lock_guard<std::recursive_mutex> lock(sDevLock);
    if (!Devices()) return 0;
    UpdateSwallow();
    InputPlayer &pl = Input_Player(socket);
    SDL_Gamepad *pad = Input_PadOf(socket);
    sXboxGlyphs[socket].store(pad && IsXbox(pad) ? 1 : 0);

    bool overlay = gInputHooks.overlayOpen() != 0, capture = gInputHooks.inputCapture() != 0;
    bool chat = gInputHooks.chatTyping() != 0;
    u32 buttons = 0;
    u8 rx = 128, ry = 128, lx = 128, ly = 128;
    if (pad && !capture && !overlay && !sSwallow.load()) {
        for (int a = 0; a < kInputButtonActions; a++) {
            // A binding is an SDL button number or one of two trigger codes, which are compared
            // with the axis threshold instead. Anything else out of range counts as not held.
            int b = pl.padBtn[a];
            bool held = b == kInputPadTrigL ? SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) > kTriggerHeld
                        : b == kInputPadTrigR
                            ? SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) > kTriggerHeld
                            : b >= 0 && b < kSdlButtons && SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(b));
            if (held) buttons |= kInputActionTable[a].bit;
        }
        u8 l[2], r[2];
        Input_StickBytes(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX),
                         SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY), pl.deadzone[0], l);
        Input_StickBytes(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTX),
                         SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTY), pl.deadzone[1], r);
        lx = l[0], ly = l[1], rx = r[0], ry = r[1];
    }

    // Swallowed keys come back only once no bound key of either player is down, so a key held
    // while the overlay closes does not act in the game.
    if (sKeySwallow.load() && !AnyBoundKeyHeld()) sKeySwallow.store(0);
    bool keysSwallowed = sKeySwallow.load() != 0;
    if (!overlay && !chat && !keysSwallowed) {
        bool typing = Input_Typing();
        for (int a = 0; a < kInputButtonActions; a++) {
            int k = pl.keys[a];
            if (k <= 0 || k >= 512 || (typing && Input_TypingKey(k))) continue;
            if (gInputHooks.keyDown(k)) buttons |= kInputActionTable[a].bit;
        }
        // Later directions win: up then down gives down.
        u8 *const target[8] = {&ly, &ly, &lx, &lx, &ry, &ry, &rx, &rx};
        // The eight stick actions must follow kActLsUp in the order of `target`. Even entries (up,
        // left) push to 0, odd ones (down, right) to 255. A held key replaces the pad's value on
        // that axis, and the other axes keep theirs.
        for (int i = 0; i < 8; i++) {
            int k = pl.keys[kActLsUp + i];
            if (k > 0 && k < 512 && gInputHooks.keyDown(k)) *target[i] = (i & 1) ? 255 : 0;
        }
    }

    if (socket == 0) buttons |= ScriptButtons();

    SDL_LockSpinlock(&sQuickPressLock);
    if (!overlay && !chat && !keysSwallowed) buttons |= sQuickPress[socket];
    // Cleared even when the presses were not used; otherwise a key tapped while the overlay is
    // open would act after it closes.
    sQuickPress[socket] = 0;
    SDL_UnlockSpinlock(&sQuickPressLock);

    if (socket == 0 && Port_GetEnv(Sw::StickTest)) StickTestReport();

    bool specConsumes = gInputHooks.spectatorConsumes() != 0;
    bool focused = !overlay && !capture && !chat && !specConsumes;
    int emote = Input_EmoteWheel(socket, buttons, lx, ly, focused);
    Input_ClashStick(socket, buttons, lx, ly);
    Input_ClashSquare(socket, buttons, lx, ly);

    if (Port_GetEnv(Sw::LagLog)) {
        u64 at = sPressNs.load(std::memory_order_relaxed), now = gInputHooks.nowNs();
        // Logs a delay only when a button is newly down and the last press event has not been
        // reported yet. A press a second old or more is taken as unrelated to this button.
        if ((buttons & ~sPrevButtons[socket]) && at && at != sPressReported && at <= now && now - at < 1000000000ull) {
            sPressReported = at;
            Port_LagNote('P', (now - at) / 1000);
        }
    }
    sPrevButtons[socket] = buttons;

    if (socket == 0 && specConsumes) {
        buttons = gInputHooks.spectatorFilter(buttons);
        rx = ry = lx = ly = 128;
    }
    // L1 with Circle picks an emote by the right stick. A stick that selects no slot uses slot 0,
    // and a setting outside 1..28 gives no emote. When one is sent, the right stick is centred so
    // that the choice does not also act as stick input.
    if (gInputHooks.inBattle() && !specConsumes && (buttons & (kBtnL1 | kBtnCircle)) == (kBtnL1 | kBtnCircle)) {
        if (!emote) {
            int slot = Input_EmoteSlot(rx, ry, 53);
            int id = Port_Setting(kEmoteKeys[slot < 0 ? 0 : slot], 0);
            if (id >= 1 && id <= 28) emote = id;
        }
        if (emote) rx = ry = 128;
    }

    memset(data, 0, kPadPacketSize);
    // Buttons are active low: nothing held gives FF FF, and Cross (0x4000) gives FF BF, low byte
    // first.
    u16 word = static_cast<u16>(~buttons);
    data[0] = static_cast<u8>(word);
    data[1] = static_cast<u8>(word >> 8);
    data[2] = rx, data[3] = ry, data[4] = lx, data[5] = ly;
    TargetReport(socket, buttons, specConsumes, data);
    // Emote 28 travels as 27 plus bit 8 of data[17]. This has to follow TargetReport, which
    // assigns that byte outright and would drop the bit.
    if (emote == 28) {
        data[16] = 27;
        data[17] |= 8;
    } else {
        data[16] = static_cast<u8>(emote);
    }
    return kPadPacketSize;
}

// Returns 1 when the event is the overlay's hot key, 0 otherwise. On the way it records quick key
// presses for the next pad read.
int PortInput_Hotkey(const SDL_Event &e) {
    int overlayKey = Input_OverlayKey(), overlayPad = Input_OverlayPad();
    if (e.type == SDL_EVENT_GAMEPAD_BUTTON_UP &&
        (e.gbutton.button == SDL_GAMEPAD_BUTTON_BACK || e.gbutton.button == SDL_GAMEPAD_BUTTON_START)) {
        // Stands before the capture test so that a release during input capture still rearms the
        // Back and Start combination.
        sComboLatch.store(0);
        return 0;
    }
    if (gInputHooks.inputCapture()) return 0;
    if (e.type == SDL_EVENT_KEY_DOWN) {
        if (e.key.repeat) return 0;
        int sc = e.key.scancode;
        if (!gInputHooks.overlayOpen() && !gInputHooks.chatTyping() && !Input_Typing() && !sKeySwallow.load()) {
            SDL_LockSpinlock(&sQuickPressLock);
            for (int p = 0; p < 2; p++)
                for (int a = 0; a < kInputButtonActions; a++)
                    if (Input_Player(p).keys[a] == sc) sQuickPress[p] |= kInputActionTable[a].bit;
            SDL_UnlockSpinlock(&sQuickPressLock);
        }
        return overlayKey > 0 && overlayKey == sc;
    }
    if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        int b = e.gbutton.button;
        if (overlayPad >= 0 && overlayPad == b) {
            // Raised on the press itself, so the next pad read already hides the button from the
            // game until it is released.
            sSwallow.store(1);
            return 1;
        }
        if (b == SDL_GAMEPAD_BUTTON_BACK || b == SDL_GAMEPAD_BUTTON_START) {
            SDL_Gamepad *pad = SDL_GetGamepadFromID(e.gbutton.which);
            if (pad && SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_BACK) &&
                SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_START)) {
                sSwallow.store(1);
                int was = 0;
                // Whichever of the two buttons goes down second completes the combination. The
                // latch lets it count once until Back or Start is released.
                return sComboLatch.compare_exchange_strong(was, 1) ? 1 : 0;
            }
        }
    }
    return 0;
}

// State 2 waits for every pad button to come up, not just the overlay's own, so a button used in
// the overlay does not carry over into the game.
void PortInput_Swallow() { sSwallow.store(2); }
void PortInput_SwallowKeys() { sKeySwallow.store(1); }

void PortInput_Pump() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents();
}

// SDL wants events pumped on the thread that owns the window, so with a render thread running a
// call from elsewhere does nothing.
void PortInput_Fresh() {
    if (!Gs_RenderThreaded() || Gs_OnRenderThread()) PortInput_Pump();
}

// Styles 1 and 2 force the answer; any other value follows the pad seen at the player's last read.
int PortInput_XboxGlyphs(int player) {
    int style = Port_Setting("pad_glyph_style", 0);
    if (style == 1) return 0;
    if (style == 2) return 1;
    return player == 0 || player == 1 ? sXboxGlyphs[player].load() : 0;
}

// Stops the motors before SDL goes away; waits for a read or vibration in progress.
void PortInput_Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(sDevLock);
    // The exchange comes first so that the flag is set in every case: later reads return 0 even if
    // no pad was ever opened, and a second call does nothing.
    if (sShut.exchange(true) || !sInit.load() || sNoPads) return;
    if (!SDL_WasInit(SDL_INIT_GAMEPAD)) return;
    Input_StopAllMotors();
    for (OpenPad &o : sOpen) {
        if (o.pad) SDL_CloseGamepad(o.pad);
        o = {};
    }
    if (sTestPad) SDL_CloseJoystick(sTestPad);
    sTestPad = nullptr;
    if (sWatching) SDL_RemoveEventWatch(PressWatch, nullptr);
    sWatching = false;
    sIdCount = 0;
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

PortInputHooks PortInput_RealHooks() { return kRealHooks; }
// The table is copied, so the caller's need not outlive the call; null restores the real hooks.
void PortInput_SetHooksForTest(const PortInputHooks *hooks) { gInputHooks = hooks ? *hooks : kRealHooks; }

// Puts the module back to its state before the first read, so the next read starts SDL's gamepad
// part again. The SDL calls are skipped if it did not start or was already shut down. Test hooks
// are dropped too and must be set after this call.
void PortInput_ResetForTest() {
    std::lock_guard<std::recursive_mutex> lock(sDevLock);
    if (sInit.load() && !sShut.load() && !sNoPads) {
        for (OpenPad &o : sOpen)
            if (o.pad) SDL_CloseGamepad(o.pad);
        if (sTestPad) {
            // The id has to be taken while the joystick is open, as detaching the virtual device
            // needs it after the close.
            SDL_JoystickID id = SDL_GetJoystickID(sTestPad);
            SDL_CloseJoystick(sTestPad);
            SDL_DetachVirtualJoystick(id);
        }
        if (sWatching) SDL_RemoveEventWatch(PressWatch, nullptr);
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    }
    for (OpenPad &o : sOpen) o = {};
    sIdCount = 0;
    sInit = sShut = false;
    sNoPads = false;
    sWatching = false;
    sTestPad = nullptr;
    sReads = 0;
    sXboxGlyphs[0] = sXboxGlyphs[1] = 0;
    sQuickPress[0] = sQuickPress[1] = 0;
    sSwallow = sKeySwallow = sComboLatch = 0;
    sPressNs = 0;
    sPressReported = 0;
    sPrevButtons[0] = sPrevButtons[1] = 0;
    sScriptCount = 0;
    sScriptParsed = false;
    sStickTestReads = 0;
    gInputHooks = kRealHooks;
    Input_BindReset();
    Input_AidsReset();
    Input_RumbleReset();
    Input_TextReset();
}

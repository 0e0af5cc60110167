// Aids computed inside the pad read: the emote wheel on L1, the clash stick (stick turns become
// presses) and clash square (presses become stick turns); also the overlay's stick view, the
// spectator camera's axes and the clash options.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gs_input.h"
#include "port/core/env.h"
#include "port/core/settings.h"

namespace {
// One seat's wheel, kept from read to read. Holding L1 alone moves it from preparing to open, and
// letting go sends the chosen emote. Input_EmoteWheel writes it on each read, and
// PortInput_EmoteWheelView copies it out for drawing.
struct EmoteWheel {
    u64 since;  // ms when L1 went down alone
    // held is L1's state at the previous read, so a fresh press can be told from a hold.
    // consumeStick outlives the wheel: it keeps the stick centred until the player lets it go.
    bool held, preparing, open, consumeStick;
    // Last direction pointed at, in Input_EmoteSlot's numbering, -1 while none was. It also
    // indexes slots, where 0 means an empty slot.
    int selected;
    int slots[4];
};
// Process lifetime; the wheels are shared with the overlay's view under the spin lock.
SDL_SpinLock sEmoteWheelLock;
EmoteWheel sWheel[2] = {{0, false, false, false, false, -1, {}}, {0, false, false, false, false, -1, {}}};
// Bits 0 and 1 allow the wheel for pads 0 and 1. Bit 2 is only passed on to the view as its split
// flag.
std::atomic<int> sEmoteWheelSeats;

// sector is the last stick direction seen. pulse says that the previous read added a press, so the
// next one must add none.
struct ClashStickState {
    int sector = -1;
    bool pulse = false;
};
// dir is the quarter turn being shown (0 up, 1 right, 2 down, 3 left). credit holds turning still
// owed, four units to one quarter turn. was is Square at the previous read.
struct ClashSquareState {
    int dir = 0, credit = 0;
    bool was = false;
};
ClashStickState sClashStickState[2];
ClashSquareState sClashSquareState[2];
// -1 means not read yet. The first getter call fills the value in and later calls use the cached
// one.
int sClashStick = -1, sClashSquare = -1, sClashSquareX = -1, sClashLog = -1;

const char *const kEmoteKeys[4] = {"battle_emote", "battle_emote_right", "battle_emote_down", "battle_emote_left"};

// Distance from the centre byte 128. The range is lopsided: 0 gives 128 but 255 gives 127.
int Dist(int b) { return b < 128 ? 128 - b : b - 128; }
bool IsClash(int action) { return (action >= 250 && action <= 252) || (action >= 304 && action <= 306); }
// Quarter turns made per four presses. Anything outside the accepted values, 5 included, becomes
// 9.
int ValidQuarters(int q) { return q == 4 || q == 6 || q == 7 || q == 8 ? q : 9; }
}  // namespace

int Input_EmoteSlot(int x, int y, int t) {
    int dx = Dist(x), dy = Dist(y);
    if (dx < t && dy < t) return -1;
    // Sideways wins only when it is strictly farther out, so an exact diagonal counts as up or
    // down. With t = 54, bytes (60, 100) lie 68 and 28 from the centre, which gives 3, left.
    if (dx >= t && dx > dy) return x <= 128 ? 3 : 1;
    return y <= 128 ? 0 : 2;
}

void Input_GameStick(const u8 bytes[2], float out[2], int *dir) {
    float v[2];
    for (int i = 0; i < 2; i++) {
        float f = bytes[i] - 127.5f;
        // Takes 50 off the distance from the centre, with zero inside that band. The remaining
        // 77.5 scale to 1, so 255 gives 1, 0 gives -1 and 200 gives 22.5 / 77.5, about 0.29.
        f = f > 0 ? (f - 50 > 0 ? f - 50 : 0) : (f + 50 < 0 ? f + 50 : 0);
        v[i] = f / 77.5f;
    }
    float len2 = v[0] * v[0] + v[1] * v[1];
    // Corners are pulled back onto the unit circle: (255, 255) comes out as about 0.71 on both
    // axes.
    if (len2 > 1) {
        float len = sqrtf(len2);
        v[0] /= len, v[1] /= len;
    }
    out[0] = v[0], out[1] = v[1];
    float ax = fabsf(v[0]), ay = fabsf(v[1]);
    // The direction needs more than half deflection on the stronger axis. On a straight push 217
    // (0.51) counts as right, while 216 (0.497) is still none. Ties go to the vertical axis.
    if (ax > ay) *dir = v[0] > 0.5f ? 4 : v[0] < -0.5f ? 3 : 0;
    else *dir = v[1] > 0.5f ? 2 : v[1] < -0.5f ? 1 : 0;
}

// Runs once per pad read and edits the buttons and stick in place. It returns the emote id on the
// read where L1 is let go over a filled slot, and 0 otherwise.
int Input_EmoteWheel(int pad, u32 &buttons, u8 &x, u8 &y, bool focused) {
    u32 b = buttons;
    bool allowed = focused && (sEmoteWheelSeats.load() & (1 << pad));
    // A seat that may not use the wheel counts as pressing another button, so it lands in the
    // cancelling branch below.
    bool l1 = b & kBtnL1, other = (b & ~kBtnL1) || !allowed;
    u64 now = Input_NowMs();
    int result = 0;
    SDL_LockSpinlock(&sEmoteWheelLock);
    EmoteWheel &w = sWheel[pad];
    // The stick is given back once it rests within 32 of the centre on both axes. Select, Start or
    // loss of focus give it back at once.
    if (w.consumeStick && ((b & (kBtnSelect | kBtnStart)) || !focused || (Dist(x) <= 32 && Dist(y) <= 32)))
        w.consumeStick = false;
    if (l1 && allowed && !other) {
        // Slots are read only on the read where L1 goes down. If another button cancels the wheel,
        // preparing stays false until L1 is released and pressed again.
        if (!w.held) {
            w.preparing = false;
            w.selected = -1;
            for (int s = 0; s < 4; s++) {
                int id = Port_Setting(kEmoteKeys[s], 0);
                w.slots[s] = id >= 1 && id <= 28 ? id : 0;
                // With four empty slots preparing stays false, so L1 and the stick pass through
                // untouched.
                w.preparing |= w.slots[s] != 0;
            }
            w.since = now;
        }
        if (w.preparing) {
            // The wheel opens after 150 ms. Until then L1 still reaches the game, so a short tap
            // remains an ordinary L1 press; once open, L1 is hidden.
            if (now - w.since > 149) {
                w.open = true;
                int dir = Input_EmoteSlot(x, y, 54);
                // Returning to the centre keeps the last direction, so the stick may spring back
                // before L1 is released.
                if (dir >= 0) w.selected = dir;
                buttons &= ~kBtnL1;
            }
            x = y = 128;
        }
    } else if (l1 || other) {
        w.preparing = w.open = false;
    } else {
        // Reached only with no button down, so L1 was let go on its own. Releasing it while
        // another button is pressed cancels in the branch above.
        if (w.open && w.selected >= 0 && w.slots[w.selected]) {
            result = w.slots[w.selected];
            buttons |= kBtnL1 | kBtnCircle;
            // A stick still pushed over from choosing must not move the player afterwards, so it
            // stays masked until it is centred.
            w.consumeStick = Dist(x) > 32 || Dist(y) > 32;
            x = y = 128;
        }
        w.preparing = w.open = false;
    }
    if (w.consumeStick) x = y = 128;
    w.held = l1;
    SDL_UnlockSpinlock(&sEmoteWheelLock);
    return result;
}

void PortInput_EmoteWheelSeats(int mask) { sEmoteWheelSeats.store(mask); }

// Returns 0 and leaves the outputs untouched when the wheel is closed, the seat is not allowed or
// the pad is out of range.
int PortInput_EmoteWheelView(int pad, int slots[4], int *selected, int *split) {
    if (pad < 0 || pad > 1) return 0;
    int seats = sEmoteWheelSeats.load();
    SDL_LockSpinlock(&sEmoteWheelLock);
    const EmoteWheel &w = sWheel[pad];
    int shown = w.open && (seats & (1 << pad));
    if (shown) {
        for (int s = 0; s < 4; s++) slots[s] = w.slots[s];
        *selected = w.selected;
        *split = (seats >> 2) & 1;
    }
    SDL_UnlockSpinlock(&sEmoteWheelLock);
    return shown;
}

// Runs the wheel on a raw packet, which needs at least 18 bytes. Buttons are stored inverted, low
// byte first, so they are flipped on the way in and again on the way out.
void PortInput_EmoteWheelTestPad(int socket, u8 *data) {
    if (socket < 0 || socket > 1) return;
    u32 buttons = static_cast<u16>(~(data[0] | data[1] << 8));
    int emote = Input_EmoteWheel(socket, buttons, data[4], data[5], true);
    u16 word = static_cast<u16>(~buttons);
    data[0] = static_cast<u8>(word);
    data[1] = static_cast<u8>(word >> 8);
    // Id 28 is written as 27 with bit 3 of byte 17 set; other ids go into byte 16 as they are.
    if (emote == 28) {
        data[16] = 27;
        data[17] |= 8;
    } else {
        data[16] = static_cast<u8>(emote);
    }
}

void Input_ClashStick(int socket, u32 &buttons, u8 &lx, u8 &ly) {
    ClashStickState &st = sClashStickState[socket];
    if (!Port_ClashStick() || !IsClash(gInputHooks.viewedAction(Input_LocalSide(socket)))) {
        st = {};
        return;
    }
    // The direction is not sampled on this read. sector keeps its old value, so a turn made now is
    // still noticed on the next read.
    if (st.pulse) {  // a released read between two presses
        st.pulse = false;
        return;
    }
    int dir = Input_EmoteSlot(lx, ly, 81);
    // Any change counts, including the return to the centre (-1). Up to right gives one press, and
    // letting go from right gives another.
    if (dir != st.sector) {
        buttons |= kBtnSquare | kBtnTriangle;
        st.pulse = true;
    }
    st.sector = dir;
}

void Input_ClashSquare(int socket, u32 &buttons, u8 &lx, u8 &ly) {
    if (!Port_ClashSquare()) return;
    ClashSquareState &st = sClashSquareState[socket];
    bool square = buttons & kBtnSquare;
    if (!IsClash(gInputHooks.sideAction(Input_LocalSide(socket))) && !Port_GetEnv(Sw::ClashTest)) {
        // Remembering Square outside a clash keeps a button already held at its start from
        // counting as a press. Dropping the credit stops old turns from carrying over.
        st.was = square;
        st.credit = 0;
        return;
    }
    if (square && !st.was) {
        st.dir = (st.dir + 1) & 3;
        // A press turns once now and banks the rest. At 9, four spaced presses leave 5, 6, 7 and 8
        // credit, which later reads spend four at a time: 2 + 2 + 2 + 3 = 9 quarter turns. The cap
        // of 12 limits what fast presses can store.
        int c = st.credit + Port_ClashSquareX();
        st.credit = (c < 12 ? c : 12) - 4;
        st.was = true;
    } else if (st.credit >= 4) {
        st.credit -= 4;
        st.dir = (st.dir + 1) & 3;
        st.was = square;
    } else if (square) {
        st.was = true;
    } else {
        st.was = false;
        return;
    }
    // Square was turned into stick movement, so the game must not see it as well. Only the axis of
    // the current direction is overwritten.
    buttons &= ~kBtnSquare;
    switch (st.dir) {
    case 0: ly = 0; break;
    case 1: lx = 255; break;
    case 2: ly = 255; break;
    default: lx = 0; break;
    }
}

int Port_ClashStick() {
    if (sClashStick < 0) sClashStick = Port_Setting("clash_stick", 0) ? 1 : 0;
    return sClashStick;
}
void Port_ClashStickSet(int on) {
    sClashStick = on ? 1 : 0;
    Port_SettingSave("clash_stick", sClashStick);
    Port_SettingsWrite();
}
int Port_ClashSquare() {
    if (sClashSquare < 0) {
        const char *env = Port_GetEnv(Sw::ClashSquare);
        // The environment switch wins over the saved setting, and a value that is not a number
        // reads as 0, off. Port_ClashSquareSet replaces the cached value, so a later choice takes
        // over from the switch.
        sClashSquare = (env ? atoi(env) : Port_Setting("clash_square", 0)) ? 1 : 0;
    }
    return sClashSquare;
}
void Port_ClashSquareSet(int on) {
    sClashSquare = on ? 1 : 0;
    Port_SettingSave("clash_square", sClashSquare);
    Port_SettingsWrite();
}
int Port_ClashSquareX() {
    if (sClashSquareX < 0) {
        const char *env = Port_GetEnv(Sw::ClashSquareX);
        sClashSquareX = ValidQuarters(env ? atoi(env) : Port_Setting("clash_square_x", 9));
    }
    return sClashSquareX;
}
void Port_ClashSquareXSet(int quarters) {
    sClashSquareX = ValidQuarters(quarters);
    Port_SettingSave("clash_square_x", sClashSquareX);
    Port_SettingsWrite();
}

void Port_ClashLog(int player, const char *what, int fromInput, int total, int frame) {
    if (sClashLog < 0) sClashLog = Port_GetEnv(Sw::ClashLog) ? 1 : 0;
    if (!sClashLog) return;
    if (fromInput)
        fprintf(stderr, "clash: player %d, %s, frame %d: +1 from input, total %d%s\n", player + 1, what, frame, total,
                Port_ClashSquare() ? " (Square option on)" : "");
    else fprintf(stderr, "clash: player %d, %s ended after %d frames with %d points\n", player + 1, what, frame, total);
}

// Fills the view for a pad; a bad player number leaves it zeroed. The axes are copied under the
// device lock and converted after it is released.
void PortInput_StickView(int player, PortStickView *view) {
    *view = {};
    if (player < 0 || player > 1) return;
    const InputPlayer &pl = Input_Player(player);
    Input_LockDevices();
    SDL_Gamepad *pad = Input_Started() ? Input_PadOf(player) : nullptr;
    int axes[6] = {0, 0, 0, 0, 0, 0};
    if (pad) {
        view->connected = 1;
        view->canVibrate =
            SDL_GetBooleanProperty(SDL_GetGamepadProperties(pad), SDL_PROP_GAMEPAD_CAP_RUMBLE_BOOLEAN, false);
        // SDL numbers the axes left x, left y, right x, right y, left trigger, right trigger,
        // which the 2 * s + a and 4 + s lookups below depend on.
        for (int a = 0; a < 6; a++) axes[a] = SDL_GetGamepadAxis(pad, static_cast<SDL_GamepadAxis>(a));
    }
    Input_UnlockDevices();
    for (int s = 0; s < 2; s++) {
        for (int a = 0; a < 2; a++) {
            int v = axes[2 * s + a];
            // SDL's range reaches -32768, which would divide to just under -1.
            view->raw[s][a] = v < -32767 ? -1.0f : v / 32767.0f;
        }
        Input_StickBytes(axes[2 * s], axes[2 * s + 1], pl.deadzone[s], view->bytes[s]);
        Input_GameStick(view->bytes[s], view->game[s], &view->dir[s]);
        view->trigger[s] = axes[4 + s] / 32767.0f;
        view->triggerHeld[s] = axes[4 + s] > 12000;
    }
}

void PortInput_Spectator(float axes[7]) {
    for (int i = 0; i < 7; i++) axes[i] = 0;
    // The axes stay zero while the keys belong to something else, such as the overlay, chat or
    // text entry, or while the window lacks focus.
    if (Port_EnvOn(Sw::RenderTest) || gInputHooks.overlayOpen() || gInputHooks.inputCapture() ||
        gInputHooks.chatTyping() || Input_Typing() || Input_KeysSwallowed() || !gInputHooks.windowFocused())
        return;
    auto key = [](int sc) { return gInputHooks.keyDown(sc) ? 1.0f : 0.0f; };
    axes[0] = key(SDL_SCANCODE_D) - key(SDL_SCANCODE_A);
    axes[1] = key(SDL_SCANCODE_W) - key(SDL_SCANCODE_S);
    axes[2] = key(SDL_SCANCODE_E) - key(SDL_SCANCODE_Q);
    axes[3] = key(SDL_SCANCODE_RIGHT) - key(SDL_SCANCODE_LEFT);
    axes[4] = key(SDL_SCANCODE_UP) - key(SDL_SCANCODE_DOWN);
    axes[5] = (key(SDL_SCANCODE_EQUALS) || key(SDL_SCANCODE_KP_PLUS) ? 1.0f : 0.0f) -
              (key(SDL_SCANCODE_MINUS) || key(SDL_SCANCODE_KP_MINUS) ? 1.0f : 0.0f);
    axes[6] = key(SDL_SCANCODE_LSHIFT) || key(SDL_SCANCODE_RSHIFT) ? 1.0f : 0.0f;
    if (Input_PadsSwallowed()) return;
    PortStickView v;
    PortInput_StickView(0, &v);
    if (!v.connected) return;
    bool shoulderL = false, shoulderR = false, stickL = false;
    Input_LockDevices();
    // PortInput_StickView has released the device lock by now and the pad may have gone since, so
    // it is looked up again.
    if (SDL_Gamepad *pad = Input_Started() ? Input_PadOf(0) : nullptr) {
        shoulderL = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
        shoulderR = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
        stickL = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_LEFT_STICK);
    }
    Input_UnlockDevices();
    axes[0] += v.game[0][0];
    // Stick y grows downwards while this axis is positive for W, hence the minus. Keys and stick
    // add up without a clamp, so both together can reach 2.
    axes[1] -= v.game[0][1];
    axes[3] += v.game[1][0];
    axes[4] -= v.game[1][1];
    axes[2] += (shoulderR ? 1.0f : 0.0f) - (shoulderL ? 1.0f : 0.0f);
    axes[5] += v.trigger[1] - v.trigger[0];
    axes[6] = axes[6] != 0 ? 1.0f : (stickL ? 1.0f : 0.0f);
}

void Input_AidsReset() {
    for (EmoteWheel &w : sWheel) w = {0, false, false, false, false, -1, {}};
    sEmoteWheelSeats = 0;
    for (auto &s : sClashStickState) s = {};
    for (auto &s : sClashSquareState) s = {};
    // Back to -1, so the next getter call reads the environment and settings again.
    sClashStick = sClashSquare = sClashSquareX = sClashLog = -1;
}

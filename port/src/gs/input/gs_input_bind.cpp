// The players' bindings and input settings: the action table, defaults, load with clamps, save,
// tag-team targeting and the prompt glyph style. The overlay edits the live tables in place.
#include <atomic>
#include <cstdio>
#include <mutex>

#include "gs_input.h"
#include "port/core/env.h"
#include "port/core/settings.h"

// Rows are found by index, so their order must match kActTriangle (7), kActLsUp (16) and kActRsUp
// (20). The first column becomes part of the settings keys, so renaming an entry orphans its saved
// bindings. Stick rows carry no button bit and no pad button.
const InputAction kInputActionTable[kInputActions] = {
    {"up", "D-pad up", kBtnUp, 82, 11},
    {"down", "D-pad down", kBtnDown, 81, 12},
    {"left", "D-pad left", kBtnLeft, 80, 13},
    {"right", "D-pad right", kBtnRight, 79, 14},
    {"cross", "Cross", kBtnCross, 14, 0},
    {"circle", "Circle", kBtnCircle, 15, 1},
    {"square", "Square", kBtnSquare, 13, 2},
    {"triangle", "Triangle", kBtnTriangle, 12, 3},
    {"l1", "L1", kBtnL1, 24, 9},
    {"r1", "R1", kBtnR1, 18, 10},
    {"l2", "L2", kBtnL2, 36, kInputPadTrigL},
    {"r2", "R2", kBtnR2, 38, kInputPadTrigR},
    {"l3", "L3", kBtnL3, 0, 7},
    {"r3", "R3", kBtnR3, 0, 8},
    {"start", "START", kBtnStart, 40, 6},
    {"select", "SELECT", kBtnSelect, 229, 4},
    {"ls_up", "Left stick up", 0, 26, -1},
    {"ls_down", "Left stick down", 0, 22, -1},
    {"ls_left", "Left stick left", 0, 4, -1},
    {"ls_right", "Left stick right", 0, 7, -1},
    {"rs_up", "Right stick up", 0, 0, -1},
    {"rs_down", "Right stick down", 0, 0, -1},
    {"rs_left", "Right stick left", 0, 0, -1},
    {"rs_right", "Right stick right", 0, 0, -1},
};

namespace {
// Process lifetime: loaded at the first accessor call, reset only by tests.
std::mutex sLoadLock;
// Set only after the tables are filled. EnsureLoaded checks it before handing anything out.
std::atomic<bool> sLoaded;
InputPlayer sPlayers[2];
int sOverlayKey = 58, sOverlayPad = -1, sChatKey = 43;

const char *const kStickNames[2] = {"ls", "rs"};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Changes memory only. Player 2 starts with no keys bound, since both players' keys come from the
// same keyboard, but gets the same pad buttons as player 1.
void Defaults(int p) {
    InputPlayer &pl = sPlayers[p];
    for (int a = 0; a < kInputActions; a++) pl.keys[a] = p == 0 ? kInputActionTable[a].key : 0;
    for (int a = 0; a < kInputButtonActions; a++) pl.padBtn[a] = kInputActionTable[a].pad;
    // Each player normally takes the pad slot of the same number. With the shared switch set,
    // player 2 reads slot 0 too.
    pl.padSlot = (p == 1 && Port_GetEnv(Sw::PadShared)) ? 0 : p;
    // -1 selects the raw axis, with no deadzone applied.
    pl.deadzone[0] = pl.deadzone[1] = -1;
    pl.targetStick = 0;
    pl.targetLatch = 0;
    pl.vib = {1, 100};
}

// Runs under sLoadLock. Defaults go in first because the current table entry is then the fallback
// for a setting that is not there.
void Load() {
    char name[32];
    for (int p = 0; p < 2; p++) {
        InputPlayer &pl = sPlayers[p];
        Defaults(p);
        pl.dpadHeld = 0;
        for (int a = 0; a < kInputActions; a++) {
            snprintf(name, sizeof name, "key_p%d_%s", p + 1, kInputActionTable[a].name);
            pl.keys[a] = Port_Setting(name, pl.keys[a]);
        }
        for (int a = 0; a < kInputButtonActions; a++) {
            snprintf(name, sizeof name, "pad_p%d_%s", p + 1, kInputActionTable[a].name);
            pl.padBtn[a] = Port_Setting(name, pl.padBtn[a]);
        }
        snprintf(name, sizeof name, "padslot_p%d", p + 1);
        pl.padSlot = Port_Setting(name, pl.padSlot);
        // Repeated after the load, so that a saved slot cannot undo the shared switch.
        if (p == 1 && Port_GetEnv(Sw::PadShared)) pl.padSlot = 0;
        for (int s = 0; s < 2; s++) {
            snprintf(name, sizeof name, "deadzone_p%d_%s", p + 1, kStickNames[s]);
            int d = Port_Setting(name, pl.deadzone[s]);
            // Negative values become -1, the raw axis, and high ones stop at 90: -7 gives -1, 95
            // gives 90. A deadzone of 0 stays 0 and is not the same as -1.
            pl.deadzone[s] = d < 0 ? -1 : d > 90 ? 90 : d;
        }
        snprintf(name, sizeof name, "target_stick_p%d", p + 1);
        pl.targetStick = Port_Setting(name, 0) ? 1 : 0;
        snprintf(name, sizeof name, "tag_target_method_p%d", p + 1);
        // Fallback for a missing tag_target_method: 2 if tag_target_dpad is set, otherwise 1 or 0
        // following the target stick setting.
        int method = Port_Setting("tag_target_dpad", 0) ? 2 : pl.targetStick;
        pl.tagTargetMethod = Clamp(Port_Setting(name, method), 0, 2);
        snprintf(name, sizeof name, "vibration_p%d", p + 1);
        pl.vib.on = Port_Setting(name, 1) ? 1 : 0;
        snprintf(name, sizeof name, "vibration_p%d_strength", p + 1);
        pl.vib.strength = Clamp(Port_Setting(name, 100), 0, 100);
    }
    sOverlayKey = Port_Setting("key_overlay", 58);
    sOverlayPad = Port_Setting("pad_overlay", -1);
    sChatKey = Port_Setting("key_chat", 43);
}

// The first check skips the mutex once loading is done. The second one, under the mutex, stops a
// thread that waited there from loading again and overwriting live edits. The release store pairs
// with the acquire load, so whoever sees true also sees the filled tables.
void EnsureLoaded() {
    if (sLoaded.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(sLoadLock);
    if (sLoaded.load(std::memory_order_relaxed)) return;
    Load();
    sLoaded.store(true, std::memory_order_release);
}

// Any number other than 1 means player 1's entry, so the accessors never index outside the table.
int PlayerIndex(int player) { return player == 1 ? 1 : 0; }
}  // namespace

InputPlayer &Input_Player(int player) {
    EnsureLoaded();
    return sPlayers[PlayerIndex(player)];
}
int Input_OverlayKey() {
    EnsureLoaded();
    return sOverlayKey;
}
int Input_OverlayPad() {
    EnsureLoaded();
    return sOverlayPad;
}
// Only clears the flag; the next accessor call loads everything again, and edits that were not
// saved are lost. Pointers given out earlier stay valid because the tables are static.
void Input_BindReset() {
    std::lock_guard<std::mutex> lock(sLoadLock);
    sLoaded.store(false);
}

// These accessors return pointers into the live tables. A write through them changes the binding
// at once, but it reaches the settings only through PortInput_Save, and values are not clamped
// until the next load.
int *PortInput_Keys(int player) { return Input_Player(player).keys; }
int *PortInput_PadButtons(int player) { return Input_Player(player).padBtn; }
int *PortInput_PadSlot(int player) { return &Input_Player(player).padSlot; }
int *PortInput_Deadzone(int player) { return Input_Player(player).deadzone; }
int *PortInput_TargetStick(int player) { return &Input_Player(player).targetStick; }
PortVibration *PortInput_Vibration(int player) { return &Input_Player(player).vib; }
int *PortInput_OverlayKey() {
    EnsureLoaded();
    return &sOverlayKey;
}
int *PortInput_OverlayPad() {
    EnsureLoaded();
    return &sOverlayPad;
}
int *PortInput_ChatKey() {
    EnsureLoaded();
    return &sChatKey;
}

const char *PortInput_ActionLabel(int action) {
    // An index out of range gives an empty label, not null, so the result can be printed directly.
    return action >= 0 && action < kInputActions ? kInputActionTable[action].label : "";
}
u32 PortInput_ActionBit(int action) {
    return action >= 0 && action < kInputActions ? kInputActionTable[action].bit : 0;
}

// Restores one player in memory. Loading comes first, as a later first load would overwrite the
// defaults with the saved values. The overlay and chat keys are shared and stay as they are.
void PortInput_ResetDefaults(int player) {
    EnsureLoaded();
    Defaults(PlayerIndex(player));
}

// The key names must match those built in Load, or a value would be saved and never read back.
// tag_target_method is not written here; PortInput_TagTargetMethod saves it when it changes.
void PortInput_Save() {
    EnsureLoaded();
    // The longest name built here, vibration_p1_strength, takes 21 characters and the terminator,
    // so a longer action name still has some room.
    char name[32];
    for (int p = 0; p < 2; p++) {
        const InputPlayer &pl = sPlayers[p];
        for (int a = 0; a < kInputActions; a++) {
            snprintf(name, sizeof name, "key_p%d_%s", p + 1, kInputActionTable[a].name);
            Port_SettingSave(name, pl.keys[a]);
        }
        for (int a = 0; a < kInputButtonActions; a++) {
            snprintf(name, sizeof name, "pad_p%d_%s", p + 1, kInputActionTable[a].name);
            Port_SettingSave(name, pl.padBtn[a]);
        }
        snprintf(name, sizeof name, "padslot_p%d", p + 1);
        Port_SettingSave(name, pl.padSlot);
        for (int s = 0; s < 2; s++) {
            snprintf(name, sizeof name, "deadzone_p%d_%s", p + 1, kStickNames[s]);
            Port_SettingSave(name, pl.deadzone[s]);
        }
        snprintf(name, sizeof name, "target_stick_p%d", p + 1);
        Port_SettingSave(name, pl.targetStick);
        snprintf(name, sizeof name, "vibration_p%d", p + 1);
        Port_SettingSave(name, pl.vib.on);
        snprintf(name, sizeof name, "vibration_p%d_strength", p + 1);
        Port_SettingSave(name, pl.vib.strength);
    }
    Port_SettingSave("key_overlay", sOverlayKey);
    Port_SettingSave("pad_overlay", sOverlayPad);
    Port_SettingSave("key_chat", sChatKey);
    // The values are handed over one by one above and written out once at the end.
    Port_SettingsWrite();
}

// Both getter and setter: a method outside 0..2, such as -1, changes nothing and returns the
// current one. A bad player number returns 0.
int PortInput_TagTargetMethod(int player, int method) {
    if (player < 0 || player > 1) return 0;
    InputPlayer &pl = Input_Player(player);
    if (method < 0 || method > 2) return pl.tagTargetMethod;
    pl.tagTargetMethod = method;
    // targetStick follows the method and is set only for method 1, so the two settings saved below
    // agree.
    pl.targetStick = method == 1 ? 1 : 0;
    // Clears what the old method had latched, so that a direction held during the switch does not
    // carry over into the new one.
    pl.targetLatch = pl.dpadHeld = 0;
    char name[32];
    snprintf(name, sizeof name, "tag_target_method_p%d", player + 1);
    Port_SettingSave(name, method);
    snprintf(name, sizeof name, "target_stick_p%d", player + 1);
    Port_SettingSave(name, pl.targetStick);
    Port_SettingsWrite();
    return method;
}

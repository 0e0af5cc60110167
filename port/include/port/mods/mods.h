// Script mods: the mod list, the mods settings file, the pictures the mods registered and the HUD
// command list they publish. Everything runs on the game thread inside Mods_Tick; the overlay reads
// the list under Mods_Lock and copies the HUD list out with Mods_HudRead on its own thread.
// The game side's per-blank entry, look and split answers are in port/mods/mods_game.h.
#pragma once
#include <atomic>
#include <cstddef>

#include "port/core/types.h"
#include "port/mods/mods_game.h"

enum {
    kModsMax = 32,
    kModsFolderMax = 64,  // bytes of a folder name, terminator included
    kModsNameMax = 64,
    kModsVersionMax = 24,
    kModsAuthorMax = 64,
    kModsAboutMax = 256,
    kModsErrorMax = 256,
    kModsSettingsMax = 24,
    kModsSettingIdMax = 32,
    kModsSettingLabelMax = 64,
    kModsSettingTipMax = 160,
    kModsChoicesMax = 8,
    kModsChoiceMax = 32,
    kModsPicturesMax = 256,
    kModsPicturePathMax = 400,
};

// Bits of ModsInfo::hooks.
enum : int { kModsHookFrame = 1, kModsHookHud = 2, kModsHookCamera = 4 };
enum class ModsSettingKind : int { Toggle = 0, Slider = 1, Choice = 2 };

// A word the game thread and the overlay both touch: relaxed atomic access, copyable as a value.
template <typename T>
struct ModsShared {
    std::atomic<T> v{};
    ModsShared() = default;
    ModsShared(const ModsShared &o) : v(o.Get()) {}
    ModsShared &operator=(const ModsShared &o) {
        Set(o.Get());
        return *this;
    }
    T Get() const { return v.load(std::memory_order_relaxed); }
    void Set(T x) { v.store(x, std::memory_order_relaxed); }
};

struct ModsSetting {
    char id[kModsSettingIdMax];
    char label[kModsSettingLabelMax];  // the id when none was given
    char tip[kModsSettingTipMax];
    ModsSettingKind kind;
    double min, max, step;
    double def;  // the clamped initial value ("Defaults" in the overlay)
    int choices; // 1..8 for a choice
    char choice[kModsChoicesMax][kModsChoiceMax];
    // Always within [min, max]: a toggle 0 or 1, a choice its zero-based index. Written by the
    // overlay under the lock, read by scripts without it.
    ModsShared<double> value;
};

struct ModsInfo {
    char folder[kModsFolderMax];
    char name[kModsNameMax];  // the folder until the mod's table names it
    char version[kModsVersionMax];
    char author[kModsAuthorMax];
    char about[kModsAboutMax];
    char error[kModsErrorMax];  // empty while the mod runs; why it was stopped
    ModsShared<int> enabled;    // every load starts disabled; the settings file or the overlay switch it on
    int hooks;                  // kModsHook* bits
    int settings;
    ModsSetting set[kModsSettingsMax];
};

// ---- mod list (kept by the game thread, edited by the overlay) ----

void Mods_Lock();
void Mods_Unlock();
int Mods_Count();
// Entry i, or null when i is not 0..Mods_Count()-1.
ModsInfo *Mods_Info(int i);
// 1 once mod i was stopped (its error text says why).
int Mods_Dead(int i);
// The next tick writes the mods settings file.
void Mods_SettingChanged();
// The next tick reloads every mod from disk.
void Mods_ReloadAsk();
// The mods folder: QOR_MODS as given when set and not empty, else "mods" beside the program.
const char *Mods_Folder();
// Reload, save and hooks of one blank; the game thread's PortMods_GameTick runs it.
void Mods_Tick();

// ---- pictures the mods registered with qor.image (read by the overlay) ----

// Grows at every reload: cached pictures of an older generation are stale.
unsigned Mods_ImageGen();
// Copies the full path of picture `id` (1-based) into out; null when id is not listed.
char *Mods_ImagePath(int id, char *out, int size);

// ---- HUD command list ----

constexpr int kModsHudCmds = 4096, kModsHudText = 32768, kModsHudPoints = 16384, kModsHudColours = 16384;
constexpr float kModsHudHeight = 448.0f;

enum class ModsCmdKind : u8 {
    Rect, Fill, Line, Circle, Disc, Text, Poly, Path, Gradient, Image, Portrait, Band, Glow, Clip, Unclip,
    ActorAnchor, Unanchor, Place,
};
enum : u8 {
    kModsCmdClosed = 1, kModsCmdFlip = 2, kModsCmdHead = 4, kModsCmdAfter = 8, kModsCmdBefore = 16,
    kModsCmdBaseline = 32, kModsCmdBottom = 64, kModsCmdFace = 128,
};
// Bits of Mods_HudHidden: groups of the game's own HUD the mods hide this tick.
enum : unsigned { kModsHideGauges = 1, kModsHideTimer = 2, kModsHideCombo = 4, kModsHidePrompt = 8, kModsHideTeam = 16 };

// One drawing command; colours are 0xRRGGBBAA. What f, i0..i2, at and n hold depends on the kind.
struct alignas(8) ModsCmd {
    u8 kind, align, font, flags;
    u32 color, color2, color3, color4;
    float f[12];
    s32 i0, i1, i2;
    u32 at, n;  // first index and count of the command's text bytes or points
};
static_assert(sizeof(ModsCmd) == 88);

struct ModsHud {
    float w;  // HUD width; the height is kModsHudHeight
    s32 count;
    u32 chars, points, colours;
    ModsCmd cmd[kModsHudCmds];
    alignas(8) char text[kModsHudText];  // texts, not terminated
    alignas(8) float pts[kModsHudPoints][2];
    alignas(8) u32 cols[kModsHudColours];
};

// A consistent copy of the published list: 1 when it holds a command, else 0 (also after 64
// copies that overlapped a publication).
int Mods_HudRead(ModsHud *out);
// 1 when the published list holds a command.
int Mods_HudActive();

// ---- tests ----

// Closes every state and forgets the list, pictures, HUD and requests.
void Mods_ResetForTest();
// Memory allowed to each script state (default 64 MiB); 0 restores the default.
void Mods_SetMemoryCapForTest(size_t bytes);
// CPU-time budgets of the entry script and of each later hook call in nanoseconds (0: defaults).
void Mods_SetBudgetsForTest(long long loadNs, long long callNs);
// Budgets kept by the counting hook alone, as where no watchdog thread can be made.
void Mods_SetNoTimerForTest(bool on);
// Called by the settings save after the new text is written, before it replaces the file.
void Mods_SetSaveHookForTest(void (*hook)());

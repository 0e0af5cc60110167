// A mod as the game meets it: bytes 0-1 give the length of the entry script "mod.lua" (little
// end first), byte 2 how many blanks run (0-3), the rest is the mods settings file. The script
// runs in its sandbox with small budgets and a small memory cap, with a module and a picture
// beside it. Properties: the published HUD list stays within its pools, a camera the mods answer
// for a view keeps finite, bounded coordinates and a zoom from 0.25 to 4, and a settings file the
// game wrote reads back to the same file when saved again.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "port/core/env.h"
#include "port/fpu/host_float.h"
#include "port/mods/mods.h"
#include "port/overlay/fight_panels.h"

namespace {
constexpr long long kLoadBudgetNs = 20'000'000, kCallBudgetNs = 5'000'000;  // CPU time
constexpr size_t kMemoryCap = size_t{8} << 20;
constexpr int kTicksMax = 3;
std::string sMods, sSettings;
std::unique_ptr<ModsHud> sHud;

u16 Word(const u8 *p) { return static_cast<u16>(p[0] | p[1] << 8); }

// One fighter, no battle, no session: the game side asks the mods for that fighter's camera.
int Zero() { return 0; }
int ZeroOf(int) { return 0; }
int NoPanels(FpState *) { return 0; }
int NoTag(TagHudState *) { return 0; }
int NoFighter(int, f32 *, f32 *) { return 0; }
int CameraFighter(int objId, int *cut, f32 target[3]) {
    *cut = 0;
    for (int k = 0; k < 3; k++) target[k] = f32::fromInt(k);
    return objId == 0;
}
void Forget() {}
int Allied(int, int) { return 0; }
constexpr PortModsSource kSource = {
    .battleActive = Zero,
    .panels = NoPanels,
    .tagPanels = NoTag,
    .fighter = NoFighter,
    .cameraFighter = CameraFighter,
    .forgetNatural = Forget,
    .splitScreen = Zero,
    .humanSide = Zero,
    .tagActive = Zero,
    .tagCount = Zero,
    .viewActor = Zero,
    .target = ZeroOf,
    .splitView = ZeroOf,
    .fusionView = ZeroOf,
    .fusionAbsent = ZeroOf,
    .allied = Allied,
    .hp = ZeroOf,
    .netSession = Zero,
    .netActive = Zero,
    .netMe = Zero,
    .netView = Zero,
    .hudSwap = Zero,
    .tagNetwork = Zero,
    .tagLocal = Zero,
    .spectatorMode = Zero,
};

bool Bounded(const f32 v[3]) {
    for (int k = 0; k < 3; k++)
        if (!(std::fabs(Port_HostFloat(v[k])) < 1e7f)) return false;
    return true;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    const std::string dir = Fuzz_TempDir("mods");
    sMods = dir + "/mods";
    sSettings = dir + "/qor_mods.txt";
    std::filesystem::create_directories(sMods + "/f/lib");
    const std::string util = "return { twice = function(x) return 2 * x end }\n";
    Fuzz_WriteFile(sMods + "/f/lib/util.lua", util.data(), util.size());
    const char png[24] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n', 0, 0, 0, 13,
                          'I',    'H', 'D', 'R', 0,    0,    0,      8,    0, 0, 0, 8};
    Fuzz_WriteFile(sMods + "/f/p.png", png, sizeof png);
    setenv("QOR_MODS", sMods.c_str(), 1);
    setenv("QOR_MODS_SETTINGS", sSettings.c_str(), 1);
    Port_EnvResetForTest();
    Mods_SetBudgetsForTest(kLoadBudgetNs, kCallBudgetNs);
    Mods_SetMemoryCapForTest(kMemoryCap);
    sHud = std::make_unique<ModsHud>();
    PortMods_SetSourceForTest(&kSource);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 3 || size > 256 * 1024) return 0;
    const size_t scriptLen = std::min<size_t>(Word(data), size - 3);
    const int ticks = data[2] % (kTicksMax + 1);
    Fuzz_WriteFile(sMods + "/f/mod.lua", data + 3, scriptLen);
    Fuzz_WriteFile(sSettings, data + 3 + scriptLen, size - 3 - scriptLen);
    Mods_ResetForTest();
    Mods_Tick();
    for (int k = 0; k < ticks; k++) Mods_Tick();
    Mods_HudRead(sHud.get());
    FUZZ_CHECK(sHud->count >= 0 && sHud->count <= kModsHudCmds, "hud count %d", sHud->count);
    for (int k = 0; k < sHud->count; k++) {
        const ModsCmd &c = sHud->cmd[k];
        const bool text = c.kind == static_cast<u8>(ModsCmdKind::Text);
        const bool points =
            c.kind == static_cast<u8>(ModsCmdKind::Poly) || c.kind == static_cast<u8>(ModsCmdKind::Path);
        FUZZ_CHECK(!text || c.at + c.n <= sHud->chars, "text %u+%u past %u", c.at, c.n, sHud->chars);
        FUZZ_CHECK(!points || c.at + c.n <= sHud->points, "points %u+%u past %u", c.at, c.n, sHud->points);
    }

    // A view of fighter 0 as the battle camera builds it.
    f32 pos[3] = {kOne, kOne, kOne}, rot[3] = {kZero, kHalf, kZero};
    Port_ModsCamera(0, 0, pos, rot, 0);
    const int zoom = Port_ModsCamZoom(0), collide = Port_ModsCamCollide(0);
    FUZZ_CHECK(Bounded(pos) && Bounded(rot), "a camera coordinate out of bounds");
    FUZZ_CHECK(zoom >= 250 && zoom <= 4000, "camera zoom %d", zoom);
    FUZZ_CHECK(collide == 0 || collide == 1, "camera collision %d", collide);

    // What the game writes, it reads back and writes again unchanged.
    Mods_SettingChanged();
    Mods_Tick();
    const std::string first = Fuzz_ReadFile(sSettings);
    Mods_ReloadAsk();
    Mods_SettingChanged();
    Mods_Tick();
    const std::string second = Fuzz_ReadFile(sSettings);
    FUZZ_CHECK(first == second, "a saved settings file changed when saved again:\n%s---\n%s", first.c_str(),
               second.c_str());
    Mods_ResetForTest();
    return 0;
}

// A published mods' HUD list as the overlay draws it in a headless ImGui frame, over a duel of the
// fight-panel feed (with one fighter's portrait art) and two pictures a mod registered (one
// readable, one too wide). Input: byte 0 the presented picture, bytes 1-4 the list's width (a
// float as it stands), byte 5 the command count (bit 7: commands are raw 88-byte records, else
// 20-byte short forms), then the commands, then the bytes the text, point and colour pools are
// made of. A short form: kind, flags, font and alignment (bits 3-7 put a value that is no HUD
// number into one field), a colour seed, twelve numbers (signed bytes, two HUD units each), three
// small integers and the pool reference (index and count, four bits each).
// Properties: the frame ends with the draw list's clip and texture stacks as it started them,
// and every index of every draw command names one of the list's vertices.
#include <imgui.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../tests/support/portrait_file.h"
#include "fuzz_support.h"
#include "mods/mods_internal.h"
#include "overlay/ui_core.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "port/gs/video.h"
#include "port/mods/mods_ui.h"
#include "port/overlay/fight_panels.h"

namespace {
constexpr size_t kHead = 6, kShort = 20, kRaw = sizeof(ModsCmd);
constexpr int kCmdsMax = 127;
struct Picture {
    int x, y, w, h;
};
constexpr Picture kPictures[] = {
    {160, 0, 960, 720}, {0, 0, 1280, 720}, {0, 100, 1280, 520}, {3, 3, 1, 1}, {0, 0, 0, 0}};
const float kOdd[] = {NAN, INFINITY, -INFINITY, 1e30f, -3e6f, 5e5f, 0.0f};

int Yes() { return 1; }
int No() { return 0; }
int Two() { return 2; }
int Zero() { return 0; }
int Same(int a) { return a; }
int SameSide(int a, int b) { return a == b; }
int None(int) { return 0; }
int Fighter(int a, FpFighterView *v) {
    if (a < 0 || a > 1) return 0;
    *v = FpFighterView{};
    v->count = 2;
    v->m[0] = {1, a == 0 ? 4 : 9, 0, 100, 100};
    v->m[1] = {1, 4, 1, 50, 100};
    v->liveChara = -1;
    v->switchTarget = -1;
    return 1;
}
int Chara(int a) { return a == 0 ? 4 : 9; }
constexpr PortPanelsSource kDuel = {Yes,  No,   Two,      Zero, Same,    No,  Same,
                                    None, Same, SameSide, None, Fighter, Yes, Chara, nullptr};

UiNeighbours sN;
u64 sNow = 1000;

u32 Mix(u32 v) {
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v;
}

void ShortForm(const u8 *b, ModsCmd &c) {
    c = ModsCmd{};
    c.kind = static_cast<u8>(b[0] % 19);
    c.flags = b[1];
    c.font = b[2] & 1;
    c.align = static_cast<u8>((b[2] >> 1) & 3);
    const u32 seed = Mix(b[3] + 1u);
    c.color = seed, c.color2 = Mix(seed), c.color3 = Mix(seed + 1), c.color4 = Mix(seed + 2);
    for (int k = 0; k < 12; k++) c.f[k] = static_cast<float>(static_cast<s8>(b[4 + k])) * 2;
    if (const int odd = b[2] >> 3) c.f[odd % 12] = kOdd[odd % (sizeof kOdd / sizeof kOdd[0])];
    c.i0 = static_cast<s8>(b[16]), c.i1 = static_cast<s8>(b[17]), c.i2 = static_cast<s8>(b[18]);
    c.at = (b[19] & 0x0Fu) * 5;
    c.n = (b[19] >> 4) * 3u;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    static bool started = false;
    if (started) return 0;
    started = true;
    const std::string dir = Fuzz_TempDir("mods_hud_draw");
    std::filesystem::create_directories(dir + "/data/phnvus1");
    std::filesystem::create_directories(dir + "/mods/f");
    const std::string art = portraitfile::RedFigure();
    Fuzz_WriteFile(dir + "/data/phnvus1/01823.bin", art.data(), art.size());
    // One readable picture and one whose header says 5000 pixels wide.
    std::string small;
    const u8 px[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 9, 9, 0};
    stbi_write_png_to_func(
        [](void *ctx, void *bytes, int n) {
            static_cast<std::string *>(ctx)->append(static_cast<char *>(bytes), static_cast<size_t>(n));
        },
        &small, 2, 2, 4, px, 8);
    std::string wide = small;
    wide[18] = 0x13, wide[19] = static_cast<char>(0x88);
    Fuzz_WriteFile(dir + "/mods/f/p.png", small.data(), small.size());
    Fuzz_WriteFile(dir + "/mods/f/wide.png", wide.data(), wide.size());
    const std::string script = "qor.image('p.png'); qor.image('wide.png'); return {}\n";
    Fuzz_WriteFile(dir + "/mods/f/mod.lua", script.data(), script.size());
    setenv("QOR_DATA", (dir + "/data").c_str(), 1);
    setenv("QOR_MODS", (dir + "/mods").c_str(), 1);
    setenv("QOR_MODS_SETTINGS", "", 1);
    setenv("QOR_LOG_LEVEL", "error", 1);  // the too-wide picture's line once per process
    Port_EnvResetForTest();
    Port_FileResetForTest();
    Mods_ResetForTest();
    Mods_Tick();
    sN = Ui_RealNeighbours();
    sN.nowMs = [] { return sNow; };
    sN.makeTexture = [](u8 *rgba, int, int) -> u64 {
        free(rgba);
        static u64 made = 0;
        return ++made;
    };
    sN.freeTexture = [](u64) {};
    Ui_SetNeighboursForTest(&sN);
    Ui_StartHeadlessForTest(1280, 720);
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    PortPanels_SetSourceForTest(&kDuel);
    PortPanels_ResetForTest();
    PortPanels_SetBattleActive(1);
    PortPanels_GameTick();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    FUZZ_INITIALIZE(nullptr, nullptr);
    if (size < kHead || size > 64 * 1024) return 0;
    const Picture &pic = kPictures[data[0] % (sizeof kPictures / sizeof kPictures[0])];
    gUiPresentX = pic.x, gUiPresentY = pic.y, gUiPresentW = pic.w, gUiPresentH = pic.h;
    static ModsHud b;
    memcpy(&b.w, data + 1, sizeof b.w);
    const bool raw = data[5] & 0x80;
    const size_t each = raw ? kRaw : kShort;
    size_t at = kHead;
    int count = 0;
    for (; count < (data[5] & 0x7F) && count < kCmdsMax && at + each <= size; count++, at += each) {
        if (raw) memcpy(&b.cmd[count], data + at, kRaw);
        else ShortForm(data + at, b.cmd[count]);
    }
    b.count = count;
    const size_t rest = size - at;
    const u8 *pool = data + at;
    b.chars = static_cast<u32>(std::min<size_t>(rest, kModsHudText));
    memcpy(b.text, pool, b.chars);
    b.points = static_cast<u32>(std::min<size_t>(rest / 2, kModsHudPoints));
    for (u32 k = 0; k < b.points; k++) {
        b.pts[k][0] = static_cast<float>(static_cast<s8>(pool[2 * k])) * 2;
        b.pts[k][1] = static_cast<float>(static_cast<s8>(pool[2 * k + 1])) * 2;
    }
    b.colours = static_cast<u32>(std::min<size_t>(rest, kModsHudColours));
    for (u32 k = 0; k < b.colours; k++) b.cols[k] = Mix(pool[k] + 7u);
    ModsHud_BuildForTest(b);
    ModsHud_Publish();

    sNow += 16;
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImDrawList *dl = ImGui::GetBackgroundDrawList();
    const int clips = dl->_ClipRectStack.Size, textures = dl->_TextureStack.Size;
    ModsUi_Draw();
    FUZZ_CHECK(dl->_ClipRectStack.Size == clips, "clip stack %d, was %d", dl->_ClipRectStack.Size, clips);
    FUZZ_CHECK(dl->_TextureStack.Size == textures, "texture stack %d, was %d", dl->_TextureStack.Size, textures);
    for (const ImDrawCmd &c : dl->CmdBuffer)
        for (unsigned k = 0; k < c.ElemCount; k++) {
            const unsigned i = c.VtxOffset + dl->IdxBuffer[static_cast<int>(c.IdxOffset + k)];
            FUZZ_CHECK(i < static_cast<unsigned>(dl->VtxBuffer.Size), "index %u of %d vertices", i, dl->VtxBuffer.Size);
        }
    ImGui::Render();
    return 0;
}

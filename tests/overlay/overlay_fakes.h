// The overlay's neighbours for its tests: a clock the test sets, a session and chat the test
// scripts, the quit dialog's answers and a record of what was said and handed to ImGui.
#pragma once
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "overlay/ui_core.h"
#include "port/core/env.h"
#include "port/gs/input.h"
#include "port/gs/video.h"
#include "port/hub/quit_dialog.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_input.h"

namespace overlay_test {

// Scripts what the overlay sees of the rest of the program and records what it does in return. A
// test sets fields of gW; the lambdas in Fakes capture nothing, so they read their answers from gW
// and leave their counts and lists there for the test to check. OverlayTest clears gW before it
// installs the table and starts the headless overlay, so scripted answers don't leak between
// tests. Input goes in through the event builders and Send, and VerticesOf reads the result back
// from the draw data of the last built frame.
struct World {
    u64 now = 1000;
    std::vector<std::string> said;  // "!" before an interrupting phrase
    int toImGui = 0, toImGuiText = 0;
    int swallowPads = 0, swallowKeys = 0;
    int chatKey = SDL_SCANCODE_T;
    int quitActive = 0, quitFailed = 1, quitWaiting = 1, quitCursor = 1;
    std::vector<int> quitKeys;
    int quitRequests = 0, quitDismissed = 0, processQuits = 0;
    int net = 0, spectating = 0, chatEnabled = 1, chatAccepts = 1;
    std::vector<PortChatLine> lines;
    std::vector<std::string> sent;
    int hudHidden = 0, menuMode = 1;
    int specView = 0, specLeaves = 0;
    int language = 1;
    // pictures: id -> (width, height, count, columns, bytes less than needed)
    struct Picture {
        std::string id;
        int w, h, count, columns;
        s64 shortBy;
    };
    std::vector<Picture> pictures;
    int textures = 0, freed = 0;
};
// Being inline, this is one object shared by the test sources that include the header, not a copy
// in each.
inline World gW;

inline UiNeighbours Fakes() {
    // Entries not replaced below keep what Ui_RealNeighbours put there, so a new member of
    // UiNeighbours isn't faked until it gets a line here.
    UiNeighbours n = Ui_RealNeighbours();
    n.nowMs = [] { return gW.now; };
    n.say = [](const char *t, int f) { gW.said.push_back(std::string(f & 1 ? "!" : "") + t); };
    n.label = [](const char *t) { return t; };
    n.toImGui = [](const SDL_Event *e) {
        gW.toImGui++;
        if (e->type == SDL_EVENT_TEXT_INPUT) gW.toImGuiText++;
    };
    n.voiceEvent = [](const SDL_Event *) { return 0; };
    n.mkoEvent = [](const SDL_Event *) { return 0; };
    n.chatKey = [] { return gW.chatKey; };
    n.swallowPads = [] { gW.swallowPads++; };
    n.swallowKeys = [] { gW.swallowKeys++; };
    n.quitRequest = [] { gW.quitRequests++; };
    n.quitDismiss = [] { gW.quitDismissed++; };
    n.quitActive = [] { return gW.quitActive; };
    n.quitFailed = [] { return gW.quitFailed; };
    n.quitWaiting = [] { return gW.quitWaiting; };
    n.quitKey = [](int k) {
        gW.quitKeys.push_back(k);
        // From 2 up a key flips the cursor between 0 and 1: starting at 1, the first such key
        // returns 0 and the next 1. Lower keys are recorded but leave it.
        if (k >= 2) gW.quitCursor = 1 - gW.quitCursor;
        return gW.quitCursor;
    };
    n.quitProcess = [] { gW.processQuits++; };
    n.netActive = [] { return gW.net; };
    n.netSpectating = [] { return gW.spectating; };
    n.netMe = [] { return 0; };
    n.netName = [](int, char *out, int cap) {
        if (cap > 0) out[0] = 0;
        return 0;
    };
    n.netStats = [](int *) { return 0; };
    n.lobbyRelayed = [] { return 0; };
    n.netWatchers = [] { return 0; };
    n.chatEnabled = [] { return gW.chatEnabled; };
    n.chatCount = [] { return static_cast<int>(gW.lines.size()); };
    n.chatLine = [](int i, PortChatLine *out) {
        if (i < 0 || i >= static_cast<int>(gW.lines.size())) return 0;
        *out = gW.lines[static_cast<size_t>(i)];
        return 1;
    };
    n.chatSay = [](const char *t) {
        gW.sent.emplace_back(t);
        return gW.chatAccepts;
    };
    n.chatMuted = [] { return 0; };
    n.chatSetMuted = [](int) {};
    n.hudHidden = [] { return gW.hudHidden; };
    n.menuMode = [] { return gW.menuMode; };
    n.quelmViewer = [] { return 0; };
    n.mediaRead = [](const char *id, ProfileMedia *out) {
        for (const auto &p : gW.pictures) {
            if (p.id != id) continue;
            out->width = p.w, out->height = p.h, out->count = p.count, out->columns = p.columns;
            // Rounds up, so 10 frames in 4 columns take (10 + 3) / 4 = 3 rows. Columns of 0 or
            // less would break the division and count as one row.
            const int rows = p.columns > 0 ? (p.count + p.columns - 1) / p.columns : 1;
            const s64 need = static_cast<s64>(p.columns) * p.w * rows * p.h * 4;
            // With 8 x 4 frames in those 4 columns and 3 rows, need is 1536, and a shortBy of 1
            // gives 1535. A result outside 1 to 2^24 - 1 becomes 64 bytes, which lets a test claim
            // a huge or empty picture without allocating it.
            const s64 have = need - p.shortBy > 0 && need - p.shortBy < (1 << 24) ? need - p.shortBy : 64;
            out->bytes = static_cast<u64>(have);
            // Comes from calloc because makeTexture releases its pixels with free.
            out->rgba = static_cast<u8 *>(calloc(1, static_cast<size_t>(have)));
            for (int i = 0; i < kProfileMaxFrames; i++) out->delays[i] = 100;
            return 1;
        }
        return 0;
    };
    n.cardFor = [](const char *, KrvProfileCard *out) {
        *out = KrvProfileCard{};
        return 0;
    };
    n.rankedRating = [](const char *) { return -1; };
    n.makeTexture = [](u8 *rgba, int, int) -> u64 {
        // Takes over the pixels and frees them here. Handles count up from 1, which keeps 0 free
        // to mean no texture.
        free(rgba);
        return static_cast<u64>(++gW.textures);
    };
    n.freeTexture = [](u64) { gW.freed++; };
    n.dataLanguage = [] { return gW.language; };
    n.specView = [] { return gW.specView; };
    n.specViewSet = [](int v) { gW.specView = v; };
    n.specLeave = [] { gW.specLeaves++; };
    return n;
}

// Headless overlay (no window, no back ends) on a 1280 x 720 display with the fake neighbours.
class OverlayTest : public ::testing::Test {
protected:
    // Handed to the overlay by address, so it's a member that lasts until TearDown has passed
    // null, not a local of SetUp.
    UiNeighbours n;
    void SetUp() override {
        gW = World{};
        n = Fakes();
        Ui_SetNeighboursForTest(&n);
        Ui_StartHeadlessForTest(1280, 720);
    }
    void TearDown() override {
        Ui_StopHeadlessForTest();
        Ui_SetNeighboursForTest(nullptr);
    }
    static SDL_Event Key(SDL_Scancode sc, bool down = true, bool repeat = false) {
        SDL_Event e = {};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.scancode = sc;
        e.key.down = down;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event Of(SDL_EventType type) {
        SDL_Event e = {};
        e.type = type;
        return e;
    }
    static SDL_Event Text(const char *t) {
        SDL_Event e = {};
        e.type = SDL_EVENT_TEXT_INPUT;
        // SDL's event holds only the pointer, so the string must outlive the event; a string
        // literal does.
        e.text.text = t;
        return e;
    }
    static SDL_Event PadButton(int button, bool down = true) {
        SDL_Event e = {};
        e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
        e.gbutton.button = static_cast<Uint8>(button);
        e.gbutton.down = down;
        return e;
    }
    static int Send(SDL_Event e) { return Ui_Event(&e); }
    // Vertices of this colour in the last built frame's draw data.
    static int VerticesOf(ImU32 rgb, int tolerance = 0) {
        ImDrawData *dd = ImGui::GetDrawData();
        int count = 0;
        if (!dd) return 0;
        for (ImDrawList *list : dd->CmdLists)
            for (const ImDrawVert &v : list->VtxBuffer) {
                bool near = true;
                // Shifts 0, 8 and 16 cover red, green and blue. The alpha of rgb is ignored, and
                // fully transparent vertices aren't counted below.
                for (int s = 0; s < 24; s += 8)
                    near = near && std::abs(static_cast<int>((v.col >> s) & 255) - static_cast<int>((rgb >> s) & 255)) <= tolerance;
                count += near && (v.col >> 24) > 0;
            }
        return count;
    }
};

}  // namespace overlay_test

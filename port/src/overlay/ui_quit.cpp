// Closing the game always asks first: the quit prompt shows as the game's own quit dialog, and
// when that cannot show, as the overlay's popup. Both speak through the speech layer.
#include <algorithm>
#include <cstdio>

#include "overlay/ui_core.h"
#include "port/a11y/speech.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/overlay/overlay.h"

namespace {
constexpr int kExit = 0, kCancel = 1;
constexpr float kButtonW = 140;
const char kQuestion[] = "Close the game? Progress that was not saved is lost.";
const char kHowTo[] = "Left and right choose, Enter confirms, Escape goes back to the game";

// Which popup button was last spoken (-1: the popup was not shown yet).
int sSaid = -1;

// The overlay's own text in the menu language, or the English text.
const char *Tr(const char *english, char *buf, int size) { return Port_TrLine(english, buf, size) ? buf : english; }

void SayQuestion() {
    const UiNeighbours &n = Ui_N();
    const char *text = MenuTranslation_PortText("quit/confirm");
    n.say(text ? text : n.label(kQuestion), kA11yInterrupt);
    Ui_SayQuitButton(kCancel, 0);
    n.say(n.label(kHowTo), 0);
}

void Cancel() {
    UiState &ui = Ui_S();
    const UiNeighbours &n = Ui_N();
    ImGui::CloseCurrentPopup();
    ui.quit = false;
    sSaid = -1;
    n.quitDismiss();
    Ui_InputOwner();
    n.say(n.label("Back to the game"), kA11yInterrupt);
}
}  // namespace

void Ui_QuitResetForTest() { sSaid = -1; }

void Ui_SayQuitButton(int which, int flags) {
    const UiNeighbours &n = Ui_N();
    const char *name = n.label(which == kExit ? "Exit" : "Cancel");
    const char *of = n.label(", %d of %d");
    // A translation that changed the conversions would be read as a format: keep the English.
    if (!PortA11y_SameConversions(", %d of %d", of)) of = ", %d of %d";
    char place[64], line[192];
    snprintf(place, sizeof place, of, which + 1, 2);
    snprintf(line, sizeof line, "%s%s", name, place);
    n.say(line, flags & kA11yInterrupt);
}

int Ui_QuitAsk() {
    UiState &ui = Ui_S();
    if (!ui.ready) return 0;
    if (ui.quit) return 1;
    if (ui.open) Ui_SetOpen(false);
    ui.quit = true;
    Ui_N().quitRequest();
    Ui_InputOwner();
    SayQuestion();
    sSaid = kCancel;
    return 1;
}

void Ui_BuildQuit() {
    UiState &ui = Ui_S();
    const UiNeighbours &n = Ui_N();
    const bool no = ui.quitNo;
    ui.quitNo = false;
    char b1[128], b2[256], b3[64], b4[64];
    char id[160];
    snprintf(id, sizeof id, "%s###exit-game", Tr("Exit game", b1, sizeof b1));
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(d.x * 0.5f, d.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) return;
    const bool first = ImGui::IsWindowAppearing();
    const char *text = Tr("Close the game?\nUnsaved progress will be lost.", b2, sizeof b2);
    ImGui::TextUnformatted(text);
    ImGui::Spacing();
    const float s = Ui_Scale();
    const float bw = kButtonW * s, gap = ImGui::GetStyle().ItemSpacing.x;
    const float textW = ImGui::CalcTextSize(text).x;
    if (textW > 2 * bw + gap) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (textW - 2 * bw - gap) / 2);
    bool cancel = no;
    if (ImGui::Button(Tr("Exit", b3, sizeof b3), ImVec2(bw, 0))) {
        // Mended: "Exit" used to end the process here, on the presenting thread, in the middle of
        // a frame; the game thread now ends it at its next blank, after the settings are written.
        n.quitProcess();
    }
    const bool exitFocused = ImGui::IsItemFocused();
    ImGui::SameLine();
    if (ImGui::Button(Tr("Cancel", b4, sizeof b4), ImVec2(bw, 0))) cancel = true;
    if (first) {
        // "Cancel" is the default, with the cursor shown, so Enter at once goes back.
        ImGui::SetKeyboardFocusHere(-1);
        ImGui::SetNavCursorVisible(true);
    }
    const bool cancelFocused = ImGui::IsItemFocused();
    if (ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false)) cancel = true;
    if (first) {
        if (sSaid < 0) SayQuestion();
        sSaid = kCancel;
    } else if (exitFocused && sSaid != kExit) {
        sSaid = kExit;
        Ui_SayQuitButton(kExit, kA11yInterrupt);
    } else if (cancelFocused && sSaid != kCancel) {
        sSaid = kCancel;
        Ui_SayQuitButton(kCancel, kA11yInterrupt);
    }
    if (cancel) Cancel();
    ImGui::EndPopup();
}

// When the self-update may act and what it shows: the scheduler run every frame (start-up
// decision, re-checks, at most three fetches of a release, the restart prompt's queue, the relaunch
// and the texture maintenance), the restart prompt, the update line and the Updates tab. An update
// is applied only in an offline menu after the player confirms a restart; the process then ends
// through the game's own quit request, never from this thread.
#include "overlay/ui_update.h"

#include <SDL3/SDL.h>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <imgui.h>

#include "overlay/ui_core.h"
#include "overlay/ui_settings.h"
#include "port/a11y/a11y_game.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// ---- real neighbours ----
const char *RealDriver() { return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr; }
bool RealOpenUrl(const char *url) { return SDL_OpenURL(url); }
void RealWrite() { Port_SettingsWrite(); }

// Filled by position, so the order must match the fields of UiUpdateNeighbours. check, recheck,
// download and install share one signature, and swapping them would still compile.
constexpr UiUpdateNeighbours kReal = {
    Update_Status,   Update_Check,           Update_Recheck,      Update_Download,
    Update_Install,  Update_Relaunch,        Update_LastResult,   Update_StartTextureMaintenance,
    Update_OnlineRequired, Update_NotesFor,  Update_Version,      RealDriver,
    Port_GameMode,   Port_UpdateMenuScreen,  Lobby_Active,        Port_TagNetwork,
    Port_OnlineBlocked, Port_ProgressUnsaved, RealOpenUrl,        Port_Setting,
    RealWrite,       Port_QuitRequest,
};
// The table in use. Calls to the updater and the game state go through it, so a test can replace
// them together.
UiUpdateNeighbours sN = kReal;

// Screens where nothing may interrupt: dialogs, the title page, the fighter and team selects.
constexpr int kBusyScreens[] = {50, 51, 3, 15, 19, 23, 24};
constexpr int kFirstMenuScreen = 2;
// Sizes of stack buffers, handed to notesFor as its limit.
constexpr size_t kSummaryNotes = 4096, kTabNotes = 8192;
// Heights and widths here are unscaled and get multiplied by Ui_Scale where they are used.
constexpr float kSummaryHigh = 112, kNotesHigh = 180;
constexpr float kPromptMinW = 360, kPromptMaxW = 560, kRestartW = 180, kLaterW = 140;
// Decimal megabytes: 5500000 bytes show as 5.5 MB.
constexpr double kMegabyte = 1000000;
const ImVec4 kAmber(1.0f, 0.85f, 0.3f, 1.0f), kRed(1.0f, 0.55f, 0.35f, 1.0f), kGreen(0.45f, 0.85f, 0.5f, 1.0f);
// ImGui takes the ID from the "###" part, so opening, testing and drawing the popup must all use
// this same string.
constexpr const char *kPromptId = "###update-restart-required";

// ---- presenting thread, process lifetime (Ui_UpdateResetForTest) ----
struct State {
    // dismissed keeps the prompt from being queued again until the player checks by hand. asked,
    // told, textures and relaunched each mark a step that must not repeat on every frame.
    bool dismissed, notes, asked, automatic, told, textures, relaunched;
    char why[256];
    // The added 1 lets 0 mean "no tick yet" even when the first tick comes at time 0.
    u64 since;  // first tick + 1
    // Both are in milliseconds on the clock passed to Ui_UpdateTick.
    u64 nextCheck, retryAt;
    // Fetches started since the last check or manual retry; compared with kUpdMaxAttempts.
    int attempts;
    // Set when the prompt opens and cleared after its first drawn frame, so the keyboard focus is
    // placed once.
    bool promptAppearing;
};
State sU;

const char *T(const char *english) { return Ui_F1Text(english); }
// Keeps the English text, which the tab translates when it draws it, so a change of language also
// reaches a message already set. Null clears it.
void SetWhy(const char *english) { snprintf(sU.why, sizeof sU.why, "%s", english ? english : ""); }

const char *Locale() {
    switch (Ui_F1Language()) {
    case kF1Spanish: return "es";
    case kF1Portuguese: return "pt";
    default: return "en";
    }
}

// Nothing of the game's progress is at risk when the process ends now.
bool ProgressSafe() { return Ui_SavingState() <= 0 && !sN.progressUnsaved(); }

// Counts the attempt before the call, so a fetch that fails at once still uses one up. The wait
// runs from the start of the fetch, not from its failure: started at 10000 with a wait of 5000,
// the next may begin at 15000.
void Download(u64 now, u64 wait) {
    sU.attempts++;
    sU.retryAt = now + wait;
    sN.download();
}

// Null means that no video subsystem runs; the two named SDL drivers have no visible display.
bool DriverWithoutScreen(const char *driver) {
    return !driver || !strcmp(driver, "offscreen") || !strcmp(driver, "dummy");
}

// Decides once whether checks run by themselves. asked is set first, so the next tick does not
// come back here.
void Decide(u64 now) {
    sU.asked = true;
    const char *v = Port_GetEnv(Sw::UpdateCheck);
    // Render tests never reach out to the release service unless the switch asks for it.
    const bool screen = !DriverWithoutScreen(sN.videoDriver()) && !Port_EnvOn(Sw::RenderTest);
    // The switch outranks both the screen test and the player's setting. atoi makes "1" on and "0"
    // off, and text without a leading number also counts as off.
    if (v) sU.automatic = atoi(v) != 0;
    else sU.automatic = screen && sN.setting("update_check", 1) != 0;
    // The next automatic look is a full interval away, 300000 ms or five minutes, because the
    // first check starts right here.
    sU.nextCheck = now + kUpdRecheckMs;
    if (sU.automatic) sN.check();
}

void Summary(float s) {
    char notes[kSummaryNotes];
    sN.notesFor(Locale(), notes, sizeof notes);
    ImGui::TextDisabled("%s", T("What's new"));
    if (ImGui::BeginChild("##update-summary", ImVec2(0, kSummaryHigh * s), ImGuiChildFlags_Borders)) {
        ImGui::TextWrapped("%s", notes[0] ? notes : T("(The release has no notes.)"));
    }
    // ImGui wants EndChild even when BeginChild returned false.
    ImGui::EndChild();
}

// The flag changes before Ui_InputOwner runs, the same order as when the prompt opens.
void ClosePrompt() {
    Ui_S().updPromptOpen = false;
    Ui_InputOwner();
}
}  // namespace

const UiUpdateNeighbours &Ui_UpdN() { return sN; }
const UiUpdateNeighbours &Ui_UpdRealNeighbours() { return kReal; }
// Copies the table, so the caller's own need not outlive the call.
void Ui_SetUpdateNeighboursForTest(const UiUpdateNeighbours *n) { sN = n ? *n : kReal; }
const char *Ui_UpdWhy() { return sU.why; }
bool Ui_UpdDismissed() { return sU.dismissed; }
int Ui_UpdAttempts() { return sU.attempts; }
bool Ui_UpdAutomatic() { return sU.automatic; }
void Ui_UpdateResetForTest() { sU = State{}; }

// True in the menus, or in mode kUpdCharacterReferenceMode, while nothing is being saved and the
// screen may be interrupted. Screen 2 passes, 1 is too low and 15 is on the busy list.
bool Ui_UpdMenu() {
    const bool menus = Ui_N().menuMode() != 0 || sN.gameMode() == kUpdCharacterReferenceMode;
    if (!menus || Ui_SavingState() > 0) return false;
    const int screen = sN.menuScreen();
    if (screen < kFirstMenuScreen) return false;
    for (int busy : kBusyScreens)
        if (screen == busy) return false;
    return true;
}

// All four must be clear: a running session, a lobby, spectating and the tag network each rule an
// update out.
bool Ui_UpdOffline() {
    const UiNeighbours &n = Ui_N();
    return !n.netActive() && !sN.lobbyActive() && !n.netSpectating() && !sN.tagNetwork();
}

// Tests the conditions itself instead of relying on the button that called it. A refusal leaves
// dismissed as it was and puts the reason in why.
void Ui_UpdApply() {
    sU.why[0] = 0;
    if (!Ui_UpdOffline() || !Ui_UpdMenu()) {
        SetWhy("Restart the update from an offline menu.");
        return;
    }
    // Set before the install begins, so the tick does not queue the prompt again while the state
    // still reads UPD_READY.
    sU.dismissed = true;
    sN.install();
}

// Builds the text in one pass over the translation. The inserted values are not scanned again, so
// a placeholder inside a version would stay as it is. `out` must hold kUpdFillSize bytes.
void Ui_UpdFill(char *out, const char *english, const char *version, int percent) {
    const char *text = T(english ? english : "");
    size_t len = 0;
    auto put = [&](const char *piece, size_t n) {
        // One byte stays reserved for the terminator. With 250 bytes written there is room for 5,
        // so a version of 9 characters is cut to 5.
        const size_t room = kUpdFillSize - 1 - len;
        if (n > room) n = room;
        memcpy(out + len, piece, n);
        len += n;
    };
    for (const char *p = text; *p && len < kUpdFillSize - 1;) {
        // 9 is the length of both placeholders. With a null version this test fails and
        // "{version}" is copied character by character by the last branch.
        if (version && !strncmp(p, "{version}", 9)) {
            put(version, strlen(version));
            p += 9;
        } else if (!strncmp(p, "{percent}", 9)) {
            char number[16];
            put(number, static_cast<size_t>(snprintf(number, sizeof number, "%d", percent)));
            p += 9;
        } else {
            put(p++, 1);
        }
    }
    out[len] = 0;
}

// Compares the text of the address without decoding it. The scheme and host must match in lower
// and upper case too, so another spelling of the same host is refused.
bool Ui_UpdPageAllowed(const char *url) {
    static constexpr char kScheme[] = "https://";
    if (!url || strncmp(url, kScheme, sizeof kScheme - 1) != 0) return false;
    // Refuses control characters, spaces, backslashes and bytes outside ASCII anywhere in the
    // address. Browsers may read a backslash as a slash, which would move the end of the host.
    for (const char *p = url; *p; p++)
        if (static_cast<unsigned char>(*p) <= ' ' || *p == '\\' || static_cast<unsigned char>(*p) >= 0x7F) return false;
    const char *host = url + sizeof kScheme - 1;
    // The authority ends at the first '/', '?' or '#'. A ":443" or "user@" makes it longer than
    // the release host, so the length test turns it down.
    const size_t hostLen = strcspn(host, "/?#");
    // The whole authority must be the host: no user part, no port, no other name ending in it.
    return hostLen == strlen(kUpdReleaseHost) && !strncmp(host, kUpdReleaseHost, hostLen);
}

// Works from one status snapshot per call, so a change caused by a request shows on a later tick.
// Each download returns at once, which keeps it to one fetch per tick.
void Ui_UpdateTick(u64 now) {
    UiState &ui = Ui_S();
    // The start-up delay also begins with the first tick that gets past this line.
    if (!ui.ready) return;
    UpdateStatus st;
    sN.status(&st);
    // Installed: start the new program once the game's progress is safe, then let the game end.
    if (st.state == UPD_INSTALLED && !sU.relaunched) {
        // relaunched stays false here, so the test repeats each tick until the progress is saved.
        if (!ProgressSafe()) {
            SetWhy("The update is installed. The game restarts into it once your progress is saved.");
        } else {
            // Set before the attempt, so a relaunch that fails is not tried again on every frame.
            sU.relaunched = true;
            // The settings are written before the new program starts, and the quit request follows
            // only when that start succeeded. Otherwise the game keeps running and shows the
            // message below.
            sN.writeSettings();
            if (sN.relaunch()) {
                sU.why[0] = 0;
                sN.quit();
            } else {
                SetWhy("The update is installed, but the new version could not be started: close the game and start "
                       "it again.");
            }
        }
    }
    const bool offline = Ui_UpdOffline(), menu = Ui_UpdMenu();
    // Runs once per process, on the first tick in an idle offline menu, whatever the updater's
    // state. Marked as done before the call, so a zero result is not retried; a nonzero one ends
    // the game after the settings are written.
    if (!sU.textures && !ui.open && !ui.quit && offline && menu && ProgressSafe()) {
        sU.textures = true;
        if (sN.maintenance(Ui_F1Language())) {
            sN.writeSettings();
            sN.quit();
        }
    }
    // First tick: starts the delay clock and announces an update that the last run applied.
    if (!sU.since) {
        sU.since = now + 1;
        if (!sU.told) {
            sU.told = true;
            const char *version = nullptr;
            if (sN.lastResult(&version) > 0 && version) {
                char text[kUpdFillSize];
                Ui_UpdFill(text, "Updated to {version}.", version, 0);
                Ui_NoticeFor(text, kUpdNoticeMs);
            }
        }
    }
    // now + 1 - since is the time since the first tick. With a first tick at 1000, since is 1001,
    // and at 5000 the difference is 4000, so the decision falls then.
    if (!sU.asked && now + 1 - sU.since >= kUpdDecideMs) Decide(now);
    const bool installable = st.canInstall != 0;
    if (sU.automatic && offline && menu && now >= sU.nextCheck) {
        // attempts == 0 marks a release not yet fetched. After the first fetch the count blocks
        // this line even if the state still reads UPD_AVAILABLE.
        if (st.state == UPD_AVAILABLE && installable && sU.attempts == 0) {
            Download(now, kUpdFirstRetryMs);
            return;
        }
        // An installable failure stays in this branch even when no retry is due. The recheck below
        // therefore serves "nothing found" and failures that cannot be installed. After three
        // attempts only the tab's buttons start another.
        if (st.state == UPD_FAILED && installable) {
            if (sU.attempts < kUpdMaxAttempts && now >= sU.retryAt) {
                Download(now, kUpdRetryMs);
                return;
            }
        } else if (st.state == UPD_NONE || st.state == UPD_FAILED) {
            // A new check starts a new count, and moving nextCheck keeps this to one check per
            // interval.
            sU.attempts = 0;
            sU.nextCheck = now + kUpdRecheckMs;
            sN.recheck();
        }
    }
    // Downloads go on without automatic checks: a release is fetched three times at most.
    if (st.state == UPD_AVAILABLE && installable && sU.attempts == 0) {
        // Found at 20000, a release is fetched at once and retryAt becomes 25000. If that fails,
        // the second fetch may start at 25000 and sets 40000 for the third; with attempts at 3,
        // fetching stops.
        Download(now, kUpdFirstRetryMs);
        return;
    }
    if (st.state == UPD_FAILED && installable && sU.attempts < kUpdMaxAttempts && now >= sU.retryAt) {
        Download(now, kUpdRetryMs);
        return;
    }
    // Only queues. Ui_UpdatePromptDraw opens the prompt, since ImGui popups must be opened while a
    // frame is being built.
    if (st.state == UPD_READY && offline && !ui.open && !ui.quit && menu && !ui.updPromptOpen && !sU.dismissed)
        ui.updPromptQueued = true;
}

// updPromptOpen is what counts and the ImGui popup follows it. The conditions are tested on every
// call, so the prompt closes when the player leaves the offline menu.
void Ui_UpdatePromptDraw() {
    UiState &ui = Ui_S();
    const bool allowed = Ui_UpdMenu() && Ui_UpdOffline();
    if (ui.updPromptOpen && !allowed) {
        if (ImGui::IsPopupOpen(kPromptId)) {
            // Closed from its own level, with anything opened over it.
            if (ImGui::BeginPopupModal(kPromptId, nullptr, ImGuiWindowFlags_NoTitleBar)) {
                ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
        }
        // dismissed is left alone, so the prompt can come back once the player is in an offline
        // menu again.
        ClosePrompt();
        return;
    }
    if (ui.updPromptQueued) {
        // Used up even if the prompt may not open now; the tick queues it again while the update
        // is still ready.
        ui.updPromptQueued = false;
        if (allowed && !ui.open && !ui.quit) {
            ui.updPromptOpen = true;
            if (ui.chat) Ui_ChatClose();
            Ui_InputOwner();
            ImGui::OpenPopup(kPromptId);
            sU.promptAppearing = true;
        }
    }
    if (!ui.updPromptOpen) return;
    // Opens the popup again if ImGui closed it by itself while the flag still says open.
    if (!ImGui::IsPopupOpen(kPromptId)) ImGui::OpenPopup(kPromptId);
    const float s = Ui_Scale();
    const ImGuiIO &io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(kPromptMinW * s, 0), ImVec2(kPromptMaxW * s, FLT_MAX));
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove;
    // When this returns false, EndPopup must not be called.
    if (!ImGui::BeginPopupModal(kPromptId, nullptr, flags)) return;
    UpdateStatus st;
    sN.status(&st);
    ImGui::TextUnformatted(T("New update available. Restart required."));
    if (sN.onlineRequired()) ImGui::TextWrapped("%s", T("Online play requires this update. Offline play remains available."));
    if (st.latest[0]) ImGui::TextDisabled("%s", st.latest);
    ImGui::TextWrapped("%s", T("This update is ready. Restart now to apply it, or choose Later to install it another "
                               "time."));
    Summary(s);
    bool close = false;
    if (ImGui::Button(T("Restart now"), ImVec2(kRestartW * s, 0))) {
        // The prompt closes even if the update is refused; the reason then shows in the Updates
        // tab.
        Ui_UpdApply();
        close = true;
    }
    ImGui::SameLine();
    // Gives the focus to the next widget, Later, so a confirm press carried over from the game
    // does not restart it.
    if (sU.promptAppearing) ImGui::SetKeyboardFocusHere();
    // The button comes first in the condition because || stops at the first true part: it must be
    // drawn on every frame, even when a key is pressed. The false argument ignores key repeat.
    if (ImGui::Button(T("Later"), ImVec2(kLaterW * s, 0)) ||
        ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false)) {
        sU.dismissed = true;
        close = true;
    }
    sU.promptAppearing = false;
    if (close) {
        // Must run before EndPopup, while the popup is still the current one.
        ImGui::CloseCurrentPopup();
        ClosePrompt();
    }
    ImGui::EndPopup();
}

bool Ui_UpdateLine(char *out) {
    const UiState &ui = Ui_S();
    out[0] = 0;
    if (!ui.ready || ui.open || ui.updPromptOpen || ui.updPromptQueued || !Ui_UpdMenu()) return false;
    UpdateStatus st;
    sN.status(&st);
    // Multiplies before dividing, since got / total would round down to 0: 5000000 of 20000000
    // gives 25. An unknown total of 0 gives 0 percent.
    const int percent = st.total > 0 ? static_cast<int>(st.got * 100 / st.total) : 0;
    const char *text = nullptr;
    // The online requirement outranks the progress, so no percentage shows while it holds.
    if (sN.onlineRequired()) {
        text = st.state == UPD_READY ? "New update available. Restart required."
                                     : "Online play requires this update. Offline play remains available.";
    } else if (st.state == UPD_AVAILABLE && st.canInstall) {
        text = "Update {version} found. Downloading automatically.";
    } else if (st.state == UPD_DOWNLOADING || st.state == UPD_VERIFYING) {
        text = "Downloading update {version}: {percent}%";
    } else if (st.state == UPD_READY) {
        text = "New update available. Restart required.";
    }
    // Without the online requirement, states such as checking, failed and installing have no line.
    if (!text) return false;
    Ui_UpdFill(out, text, st.latest, percent);
    return true;
}

void Ui_UpdateLineDraw(const char *text) {
    const ImGuiIO &io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.035f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    const ImGuiWindowFlags f = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                               ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs |
                               ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    // The filled text can hold a percent sign, so it goes through "%s" and never serves as the
    // format. End is called whatever Begin returned.
    if (ImGui::Begin("##update", nullptr, f)) ImGui::TextColored(kAmber, "%s", text);
    ImGui::End();
}

// ---- the Updates tab ----
void Ui_UpdatesTab() {
    const float s = Ui_Scale();
    UpdateStatus st;
    sN.status(&st);
    // The translated text is itself the format here and in similar lines below, so translations
    // must keep the same conversions in the same order.
    ImGui::Text(T("Installed version: %s"), sN.version());
    ImGui::TextWrapped("%s", T("The updater checks for signed releases and downloads them in the background. In an "
                               "offline menu, it asks before restarting to apply an update."));
    // The button is offered only while no check, fetch or install is under way.
    if (st.state == UPD_IDLE || st.state == UPD_NONE || st.state == UPD_FAILED) {
        if (ImGui::Button(T("Check for updates"))) {
            sU.asked = true;
            // A check by hand starts afresh: the release it finds gets three fetches, and its
            // prompt may appear again.
            sU.attempts = 0;
            sU.dismissed = sU.notes = false;
            sU.why[0] = 0;
            sN.recheck();
        }
        if (st.state == UPD_NONE) {
            ImGui::SameLine();
            ImGui::TextUnformatted(T("No newer release is available for this build."));
        }
        if (st.state == UPD_FAILED && st.canInstall) {
            ImGui::SameLine();
            if (ImGui::Button(T("Retry download"))) {
                // Download raises the count to 1, so two automatic retries remain after this one.
                sU.attempts = 0;
                Download(Ui_N().nowMs(), kUpdRetryMs);
            }
        }
    } else if (st.state == UPD_CHECKING) {
        ImGui::TextUnformatted(T("Checking for updates..."));
    }
    const char *version = nullptr;
    // Relies on the order of the enum: states below UPD_AVAILABLE have no release to show, and the
    // function returns for them before the switch.
    if (st.state < UPD_AVAILABLE && sN.lastResult(&version) > 0 && version) {
        ImGui::TextColored(kGreen, T("Updated to %s."), version);
        ImGui::Separator();
    }
    if (sN.onlineRequired()) ImGui::TextWrapped("%s", T("Online play requires this update. Offline play remains available."));
    if (st.state < UPD_AVAILABLE) return;
    switch (st.state) {
    case UPD_AVAILABLE:
        ImGui::TextColored(kAmber, T("Update %s found. Downloading automatically."), st.latest);
        break;
    case UPD_DOWNLOADING: {
        const int percent = st.total > 0 ? static_cast<int>(st.got * 100 / st.total) : 0;
        ImGui::TextColored(kAmber, T("Downloading %s: %d%% (%.1f of %.1f MB). You can go on playing."), st.latest,
                           percent, static_cast<double>(st.got) / kMegabyte, static_cast<double>(st.total) / kMegabyte);
        // The empty string hides the percentage that ImGui would draw on the bar if given null.
        ImGui::ProgressBar(static_cast<float>(percent) / 100, ImVec2(-1, 0), "");
        break;
    }
    case UPD_VERIFYING:
        ImGui::TextColored(kAmber, T("Checking the download of %s (its signature)..."), st.latest);
        ImGui::ProgressBar(1, ImVec2(-1, 0), "");
        break;
    case UPD_READY: {
        ImGui::TextColored(kGreen, "%s", T("Restart required to finish installing the update."));
        Summary(s);
        // The same conditions as in Ui_UpdApply, tested here to grey out the button and explain
        // why.
        const bool can = Ui_UpdMenu() && Ui_UpdOffline();
        ImGui::BeginDisabled(!can);
        if (ImGui::Button(T("Restart now"))) Ui_UpdApply();
        ImGui::EndDisabled();
        ImGui::SameLine();
        // Stops the prompt from being queued; the button in this tab stays usable.
        if (ImGui::Button(T("Later"))) sU.dismissed = true;
        if (!can) ImGui::TextUnformatted(T("Return to an offline menu to apply the update."));
        break;
    }
    case UPD_FAILED:
        if (st.latest[0]) ImGui::TextColored(kRed, T("The update to %s was not installed: %s"), st.latest, T(st.why));
        else ImGui::TextColored(kRed, "%s", T(st.why));
        break;
    case UPD_INSTALLING:
    case UPD_INSTALLED:
        ImGui::TextColored(kAmber, T("Installing %s..."), st.latest);
        break;
    default:
        break;
    }
    if (st.state == UPD_AVAILABLE && !st.canInstall && st.cannot[0])
        ImGui::TextWrapped(T("Automatic installation is unavailable: %s"), T(st.cannot));
    if (st.page[0]) {
        // Only flips the flag; the notes themselves are drawn at the end of the tab.
        if (ImGui::Button(T(sU.notes ? "Hide what's new" : "What's new"))) sU.notes = !sU.notes;
        ImGui::SameLine();
        // Only the project's release page opens in the browser; any other address is shown, not opened.
        if (Ui_UpdPageAllowed(st.page)) {
            if (ImGui::Button(T("Release page"))) sN.openUrl(st.page);
            ImGui::SetItemTooltip("%s", T("Opens the release page. A verified update is applied only after you "
                                          "confirm a restart from an offline menu."));
        } else {
            ImGui::TextDisabled("%s", st.page);
        }
    }
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    if (!st.canInstall && st.cannot[0]) ImGui::TextWrapped("%s", T(st.cannot));
    // Once the update is installed the game is about to restart, so the reason for blocked online
    // play is left out.
    const char *blocked = st.state != UPD_INSTALLED ? sN.onlineBlocked() : nullptr;
    if (blocked && *blocked) ImGui::TextWrapped("%s", T(blocked));
    ImGui::PopStyleColor();
    if (sU.why[0]) ImGui::TextColored(kRed, "%s", T(sU.why));
    if (sU.notes) {
        char notes[kTabNotes];
        sN.notesFor(Locale(), notes, sizeof notes);
        if (ImGui::BeginChild("##update-notes", ImVec2(0, kNotesHigh * s), ImGuiChildFlags_Borders))
            ImGui::TextWrapped("%s", notes[0] ? notes : T("(The release has no notes.)"));
        ImGui::EndChild();
    }
    ImGui::Separator();
}

// The network window: host a lobby (with a room code or on a port), join one (by code or by
// address) or search a quick match, with the lobby attempt's state shown as it goes; and the
// settings window's Online tab that leads to it. Texts the lobby hands over (errors, refusals) are
// data: shown through "%s", copied bounded.
#include "overlay/ui_net.h"

#include <SDL3/SDL.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <imgui.h>

#include "overlay/ui_core.h"
#include "overlay/ui_settings.h"
#include "port/a11y/ui_a11y.h"
#include "port/core/env.h"
#include "port/menutext/menu_translation.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_match.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/state.h"
#include "port/overlay/overlay_input.h"
#include "port/update/update.h"

namespace {
// ---- real neighbours ----
bool RealClipboard(char *out, int cap) {
    // The size is tested before the cast: a negative cap would turn into a huge size_t and unbound
    // the copy below.
    if (cap <= 0 || !SDL_HasClipboardText()) return false;
    // SDL hands over an allocated string that the caller frees. The copy ends at cap - 1 bytes
    // with its terminator, so longer clipboard text is cut, not refused.
    char *text = SDL_GetClipboardText();
    if (!text) return false;
    snprintf(out, static_cast<size_t>(cap), "%s", text);
    SDL_free(text);
    return true;
}

// The entries are matched to UiNetNeighbours by position alone. Several share a signature (cancel,
// launch, queuesAsk and helloAsk take and return nothing), so two swapped entries can still
// compile; keep the order of the struct when adding one.
constexpr UiNetNeighbours kReal = {
    Port_LobbyRelease,     Port_LobbyPoll,        Port_LobbyCancel,        Port_LobbyLaunch,
    Port_LobbyCheckingData, Port_LobbyError,      Port_LobbyQuickRefusal,  Port_LobbyQueuesAsk,
    Port_LobbyQueueWaiting, Port_LobbyStartQuick, Port_LobbyStartCode,     Port_LobbyCreate,
    Port_LobbyJoin,        Port_LobbyHelloAsk,    Port_NetOptions,         Port_NetAutomaticOptions,
    Port_NetRulesSet,      Port_NetSpeedSet,      Port_NetSpeedStandard,   Port_NetNameSet,
    Port_RollCan,          Port_OnlineBlocked,    PortChat_EnabledSet,     RealClipboard,
    MenuTranslation_PortText,
};
UiNetNeighbours sN = kReal;

// Entry i stands for 2 * i frames, and the setting stores the frames: "Up to 6 frames" is entry 3,
// saved as 6.
const char *const kRollbackNames[] = {"Off (wait for each other)", "Up to 2 frames", "Up to 4 frames",
                                      "Up to 6 frames", "Up to 8 frames"};
// Entry 0 is automatic and the others are shifted by one: "2 frames" is entry 3, saved as 2, and
// automatic is saved as -1.
const char *const kDelayNames[] = {"Automatic (from the connection)", "0 frames", "1 frame", "2 frames",
                                   "3 frames", "4 frames", "5 frames", "6 frames"};
// Used twice: as the host's battle choices and as the labels of the quick-match queues, whose
// numbers are the same indexes. Reordering it changes the meaning of both saved settings.
const char *const kBattleNames[] = {"Single battle", "Team battle", "TP battle (10 TP)", "TP battle (15 TP)",
                                    "TP battle (20 TP)"};
const char *const kTimeNames[] = {"60 seconds", "90 seconds", "180 seconds", "240 seconds", "No limit"};
const char *const kChatSizes[] = {"Compact", "Normal", "Large"};
// These counts bound each index into the tables above, so a table that gains or loses an entry
// needs its count changed too.
constexpr int kRollbackChoices = 5, kDelayChoices = 8, kBattleChoices = 5, kTimeChoices = 5;
constexpr int kRollbackDefault = 4, kTimeDefault = 3, kTimeNoLimit = 4, kQueues = 5;
constexpr int kBattleTp = 2, kFirstTpQueue = 2;
constexpr int kSpeedMin = 100, kSpeedMax = 150;
constexpr int kPortMax = 65535;
constexpr int kFirstTabFrames = 10;
constexpr float kWidth = 560, kWide = 260, kNarrow = 120, kAction = 200;
const ImVec4 kRed(1.0f, 0.55f, 0.35f, 1.0f), kAmber(1.0f, 0.85f, 0.3f, 1.0f);
constexpr const char *kJoinedEnglish =
    "You are in the lobby. Its screen opens from the main menu (Morvast Kelvoro Online).";

// ---- the window's state (process lifetime, kept between openings; Ui_NetResetForTest) ----
struct Window {
    char name[17];
    bool nameRead;
    int tab;
    bool useCode;
    char port[8];
    // Holds one character more than a complete code, so a code that is too long stays visibly too
    // long and fails the length test instead of being cut to a valid size.
    char roomCode[kNetRoomCodeField];
    char address[64];
    // -1 marks a choice that has not been read from the settings yet.
    int roll, delay, battle, timeLimit, speed, queue;
    bool choicesRead;
    // Keeps the last failure, so its message stays on screen after the lobby has gone back to
    // idle. Starting a search or pressing Cancel puts it back to idle.
    int lastState;
    // When the queue counts were last asked for, when the user last did something, and when the
    // search began. The added 1 lets a clock reading of 0 be stored as 1 and still differ from
    // never; differences are therefore taken from now + 1.
    u64 asked, active, since;  // ms + 1, 0 never
    bool busy;
    char firstTab[8];
    int firstFrames;
    bool firstRead;
    char error[256];  // the lobby's last error as shown
};
Window Fresh() {
    Window w{};
    snprintf(w.name, sizeof w.name, "Player");
    w.useCode = true;
    snprintf(w.port, sizeof w.port, "7000");
    w.roll = w.battle = w.speed = w.queue = -1;
    // This is the menu entry, so 1 means "0 frames"; ReadChoices replaces it with the stored
    // choice.
    w.delay = 1;
    w.timeLimit = kTimeDefault;
    w.firstFrames = kFirstTabFrames;
    return w;
}
Window sW = Fresh();

// The texts the window showed in its last frame (its tests read them).
constexpr int kShownMax = 24;
char sShown[kShownMax][256];
int sShownCount;

const char *T(const char *english) { return Ui_F1Text(english); }
void Tip(const char *english) { ImGui::SetItemTooltip("%s", T(english)); }
void Shown(const char *text) {
    // Lines past the twenty-fourth are still drawn but not recorded, and a recorded line is cut at
    // 255 bytes, which is the text Ui_NetShowed then compares with.
    if (sShownCount < kShownMax) snprintf(sShown[sShownCount++], sizeof sShown[0], "%s", text);
}
// Lines of data or of the text table, never used as formats.
void Wrap(const char *text) {
    ImGui::TextWrapped("%s", text);
    Shown(text);
}
void DimText(const char *text) {
    ImGui::TextDisabled("%s", text);
    Shown(text);
}
void Colour(const ImVec4 &colour, const char *text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    Wrap(text);
    ImGui::PopStyleColor();
}
void TipEvenDisabled(const char *english) {
    // A disabled widget does not count as hovered by default, so the plain Tip would stay silent
    // just when the user wonders why it is greyed out.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_ForTooltip))
        ImGui::SetTooltip("%s", T(english));
}
void Dim(const char *english) { DimText(T(english)); }

bool Choice(const char *label, const char *const *items, int count, int *value) {
    bool chosen = false;
    // A value outside the list, such as the unread -1, is displayed as the first entry but left
    // unchanged until the user picks something.
    const int shown = *value >= 0 && *value < count ? *value : 0;
    if (ImGui::BeginCombo(T(label), T(items[shown]))) {
        for (int i = 0; i < count; i++) {
            // The index keeps the entries' ids apart even if two of them translate to the same
            // text.
            ImGui::PushID(i);
            if (ImGui::Selectable(T(items[i]), i == shown)) *value = i, chosen = true;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return chosen;
}

// Gives 0 for anything that is not a whole port number, and callers treat 0 as not ready. "7000"
// gives 7000, "70000" is above 65535 and gives 0, and "70.5" gives 0 because parsing stops at the
// dot, which the decimal input filter lets through.
int PortNumber(const char *text) {
    if (!text[0]) return 0;
    char *end = nullptr;
    const long v = strtol(text, &end, 10);
    return *end || v < 1 || v > kPortMax ? 0 : static_cast<int>(v);
}

void ReadName() {
    // Read once only: the field edits sW.name directly, so reading again on a later frame would
    // overwrite what the user is typing.
    if (sW.nameRead) return;
    sW.nameRead = true;
    Ui_SettingsServices().text("net_name", "Player", sW.name, sizeof sW.name);
}

void ReadChoices() {
    // The same once-only rule as for the name: the widgets edit these values in place. HostTab
    // calls this each frame, and opening a lobby calls it again in case the values were not
    // loaded.
    if (sW.choicesRead) return;
    sW.choicesRead = true;
    const UiSettingsServices &sv = Ui_SettingsServices();
    // The default goes in as stored frames, 2 * 4 = 8, which comes back as entry 4, "Up to 8
    // frames". Without rollback the result is entry 0 whatever was stored.
    sW.roll = Ui_NetRollbackChoice(sv.setting("net_rollback2", 2 * kRollbackDefault), sN.rollCan() != 0);
    sW.delay = Ui_NetDelayChoice(sv.setting("net_delay2", -1));
    sW.battle = sv.setting("net_battle", 0);
    // The value indexes kBattleNames and is handed to create, so a stored number outside the table
    // falls back to the first entry.
    if (sW.battle < 0 || sW.battle >= kBattleChoices) sW.battle = 0;
    sW.timeLimit = sv.setting("net_time", kTimeDefault);
    if (sW.timeLimit < 0 || sW.timeLimit >= kTimeChoices) sW.timeLimit = kTimeDefault;
    sW.speed = sv.setting("net_speed_host", sN.speedStandard());
}

void Close() {
    Ui_SetOpen(false);
}

// Leaves with the lobby's own notice.
void CloseWithNotice() {
    // The message may be absent (null) or empty; either way the English line is shown, so the user
    // still learns where the lobby went.
    const char *text = sN.portText("net/lobby_joined");
    Port_UiNotice(text && *text ? text : kJoinedEnglish);
    Close();
}

void CloseAndCancel() {
    // The attempt is ended before the window goes, so it does not run on with nothing showing its
    // state.
    sN.cancel();
    Close();
}

void SaveName() {
    const UiSettingsServices &sv = Ui_SettingsServices();
    // Hands the name to the session and stores it in the settings, but does not write the settings
    // out; the caller follows with write().
    sN.nameSet(sW.name);
    sv.textSave("net_name", sW.name);
}

// Mouse movement, a widget in use or any key held.
bool Activity() {
    const ImGuiIO &io = ImGui::GetIO();
    if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || ImGui::IsAnyItemActive()) return true;
    // ImGui's named keys include the controller's buttons and sticks, so a player using only a pad
    // counts as active too.
    for (int k = ImGuiKey_NamedKey_BEGIN; k < ImGuiKey_NamedKey_END; k++)
        if (ImGui::IsKeyDown(static_cast<ImGuiKey>(k))) return true;
    return false;
}

void ReleaseCheck() {
    int needed = 0, latest = 0;
    const int mine = sN.release(&needed, &latest);
    char line[256];
    // At most one of the two notices appears, and the needed update wins. The middle and last
    // numbers are packed into one value: 123 is displayed as 0.1.23, from 123 / 100 and 123 % 100.
    if (mine < needed) {
        Colour(kRed, T("Update available. Online servers are unreachable until you update."));
        // Here the translated text is the format itself, so a translation must keep the four %d in
        // this order.
        snprintf(line, sizeof line, T("You have 0.%d.%d; 0.%d.%d or newer is needed."), mine / 100, mine % 100,
                 needed / 100, needed % 100);
        DimText(line);
        DimText(kUpdReleasePage);
        ImGui::Separator();
    } else if (latest > mine) {
        snprintf(line, sizeof line, T("Update available: release 0.%d.%d."), latest / 100, latest % 100);
        Colour(kAmber, line);
        DimText(kUpdReleasePage);
        ImGui::Separator();
    }
}

void HostTab(float s) {
    ImGui::Checkbox(T("Use a code (no port forwarding needed)"), &sW.useCode);
    Tip("Your lobby gets a short code to tell the others, and the games find each other through a\nsmall matchmaking "
        "service. Works with most home routers. Without it the lobby is on a port,\nwhich must be reachable from the "
        "others (port forwarding or a virtual network).");
    // The port has no use while a code is chosen: create is then given port 0 and the field's
    // content is not checked.
    ImGui::BeginDisabled(sW.useCode);
    ImGui::SetNextItemWidth(kNarrow * s);
    ImGui::InputText(T("Port"), sW.port, sizeof sW.port, ImGuiInputTextFlags_CharsDecimal);
    ImGui::EndDisabled();
    // Must come before the combos below, which would otherwise show their first entries for the
    // unread -1 values.
    ReadChoices();
    const bool can = sN.rollCan() != 0;
    // Repeated each frame, so the combo shows "Off" and create gets 0 for as long as rollback is
    // not possible.
    if (!can) sW.roll = 0;
    ImGui::SetNextItemWidth(kWide * s);
    ImGui::BeginDisabled(!can);
    Choice("Rollback", kRollbackNames, kRollbackChoices, &sW.roll);
    ImGui::EndDisabled();
    TipEvenDisabled("With rollback your own moves come out at once and the game corrects itself when the\nother "
                    "player's buttons arrive. More frames cope with a slower connection and cost\nmore processor time. "
                    "Off: both games wait for each other every frame.");
    ImGui::SetNextItemWidth(kWide * s);
    Choice("Input delay", kDelayNames, kDelayChoices, &sW.delay);
    Tip("How long after a press your own move comes out. A slow connection needs more, or the game\nhas to guess too "
        "far ahead and stutters. Automatic measures the connection when the match\nstarts: 1 frame on a good one, "
        "more on a slow one.");
    ImGui::SetNextItemWidth(kWide * s);
    Choice("Battle", kBattleNames, kBattleChoices, &sW.battle);
    ImGui::SetNextItemWidth(kWide * s);
    Choice("Time limit", kTimeNames, kTimeChoices, &sW.timeLimit);
    ImGui::SetNextItemWidth(kWide * s);
    // AlwaysClamp applies the limits to a number typed into the slider as well, not just to
    // dragging.
    ImGui::SliderInt(T("Game speed"), &sW.speed, kSpeedMin, kSpeedMax, "%d%%", ImGuiSliderFlags_AlwaysClamp);
    // Tip passes its text as data, but this one needs a number filled in, so the text is a format
    // and its literal percent signs are doubled.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
        ImGui::SetTooltip(T("How fast the match runs, for both players; the sound keeps its pitch.\n100%% is the game's "
                            "own speed. %d%% is the competitive standard used by quick matches."),
                          sN.speedStandard());
    Dim("The lobby's first rules; its owner changes them on its page. Everyone needs the same game data.");
}

void JoinTab(float s) {
    ImGui::SetNextItemWidth(kNarrow * s);
    ImGui::InputText(T("Room code"), sW.roomCode, sizeof sW.roomCode,
                     ImGuiInputTextFlags_CharsUppercase | ImGuiInputTextFlags_CharsNoBlank);
    ImGui::SameLine();
    if (ImGui::Button(T("Paste"))) {
        char clip[256];
        // The pasted code replaces the field's content, and separators drop out: "ab-12 cd"
        // becomes "AB12CD".
        if (sN.clipboard(clip, sizeof clip)) Ui_NetPasteCode(clip, sW.roomCode);
    }
    Dim("or, without a code, the host's address and port:");
    // A code takes precedence over an address. HostJoinState makes the same test, so the fields
    // greyed out here are the ones it ignores.
    ImGui::BeginDisabled(sW.roomCode[0] != 0);
    ImGui::SetNextItemWidth(kWide * s);
    ImGui::InputText(T("Host's address"), sW.address, sizeof sW.address, ImGuiInputTextFlags_CharsNoBlank);
    ImGui::SetNextItemWidth(kNarrow * s);
    // Edits the same buffer as the Host tab's port, so a number typed on one tab appears on the
    // other.
    ImGui::InputText(T("Port"), sW.port, sizeof sW.port, ImGuiInputTextFlags_CharsDecimal);
    ImGui::EndDisabled();
}

void QuickTab(u64 now) {
    const UiSettingsServices &sv = Ui_SettingsServices();
    if (sW.queue < 0) {
        sW.queue = sv.setting("net_queue", 0);
        if (sW.queue < 0 || sW.queue >= kQueues) sW.queue = 0;
    }
    // The first showing counts as activity, which starts the idle clock from that moment rather
    // than from zero.
    if (!sW.active || Activity()) sW.active = now + 1;
    // The counts are asked for again after more than 30 seconds, but only if the user did
    // something in the last two minutes. Asked at 10000 ms, they are due at 40001 ms and not at
    // 40000. A window left alone stops asking, and the next activity starts it again.
    const bool stale = sW.asked && now + 1 - sW.asked > kNetCountsEveryMs && now + 1 - sW.active <= kNetIdleMs;
    // The first request needs no waiting time. Nothing is asked during an attempt; busy comes from
    // the previous frame's poll, because the tabs are drawn before this frame's.
    if (!sW.busy && (!sW.asked || stale)) {
        sW.asked = now + 1;
        sN.queuesAsk();
    }
    char intro[256];
    snprintf(intro, sizeof intro,
             T("Be matched with whoever is searching the same queue. All quick matches have no time limit and run at "
               "%d%% speed, between games with the original disc's data."),
             sN.speedStandard());
    Wrap(intro);
    ImGui::BeginDisabled(sW.busy);
    for (int i = 0; i < kQueues; i++) {
        char label[160];
        const int waiting = sN.queueWaiting(i);
        // ImGui takes the id from the part starting at ###, so the button stays the same widget
        // when the number of searching players changes. A negative count means it is not known,
        // and the label goes without it.
        if (waiting >= 0) snprintf(label, sizeof label, "%s   (%d searching)###q%d", T(kBattleNames[i]), waiting, i);
        else snprintf(label, sizeof label, "%s###q%d", T(kBattleNames[i]), i);
        if (ImGui::RadioButton(label, sW.queue == i)) sW.queue = i;
        UiA11y_Radio(sW.queue == i);
    }
    ImGui::EndDisabled();
    Dim("The two games connect to each other directly when they can, as in most online fighting");
    Dim("games: a player who inspects their own network traffic can see the other's address.");
}

// A null error becomes an empty string, as null must not reach %s. The copy keeps the text
// available for the frames after the error state has passed.
void CopyError() { snprintf(sW.error, sizeof sW.error, "%s", sN.error() ? sN.error() : ""); }

void StartSearch(u64 now) {
    const UiSettingsServices &sv = Ui_SettingsServices();
    // Starts the three-minute clock that QuickState checks and counts down.
    sW.since = now + 1;
    sN.automaticOptions();
    sN.speedSet(sN.speedStandard());
    // Splits the queue number into a battle type and a TP step: queues 0 and 1 are the types
    // themselves with step 0, while queues 2, 3 and 4 are all type 2 with steps 0, 1 and 2.
    // Options, speed and rules are set before startQuick, so the search begins with them in place.
    const int kind = sW.queue < kFirstTpQueue ? sW.queue : kBattleTp;
    const int dp = sW.queue < kFirstTpQueue ? 0 : sW.queue - kFirstTpQueue;
    sN.rulesSet(kind, dp, kTimeNoLimit);
    SaveName();
    sv.save("net_queue", sW.queue);
    sv.write();
    // Clears the message of an earlier attempt, so it does not come back under the new search.
    sW.lastState = kNetStateIdle;
    sN.startQuick(sW.queue);
}

// The quick-match part below the tabs.
void QuickState(int state, u64 now, float s) {
    // The time limit is the window's own: it cancels the search and records "nobody", a state kept
    // only in lastState. The local state was polled before the cancel, so it is set to idle by
    // hand and this same frame goes on to draw the result and the "Search again" button.
    if (state == kNetStateSearching && sW.since && now + 1 - sW.since > kNetSearchMs) {
        sN.cancel();
        sW.lastState = kNetStateNobody;
        state = kNetStateIdle;
        sW.busy = false;
    }
    if (state == kNetStateSearching || state == kNetStateConnecting) {
        if (sN.checkingData()) {
            Wrap(T("Checking your game data... The search begins when it is done."));
        } else if (state == kNetStateSearching) {
            Wrap(T("Searching for a player in this queue..."));
            const u64 ran = sW.since ? now + 1 - sW.since : 0;
            // The elapsed time is capped first, because the subtraction is unsigned and would wrap
            // to a huge number. After 65000 ms, 115000 ms remain, displayed as 1:55.
            const int left = static_cast<int>((kNetSearchMs - (ran < kNetSearchMs ? ran : kNetSearchMs)) / 1000);
            char line[160];
            snprintf(line, sizeof line, T("Searching for %d:%02d more. Leave the window open."), left / 60, left % 60);
            DimText(line);
        } else {
            Wrap(T("Found a player. Connecting..."));
        }
        if (ImGui::Button(T("Cancel"), ImVec2(kNarrow * s, 0))) {
            sN.cancel();
            sW.lastState = kNetStateIdle;
        }
        return;
    }
    // A failure the lobby reports right now wins; otherwise the remembered one is displayed.
    const int shown = state < 0 ? state : sW.lastState;
    bool errorShown = false;
    switch (shown) {
    case kNetStateError:
        Wrap(sW.error);
        errorShown = true;
        break;
    case kNetStateNoConnection:
        Wrap(T("The games could not establish a connection. Search again for another player."));
        break;
    case kNetStateOtherVersion:
        Wrap(T("The other player's game is a different version. Search again."));
        break;
    case kNetStateNobody:
        Wrap(T("Nobody was searching this queue in the last three minutes. Search again, or try another queue."));
        break;
    default:
        break;
    }
    // The answer has three forms: null lets the search start, an empty string means the data check
    // is still running, and any other text is the reason for refusal. Only null enables the
    // button. A refusal is left out when an error is already displayed.
    const char *refusal = sN.quickRefusal();
    if (refusal && *refusal && !errorShown) {
        char copy[256];
        snprintf(copy, sizeof copy, "%s", refusal);
        Colour(kRed, copy);
    } else if (refusal && !*refusal) {
        Dim("Checking your game data...");
    }
    ImGui::BeginDisabled(refusal != nullptr);
    if (ImGui::Button(T(sW.lastState == kNetStateNobody ? "Search again" : "Search for a match"),
                      ImVec2(kAction * s, 0)))
        StartSearch(now);
    ImGui::EndDisabled();
}

// The host and join part below the tabs; true when the window closed.
bool HostJoinState(int state, float s) {
    const bool join = sW.tab == kNetTabJoin;
    if (state == kNetStateConnecting || state == kNetStateSearching) {
        if (sN.checkingData()) Wrap(T("Checking your game data... Connecting begins when it is done."));
        else if (state == kNetStateConnecting) Wrap(T("Found the lobby. Connecting to its owner..."));
        else Wrap(T("Looking for the lobby..."));
        if (ImGui::Button(T("Cancel"), ImVec2(kNarrow * s, 0))) {
            sN.cancel();
            sW.lastState = kNetStateIdle;
        }
        return false;
    }
    const int shown = state < 0 ? state : sW.lastState;
    if (shown == kNetStateError)
        Wrap(sW.error);
    else if (shown == kNetStateNoConnection)
        Wrap(T("The games could not establish a connection. Hosting on a port (with port forwarding or a virtual "
               "network such as Tailscale) still works."));
    const int port = PortNumber(sW.port);
    const bool byCode = join ? sW.roomCode[0] != 0 : sW.useCode;
    // A non-null answer is a reason to block, so it disables the button in both tabs.
    bool ready = !sN.onlineBlocked();
    // Hosting with a code needs no input. Joining with one needs exactly six characters, so
    // neither a half-typed code nor a seven-character paste can be sent. Without a code a valid
    // port is required, and for joining an address too.
    if (byCode) ready = ready && (!join || strlen(sW.roomCode) == kNetRoomCode);
    else ready = ready && port > 0 && (!join || sW.address[0]);
    ImGui::BeginDisabled(!ready);
    // The press is only noted here and acted on after the Back button and the messages are drawn,
    // so the layout stays whole in the frame of the click.
    const bool pressed = ImGui::Button(T(join ? "Join the lobby" : "Open a lobby"), ImVec2(kAction * s, 0));
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(T("Back"), ImVec2(kNarrow * s, 0))) {
        CloseAndCancel();
        return true;
    }
    if (shown == kNetStateOtherVersion)
        Wrap(T("The other game is a different version. Everyone needs the same release."));
    else if (shown < 0 && shown != kNetStateError && shown != kNetStateNoConnection)
        Wrap(T("The search could not be started."));
    if (!pressed) return false;
    const UiSettingsServices &sv = Ui_SettingsServices();
    // Joining by code takes time: the window stays open and the following frames track it through
    // poll, closing once the state is in-lobby. An immediate failure is recorded here instead.
    if (join && byCode) {
        SaveName();
        sN.options(-1, -1);
        const int started = sN.startCode(0, sW.roomCode);
        sv.write();
        if (started < 0) sW.lastState = started;
        return false;
    }
    // A lobby that could not be opened or joined keeps the window, with the failure shown.
    int started;
    if (join) {
        // Any earlier attempt is ended before the new one starts. Unlike joining by code, success
        // here closes the window at once.
        sN.cancel();
        started = sN.join(sW.address, port);
        sv.write();
    } else {
        ReadChoices();
        if (sW.roll < 0) sW.roll = sN.rollCan() ? kRollbackDefault : 0;
        if (sW.battle < 0) sW.battle = 0;
        // A negative speed can still come from the settings; it is replaced before it is saved and
        // used.
        if (sW.speed < 0) sW.speed = sN.speedStandard();
        sv.save("net_speed_host", sW.speed);
        sv.save("net_battle", sW.battle);
        sv.save("net_time", sW.timeLimit);
        // The stored forms are the inverse of Ui_NetRollbackChoice and Ui_NetDelayChoice: rollback
        // entry 3 is saved as 6, delay entry 0 as -1 and delay entry 4 as 3. Change both
        // directions together.
        sv.save("net_rollback2", sW.roll * 2);
        sv.save("net_delay2", sW.delay - 1);
        sN.cancel();
        started = sN.create(sW.useCode, sW.useCode ? 0 : port, sW.battle, sW.timeLimit, sW.speed, sW.roll * 2,
                            sW.delay);
        sv.write();
    }
    if (started < 0) {
        sW.lastState = started;
        return false;
    }
    CloseWithNotice();
    return true;
}
}  // namespace

const UiNetNeighbours &Ui_NetN() { return sN; }
const UiNetNeighbours &Ui_NetRealNeighbours() { return kReal; }
void Ui_SetNetNeighboursForTest(const UiNetNeighbours *n) { sN = n ? *n : kReal; }
int Ui_NetLastState() { return sW.lastState; }
// Compares whole lines exactly, after translation, against the last frame in which the window was
// really drawn.
bool Ui_NetShowed(const char *text) {
    for (int i = 0; i < sShownCount; i++)
        if (!strcmp(sShown[i], text)) return true;
    return false;
}
u64 Ui_NetAsked() { return sW.asked; }
void Ui_NetResetForTest() {
    // The read-once flags are cleared as well, so the settings and the starting tab are read anew.
    // The neighbours stay as they are.
    sW = Fresh();
    sShownCount = 0;
}

int Ui_NetRollbackChoice(int stored, bool rollbackPossible) {
    if (!rollbackPossible) return 0;
    // Stored frames are halved and rounded down, then held to the table: 5 gives entry 2, "Up to 4
    // frames", and 20 gives the last entry.
    const int choice = stored / 2;
    return choice < 0 ? 0 : choice >= kRollbackChoices ? kRollbackChoices - 1 : choice;
}

int Ui_NetDelayChoice(int stored) {
    // Out-of-range values become automatic rather than the nearest entry: 6 gives entry 7, but 7
    // would be entry 8 and gives 0.
    const int choice = stored + 1;
    return choice < 0 || choice >= kDelayChoices ? 0 : choice;
}

// Returns the English name, not translated; an index outside the table gives the first entry.
const char *Ui_NetRollbackName(int choice) { return kRollbackNames[choice >= 0 && choice < kRollbackChoices ? choice : 0]; }
const char *Ui_NetDelayName(int choice) { return kDelayNames[choice >= 0 && choice < kDelayChoices ? choice : 0]; }

void Ui_NetPasteCode(const char *text, char out[kNetRoomCodeField]) {
    int n = 0;
    // Null counts as empty text, which clears the field. Copying stops at seven characters to
    // leave room for the terminator.
    for (const char *p = text ? text : ""; *p && n < kNetRoomCodeField - 1; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The unsigned value keeps isalnum within its defined range, and the 0x80 limit drops the
        // bytes of non-ASCII characters whatever the locale.
        if (c < 0x80 && isalnum(c)) out[n++] = static_cast<char>(toupper(c));
    }
    out[n] = 0;
}

void Ui_NetOpened() { sN.helloAsk(); }
void Ui_NetLeft() { sN.cancel(); }

void Ui_NetWindow() {
    UiState &ui = Ui_S();
    const float s = Ui_Scale();
    const u64 now = Ui_N().nowMs();
    // Handled before Begin, so leaving here needs no matching End.
    if (Ui_PadPressed(ImGuiKey_GamepadFaceRight)) {
        CloseAndCancel();
        return;
    }
    if (!sW.firstRead) {
        sW.firstRead = true;
        const char *v = Port_GetEnv(Sw::UiNetTab);
        // A text that matches none of the start names, or none at all, forces no tab.
        snprintf(sW.firstTab, sizeof sW.firstTab, "%s", v ? v : "");
    }
    ReadName();
    const ImGuiIO &io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kWidth * s, 0), ImGuiCond_Always);
    bool open = true;
    char title[96];
    // The fixed id after ### keeps it the same window to ImGui when the translated title changes.
    snprintf(title, sizeof title, "%s###net-window", T("Sorvel Net Battle"));
    const bool shown = ImGui::Begin(title, &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize);
    if (!open) {
        ImGui::End();
        CloseAndCancel();
        return;
    }
    // ImGui requires End after each Begin, even one that returned false, so each early return
    // below this point calls it too.
    if (!shown) {
        ImGui::End();
        return;
    }
    // Cleared only once the window is known to be drawn, so the recorded lines are not lost in a
    // frame that shows nothing.
    sShownCount = 0;
    ReleaseCheck();
    Wrap(T("Fight a player on another computer. One of you hosts, the other joins with the host's address."));
    ImGui::SetNextItemWidth(kWide * s);
    ImGui::InputText(T("Player name"), sW.name, sizeof sW.name);
    // Saves when the user leaves the field after a change, not at each keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        Ui_SettingsServices().textSave("net_name", sW.name);
        Ui_SettingsServices().write();
    }
    struct TabItem {
        const char *label, *start;
        int tab;
    };
    // The tabs stand in a different order from their numbers, so each entry carries its own number
    // instead of relying on its position.
    static const TabItem kTabs[] = {
        {"Host", "host", kNetTabHost}, {"Quick match", "quick", kNetTabQuick}, {"Join", "join", kNetTabJoin}};
    if (ImGui::BeginTabBar("##net-tabs")) {
        for (const TabItem &t : kTabs) {
            char label[96];
            snprintf(label, sizeof label, "%s###net-tab-%d", T(t.label), t.tab);
            // The start tab is selected again for the first ten drawn frames; after that the
            // user's own choice holds.
            const bool forced = sW.firstFrames > 0 && !strcmp(sW.firstTab, t.start);
            if (ImGui::BeginTabItem(label, nullptr, forced ? ImGuiTabItemFlags_SetSelected : 0)) {
                sW.tab = t.tab;
                if (t.tab == kNetTabHost) HostTab(s);
                else if (t.tab == kNetTabJoin) JoinTab(s);
                else QuickTab(now);
                ImGui::EndTabItem();
            }
        }
        ImGui::EndTabBar();
    }
    if (sW.firstFrames > 0) sW.firstFrames--;
    // Polled after the tabs and before the part below them, so the messages and buttons there
    // match the current state.
    const int state = sN.poll();
    sW.busy = state == kNetStateConnecting || state == kNetStateSearching;
    if (state == kNetStateError) CopyError();
    // Only failures are remembered. Progress states leave lastState alone, and a return to idle
    // does not wipe the message.
    if (state != kNetStateIdle && state != sW.lastState && state < 0) sW.lastState = state;
    bool closed = false;
    if (state == kNetStateInLobby) {
        sN.cancel();
        ImGui::End();
        CloseWithNotice();
        return;
    }
    // The match is launched and the window closes without the lobby notice, which would not apply
    // here.
    if (state == kNetStateReady) {
        sN.launch();
        ImGui::End();
        Close();
        return;
    }
    ImGui::Separator();
    if (sW.tab == kNetTabQuick) QuickState(state, now, s);
    else closed = HostJoinState(state, s);
    // The closing lines are left out once Back or a successful start has closed the window in this
    // frame.
    if (!closed && ui.open) {
        ImGui::Spacing();
        Dim("In a match both players get the same roster, with everything unlocked, and your own save is");
        Dim("left alone. When the match ends everyone is back on the lobby's page.");
    }
    ImGui::End();
}

// ---- the Online tab ----
void Ui_OnlineTab() {
    const UiSettingsServices &sv = Ui_SettingsServices();
    bool desync = sv.setting("net_desync_end", 0) != 0;
    // The box edits a copy read from the settings each frame, so a change lasts only because it is
    // saved at once.
    if (ImGui::Checkbox(T("End an online match on a desync"), &desync)) Ui_SaveNow("net_desync_end", desync);
    Tip("The two games compare what they compute. Off: when they no longer agree you are told, and the match\ngoes on "
        "(the two screens may then show different fights). On: the match ends there.");
    bool chat = Ui_N().chatEnabled() != 0;
    if (ImGui::Checkbox(T("Online chat"), &chat)) sN.chatEnabledSet(chat);
    Tip("Text with the other player of an online match. Tab opens a line (setting key_chat), Enter sends it,\nEsc puts "
        "it away; while it is typed the keyboard does not play, a controller does. Off: no lines\nare shown or sent. A "
        "player without it sees nothing.");
    // The checkbox has already updated chat, so the size choice appears or goes in the same frame
    // as the click.
    if (chat) {
        // The size indexes the three names directly, so Ui_ChatSize has to stay within 0 to 2.
        int size = Ui_ChatSize();
        if (ImGui::BeginCombo(T("Chat size"), T(kChatSizes[size]))) {
            for (int i = 0; i < 3; i++) {
                if (ImGui::Selectable(T(kChatSizes[i]), i == size) && i != size) {
                    Ui_ChatSizeSet(i);
                    Ui_SaveNow("chat_size", i);
                }
            }
            ImGui::EndCombo();
        }
        Tip("How wide the online chat is and how many lines it shows (while typing / otherwise).\nCompact: 4 / 2, "
            "narrower.\nNormal: 6 / 4.\nLarge: 8 / 6, wider, for large screens.");
    }
    const char *advanced = Port_GetEnv(Sw::UiAdvanced);
    // Applied once only, so the section starts open when the switch has a value and the user can
    // still fold it afterwards.
    ImGui::SetNextItemOpen(advanced && *advanced, ImGuiCond_Once);
    if (ImGui::CollapsingHeader(T("Advanced"))) {
        ImGui::TextWrapped("%s", T("Sorvel Net Battle is the first online window of this port. Morvast Kelvoro Online "
                                   "(the main menu) does everything it does: lobbies by code or by address, and quick "
                                   "matches."));
        ImGui::BeginDisabled(Ui_N().netActive() != 0);
        if (ImGui::Button(T("Open Sorvel Net Battle"))) {
            // Only leaves a request and marks the settings window to close at the end; nothing is
            // switched while this window is still being drawn.
            Ui_S().netMenuRequest = 1;
            Ui_SettingsS().closeAtEnd = true;
        }
        ImGui::EndDisabled();
        bool listed = sv.setting("net_snb_menu", 0) != 0;
        if (ImGui::Checkbox(T("List Sorvel Net Battle in the main menu"), &listed)) Ui_SaveNow("net_snb_menu", listed);
        Tip("Shows the entry beside Morvast Kelvoro Online the next time the main menu is opened.");
    }
}

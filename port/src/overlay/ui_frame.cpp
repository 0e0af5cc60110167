// The per-frame overlay layer: the feeds the game and network threads hand over, what shows this
// frame (a plan over the clock, without ImGui), and the frame built in its fixed order. When
// nothing shows no ImGui frame is started.
#include <SDL3/SDL.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "overlay/added_names.h"
#include "overlay/profile_editor.h"
#include "overlay/ui_core.h"
#include "overlay/ui_duel_cards.h"
#include "overlay/ui_net.h"
#include "overlay/ui_play.h"
#include "overlay/ui_script.h"
#include "overlay/ui_update.h"
#include "port/a11y/ui_a11y.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/gs/input.h"
#include "port/gs/video.h"
#include "port/menutext/menu_text.h"
#include "port/mods/mods.h"
#include "port/mods/mods_ui.h"
#include "port/netplay/net_session.h"
#include "port/overlay/hud_placement.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_team_net.h"

namespace {
constexpr u64 kNoticeMs = 6000;
// Port_UiProfileHeader stamps the header at each call; one not stamped again within this time
// stops showing, so its feeder has to keep calling.
constexpr u64 kHeaderMs = 249;
constexpr u64 kToastMs = 4800;
constexpr u64 kZorvaneMs = 4200;
// The saving icon's least time before it fades, the length of the fade, and the age at which a
// save without an end is given up.
constexpr u64 kSaveShortest = 1000, kSaveFade = 400, kSaveStuck = 15000;
constexpr u64 kChatShowMs = 8000;
constexpr float kNoticeAt = 0.12f, kNoticeAtReplay = 0.83f, kBannerAt = 0.46f;
constexpr float kScaleMin = 0.5f, kScaleMax = 4, kScaleBaseLines = 1080;
constexpr u32 kSampleStars = 4;

// Holds either a plain message in text or an encounter, told apart by local being filled. until =
// 0 means no end time. The layout must match UiBannerView field for field, because the drawing
// calls cast one to the other.
struct Banner {
    char text[256], local[32], rival[32], region[64];
    int latency;
    u64 until, entrance;
};
// Cast to UiHeaderView for drawing, so both must keep the same fields in the same order. seen = 0
// means no header.
struct Header {
    char name[32];
    int left, top, right, bottom;
    bool collectible;
    u64 seen;
};
// The extra 1 keeps a toast started at clock 0 apart from no toast at all.
struct Toast {
    u64 started;  // ms + 1, 0 none
    int rating, delta;
};
// stars = 0 means there is nothing to show.
struct Zorvane {
    char finder[20];
    u32 stars;
    u64 started;
};

// ---- feeds (process lifetime), written by the game and network threads ----
// One lock for the notice, banner, encounter, profile header and ranked toast: the drawing side
// never reads a half-written text.
std::mutex sBannerLock;
char sNotice[256];
bool sNoticeNew;
u64 sNoticeMs = kNoticeMs;  // how long the next notice shows
Banner sBanner{{}, {}, {}, {}, -1, 0, 0};
Header sHeader;
Toast sToast;
std::atomic_flag sZorvaneLock = ATOMIC_FLAG_INIT;
Zorvane sZorvane;
std::atomic<int> sSaving;
std::atomic<u32> sSaveSeq;  // counts the saves started
std::atomic<int> sNetMenuAsk;  // the online screens' request for the network window (2: the card editor)

// ---- presenting thread ----
char sNoticeShown[256];
// Clock time at which the shown notice ends, counted from the frame that picked it up.
u64 sNoticeUntil;
Banner sBannerCopy{{}, {}, {}, {}, -1, 0, 0};
Header sHeaderCopy;
Toast sToastCopy;
Zorvane sZorvaneCopy;
UiDuelView sDuelCopy;  // the duel cards as the plan copied them
// sSaveFrom = 0 means no icon; sSaveEnd = 0 beside a set sSaveFrom means the save still runs.
// sSaveEnd may lie in the future, which keeps a quick save's icon up for its shortest time.
u64 sSaveFrom, sSaveEnd;
u32 sSaveShown;  // the save the indicator last started for
// -1 means not read yet. Each is read once and then kept, so a later change of the stored setting
// is not picked up here.
int sUiScalePct = -1, sMeter = -1, sBars = -1;
UiTagView sTagCopy;  // the tag cards as the plan placed them
Banner sPreview;     // the render-test sample encounter
u64 sSpecPauseFrom;  // the first frame spent watching with the window closed
bool sSpecPauseDone;
// Kept as an id and not a pointer: SDL_GetWindowFromID gives null once the window is gone, where a
// kept pointer would dangle.
SDL_WindowID sTextWindow;  // the window the online screens' typing started text input on

// Cuts the text to fit, terminates it, and turns null into an empty string.
void Copy(char *dst, size_t cap, const char *src) { snprintf(dst, cap, "%s", src ? src : ""); }

// Waits by spinning, so hold it only for a few plain copies, as the feed and the plan do.
struct ZorvaneGuard {
    ZorvaneGuard() {
        while (sZorvaneLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~ZorvaneGuard() { sZorvaneLock.clear(std::memory_order_release); }
};

// The caller must hold sBannerLock. A latency of -1 is the empty value.
void ClearBanner() { sBanner = Banner{{}, {}, {}, {}, -1, 0, 0}; }

// Fills *p even when it returns false. A headless run has its picture size in UiState, starting at
// the origin.
bool PresentValid(ImVec4 *p) {
    float x, y, w, h;
    PortOverlay_PresentRect(&x, &y, &w, &h);
    if (Ui_S().headless) x = 0, y = 0, w = Ui_S().headlessW, h = Ui_S().headlessH;
    *p = ImVec4(x, y, w, h);
    return w > 0 && h > 0;
}

// Turns the state fed by Port_UiSaving into the icon's start and end. A save seen at 5000 and over
// at 5200 gets sSaveEnd = 6000, fades until 6400, and then sSaveFrom goes back to 0. Called once
// for each plan.
void SavingStep(u64 now) {
    const int saving = sSaving.load();
    if (saving > 0) {
        // Read after the state: Port_UiSaving raises the count before it stores the state, so a
        // new save seen here comes with its new number.
        const u32 seq = sSaveSeq.load();
        // Mended: a save that never reports its end used to restart the icon every 15 seconds;
        // only a new save starts it again.
        if ((!sSaveFrom || sSaveEnd) && seq != sSaveShown) {
            sSaveShown = seq;
            sSaveFrom = now;
            sSaveEnd = 0;
        } else if (sSaveFrom && !sSaveEnd && now - sSaveFrom > kSaveStuck) {
            sSaveEnd = std::max(sSaveFrom + kSaveShortest, now);
        }
    } else if (sSaveFrom && !sSaveEnd) {
        if (saving == 0) {
            // Zero is the good end: the icon stays for its shortest time and a message is said. A
            // negative state goes to the other branch, which starts the fade at once and says
            // nothing.
            sSaveEnd = std::max(sSaveFrom + kSaveShortest, now);
            Ui_N().say(Ui_N().label("Saved"), 0);
        } else {
            sSaveEnd = now;
        }
    }
    // Clearing sSaveFrom is enough to go idle; sSaveEnd is set to 0 again when the next save
    // starts.
    if (sSaveFrom && sSaveEnd && now >= sSaveEnd + kSaveFade) sSaveFrom = 0;
}

// Step 1: while the online screens type and nothing of the overlay is open, SDL text input runs on
// the window that has the keyboard (started again when the focus moves, or when an overlay field
// that used it has stopped it).
void OnlineTextInput(const UiState &ui) {
    if (ui.headless) return;
    const bool want = PortMko_Typing() && !ui.open && !ui.quit && !ui.chat;
    SDL_Window *had = sTextWindow ? SDL_GetWindowFromID(sTextWindow) : nullptr;
    if (want) {
        SDL_Window *w = SDL_GetKeyboardFocus();
        if (!w) w = Ui_Window();
        // Leaves running input alone when it is already on the right window, so it is not
        // restarted every frame.
        if (!w || (w == had && SDL_TextInputActive(w))) return;
        // The focus moved to another window, so input on the earlier one ends before it starts on
        // the new one.
        if (had && had != w) SDL_StopTextInput(had);
        SDL_StartTextInput(w);
        sTextWindow = SDL_GetWindowID(w);
        return;
    }
    // An overlay field that takes text keeps the input it asked for.
    if (had && !ImGui::GetIO().WantTextInput) SDL_StopTextInput(had);
    sTextWindow = 0;
}

// Step 4: the test hook that asks for the spectator menu after some seconds of watching.
void SpecPauseStep(const UiState &ui, u64 now) {
    if (sSpecPauseDone || ui.open || !Ui_N().netSpectating()) return;
    const char *v = Port_GetEnv(Sw::SpecPauseAt);
    if (!v || !*v) return;
    if (!sSpecPauseFrom) sSpecPauseFrom = now;
    // The switch counts whole seconds; a negative value is taken as 0 and asks on the first
    // watched frame.
    const u64 after = static_cast<u64>(std::max(0, PortTrace_DecimalSwitch(v))) * 1000;
    if (now - sSpecPauseFrom < after) return;
    gPortSpecMenuAsk = 1;
    // Asks once in a run; only Ui_FeedsResetForTest arms it again.
    sSpecPauseDone = true;
}

// The second switch only has to be set, even to an empty value; the render test itself must be on.
bool RenderTestFixture(Sw sw) { return Port_EnvOn(Sw::RenderTest) && Port_GetEnv(sw) != nullptr; }

// Step 15: the render-test preview of a ranked encounter, outside the online screens' runs.
bool RankedPreview(u64 now) {
    if (!RenderTestFixture(Sw::RankedPreviewLocal) || Port_EnvOn(Sw::RenderMko)) return false;
    // Filled once so that entrance keeps the time of the first frame; setting it on every frame
    // would hold the encounter at its very start.
    if (!sPreview.local[0]) sPreview = Banner{{}, "Player 1", "Player 2", "Sample region", 42, 0, now};
    return true;
}
}  // namespace

// ---- feeds ----
void Port_UiNotice(const char *text) {
    // With a sink set the text goes there alone, and the overlay's own notice is left as it was.
    if (auto sink = Ui_NoticeSink()) {
        sink(text ? text : "");
        return;
    }
    std::lock_guard<std::mutex> lock(sBannerLock);
    Copy(sNotice, sizeof sNotice, text);
    sNoticeNew = true;
    sNoticeMs = kNoticeMs;
}

// Like Port_UiNotice, with a display time for this notice only. There is one slot, so a second
// notice before the next frame replaces the first. The time runs from the frame that takes it in,
// not from this call.
void Ui_NoticeFor(const char *text, u64 ms) {
    if (auto sink = Ui_NoticeSink()) {
        sink(text ? text : "");
        return;
    }
    std::lock_guard<std::mutex> lock(sBannerLock);
    Copy(sNotice, sizeof sNotice, text);
    sNoticeNew = true;
    sNoticeMs = ms;
}

int Ui_SavingState() { return sSaving.load(); }

// Text with ms > 0 shows for that long, and text with ms <= 0 stays until replaced. Null with ms
// <= 0 clears the banner, while null with ms > 0 keeps what is there, an encounter too, and gives
// it an end.
void Port_UiBanner(const char *text, int ms) {
    const u64 now = Ui_N().nowMs();
    std::lock_guard<std::mutex> lock(sBannerLock);
    if (text || ms <= 0) {
        ClearBanner();
        if (text) Copy(sBanner.text, sizeof sBanner.text, PortOnline_Text(text));
    }
    sBanner.until = ms > 0 ? now + static_cast<u64>(ms) : 0;
}

void Port_UiEncounter(const char *localName, const char *rivalName, const char *region, int latency) {
    const u64 now = Ui_N().nowMs();
    std::lock_guard<std::mutex> lock(sBannerLock);
    // Restarts the entrance when an encounter begins or its rival first becomes known; calls that
    // only update the latency leave it running. It tests the old names, so it has to come before
    // the copies below.
    if (!sBanner.local[0] || (!sBanner.rival[0] && rivalName && *rivalName)) sBanner.entrance = now;
    Copy(sBanner.local, sizeof sBanner.local, localName);
    Copy(sBanner.rival, sizeof sBanner.rival, rivalName);
    Copy(sBanner.region, sizeof sBanner.region, region);
    sBanner.latency = latency;
    // An encounter replaces a plain message and has no end time; Port_UiBanner takes it down.
    sBanner.text[0] = 0;
    sBanner.until = 0;
}

void Port_UiProfileHeader(const char *name, int left, int top, int right, int bottom, int collectible) {
    const u64 now = Ui_N().nowMs();
    std::lock_guard<std::mutex> lock(sBannerLock);
    if (!name) {
        // A null name takes the header down at once, without waiting for it to go stale.
        sHeader = Header{};
        return;
    }
    Copy(sHeader.name, sizeof sHeader.name, name);
    sHeader.left = left, sHeader.top = top, sHeader.right = right, sHeader.bottom = bottom;
    sHeader.collectible = collectible != 0;
    sHeader.seen = now;
}

void Port_UiRankedSettlement(int rating, int delta) {
    const u64 now = Ui_N().nowMs();
    std::lock_guard<std::mutex> lock(sBannerLock);
    sToast = Toast{now + 1, rating, delta};
}

void Port_UiZorvaneFound(const char *finder, u32 stars) {
    const u64 now = Ui_N().nowMs();
    ZorvaneGuard guard;
    Copy(sZorvane.finder, sizeof sZorvane.finder, finder);
    sZorvane.stars = stars;
    sZorvane.started = now;
}

void Port_UiSaving(s32 state) {
    // Only the step from not saving to saving counts as a new save; a repeated positive state
    // belongs to the same one. The count rises before the state is stored, since SavingStep reads
    // them in the opposite order.
    if (state > 0 && sSaving.load() <= 0) sSaveSeq++;
    sSaving.store(state);
}

// Taken up by the next Ui_FramePlan with the overlay ready, which opens the network window on the
// card editor.
void Port_UiOpenProfileCard() { sNetMenuAsk = 2; }

// Clears the presenting side's copies along with the feeds, and puts the kept settings back to -1
// so that they are read again.
void Ui_FeedsResetForTest() {
    std::lock_guard<std::mutex> lock(sBannerLock);
    sNotice[0] = sNoticeShown[0] = 0;
    sNoticeNew = false;
    sNoticeUntil = 0;
    sNoticeMs = kNoticeMs;
    ClearBanner();
    sBannerCopy = sBanner;
    sHeader = sHeaderCopy = Header{};
    sToast = sToastCopy = Toast{};
    sZorvane = sZorvaneCopy = Zorvane{};
    sSaving = 0;
    sSaveSeq = 0;
    sSaveShown = 0;
    sSaveFrom = sSaveEnd = 0;
    sUiScalePct = sMeter = sBars = -1;
    sNetMenuAsk = 0;
    sTagCopy = UiTagView{};
    sPreview = Banner{{}, {}, {}, {}, -1, 0, 0};
    sSpecPauseFrom = 0;
    sSpecPauseDone = false;
}

// Gives -1 until the first Ui_FramePlan has read the setting.
int Ui_SideBarMode() { return sBars; }

bool Ui_MeterOn() {
    if (sMeter < 0) {
        const char *v = Port_GetEnv(Sw::Meter);
        // A switch with a value decides over the stored setting, so it can also turn the meter
        // off; an empty one counts as not set.
        sMeter = v && *v ? Port_EnvOn(Sw::Meter) : Port_Setting("meter", 0) != 0;
    }
    return sMeter > 0;
}

// Scales up with the picture above 1080 lines and never down below that. At 100 percent, 720 lines
// give 1 and 2160 give 2; at 250 percent, 2160 lines would give 5 and are held to 4.
float Ui_ScaleFor(float displayH, int percent) {
    const float base = displayH > kScaleBaseLines ? displayH / kScaleBaseLines : 1;
    return std::clamp(static_cast<float>(percent) / 100 * base, kScaleMin, kScaleMax);
}

float Ui_SavingOpacity(u64 now) {
    if (!sSaveFrom) return 0;
    float t;
    // After the end it falls in a straight line: 100 ms in, 0.75 is left. Before that it swings
    // between 0.4 and 1, about once in 1047 ms, starting at 1. After the shortest 1000 ms it is
    // back near 0.99, so the fade starts without a visible jump.
    if (sSaveEnd && now >= sSaveEnd) t = 1 - static_cast<float>(now - sSaveEnd) / kSaveFade;
    else t = 0.7f + 0.3f * cosf(static_cast<float>(now - sSaveFrom) * 0.006f);
    return t < 0 ? 0 : t;
}

// Takes no lock, as it reads the presenting thread's copy; call it there, after the plan. The
// assert compares sizes only, so the order of the fields has to be kept equal by hand.
void Ui_BannerCopy(UiBannerView *out) {
    static_assert(sizeof(UiBannerView) == sizeof(Banner));
    memcpy(out, &sBannerCopy, sizeof *out);
}
void Ui_HeaderCopy(UiHeaderView *out) {
    static_assert(sizeof(UiHeaderView) == sizeof(Header));
    memcpy(out, &sHeaderCopy, sizeof *out);
}

// Decides what shows, but also moves state on: it takes requests and new notices, ends timed
// banners, opens or closes windows and steps the saving icon. It therefore belongs once in each
// frame, before the drawing, which reads the copies made here.
void Ui_FramePlan(u64 now, UiShow *show) {
    UiState &ui = Ui_S();
    const UiNeighbours &n = Ui_N();
    *show = UiShow{};
    // Quit prompt answered in the game's own dialog.
    if (ui.quit && !n.quitActive() && !n.quitFailed()) {
        ui.quit = false;
        Ui_InputOwner();
        n.say(n.label("Back to the game"), 1);
    }
    if (ui.ready) {
        // exchange takes a request and clears it in one step, so one made meanwhile by another
        // thread is not lost. While the overlay is not ready, requests stay waiting.
        if (gPortNetWindowClose.exchange(0)) ui.netWindowClose = 1;  // back from an online session
        if (const int ask = sNetMenuAsk.exchange(0)) ui.netMenuRequest = ask;
        if (ui.netWindowClose) {
            // Closing wins: a request to open that came in by the same frame is dropped.
            ui.netWindowClose = ui.netMenuRequest = 0;
            Ui_SetOpen(false);
        } else if (ui.netMenuRequest) {
            ui.profileEditor = ui.netMenuRequest == 2;
            ui.netMenuRequest = 0;
            // Kept across Ui_SetOpen and written again after it, so the requested view holds
            // whatever opening does to that flag.
            const bool editor = ui.profileEditor;
            Ui_SetOpen(true);
            ui.net = true;
            ui.profileEditor = editor;
            ui.inputCapture = 1;
            Ui_NetOpened();
        }
        SpecPauseStep(ui, now);
    }
    {
        std::lock_guard<std::mutex> lock(sBannerLock);
        // Takes a notice in once. The default time is put back afterwards, so a time given to
        // Ui_NoticeFor holds for one notice.
        if (sNoticeNew) {
            sNoticeNew = false;
            memcpy(sNoticeShown, sNotice, sizeof sNoticeShown);
            sNoticeUntil = now + sNoticeMs;
            sNoticeMs = kNoticeMs;
        }
        // Expires before the copy is made, so a banner past its time is not drawn once more. Both
        // happen under the lock, so a banner set meanwhile is not wiped by the old one's end.
        if (sBanner.until && now >= sBanner.until) ClearBanner();
        sBannerCopy = sBanner;
        sHeaderCopy = sHeader;
        sToastCopy = sToast;
    }
    show->notice = sNoticeShown[0] && now < sNoticeUntil;
    show->meter = ui.ready && Ui_MeterOn();
    const bool menu = n.menuMode() != 0;
    // Hiding the HUD counts only outside the menus.
    const bool hidden = !menu && n.hudHidden();
    // Chat.
    const bool chatOk = ui.ready && n.netActive() && n.chatEnabled() && !n.netSpectating();
    if (chatOk) {
        PortChatLine last{};
        const int count = n.chatCount();
        const bool recent = count > 0 && n.chatLine(count - 1, &last) && now - last.atMs < kChatShowMs;
        // The chat shows while the player has it open, and otherwise for 8 seconds after its last
        // line.
        show->chat = ui.chat || recent;
    } else if (ui.chat) {
        // The chat stopped being available while open, for example when watching began, so it is
        // closed and does not linger unseen.
        Ui_ChatClose();
    }
    ImVec4 present;
    const bool presentOk = PresentValid(&present);
    show->header = ui.ready && sHeaderCopy.seen && now - sHeaderCopy.seen <= kHeaderMs && presentOk;
    // Clears the flags set so far that do not test hidden themselves; the second pass below does
    // so for the later ones.
    if (hidden) show->meter = show->notice = show->chat = false;
    show->banner = ui.ready && (sBannerCopy.text[0] || sBannerCopy.local[0]) && !Ui_TagMenuShown();
    // Narrows banner: the drawing picks the encounter when a local name is there and the plain
    // message otherwise.
    show->encounter = show->banner && sBannerCopy.local[0];
    // No end time means that the message waits for something.
    show->bannerBlocking = show->banner && !sBannerCopy.until;
    // With no toast the full time counts as elapsed, so the test below fails. One fed at 5000 is
    // stored as 5001 and at 5300 gives 300.
    const u64 toastElapsed = sToastCopy.started ? now + 1 - sToastCopy.started : kToastMs;
    show->toast = ui.ready && !ui.open && toastElapsed < kToastMs && !menu && !hidden && !Ui_TagMenuShown();
    {
        ZorvaneGuard guard;
        sZorvaneCopy = sZorvane;
    }
    if (RenderTestFixture(Sw::ZorvaneNoticeTest)) {
        const int at = std::max(0, PortTrace_DecimalSwitch(Port_GetEnv(Sw::ZorvaneNoticeTest)));
        // The switch's value is the notice's age in milliseconds. Setting the start from now on
        // every frame holds that age, so the picture stays the same; min keeps the subtraction
        // from going below 0.
        sZorvaneCopy = Zorvane{"Player 1", kSampleStars, now - std::min<u64>(now, static_cast<u64>(at))};
    }
    show->zorvane = ui.ready && !menu && !ui.open && !hidden && presentOk && sZorvaneCopy.stars &&
                    now - sZorvaneCopy.started < kZorvaneMs;
    // Runs whatever is hidden or not ready, so the icon's times go on and it does not appear late.
    SavingStep(now);
    show->saving = sSaveFrom && ui.ready && presentOk;
    show->watchers = ui.ready && !ui.open && n.netWatchers() > 0;
    // Values outside 0 to 2 in the settings are pulled into that range; 0 is off.
    if (sBars < 0) sBars = std::clamp(Port_Setting("side_bars", 0), 0, 2);
    // present.x > 0 means there is room beside the picture for the bars.
    show->bars = ui.ready && sBars > 0 && present.x > 0 && presentOk && !hidden;
    show->duel = ui.ready && presentOk && Ui_DuelCardsPlan(&sDuelCopy);
    // The duel cards come first; while they show, the tag cards are not even planned and sTagCopy
    // keeps its earlier content.
    show->tagCards = ui.ready && presentOk && !show->duel && Ui_TagCardsPlan(present, hidden, &sTagCopy);
    show->rankedPreview = ui.ready && RankedPreview(now);
    if (presentOk) Ui_AddedNamesShow(&show->stageName, &show->songName);
    if (hidden) show->saving = show->banner = show->encounter = show->watchers = show->duel = false;
    show->window = ui.open;
    show->hudEditor = HudPlacement_EditorOpen();
    show->quit = ui.quit;
    show->updPrompt = ui.updPromptOpen || ui.updPromptQueued;
    // Comes last, so requests, notices and timers above are still handled while nothing may be
    // drawn.
    if (!ui.ready) *show = UiShow{};
}

// Decides whether a frame is started at all, so a new flag in UiShow has to be added here or it
// cannot show by itself. encounter and bannerBlocking are left out because they are set only
// together with banner.
bool Ui_AnyShown(const UiShow &s) {
    return s.window || s.quit || s.updPrompt || s.notice || s.meter || s.chat || s.banner || s.header || s.toast ||
           s.zorvane || s.saving || s.watchers || s.hudEditor || s.bars || s.duel || s.tagCards || s.stageName ||
           s.songName || s.updLine || s.rankedPreview;
}

namespace {
void Watchers(float s) {
    const UiNeighbours &n = Ui_N();
    char line[200];
    int len = snprintf(line, sizeof line, "%d watching: ", n.netWatchers());
    // snprintf returns the length the text would have had, so len can pass the buffer's end when
    // names are cut. The test on len stops the loop then, before the size left would wrap around.
    for (int i = 0; i < n.netWatchers() && len < static_cast<int>(sizeof line) - 1; i++) {
        char name[32];
        if (!Port_NetWatcher(i, name, sizeof name)) continue;
        len += snprintf(line + len, sizeof line - static_cast<size_t>(len), "%s%s", i ? ", " : "", name);
    }
    ImGuiIO &io = ImGui::GetIO();
    // The pivot (1, 0) ties the window's top right corner to this point, so it grows to the left
    // with the names.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 6 * s, 6 * s), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.35f);
    const ImGuiWindowFlags f = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                               ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs |
                               ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##watchers", nullptr, f)) {
        ImGui::SetWindowFontScale(0.85f);
        ImGui::TextDisabled("%s", line);  // names are data, never a format
    }
    ImGui::End();
}
}  // namespace

// Builds one overlay frame and returns whether it rendered one: the plan first, then the early way
// out, then input and scale, then the drawing in fixed order. On false no ImGui frame was begun,
// so there is no new draw data.
bool Ui_FrameBuild() {
    UiState &ui = Ui_S();
    const UiNeighbours &n = Ui_N();
    const u64 now = n.nowMs();
    if (ui.ready && !ui.headless) PortInput_MkoClipboard();
    if (ui.ready) OnlineTextInput(ui);
    UiShow show;
    Ui_FramePlan(now, &show);
    char updLine[kUpdFillSize];
    if (ui.ready) {
        Ui_UpdateTick(now);
        // The update tick may have opened or queued its prompt after the plan was made, so the
        // flag is worked out again.
        show.updPrompt = ui.updPromptOpen || ui.updPromptQueued;
        show.updLine = Ui_UpdateLine(updLine);
    }
    // Sampled on every call, also while the meter is off or nothing is drawn, so there is no gap
    // in the samples when it appears.
    Ui_MeterSample(now, gPortLiveBlanks);
    ui.built = false;
    UiA11y_Frame((ui.open || ui.updPromptOpen) && !ui.quit, !ui.quit);
    UiPlayShow play;
    bool mods;  // the mods' HUD
    {
        ImVec4 rect;
        const bool hidden = n.menuMode() == 0 && n.hudHidden();
        // Only the answer of PresentValid is wanted here; the rectangle is read again for the
        // drawing.
        Ui_PlayPlan({ui.ready, PresentValid(&rect), hidden, ui.open, ui.quit, ui.chat}, &play);
        mods = ui.ready && !hidden && Mods_HudActive();
    }
    if (!ui.ready || (!Ui_AnyShown(show) && !Ui_PlayAny(play) && !mods)) {
        Ui_ScriptFrame(Ui_Window());  // the render tests' key and close steps go on with nothing shown
        return false;
    }
    // Gamepad navigation: held off until the buttons that opened something are up.
    ImGuiIO &io = ImGui::GetIO();
    // The hold stays on while a pad button is being captured or voiceBind is 2, so navigation does
    // not act on the buttons pressed for that.
    if (ui.padHold && ui.capKind != kCapPad && ui.voiceBind != 2) {
        bool down = false;
        int count = 0;
        // A headless run polls no pads, so the hold lifts on its first frame.
        if (!ui.headless) {
            SDL_JoystickID *ids = SDL_GetGamepads(&count);
            for (int i = 0; i < count && !down; i++) {
                SDL_Gamepad *pad = SDL_GetGamepadFromID(ids[i]);
                for (int b = 0; pad && b < SDL_GAMEPAD_BUTTON_COUNT && !down; b++)
                    down = SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(b));
            }
            // SDL hands over the id list, and the caller has to free it.
            SDL_free(ids);
        }
        if (!down) ui.padHold = false;
    }
    // With only the chat open, gamepad navigation stays off.
    const bool padNav = !ui.padHold && !(ui.chat && !ui.open);
    if (padNav) io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ui.built = true;
    ui.frame++;
    // Comes before ImGui::NewFrame, as back ends must, and before io.DisplaySize is used for the
    // scale.
    Ui_BackEndNewFrame();
    if (sUiScalePct < 0) sUiScalePct = Port_Setting("ui_scale", 100);
    const float scale = Ui_ScaleFor(io.DisplaySize.y, sUiScalePct);
    if (scale != ui.uiScale) {
        ImGuiStyle &st = ImGui::GetStyle();
        const float fontSize = st.FontSizeBase;
        // ScaleAllSizes multiplies the sizes it finds, so each change starts from the base style:
        // going from 2 to 1.5 would otherwise give 3. The font size is carried over because the
        // base style would overwrite it.
        st = Ui_BaseStyle();
        st.FontSizeBase = fontSize;
        st.ScaleAllSizes(scale);
        st.FontScaleMain = scale;
        ui.uiScale = scale;
    }
    ImGui::NewFrame();
    const float s = ui.uiScale;
    Ui_UpdatePromptDraw();
    // Has to follow NewFrame, which sets the cursor back to the arrow. It hides the pointer while
    // nothing that takes the mouse is open.
    if (!ui.open && !ui.quit && !ui.chat && !ui.updPromptOpen && Port_Setting("hide_pointer", 1))
        ImGui::SetMouseCursor(ImGuiMouseCursor_None);
    ImVec4 present;
    PresentValid(&present);
    if (show.bars) Ui_SideBars(ImGui::GetBackgroundDrawList(), present, sBars);
    if (show.header) Ui_ProfileHeader(reinterpret_cast<const UiHeaderView &>(sHeaderCopy), present);
    if (mods) ModsUi_Draw();
    // The HUD editor takes the settings window's place while it is open.
    if (show.hudEditor) Ui_HudEditor();
    else if (ui.open && ui.net && ui.profileEditor) Ui_ProfileEditorWindow();
    else if (ui.open && ui.net) Ui_NetWindow();
    else if (ui.open) Ui_SettingsBuild();
    UiA11y_End();
    // Otherwise the question stands in the game's own dialog, and Ui_FramePlan watches for its
    // end.
    if (ui.quit && n.quitFailed()) Ui_BuildQuit();
    if (show.meter) Ui_MeterDraw(s);
    if (show.chat) Ui_ChatDraw(s, now);
    if (show.duel) Ui_DuelCardsDraw(sDuelCopy, present);
    if (show.tagCards) Ui_TagCardsDraw(sTagCopy);
    if (play.tagMenu) Ui_TagMenuDraw(present);
    // The lobby cards take the banner's place; with fewer than two cards the banner shows.
    if (show.rankedPreview) {
        // One of four shows at most, the preview first. Ui_LobbyCardsDraw both draws and tells
        // whether it did, so its branch has an empty body, and a false answer lets the encounter
        // or message through.
        Ui_Encounter(reinterpret_cast<const UiBannerView &>(sPreview), true, now);
    } else if (play.tagLobby && Ui_LobbyCardsDraw()) {
    } else if (show.encounter) {
        Ui_Encounter(reinterpret_cast<const UiBannerView &>(sBannerCopy), false, now);
    } else if (show.banner) {
        Ui_OnlineMessage(sBannerCopy.text, kBannerAt, show.bannerBlocking);
    }
    // Goes to the background list, so ImGui windows cover it.
    if (show.stageName || show.songName)
        Ui_AddedNames(ImGui::GetBackgroundDrawList(), present, show.stageName, show.songName);
    if (show.zorvane) Ui_ZorvaneNotice(sZorvaneCopy.finder, static_cast<int>(sZorvaneCopy.stars),
                                       now - sZorvaneCopy.started, present);
    // Takes the stored extra 1 off again, giving the toast's true age in milliseconds.
    if (show.toast) Ui_RankedToast(sToastCopy.rating, sToastCopy.delta, now + 1 - sToastCopy.started);
    if (show.saving) Ui_SavingIcon(present, Ui_SavingOpacity(now));
    if (show.watchers) Watchers(s);
    if (show.updLine) Ui_UpdateLineDraw(updLine);
    if (show.notice) Ui_OnlineMessage(sNoticeShown, n.quelmViewer() ? kNoticeAtReplay : kNoticeAt, false);
    // Both pads go in untested, as the function returns at once for a wheel that is not visible.
    for (int pad = 0; pad < 2; pad++) Ui_EmoteWheelDraw(play.wheel[pad], pad, present);
    if (play.voice) Ui_VoiceIndicatorDraw(present);
    ImGui::Render();
    // Called once on either way out, here after Render has completed the frame's draw data.
    Ui_ScriptFrame(Ui_Window());
    return true;
}

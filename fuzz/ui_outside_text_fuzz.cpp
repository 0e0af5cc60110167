// The texts others hand the overlay and the overlay shows: the updater's status (release page,
// latest version, reasons, release notes), the lobby's error and quick-match refusal, and the
// clipboard a room code is pasted from. Input: a state byte for the updater, one for the lobby, a
// language byte, then the texts separated by NUL bytes (page, latest, why, cannot, notes, error,
// refusal, clipboard). Each input goes through the pure readers, then through headless frames of
// the network window, the Updates tab and the restart prompt. Properties: only an https address
// whose whole host is the release host may be opened; a filled text is at most 255 bytes and
// terminated; a pasted room code is at most 7 upper-case letters and digits; the lobby's error is
// shown as it stands (data, never a format) when it fits the window's copy. The error's first eight
// bytes are also the room code (unterminated) of a running lobby match in the settings window's
// lobby strip.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "overlay/ui_core.h"
#include "overlay/ui_net.h"
#include "overlay/ui_settings.h"
#include "overlay/ui_update.h"
#include "port/netplay/net_lobby.h"

namespace {
enum Field { kPage, kLatest, kWhy, kCannot, kNotes, kError, kRefusal, kClipboard, kFields };
std::string sText[kFields];
UpdateStatus sStatus;
int sLobbyState, sOnline, sLobbyOwner;
bool sRefused;
u64 sNow = 100000;

UiNeighbours Quiet() {
    UiNeighbours n = Ui_RealNeighbours();
    n.nowMs = [] { return sNow; };
    n.say = [](const char *, int) {};
    n.label = [](const char *t) { return t; };
    n.hudHidden = [] { return 0; };
    n.menuMode = [] { return 1; };
    n.quelmViewer = [] { return 0; };
    n.netWatchers = [] { return 0; };
    n.netActive = [] { return 0; };
    n.netSpectating = [] { return 0; };
    n.chatCount = [] { return 0; };
    n.quitFailed = [] { return 1; };
    n.dataLanguage = [] { return 1; };
    return n;
}

int sKeys[2][24], sPads[2][16], sOverlayKey = 58, sOverlayPad = -1, sChatKey = 43;
PortVideo sVideo{};
UiSettingsServices Services() {
    UiSettingsServices s{};
    s.getVideo = [](PortVideo *v) { *v = sVideo; };
    s.setVideo = [](const PortVideo *v) { sVideo = *v; };
    s.setting = [](const char *, int def) { return def; };
    s.save = [](const char *, int) {};
    s.text = [](const char *, const char *def, char *out, int size) { snprintf(out, static_cast<size_t>(size), "%s", def); };
    s.textSave = [](const char *, const char *) {};
    s.write = [] {};
    s.padConnected = [] { return 0; };
    s.profileAvailable = [](int) { return 1; };
    s.keys = [](int p) { return sKeys[p & 1]; };
    s.pads = [](int p) { return sPads[p & 1]; };
    s.overlayKey = [] { return &sOverlayKey; };
    s.overlayPad = [] { return &sOverlayPad; };
    s.chatKey = [] { return &sChatKey; };
    s.saveBindings = [] {};
    s.lobbyView = [](PortLobbyView *out) {
        *out = PortLobbyView{};
        out->state = 2;
        out->phase = 1;
        out->owner = sLobbyOwner;
        memcpy(out->code, sText[kError].data(), std::min(sizeof out->code, sText[kError].size()));
        return 1;
    };
    s.lobbyDo = [](int, int, int) {};
    return s;
}

UiNetNeighbours Lobby() {
    UiNetNeighbours n{};
    n.release = [](int *needed, int *latest) {
        *needed = 141;
        *latest = 142;
        return 140;
    };
    n.poll = [] { return sLobbyState; };
    n.cancel = [] { sLobbyState = 0; };
    n.launch = [] {};
    n.checkingData = [] { return 0; };
    n.error = [] { return sText[kError].c_str(); };
    n.quickRefusal = [] { return sRefused ? sText[kRefusal].c_str() : nullptr; };
    n.queuesAsk = [] {};
    n.queueWaiting = [](int q) { return q - 2; };
    n.startQuick = [](int) { return 0; };
    n.startCode = [](int, const char *) { return 0; };
    n.create = [](int, int, int, int, int, int, int) { return 0; };
    n.join = [](const char *, int) { return 0; };
    n.helloAsk = [] {};
    n.options = [](int, int) {};
    n.automaticOptions = [] {};
    n.rulesSet = [](int, int, int) {};
    n.speedSet = [](int) {};
    n.speedStandard = [] { return 114; };
    n.nameSet = [](const char *) {};
    n.rollCan = [] { return 1; };
    n.onlineBlocked = [] { return sText[kWhy].c_str(); };
    n.chatEnabledSet = [](int) {};
    n.clipboard = [](char *out, int cap) {
        snprintf(out, static_cast<size_t>(cap), "%s", sText[kClipboard].c_str());
        return true;
    };
    n.portText = [](const char *) { return sText[kNotes].c_str(); };
    return n;
}

UiUpdateNeighbours Updater() {
    UiUpdateNeighbours n{};
    n.status = [](UpdateStatus *out) { *out = sStatus; };
    n.check = n.recheck = n.download = n.install = [] {};
    n.relaunch = [] { return 0; };
    n.lastResult = [](const char **version) {
        *version = sText[kLatest].c_str();
        return 1;
    };
    n.maintenance = [](int) { return 0; };
    n.onlineRequired = [] { return 1; };
    n.notesFor = [](const char *, char *out, size_t size) { snprintf(out, size, "%s", sText[kNotes].c_str()); };
    n.version = [] { return sText[kLatest].c_str(); };
    n.videoDriver = []() -> const char * { return "dummy"; };
    n.gameMode = [] { return -1; };
    n.menuScreen = [] { return 5; };
    n.lobbyActive = [] { return sOnline; };
    n.tagNetwork = [] { return 0; };
    n.onlineBlocked = [] { return sText[kCannot].c_str(); };
    n.progressUnsaved = [] { return 0; };
    n.openUrl = [](const char *url) {
        FUZZ_CHECK(Ui_UpdPageAllowed(url), "opened a page that is not allowed: %s", url);
        return true;
    };
    n.setting = [](const char *, int def) { return def; };
    n.writeSettings = n.quit = [] {};
    return n;
}

UiNeighbours sN;
UiSettingsServices sSv;
UiNetNeighbours sNet;
UiUpdateNeighbours sUpd;

void Copy(char *out, size_t cap, const std::string &text) { snprintf(out, cap, "%s", text.c_str()); }

void Frames(int n) {
    for (int i = 0; i < n; i++) {
        sNow += 16;
        Ui_FrameBuild();
    }
}

void CheckPage(const char *page) {
    if (!Ui_UpdPageAllowed(page)) return;
    const size_t scheme = strlen("https://"), host = strlen(kUpdReleaseHost);
    FUZZ_CHECK(!strncmp(page, "https://", scheme) && !strncmp(page + scheme, kUpdReleaseHost, host),
               "allowed a page off the release host: %s", page);
    const char after = page[scheme + host];
    FUZZ_CHECK(!after || after == '/' || after == '?' || after == '#', "allowed another host: %s", page);
    for (const char *p = page; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        FUZZ_CHECK(c > ' ' && c < 0x7F && c != '\\', "allowed a page with byte 0x%02x", c);
    }
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    static bool started = false;
    if (started) return 0;
    started = true;
    sN = Quiet();
    Ui_SetNeighboursForTest(&sN);
    sSv = Services();
    Ui_SetSettingsServicesForTest(&sSv);
    sNet = Lobby();
    Ui_SetNetNeighboursForTest(&sNet);
    sUpd = Updater();
    Ui_SetUpdateNeighboursForTest(&sUpd);
    Ui_StartHeadlessForTest(1280, 720);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    FUZZ_INITIALIZE(nullptr, nullptr);
    if (size < 3 || size > 64 * 1024) return 0;
    const int updState = data[0] % 10, lobbyPick = data[1] % 6, language = data[2] % 3;
    for (std::string &t : sText) t.clear();
    int field = 0;
    for (size_t i = 3; i < size && field < kFields; i++) {
        if (data[i]) sText[field].push_back(static_cast<char>(data[i]));
        else field++;
    }

    // The pure readers.
    CheckPage(sText[kPage].c_str());
    char filled[kUpdFillSize + 16];
    memset(filled, 0x55, sizeof filled);
    Ui_UpdFill(filled, sText[kWhy].c_str(), field > kLatest ? sText[kLatest].c_str() : nullptr, data[1] * 7 - 300);
    FUZZ_CHECK(memchr(filled, 0, kUpdFillSize) != nullptr, "a filled text without its end within 256 bytes");
    Ui_UpdFill(filled, "Downloading {version}: {percent}% {version}", sText[kLatest].c_str(), data[0]);
    FUZZ_CHECK(memchr(filled, 0, kUpdFillSize) != nullptr, "a filled text without its end within 256 bytes");
    char code[kNetRoomCodeField];
    memset(code, 0x55, sizeof code);
    Ui_NetPasteCode(sText[kClipboard].c_str(), code);
    const size_t codeLen = strnlen(code, sizeof code);
    FUZZ_CHECK(codeLen < sizeof code, "a room code without its end");
    for (size_t i = 0; i < codeLen; i++)
        FUZZ_CHECK((code[i] >= 'A' && code[i] <= 'Z') || (code[i] >= '0' && code[i] <= '9'), "a code byte 0x%02x",
                   static_cast<unsigned char>(code[i]));

    // The windows that show them.
    Ui_F1SetLanguage(language);
    Ui_UpdateResetForTest();
    Ui_NetResetForTest();
    sOnline = 0;
    sRefused = data[2] & 4;
    sLobbyOwner = data[2] >> 4 & 1;
    sStatus = UpdateStatus{};
    sStatus.state = updState;
    sStatus.canInstall = data[2] >> 3 & 1;
    sStatus.got = data[0] * 1000003ull;
    sStatus.total = data[1] * 999983ull;
    Copy(sStatus.latest, sizeof sStatus.latest, sText[kLatest]);
    Copy(sStatus.page, sizeof sStatus.page, sText[kPage]);
    Copy(sStatus.why, sizeof sStatus.why, sText[kWhy]);
    Copy(sStatus.cannot, sizeof sStatus.cannot, sText[kCannot]);

    // The network window: a lobby state the window reacts to, on the host tab and on quick matches.
    static const int kLobbyStates[] = {0, 1, 3, -2, -3, -4};
    sLobbyState = 0;
    Ui_S().netMenuRequest = 1;
    Frames(1);
    sLobbyState = kLobbyStates[lobbyPick];
    Frames(2);
    if (sLobbyState == -3 && Ui_S().open && Ui_S().net && sText[kError].size() < 256)
        FUZZ_CHECK(Ui_NetShowed(sText[kError].c_str()), "the lobby's error was not shown as it stands");
    Ui_SetOpen(false);

    // The Updates tab, with the notes shown when the input asks.
    Ui_SetOpen(true);
    Ui_S().forceTab = kTabUpdates;
    Frames(2);
    Ui_SetOpen(false);

    // A ready release: the restart prompt with its summary and the update line; it closes when play
    // goes online.
    sStatus.state = UPD_READY;
    Frames(2);
    sOnline = 1;
    Frames(1);
    FUZZ_CHECK(!Ui_S().updPromptOpen, "the prompt stayed open online");
    Ui_SetOpen(false);
    return 0;
}

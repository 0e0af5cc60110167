// Text entry for the online screens drawn in the game's picture: typed characters go to a small
// ring the screens drain each frame, copy and paste run on the window's thread, and a click on
// the community button is mapped from window pixels into the 512 x 448 picture. Everything the
// game thread and the event thread share is under one spin lock.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "gs_input.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"

#ifndef ZARNOTH_COMMUNITY_URL
#define ZARNOTH_COMMUNITY_URL ""
#endif

namespace {
// Must stay a power of two, because positions are masked with kRing - 1.
constexpr u32 kRing = 64;
// Paste buffers need one more byte than this for the terminator.
constexpr int kPasteMax = 48;

// Process lifetime; reset only by tests.
std::atomic<int> sTyping;
SDL_SpinLock sMkoLock;
char sMkoKeys[kRing];
// Both counters run freely and are masked only when indexing. The ring is empty when they are
// equal, and head - tail is the fill level even after the u32 values wrap.
u32 sMkoHead, sMkoTail;
// Longer text is cut to 63 characters by PortMko_Copy.
char sMkoCopy[64];
bool sMkoCopyDue;
int sMkoPasteDue;  // 0 none, 1 a code, 2 text
// Button bounds in picture coordinates, set by the game's screens. clicked waits here until
// PortMko_CommunityTake collects it.
struct {
    float left, top, right, bottom;
    bool active, clicked;
} sCommunity;

// The caller must hold sMkoLock. The paste helpers take it once around many characters.
void PushLocked(char c) {
    if (sMkoHead - sMkoTail >= kRing) return;  // full: dropped
    sMkoKeys[sMkoHead++ & (kRing - 1)] = c;
}
void Push(char c) {
    SDL_LockSpinlock(&sMkoLock);
    PushLocked(c);
    SDL_UnlockSpinlock(&sMkoLock);
}
// One lock for the whole run keeps other characters from landing in the middle of a paste.
void PushAll(const char *s, int n) {
    SDL_LockSpinlock(&sMkoLock);
    for (int i = 0; i < n; i++) PushLocked(s[i]);
    SDL_UnlockSpinlock(&sMkoLock);
}
// Bytes outside 32..126 are skipped and do not count towards max. The bytes of a multi-byte UTF-8
// character are all above 127, so such a character vanishes whole.
void PushPrintable(const char *text, int max) {
    SDL_LockSpinlock(&sMkoLock);
    int n = 0;
    for (const char *p = text; *p && n < max; p++) {
        u8 c = static_cast<u8>(*p);
        if (c >= 32 && c <= 126) {
            PushLocked(static_cast<char>(c));
            n++;
        }
    }
    SDL_UnlockSpinlock(&sMkoLock);
}

bool IsAlnum(u8 c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Returns true when the click hit the active button, which tells the caller that the event is used
// up.
bool CommunityClick(const SDL_Event &e) {
    float px = 0, py = 0, pw = 0, ph = 0;
    gInputHooks.presentRect(&px, &py, &pw, &ph);
    SDL_Window *win = SDL_GetWindowFromEvent(&e);
    int w = 0, h = 0, wp = 0, hp = 0;
    // A missing window or an empty size gives no hit, and this also keeps the divisions below from
    // dividing by zero.
    if (!win || pw <= 0 || ph <= 0 || !SDL_GetWindowSize(win, &w, &h) || !SDL_GetWindowSizeInPixels(win, &wp, &hp) ||
        w <= 0 || h <= 0 || wp <= 0 || hp <= 0)
        return false;
    // Mouse positions are in window units, which can differ from pixels. With a window 800 wide
    // holding 1600 pixels and a picture 1200 wide starting at 200, a click at 400 is pixel 800, so
    // (800 - 200) * 512 / 1200 = 256, the middle.
    float x = (static_cast<float>(wp) * e.button.x / w - px) * 512.0f / pw;
    float y = (static_cast<float>(hp) * e.button.y / h - py) * 448.0f / ph;
    SDL_LockSpinlock(&sMkoLock);
    bool hit = sCommunity.active && x >= sCommunity.left && x <= sCommunity.right && y >= sCommunity.top &&
               y <= sCommunity.bottom;
    if (hit) sCommunity.clicked = true;
    SDL_UnlockSpinlock(&sMkoLock);
    return hit;
}

void SDLCALL CommunityOpen(void *) {
    if (!SDL_OpenURL(ZARNOTH_COMMUNITY_URL)) fprintf(stderr, "krv community: %s\n", SDL_GetError());
}
}  // namespace

bool Input_Typing() { return sTyping.load() != 0; }

// Takes the last word: start moves to the last non-space that follows a space, and copying stops
// at the next space or line end. "room is ab-12 " gives "ab-12".
int Input_PasteText(const char *text, char *out) {
    size_t start = 0;
    for (size_t i = 0; text[i]; i++)
        if (text[i] == ' ' && text[i + 1] && text[i + 1] != ' ') start = i + 1;
    int n = 0;
    for (const char *p = text + start; *p && n < kPasteMax; p++) {
        if (*p == '\n' || *p == '\r' || *p == ' ') break;
        u8 c = static_cast<u8>(*p);
        if (c >= 33 && c <= 126) out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
    return n;
}

// Prefers the last unbroken run of exactly six letters or digits: "Code: AB12CD" gives "AB12CD".
// Without one, the letters and digits are joined, so "ab-12" gives "ab12".
int Input_PasteCode(const char *text, char *out) {
    const char *found = nullptr;
    for (const char *p = text; *p;) {
        if (!IsAlnum(static_cast<u8>(*p))) {
            p++;
            continue;
        }
        const char *run = p;
        while (*p && IsAlnum(static_cast<u8>(*p))) p++;
        // Only the full run is measured, so a seven-character word never yields six of its
        // characters.
        if (p - run == 6) found = run;
    }
    int n = 0;
    if (found) {
        memcpy(out, found, 6);
        n = 6;
    } else {
        for (const char *p = text; *p && n < kPasteMax; p++)
            if (IsAlnum(static_cast<u8>(*p))) out[n++] = *p;
    }
    out[n] = 0;
    return n;
}

int PortMko_Typing() { return sTyping.load(); }

void PortMko_TextMode(int on) {
    SDL_LockSpinlock(&sMkoLock);
    // Drops unread characters when typing starts as well as when it stops, so one screen's input
    // cannot leak into the next.
    sMkoTail = sMkoHead;
    SDL_UnlockSpinlock(&sMkoLock);
    // Keys still held when typing stops would otherwise press their buttons.
    if (!on) PortInput_SwallowKeys();
    // Cleared after the swallow call, so there is no moment when typing is over and the held keys
    // are not yet covered.
    sTyping.store(on ? 1 : 0);
}

// Takes one character per call, and 0 means the ring is empty. No zero byte is ever pushed, so the
// two cannot be confused.
int PortMko_TextRead() {
    SDL_LockSpinlock(&sMkoLock);
    int c = 0;
    if (sMkoHead != sMkoTail) c = static_cast<u8>(sMkoKeys[sMkoTail++ & (kRing - 1)]);
    SDL_UnlockSpinlock(&sMkoLock);
    return c;
}

// Only leaves the text for PortInput_MkoClipboard. A second call before that replaces the first,
// and null or empty text cancels a pending copy.
void PortMko_Copy(const char *text) {
    SDL_LockSpinlock(&sMkoLock);
    snprintf(sMkoCopy, sizeof sMkoCopy, "%s", text ? text : "");
    sMkoCopyDue = sMkoCopy[0] != 0;
    SDL_UnlockSpinlock(&sMkoLock);
}

// Asks for a paste under Input_PasteCode's rules. The characters show up in the ring once
// PortInput_MkoClipboard has run.
void PortMko_Paste() {
    SDL_LockSpinlock(&sMkoLock);
    sMkoPasteDue = 1;
    SDL_UnlockSpinlock(&sMkoLock);
}

void PortMko_PasteText() {
    SDL_LockSpinlock(&sMkoLock);
    sMkoPasteDue = 2;
    SDL_UnlockSpinlock(&sMkoLock);
}

void PortMko_CommunityBounds(int active, float left, float top, float right, float bottom) {
    SDL_LockSpinlock(&sMkoLock);
    sCommunity.left = left, sCommunity.top = top, sCommunity.right = right, sCommunity.bottom = bottom;
    sCommunity.active = active != 0;
    // A click that was not collected is dropped with the button, so it cannot fire when the button
    // comes back.
    if (!active) sCommunity.clicked = false;
    SDL_UnlockSpinlock(&sMkoLock);
}

// Reads and clears under one lock, so a click is reported exactly once.
int PortMko_CommunityTake() {
    SDL_LockSpinlock(&sMkoLock);
    int c = sCommunity.clicked;
    sCommunity.clicked = false;
    SDL_UnlockSpinlock(&sMkoLock);
    return c;
}

void PortMko_OpenCommunity() {
    if (Port_EnvOn(Sw::RenderTest)) {
        TEST_LINE(CommunityActivation);
        return;
    }
    // SDL runs the callback on the main thread, and false means the caller does not wait for it.
    SDL_RunOnMainThread(CommunityOpen, nullptr, false);
}

// Carries out the pending copy and paste. Requests are taken and cleared under the lock, which is
// released before the clipboard or a file is touched, because the other thread would spin for as
// long as that takes. Copy goes first, so a paste due in the same call gets the new text.
void PortInput_MkoClipboard() {
    SDL_LockSpinlock(&sMkoLock);
    char copy[sizeof sMkoCopy];
    memcpy(copy, sMkoCopy, sizeof copy);
    bool copyDue = sMkoCopyDue;
    int paste = sMkoPasteDue;
    sMkoCopyDue = false;
    sMkoPasteDue = 0;
    SDL_UnlockSpinlock(&sMkoLock);
    bool test = Port_EnvOn(Sw::RenderTest);
    if (copyDue) {
        const char *outPath = test ? Port_GetEnv(Sw::TagClipboardOut) : nullptr;
        if (outPath) {
            if (FILE *f = fopen(outPath, "ab")) {
                fprintf(f, "%s\n", copy);
                fclose(f);
            }
        } else {
            SDL_SetClipboardText(copy);
        }
    }
    if (!paste) return;
    const char *given = test ? Port_GetEnv(Sw::TagClipboardText) : nullptr;
    char *owned = given ? nullptr : SDL_GetClipboardText();
    const char *text = given ? given : owned;
    if (text && *text) {
        char out[kPasteMax + 1];
        int n = paste == 1 ? Input_PasteCode(text, out) : Input_PasteText(text, out);
        PushAll(out, n);
    }
    // owned is null when the test text was used, and SDL_free accepts null.
    SDL_free(owned);
}

// Returns 1 when the event is used up here and 0 when it should go on to other handlers.
int PortInput_MkoEvent(const SDL_Event &e) {
    // Handled before the typing check, so the button also works while no text is being entered.
    if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_LEFT) return CommunityClick(e) ? 1 : 0;
    if (!Input_Typing()) return 0;
    if (e.type == SDL_EVENT_TEXT_INPUT) {
        // The limit is out of reach on purpose: typed text is bounded only by the ring.
        if (e.text.text) PushPrintable(e.text.text, 1 << 30);
        return 1;
    }
    if (e.type == SDL_EVENT_KEY_DOWN) {
        int sc = e.key.scancode;
        bool repeat = e.key.repeat;
        bool mods = e.key.mod & (SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI);
        int back = Input_Player(0).keys[kActTriangle];
        // Player 1's Triangle key sends 27 just as Escape does. An unbound action holds 0, which
        // the first test keeps from matching.
        if (back > 0 && back == sc && !mods) {
            if (!repeat) Push(27);
            return 1;
        }
        if (sc == SDL_SCANCODE_V && (e.key.mod & (SDL_KMOD_CTRL | SDL_KMOD_GUI)) && !repeat) {
            if (char *clip = SDL_GetClipboardText()) {
                PushPrintable(clip, kPasteMax);
                SDL_free(clip);
            }
            return 1;
        }
        // Goes on to the last line of this block, where both Enter keys count as typing keys and
        // are used up. A repeat pushes nothing, so holding Enter confirms once.
        if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && !repeat) Push(13);
        if (sc == SDL_SCANCODE_ESCAPE) {
            if (!repeat) Push(27);
            return 1;
        }
        // Repeats are let through here, so holding the key keeps erasing.
        if (sc == SDL_SCANCODE_BACKSPACE) {
            Push(8);
            return 1;
        }
        // Typing keys are used up even though their characters arrive as text events; otherwise
        // they would also press the buttons bound to them.
        return Input_TypingKey(sc) ? 1 : 0;
    }
    if (e.type == SDL_EVENT_KEY_UP) return Input_TypingKey(e.key.scancode) ? 1 : 0;
    return 0;
}

void Input_TextReset() {
    sTyping = 0;
    sMkoHead = sMkoTail = 0;
    sMkoCopy[0] = 0;
    sMkoCopyDue = false;
    sMkoPasteDue = 0;
    sCommunity = {};
}

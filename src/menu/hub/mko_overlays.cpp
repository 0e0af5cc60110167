// The hub's two panels drawn over battles rather than over its pages: the sparring sign (the
// search goes on while the player trains, and for how long) and the spectator's overlay (the
// spectator menu, or a status panel naming the players with the catch-up or the view). No page is
// active then, so both fit the page themselves.
#include "menu/hub/mko_overlays.h"

#include <cstdio>
#include <cstring>

#include "menu/core/menu_families.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "menu/hub/watch_menu.h"
#include "mko_private.h"
#include "port/core/menu_phase.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_wire.h"
#include "port/pacing/vblank.h"

namespace {
constexpr int kBlanksPerSecond = 60;
constexpr int kLineBytes = 64, kStatusBytes = 128;
constexpr s32 kQuickMatch = 2;
constexpr int kViews = 3;
constexpr int kSignAlpha = 112, kStatusAlpha = 96, kLineAlpha = 128;
constexpr s32 kStyleGold = 1, kStyleGrey = 4, kStyleGreen = 5, kStylePlain = 0;
constexpr f32 kNameScale = F32(0x3F0F5C29);     // 0.56
constexpr f32 kCatchUpScale = F32(0x3EEB851F);  // 0.46
constexpr f32 kHintScale = F32(0x3ED70A3D);     // 0.42
const char *const kViewNames[kViews] = {"PLAYER 1", "PLAYER 2", "SPLIT SCREEN"};

const MkoOverlayNeighbours kReal = {Port_NetSpectating, Port_SpecLineShown, Port_NetSpecStatus,
                                    Port_NetName,       Port_NetSpecView,   PortSpecMenu_Frame};
MkoOverlayNeighbours sN = kReal;

f32 I(int v) { return f32::fromInt(v); }

// A peer's name as shown: strict UTF-8 (a byte that starts no whole shortest sequence, and any
// control character, becomes "?"), never longer than `size` - 1 bytes, never cut in a character.
void CleanName(const char *in, char *out, size_t size) {
    size_t at = 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(in ? in : "");
    while (*s) {
        const unsigned char c = *s;
        int len = 1;
        bool ok = c >= 0x20 && c != 0x7F && c < 0x80;
        if (c >= 0x80) {
            const int need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            u32 x = need == 2 ? c & 0x1F : need == 3 ? c & 0x0F : c & 0x07;
            int i = 1;
            for (; i < need && (s[i] & 0xC0) == 0x80; i++) x = x << 6 | (s[i] & 0x3F);
            const u32 least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
            if (need && i == need && x >= least && x <= 0x10FFFF && !(x >= 0xD800 && x <= 0xDFFF) &&
                !(x >= 0x80 && x < 0xA0)) {
                ok = true;
                len = need;
            }
        }
        const size_t put = ok ? static_cast<size_t>(len) : 1;
        if (at + put > size - 1) break;
        if (ok) memcpy(out + at, s, put);
        else out[at] = '?';
        at += put;
        s += len;
    }
    out[at] = 0;
}

// The translated format with its two "%s" replaced by the names as they are ("%%" one "%");
// nothing else of the format is read, and the names never pass through a format.
void Subst(char *out, size_t size, const char *format, const char *a, const char *b) {
    size_t at = 0;
    int arg = 0;
    auto put = [&](const char *p, size_t n) {
        const size_t room = size - 1 - at;
        if (n > room) {
            n = room;
            while (n > 0 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) n--;
        }
        memcpy(out + at, p, n);
        at += n;
    };
    for (const char *f = format; *f && at < size - 1; f++) {
        if (f[0] == '%' && f[1] == 's') {
            const char *v = arg == 0 ? a : arg == 1 ? b : "";
            arg++;
            put(v, strlen(v));
            f++;
        } else if (f[0] == '%' && f[1] == '%') {
            put("%", 1);
            f++;
        } else {
            put(f, 1);
        }
    }
    out[at] = 0;
}

void Name(int side, char *out, size_t size) {
    char raw[kNetNameSize + 1] = "";
    sN.netName(side, raw, sizeof raw);
    CleanName(raw, out, size);
}
}  // namespace

void PortMko_SparSign() {
    if (!PortMko_Spar() || !Mk_N().lobbyInBackground()) return;
    // Mended: the sign counted its own draws (30 a second in battles) as if they were blanks and
    // never started again, so the time ran at half speed and a second sparring battle added the
    // first one's; it now counts blanks since this battle was set up, on top of the search's age.
    const MkoBackground bg = Mk_Background();
    const u32 since = gPortVBlanks - bg.sparFrom;
    const s64 total = static_cast<s64>(since) + (bg.frames > 0 ? bg.frames : 0);
    const s64 seconds = total / kBlanksPerSecond;
    Ps_PageSet();
    Ps_Panel(MKO_KIT_DIALOG, I(128), I(66), I(384), I(124), kSignAlpha);
    char line[kLineBytes];
    snprintf(line, sizeof line, Mk_Fmt("Searching for a rival...  %d:%02d"), static_cast<int>(seconds / 60),
             static_cast<int>(seconds % 60));
    Ps_MsgLiteral(I(146), I(72), line, kOne, kLineAlpha);
    if (bg.kind == kQuickMatch) {
        Ps_Copy(line, "Quick Match: ", sizeof line);
        Ps_Cat(line, bg.queue ? "Teams" : "One on One", sizeof line);
    } else {
        Ps_Copy(line, "Joining lobby ", sizeof line);
        char code[8];
        CleanName(bg.code, code, sizeof code);
        strncat(line, code, sizeof line - 1 - strlen(line));
    }
    Ps_MsgLiteral(I(146), I(93), line, kOne, kLineAlpha);
}

void PortMko_SpecDraw(s32 vsyncs) {
    if (sN.menuFrame(vsyncs)) return;
    if (!sN.spectating() || !sN.lineShown()) return;
    Ps_PageSet();
    Ps_SetShift(kZero);
    s32 st[3] = {-1, 0, 0};
    const int ok = sN.status(st);
    Ps_Panel(MKO_KIT_DIALOG, I(136), I(382), I(376), I(434), kStatusAlpha);
    Ps_Align(1);
    char a[kNetNameSize * 2], b[kNetNameSize * 2], line[kStatusBytes];
    Name(0, a, sizeof a);
    Name(1, b, sizeof b);
    Subst(line, sizeof line, Mk_Fmt("Spectating %s vs %s"), a, b);
    Ps_TextRaw(I(256), I(386), line, kNameScale, I(220), kStyleGold);
    if (ok && st[0] >= 0) {
        snprintf(line, sizeof line, Mk_Fmt("CATCHING UP WITH THE MATCH... %d%%"), st[0]);
        Ps_TextRaw(I(256), I(408), line, kCatchUpScale, I(220), kStyleGreen);
    } else if (ok && st[2] != 0) {
        snprintf(line, sizeof line, Mk_Fmt("NO LONGER THE PLAYERS' FIGHT (SINCE FRAME %d)"), st[2]);
        Ps_TextRaw(I(256), I(408), line, kHintScale, I(220), kStyleGrey);
    } else {
        const int v = sN.specView();
        Ps_Copy(line, "VIEW: ", sizeof line);
        Ps_Cat(line, kViewNames[((v % kViews) + kViews) % kViews], sizeof line);
        Ps_Cat(line, "   R1: CHANGE   START: MENU", sizeof line);
        Ps_TextRaw(I(256), I(409), line, kHintScale, I(224), kStylePlain);
    }
    Ps_Align(0);
}

void PortMkoOverlay_SetNeighboursForTest(const MkoOverlayNeighbours *n) { sN = n ? *n : kReal; }
MkoOverlayNeighbours PortMkoOverlay_Neighbours() { return sN; }

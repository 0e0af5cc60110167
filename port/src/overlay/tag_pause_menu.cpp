// The tag-team online battle's pause menu drawn over the picture (the battle goes on; the game
// only reports whether the menu is open and which row is lit), the players' cards by team while a
// tag-team room gathers, and what of these and of the voice indicator and emote wheels shows in a
// frame.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <stb_image.h>

#include "gs/texture/gs_art.h"
#include "overlay/ui_core.h"
#include "overlay/ui_play.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"
#include "port/gs/input.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/overlay_input.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// Ui_N().dataLanguage() codes for which ByLanguage picks the local title; any other code gets
// English.
constexpr int kLangSpanish = 0, kLangPortuguese = 2;
// 16 * 1048576 = 16777216 bytes. It caps the file size before reading and is checked again before
// decoding.
constexpr u64 kMenuArtBytes = 16u << 20;
constexpr int kMenuArtSide = 4096;
// kSeats bounds the seats read and kTeamCards the cards kept per side, so even ten players who all
// land on one side fit.
constexpr int kSeats = 10, kTeamCards = 10;
// Both ends count: the team cards show in phases 3 and 4 and in no other phase.
constexpr int kPhaseGatherFirst = 3, kPhaseGatherLast = 4;

// The order must match kArtNames, because the same index picks the file name, the slot in sArt and
// the image drawn.
enum PauseArt { kKitWindow, kKitSel, kKitBar, kBtnCross, kBtnTriangle, kBtnStart };
const char *const kArtNames[kPauseArtCount] = {"kit_window", "kit_sel", "kit_bar", "btn_cross", "btn_triangle", "btn_start"};

// ---- real neighbours ----
bool RealReadArt(const char *path, u64 limit, void **bytes, u64 *size, bool *tooLarge) {
    *bytes = nullptr;
    *size = 0;
    *tooLarge = false;
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    struct stat st {};
    // The size comes from the file already open, not from a second look at the path, and a
    // directory or device is refused.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        return false;
    }
    // Tested before the allocation, so an oversized file costs no memory; the flag lets LoadArt
    // tell this case from a missing file.
    if (static_cast<u64>(st.st_size) > limit) {
        *tooLarge = true;
        fclose(f);
        return false;
    }
    const size_t n = static_cast<size_t>(st.st_size);
    // malloc(0) may return null, which would look like a failure, so an empty file asks for one
    // byte and succeeds with size 0.
    void *buf = malloc(n ? n : 1);
    const bool ok = buf && fread(buf, 1, n, f) == n;
    fclose(f);
    if (!ok) {
        free(buf);
        return false;
    }
    *bytes = buf;
    *size = n;
    // The buffer now belongs to the caller, which releases it with free; on each failing path
    // *bytes stays null.
    return true;
}
void RealVoiceOptions(PortVoiceOptions *out) { PortVoice_Options(out); }
void RealVoiceState(PortVoiceState *out) { PortVoice_State(out); }

constexpr UiPlayNeighbours kReal = {
    RealVoiceOptions, RealVoiceState,     PortInput_EmoteWheelView, PortInput_XboxGlyphs, Port_TagPhase,
    Port_TagCount,    Port_TagTeam,       Port_TagCPU,              Port_TagPlayerName,   Port_ProfileCardForTagPlayer,
    RealReadArt,
};
UiPlayNeighbours sN = kReal;

// ---- fed by the game thread ----
std::atomic<int> sTagMenuOpen, sTagMenuCursor;

// ---- presenting thread, process lifetime ----
u64 sArt[kPauseArtCount];
// Set on the first attempt whether or not the images load, so missing files aren't looked for
// again on each frame.
bool sArtTried;
// -1 matches neither row, so the first drawn frame counts as a cursor change.
int sCursorSaid = -1;  // the cursor the audit line last reported

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// Both switches must be on before the menu writes its test lines.
bool Audit() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagPauseTest); }

// Fills sArt one image at a time. A failure leaves that slot at 0 and moves on, and Ui_TagMenuDraw
// reads 0 as "no image", so one bad file doesn't cost the others.
void LoadArt() {
    sArtTried = true;
    for (int i = 0; i < kPauseArtCount; i++) {
        char path[64];
        snprintf(path, sizeof path, "mko/ui/%s.png", kArtNames[i]);
        void *bytes = nullptr;
        u64 size = 0;
        bool tooLarge = false;
        if (!sN.readArt(path, kMenuArtBytes, &bytes, &size, &tooLarge)) {
            // A missing image is expected (the drawn shape stands in); one too large is reported.
            if (tooLarge)
                Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err,
                         "qor: overlay: %s left out: larger than 16 MiB\n", path);
            continue;
        }
        int w = 0, h = 0;
        const char *why = nullptr;
        // Decoding makes a separate pixel buffer, so the file's bytes can be freed right after it
        // on success and failure alike.
        u8 *rgba = Ui_MenuPngDecode(static_cast<const u8 *>(bytes), size, &w, &h, &why);
        free(bytes);
        if (!rgba) {
            Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "qor: overlay: %s left out: %s\n", path, why);
            continue;
        }
        sArt[i] = Ui_N().makeTexture(rgba, w, h);
    }
}

ImFont *PanelFont() {
    ImFont *bold = Ui_FontBold();
    return bold ? bold : ImGui::GetFont();
}

// Text centred on x, its top at y, shrunk to fit `fit`; a shadow first.
void PanelText(ImDrawList *dl, float size, float fit, float k, float x, float y, ImU32 ink, const char *text) {
    ImFont *font = PanelFont();
    float w = font->CalcTextSizeA(size, FLT_MAX, 0, text).x;
    if (w > fit && w > 0) {
        // Width grows in proportion to size, so one scaling is enough: text 300 wide at size 14
        // with a fit of 220 is drawn at about 10.3.
        size *= fit / w;
        w = fit;
    }
    const ImVec2 at(x - w / 2, y);
    dl->AddText(font, size, ImVec2(at.x + k, at.y + k), Rgba(3, 14, 25, 240), text);
    dl->AddText(font, size, at, ink, text);
}

// Text centred on (x, y) vertically as well.
void PanelTextMid(ImDrawList *dl, float size, float fit, float k, float x, float y, ImU32 ink, const char *text) {
    // PanelText will shrink text that is too wide, so the height is scaled here by the same ratio
    // first; otherwise shrunken text would sit above the centre.
    float h = PanelFont()->CalcTextSizeA(size, FLT_MAX, 0, text).y;
    const float w = PanelFont()->CalcTextSizeA(size, FLT_MAX, 0, text).x;
    if (w > fit && w > 0) h *= fit / w;
    PanelText(dl, size, fit, k, x, y - h / 2, ink, text);
}

void Image(ImDrawList *dl, int slot, ImVec2 p, ImVec2 q) { dl->AddImage(Ui_TextureId(sArt[slot]), p, q); }

const char *ByLanguage(const char *local, const char *english) {
    const int lang = Ui_N().dataLanguage();
    return lang == kLangSpanish || lang == kLangPortuguese ? local : english;
}
}  // namespace

// ---- the game's report ----
void Port_TagMenuSet(int open, int cursor) {
    // Both values become 0 or 1: any non-zero open counts as open, and any cursor other than 1
    // lights the first row.
    const int o = open != 0, c = cursor == 1;
    // The two exchanges are separate statements on purpose: joined by || the second would be
    // skipped when the first reports a change, and the cursor would not be stored.
    const bool openChanged = sTagMenuOpen.exchange(o) != o;
    const bool cursorChanged = sTagMenuCursor.exchange(c) != c;
    const bool changed = openChanged || cursorChanged;
    if (changed && Audit()) TEST_LINE(TagPauseMenuSet, o, c);
}

const UiPlayNeighbours &Ui_PlayN() { return sN; }
const UiPlayNeighbours &Ui_PlayRealNeighbours() { return kReal; }
// Copies the given table, so the caller needn't keep it alive; null puts the real functions back.
void Ui_SetPlayNeighboursForTest(const UiPlayNeighbours *n) { sN = n ? *n : kReal; }

bool Ui_TagMenuShown() { return Ui_S().ready && sTagMenuOpen.load() != 0; }

// Decides what the frame shows without drawing anything. The tag menu depends on readiness and its
// open flag alone, while the lobby, the voice indicator and the wheels each have further gates.
void Ui_PlayPlan(const UiPlayGates &g, UiPlayShow *out) {
    *out = UiPlayShow{};
    if (!g.ready) return;
    out->tagMenu = sTagMenuOpen.load() != 0;
    const int phase = sN.tagPhase();
    out->tagLobby = !g.windowOpen && (phase == kPhaseGatherFirst || phase == kPhaseGatherLast);
    out->voice = !g.hidden && Ui_VoiceShows();
    // Leaving here keeps both wheels at the defaults set at the top, and the input side isn't
    // asked about them.
    if (g.windowOpen || g.quit || g.chat || !g.presentOk) return;
    for (int pad = 0; pad < 2; pad++) {
        UiEmoteWheel &w = out->wheel[pad];
        // -1 means no slot is picked, and it stands unless the wheel call writes a selection.
        w.selected = -1;
        w.visible = sN.emoteWheel(pad, w.slots, &w.selected, &w.split) != 0;
    }
}

bool Ui_PlayAny(const UiPlayShow &s) {
    return s.voice || s.tagMenu || s.tagLobby || s.wheel[0].visible || s.wheel[1].visible;
}

void Ui_PlayResetForTest() {
    sTagMenuOpen = 0;
    sTagMenuCursor = 0;
    for (u64 &t : sArt) t = 0;  // the fake textures are the tests' own
    sArtTried = false;
    sCursorSaid = -1;
    Ui_VoiceResetForTest();
}

u64 Ui_TagMenuArt(int slot) { return slot >= 0 && slot < kPauseArtCount ? sArt[slot] : 0; }

u8 *Ui_MenuPngDecode(const u8 *bytes, u64 size, int *w, int *h, const char **why) {
    *why = nullptr;
    int iw = 0, ih = 0, comp = 0;
    if (!bytes || size > kMenuArtBytes) {
        *why = "larger than 16 MiB";
        return nullptr;
    }
    // The sides are read from the header before anything is decoded.
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &iw, &ih, &comp)) {
        *why = "not a picture";
        return nullptr;
    }
    // Limiting the sides here bounds the decoded picture too: a small compressed file can declare
    // huge dimensions.
    if (iw < 1 || ih < 1 || iw > kMenuArtSide || ih > kMenuArtSide) {
        *why = "a side above 4096 pixels";
        return nullptr;
    }
    u32 uw = 0, uh = 0;
    u32 *px = GsArt_DecodePng(bytes, static_cast<size_t>(size), &uw, &uh);
    if (!px) {
        *why = "damaged";
        return nullptr;
    }
    *w = static_cast<int>(uw);
    *h = static_cast<int>(uh);
    // The decoder's 32-bit pixels are handed out as bytes, four per pixel; *w and *h are written
    // on this path alone.
    return reinterpret_cast<u8 *>(px);
}

// Draws the whole menu into the picture rectangle p, where x and y are its corner and z and w its
// width and height. The images load on the first call with a non-empty rectangle.
void Ui_TagMenuDraw(ImVec4 p) {
    if (p.z <= 0 || p.w <= 0) return;
    if (!sArtTried) LoadArt();
    const int cursor = sTagMenuCursor.load();
    if (cursor != sCursorSaid) {
        sCursorSaid = cursor;
        if (Audit()) TEST_LINE(TagPauseOverlayCursor, cursor);
    }
    // The layout is in units of a 512 by 288 picture. At 1920x1080 both ratios are 3.75; at
    // 1440x1080 the smaller, 2.8125, wins, so the window still fits across.
    const float k = std::min(p.z / 512, p.w / 288);
    const float cx = p.x + p.z / 2, cy = p.y + p.w / 2;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(ImVec2(p.x, p.y), ImVec2(p.x + p.z, p.y + p.w), Rgba(0, 6, 14, 115));
    // The window is 250 by 145 units, reaching 69 above the centre and 76 below it to make room
    // for the footer.
    const ImVec2 wp(cx - 125 * k, cy - 69 * k), wq(cx + 125 * k, cy + 76 * k);
    if (sArt[kKitWindow]) {
        Image(dl, kKitWindow, wp, wq);
    } else {
        dl->AddRectFilled(wp, wq, Rgba(17, 67, 73), 8 * k);
        dl->AddRect(wp, wq, Rgba(142, 176, 180), 8 * k, 0, std::max(1.0f, k));
    }
    PanelTextMid(dl, 14 * k, 220 * k, k, cx, cy - 48 * k, Rgba(224, 248, 255), PortOnline_Text("TAG TEAM ONLINE"));
    PanelTextMid(dl, 8.8f * k, 218 * k, k, cx, cy - 30 * k, Rgba(182, 218, 223),
                 PortOnline_Text("The match continues while this menu is open."));
    const char *const rows[2] = {"Continue", "Leave Room"};
    for (int i = 0; i < 2; i++) {
        const bool lit = i == cursor;
        // Rows are 25 units high and 29 apart, so their tops lie at -14 and 15 from the centre
        // with a gap of 4.
        const float top = cy - 14 * k + 29 * k * static_cast<float>(i);
        const ImVec2 rp(cx - 110 * k, top), rq(cx + 110 * k, top + 25 * k);
        const int art = lit ? kKitSel : kKitBar;
        if (sArt[art]) Image(dl, art, rp, rq);
        else dl->AddRectFilled(rp, rq, lit ? Rgba(251, 201, 42) : Rgba(83, 130, 159), 12 * k);
        PanelTextMid(dl, 13 * k, 195 * k, k, cx, top + 12.5f * k, lit ? Rgba(255, 242, 187) : Rgba(242, 241, 255),
                     PortOnline_Text(rows[i]));
    }
    // Footer: cross "Confirm", triangle and start "Back".
    const float line = cy + 58 * k, icon = 16 * k;
    const char *confirm = PortOnline_Text("Confirm"), *back = PortOnline_Text("Back");
    ImFont *font = PanelFont();
    const float cw = font->CalcTextSizeA(9 * k, FLT_MAX, 0, confirm).x;
    const float bw = font->CalcTextSizeA(9 * k, FLT_MAX, 0, back).x;
    // The footer is laid out left to right from measured word widths, so translations of any
    // length push the later parts along. The 19-unit step is a 16-unit icon and a gap of 3.
    const float x0 = cx - (cw + 3 * icon + bw + 30 * k) / 2;
    const float triangle = x0 + 19 * k + cw + 12 * k, start = triangle + 19 * k;
    const struct {
        int art;
        float x;
    } icons[3] = {{kBtnCross, x0}, {kBtnTriangle, triangle}, {kBtnStart, start}};
    // A button without its image is left out, but its space stays, so the words don't move.
    for (const auto &ic : icons)
        if (sArt[ic.art]) Image(dl, ic.art, ImVec2(ic.x, line - icon / 2), ImVec2(ic.x + icon, line + icon / 2));
    const ImU32 ink = Rgba(215, 235, 239);
    for (const auto &[text, x] : {std::pair<const char *, float>{confirm, x0 + 19 * k}, {back, start + 19 * k}}) {
        dl->AddText(font, 9 * k, ImVec2(x + k, line - 5 * k + k), Rgba(3, 14, 25, 240), text);
        dl->AddText(font, 9 * k, ImVec2(x, line - 5 * k), ink, text);
    }
}

// Sorts the seated human players into two sides in seat order. CPU seats and seats without a name
// give no card.
void Ui_LobbyTeams(UiLobbyTeams *out) {
    *out = UiLobbyTeams{};
    const int seats = std::min(kSeats, sN.tagCount());
    for (int seat = 0; seat < seats; seat++) {
        if (sN.tagCpu(seat)) continue;
        const char *name = sN.tagName(seat);
        if (!name || !*name) continue;
        int side = sN.tagTeam(seat);
        // A player whose team isn't 0 or 1 yet goes to the smaller side, and to side 0 on a tie:
        // with counts 3 and 2 the player joins side 1.
        if (side != 0 && side != 1) side = out->count[1] < out->count[0] ? 1 : 0;
        if (out->count[side] >= kTeamCards) continue;
        // The count moves on before the card is filled, so nothing below may skip the seat.
        UiLobbyCard &c = out->team[side][out->count[side]++];
        snprintf(c.name, sizeof c.name, "%s", name);  // names are data: copied, never a format
        sN.tagCard(c.name, &c.card);
    }
}

bool Ui_LobbyCardsDraw() {
    static UiLobbyTeams teams;  // presenting thread only; too large for the stack of every frame
    Ui_LobbyTeams(&teams);
    // One player alone gets no panel; the false return tells the caller that nothing was drawn. It
    // also means m below is at least 1, so the division is sound.
    if (teams.count[0] + teams.count[1] < 2) return false;
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    // The panel is 720 units wide. At 1920x1080 the limits are 1728 and 1188, so it is 1188 pixels
    // wide and k is 1.65.
    const float pw = std::min(0.9f * d.x, 1.1f * d.y), k = pw / 720;
    const int m = std::max(teams.count[0], teams.count[1]);
    // Cards shrink as the fuller side grows: four give min(52, 61.5) = 52 units, five give 47.6
    // and ten give 19.8.
    const float h = std::min(52.0f, 278.0f / static_cast<float>(m) - 8);
    // Each row takes its card and an 8-unit gap; the other 98 are 78 above the first card and 20
    // at the bottom.
    const float ph = (static_cast<float>(m) * (8 + h) + 98) * k;
    const float x0 = (d.x - pw) / 2, y0 = (d.y - ph) / 2;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    Ui_MkoPanel(dl, ImVec2(x0, y0), ImVec2(x0 + pw, y0 + ph), k);
    Ui_Heading(dl, ImVec2(x0 + 22 * k, y0 + 21 * k), 676 * k, 44 * k, ByLanguage("Combate Rar Aver", "Rar Aver match"));
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < teams.count[t]; i++) {
            const UiLobbyCard &c = teams.team[t][i];
            // With cards 325 wide, the columns span 23 to 348 and 372 to 697, leaving 23 units at
            // either edge of the 720.
            const ImVec2 at(x0 + (t == 1 ? 372.0f : 23.0f) * k, y0 + (78 + static_cast<float>(i) * (h + 8)) * k);
            Ui_PlayerCard(dl, at, 325 * k, h * k, c.name, c.card);
        }
    return true;
}

// The chat window of online sessions (recent lines passively, the input line while typing) and
// the performance meter (frames per second, game speed, the session's numbers).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "overlay/ui_core.h"
#include "overlay/ui_settings.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"

namespace {
// Ages and intervals are in milliseconds. The meter compares with "more than 499", so a measuring
// interval closes at 500 ms or later.
constexpr u64 kFadeFrom = 6000, kFadeTo = 8000, kCopiedMs = 1500, kMeterEvery = 499;
// kDragSlack is how many pixels a moved window's corner must keep from the right and bottom edges.
// kClickMoveSq is a squared distance: less than 4 pixels of mouse travel still counts as a click.
constexpr float kDragSlack = 50, kClickMoveSq = 16;
constexpr int kChatChars = 160;
constexpr int kMeterLines = 12;
// Both the lookup key for the online text and the fallback pattern. Its placeholders are filled
// with ready-made strings by MenuTranslation_Fill, so it never goes to snprintf as a format.
constexpr const char *kSetupPing = "Setup ping %d-%d ms";

// Lines shown passively, lines shown while typing, share of the screen width, then the width
// limits before scaling. On a 1920 pixel screen at scale 1 the first preset wants 537.6 and is cut
// to 380; the second gets 806.4, since its upper limit is out of reach.
constexpr UiChatPreset kPresets[3] = {
    {2, 4, 0.28f, 240, 380},
    {4, 6, 0.42f, 320, 100000},
    {6, 8, 0.52f, 400, 100000},
};

// ---- presenting thread (process lifetime) ----
char sChatBuf[kChatChars + 1];
// True once the player has dragged the window; until then sChatPos is not used for placing it.
bool sChatMoved;
ImVec2 sChatPos;
int sCopiedIdx = -1;
u64 sCopiedMs;
// -1 means the setting has not been read yet; Ui_ChatSize reads it on first use.
int sChatSize = -1;
float sFps, sSpeed;
// Zero means no measuring interval has begun.
u64 sSampleAt;
u32 sSampleBlanks, sFrames;

ImU32 Rgba(float r, float g, float b, float a) { return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a)); }

// Opaque up to 6 s, gone from 8 s, linear between: an age of 7000 gives 0.5. The early returns
// also keep the unsigned subtraction from wrapping.
float LineAlpha(u64 age) {
    if (age >= kFadeTo) return 0;
    if (age <= kFadeFrom) return 1;
    return static_cast<float>(kFadeTo - age) / static_cast<float>(kFadeTo - kFadeFrom);
}

// The name stored in the line wins, then the session's name for that player, then a fixed word. `1
// - me` relies on the two players being numbered 0 and 1.
void SenderLabel(const PortChatLine &line, char *out, int cap) {
    const UiNeighbours &n = Ui_N();
    if (line.sender[0]) {
        snprintf(out, static_cast<size_t>(cap), "%s", line.sender);
        return;
    }
    const int me = n.netMe();
    // An empty name counts as a failed lookup, so the label is never blank.
    if (!n.netName(line.mine ? me : 1 - me, out, cap) || !out[0])
        snprintf(out, static_cast<size_t>(cap), "%s", line.mine ? "You" : "Rival");
}

// Runs when Enter is pressed in the input line. Leading spaces are dropped, and a line of nothing
// but spaces closes the chat as if it had been cancelled.
void Send() {
    UiState &ui = Ui_S();
    const char *text = sChatBuf;
    while (*text == ' ') text++;
    if (!*text) {
        Ui_ChatClose();
        return;
    }
    if (!Ui_N().chatSay(text)) {
        ui.chatSoon = true;  // refused: one line a second; the text stays for another Enter
        // Enter takes the focus off the input field. This frame's focus request is already spent,
        // so the flag takes effect in the next one.
        ui.chatFocus = true;
        return;
    }
    // The text is cleared only once it has been accepted. Closing the chat in another way keeps
    // the draft for the next time.
    sChatBuf[0] = 0;
    Ui_ChatClose();
}
}  // namespace

UiChatPreset Ui_ChatPreset(int size) { return kPresets[size >= 0 && size <= 2 ? size : 1]; }
int Ui_ChatSize() {
    if (sChatSize < 0) {
        sChatSize = Ui_SettingsServices().setting("chat_size", 1);
        if (sChatSize < 0 || sChatSize > 2) sChatSize = 1;  // values outside 0-2 read as Normal
    }
    return sChatSize;
}
// Changes the cached value alone; the stored setting is not written here.
void Ui_ChatSizeSet(int size) { sChatSize = size >= 0 && size <= 2 ? size : 1; }
// Index of the oldest line to show: 10 lines in 4 rows start at 6, and 3 lines in 4 rows start at
// 0.
int Ui_ChatFirst(int n, int rows) { return std::max(0, n - rows); }
const char *Ui_ChatBuffer() { return sChatBuf; }

void Ui_ChatResetForTest() {
    sChatBuf[0] = 0;
    sChatMoved = false;
    sCopiedIdx = -1;
    sCopiedMs = 0;
    sChatSize = -1;
    sFps = sSpeed = 0;
    sSampleAt = 0;
    sSampleBlanks = sFrames = 0;
}

// Called per frame with the interface scale and the current time. While typing, lines do not fade
// and the window takes input; otherwise it is a fading display that draws nothing once the newest
// line has expired.
void Ui_ChatDraw(float s, u64 now) {
    UiState &ui = Ui_S();
    const UiNeighbours &n = Ui_N();
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    const UiChatPreset p = Ui_ChatPreset(Ui_ChatSize());
    const bool typing = ui.chat;
    const float width = std::min(std::max(p.minW * s, d.x * p.factor), p.maxW * s);
    const int count = n.chatCount();
    const int first = Ui_ChatFirst(count, typing ? p.rowsTyping : p.rows);
    PortChatLine newest{};
    // With no readable line the age is set to the expiry limit, which makes the passive window
    // return below.
    const u64 newestAge = count > 0 && n.chatLine(count - 1, &newest) ? now - newest.atMs : kFadeTo;
    float bg = 0.85f;
    if (!typing) {
        if (newestAge >= kFadeTo) return;
        // The background fades with the newest line: at 7 s it is 0.65 * 0.5 = 0.325.
        bg = 0.65f * LineAlpha(newestAge);
    }
    // A remembered position can fall off the screen when the display shrinks. On a width of 1280,
    // x may be at most 1230; beyond that the drag is forgotten and the default place returns.
    const bool inside = sChatPos.x >= 0 && sChatPos.y >= 0 && sChatPos.x <= d.x - kDragSlack &&
                        sChatPos.y <= d.y - kDragSlack;
    if (sChatMoved && inside) {
        // While typing, ImGui moves the window itself during a drag, so forcing the position here
        // would fight the mouse.
        if (!typing) ImGui::SetNextWindowPos(sChatPos, ImGuiCond_Always);
    } else {
        sChatMoved = false;
        // The pivot (0, 1) pins the bottom left corner, so added lines make the window grow
        // upwards.
        ImGui::SetNextWindowPos(ImVec2(0.02f * d.x, 0.86f * d.y), ImGuiCond_Always, ImVec2(0, 1));
    }
    ImGui::SetNextWindowBgAlpha(bg);
    ImGui::SetNextWindowSize(ImVec2(width, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8 * s, 6 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, typing ? 1.0f : 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4 * s, 2 * s));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0.75f, 0.2f, 0.5f));
    if (typing && ui.chatFocus) ImGui::SetNextWindowFocus();
    ImGuiWindowFlags f = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    // The passive window must not catch clicks or keys meant for what lies beneath it.
    if (!typing) f |= ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##chat", nullptr, f)) {
        if (typing) {
            if (ImGui::IsWindowHovered() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) sChatMoved = true;
            if (sChatMoved) sChatPos = ImGui::GetWindowPos();
            ImGui::TextColored(ImVec4(1, 0.82f, 0.28f, 1), "Chat (Tab)");
            ImGui::SameLine();
            ImGui::TextDisabled("::");
            ImGui::SetItemTooltip("Drag anywhere to move the chat window. Click a line to copy it.");
            ImGui::SameLine(width - 70);
            bool muted = n.chatMuted() != 0;
            if (ImGui::Checkbox("Mute", &muted)) {
                n.chatSetMuted(muted);
                // Clicking the box takes the keyboard from the input line; this gives it back.
                ui.chatFocus = true;
            }
            ImGui::Separator();
        }
        for (int i = first; i < count; i++) {
            PortChatLine line{};
            if (!n.chatLine(i, &line)) continue;
            const u64 age = now - line.atMs;
            // Lines expire one by one, even while a newer line keeps the window up.
            if (!typing && age >= kFadeTo) continue;
            const float a = typing ? 1 : LineAlpha(age);
            char who[40];
            SenderLabel(line, who, sizeof who);
            const ImVec4 ink = line.mine ? ImVec4(0.35f, 0.85f, 1, a) : ImVec4(1, 0.82f, 0.28f, a);
            ImGui::PushID(i);
            // The group turns name and text into one item, so the hover test below covers the
            // whole line.
            ImGui::BeginGroup();
            if (!typing) {
                // A black copy one pixel down and right goes in first, as a shadow that keeps the
                // name readable on the faint background.
                const ImVec2 at = ImGui::GetCursorScreenPos();
                ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + 1, at.y + 1), Rgba(0, 0, 0, 230.0f / 255 * a), who);
            }
            ImGui::TextColored(ink, "%s:", who);  // peer names are data: passed as an argument
            ImGui::SameLine(0, 4 * s);
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, a));
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
            // Unformatted, because a chat text may contain percent signs.
            ImGui::TextUnformatted(line.text);
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
            ImGui::EndGroup();
            if (typing && ImGui::IsItemHovered()) {
                const bool copied = sCopiedIdx == i && now - sCopiedMs < kCopiedMs;
                ImGui::SetTooltip("%s", copied ? "Copied" : "Click to copy");
                const ImVec2 drag = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0);
                // A release that ends a drag must not copy: a move of (3, 2) gives 13 and copies,
                // (4, 0) gives 16 and does not.
                if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && drag.x * drag.x + drag.y * drag.y < kClickMoveSq) {
                    ImGui::SetClipboardText(line.text);
                    sCopiedIdx = i;
                    sCopiedMs = now;
                    ui.chatFocus = true;
                }
            }
            ImGui::PopID();
        }
        if (typing) {
            if (ui.chatFocus) {
                // Applies to the next widget, so it has to stand right before the input line.
                ImGui::SetKeyboardFocusHere();
                ui.chatFocus = false;
            }
            ImGui::SetNextItemWidth(width);
            if (ImGui::InputText("##chatline", sChatBuf, sizeof sChatBuf, ImGuiInputTextFlags_EnterReturnsTrue)) Send();
            ImGui::TextDisabled("%s", ui.chatSoon ? "1 line/s: Enter to send"
                                                  : "Enter: send   Esc/Tab: close   Ctrl+V: paste");
        }
    }
    // ImGui needs End for each Begin, whatever Begin returned; the pops then match the one colour
    // and four style values pushed above.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
}

// Called once per presented frame. The first call only opens an interval; later ones count until
// it has lasted long enough, then publish both figures and start afresh.
void Ui_MeterSample(u64 now, u32 blanks) {
    sFrames++;
    if (!sSampleAt) {
        sSampleAt = now;
        sSampleBlanks = blanks;
        sFrames = 0;
        return;
    }
    const u64 elapsed = now - sSampleAt;
    if (elapsed <= kMeterEvery) return;
    sFps = static_cast<float>(sFrames) * 1000 / static_cast<float>(elapsed);
    // 60 blanks a second are full speed: 30 blanks in 500 ms make 60 a second, or 100%. The
    // unsigned difference stays right when the counter wraps.
    sSpeed = static_cast<float>(blanks - sSampleBlanks) * 1000 / static_cast<float>(elapsed) / 60 * 100;
    sSampleAt = now;
    sSampleBlanks = blanks;
    sFrames = 0;
}

void Ui_MeterDraw(float s) {
    ImGui::SetNextWindowPos(ImVec2(8 * s, 8 * s), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.6f);
    const ImGuiWindowFlags f = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                               ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                               ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##meter", nullptr, f)) {
        UiMeterLine lines[kMeterLines];
        const int count = Ui_MeterLines(lines, kMeterLines);
        for (int i = 0; i < count; i++) {
            if (lines[i].sameLine) ImGui::SameLine();
            // An alpha of zero marks a line without a colour of its own.
            if (lines[i].colour.w > 0) ImGui::TextColored(lines[i].colour, "%s", lines[i].text);
            else ImGui::TextUnformatted(lines[i].text);
        }
    }
    ImGui::End();
}

// Fills `out` with at most `max` lines and returns how many were written; lines beyond that are
// dropped.
int Ui_MeterLines(UiMeterLine *out, int max) {
    const UiNeighbours &n = Ui_N();
    int count = 0;
    auto add = [&](ImVec4 colour, bool sameLine, const char *fmt, auto... args) {
        if (count >= max) return;
        UiMeterLine &l = out[count++];
        snprintf(l.text, sizeof l.text, fmt, args...);
        l.colour = colour;
        l.sameLine = sameLine;
    };
    const ImVec4 plain(0, 0, 0, 0), amber(1, 0.8f, 0.3f, 1), red(1, 0.4f, 0.4f, 1);
    add(plain, false, "%.0f fps   speed %.0f%%", static_cast<double>(sFps), static_cast<double>(sSpeed));
    int st[10] = {};
    if (n.netStats(st)) {
        // A negative value means the ping is not known yet.
        if (st[0] < 0) add(plain, false, "%s", "ping ...");
        else add(plain, false, "ping %d ms%s", st[0], n.lobbyRelayed() ? " (relay)" : "");
        if (st[5] < 1) add(plain, false, "%s", "rollback off");
        else add(plain, false, "rollbacks %d/s, %.1f frames", st[1], st[2] / 10.0);
        add(plain, false, "waited %d ms/s (%d times)", st[4], st[3]);
        if (st[8] == 1) add(amber, false, "%s", "  the other player's game is behind");
        if (st[8] == 2) add(amber, false, "%s", "  nothing arrived from the other player");
        add(plain, false, "delay %d%s, rollback up to %d", st[6], st[7] ? " (auto)" : "", st[5]);
        int timing[4] = {};
        if (n.netTimingStats(timing) && timing[0] >= 0) {
            // The online text is data: filled by substitution, never used as a format.
            char lo[16], hi[16], setup[96];
            snprintf(lo, sizeof lo, "%d", timing[0]);
            snprintf(hi, sizeof hi, "%d", timing[1]);
            const char *args[] = {lo, hi};
            // If the translated pattern cannot be filled, the English one is used with the same
            // two values.
            if (!MenuTranslation_Fill(PortOnline_Text(kSetupPing), args, 2, setup, sizeof setup))
                MenuTranslation_Fill(kSetupPing, args, 2, setup, sizeof setup);
            add(plain, false, "%s", setup);
            if (timing[2] > 0) add(plain, true, "(%d/%d)", timing[2], timing[3]);
        }
        if (st[9]) add(red, false, "desync since frame %d", st[9]);
    } else if (n.tagNetwork() && !n.tagLocalBattle()) {
        // Reached only when there are no session statistics, so the two pings are never shown
        // together.
        const int ping = n.tagPing();
        if (ping < 0) add(plain, false, "%s ...", PortOnline_Text("server ping"));
        else add(plain, false, "%s %d ms", PortOnline_Text("server ping"), ping);
    }
    return count;
}

// The overlay's widget reader over the UI library's test-engine item hooks and our text hook.
#include "port/a11y/ui_a11y.h"

#include <cstdio>
#include <cstring>

#include "imgui.h"
#include "imgui_internal.h"
#include "port/a11y/speech.h"

// Called by our patch of the UI library for every text it draws (end may be null).
void ImGuiA11yHook_Text(const char *begin, const char *end);

namespace {
constexpr int kShort = 160, kText = 512, kTooltip = 2048, kSay = 1024, kValue = 640, kState = 96;
constexpr size_t kMaxPieces = 16;

// The widget that has keyboard focus, pieced together during one frame. ItemAdd claims it by id
// (ItemInfo can do so for a tab), ItemInfo fills in label and flags, and the text hook collects
// what is drawn in it, before it and after it. An id of 0 means nothing is claimed yet.
struct UiA11yItem {
    ImGuiID id;
    ImGuiWindow *window;
    ImRect rect;
    bool info;
    ImGuiItemStatusFlags flags;
    bool disabled, tab, tabSelected, popup;
    int radio;  // 0 not a radio item, 1 not selected, 2 selected
    bool field;
    char name[kShort], fieldText[kText], label[kShort], text[kText], before[kShort], after[kShort];
};

// Frame state: reset by UiA11y_Frame. Overlay thread only.
bool sOn, sWasOn, sAfterOpen, sQueueNext;
UiA11yProbe sProbe;  // tests only
// Loose text drawn on the current row with no item since. It becomes the name of a focused widget
// that follows on the same row and has no label of its own.
char sLine[kShort];
ImGuiWindow *sLineWindow;
ImRect sLineRect;
char sTooltip[kTooltip];
char sTab[kShort];
UiA11yItem sItem;
// What was last said; survives frames.
ImGuiID sSaidId;
// AnnounceItem and UiA11y_End compare against these to speak only what changed.
char sSaidValue[kValue], sSaidState[kState], sSaidTitle[kShort], sSaidTab[kShort], sSaidTooltip[kTooltip];

// Appends `text` (n bytes) to a bounded buffer, `sep` first when the buffer is not empty.
void Append(char *buf, size_t cap, const char *sep, const char *text, size_t n) {
    if (n == 0) return;
    size_t have = strlen(buf), s = have ? strlen(sep) : 0;
    // Returning when the separator would leave no room for text keeps the buffer from ending in a
    // bare separator. With a capacity of 160, 158 bytes held and a one-byte separator, nothing is
    // added.
    if (have + s >= cap - 1) return;
    memcpy(buf + have, sep, s);
    have += s;
    // Text that is too long is cut to fit, with one byte kept for the terminator.
    if (n > cap - 1 - have) n = cap - 1 - have;
    memcpy(buf + have, text, n);
    buf[have + n] = 0;
}
template <size_t N>
void Append(char (&buf)[N], const char *sep, const char *text) {
    Append(buf, N, sep, text, strlen(text));
}
// Cuts the source to N - 1 bytes and always terminates. The move also allows source and
// destination to overlap.
template <size_t N>
void Copy(char (&dst)[N], const char *src) {
    size_t n = strnlen(src, N - 1);
    memmove(dst, src, n);
    dst[n] = 0;
}

// The label up to "##", without spaces around it.
void VisibleLabel(char (&out)[kShort], const char *label) {
    const char *end = strstr(label, "##");
    if (!end) end = label + strlen(label);
    while (label < end && *label == ' ') label++;
    while (end > label && end[-1] == ' ') end--;
    size_t n = static_cast<size_t>(end - label);
    if (n > kShort - 1) n = kShort - 1;
    memcpy(out, label, n);
    out[n] = 0;
}

// Compares rows only, ignoring x. The tests are strict, so boxes that merely touch, such as y 0 to
// 20 and y 20 to 40, are on different rows.
bool Overlap(const ImRect &a, const ImRect &b) { return a.Max.y > b.Min.y && b.Max.y > a.Min.y; }

void Say(const char *text, int flags) { PortA11y_Say(text, flags); }

// The item's state words, each through the phrase table.
void StateWords(char (&out)[kState], const UiA11yItem &it, size_t pieces, const char *value, bool active) {
    // The order of the tests decides the kind: a field reported by UiA11y_Field wins over tab,
    // then radio, then the library's own flags, so a widget is given one kind at most.
    out[0] = 0;
    auto add = [&](const char *w) { Append(out, ", ", PortA11y_Label(w)); };
    if (it.field) {
        add("text field");
        if (active) add("editing");
    } else if (it.tab) {
        add("tab");
        if (it.tabSelected) add("selected");
    } else if (it.radio) {
        add(it.radio == 2 ? "selected" : "not selected");
    } else if (it.info) {
        if (it.flags & ImGuiItemStatusFlags_Checkable)
            add(it.flags & ImGuiItemStatusFlags_Checked ? "checked" : "not checked");
        else if (it.flags & ImGuiItemStatusFlags_Openable)
            add(it.flags & ImGuiItemStatusFlags_Opened ? "expanded" : "collapsed");
        else if (it.flags & ImGuiItemStatusFlags_Inputable) {
            if (active) add("editing");
        } else if (!it.popup && pieces <= 1 && !value[0]) add("button");
    } else {
        // A focused item for which ItemInfo never ran is taken for a combo box.
        add("combo box");
    }
    if (it.disabled) add("unavailable");
}

// On entry say holds any new window title or tab words. The item's words are joined to them or
// spoken after them, and say is left empty.
void AnnounceItem(char (&say)[kSay], bool windowChanged) {
    ImGuiContext &g = *GImGui;
    UiA11yItem &it = sItem;
    // The texts the widget drew, one piece per text.
    const char *pieces[kMaxPieces];
    size_t lens[kMaxPieces], count = 0;
    // Splits the drawn text at newlines, the separator the text hook puts between pieces. Pieces
    // beyond the sixteenth are ignored.
    for (const char *p = it.text; *p && count < kMaxPieces;) {
        const char *nl = strchr(p, '\n');
        size_t n = nl ? static_cast<size_t>(nl - p) : strlen(p);
        pieces[count] = p;
        lens[count++] = n;
        p += n + (nl ? 1 : 0);
    }
    // This value lies past every piece index, so it means that no piece is left out of the value.
    size_t skip = kMaxPieces;
    bool afterUsed = false;
    char name[kShort] = "";
    if (it.label[0]) {
        // A widget often draws its own label, so the first piece equal to it is dropped from the
        // value. A slider labelled "Volume" that draws "50" and "Volume" is named "Volume" with
        // the value "50".
        Copy(name, it.label);
        for (size_t i = 0; i < count; i++)
            if (lens[i] == strlen(it.label) && memcmp(pieces[i], it.label, lens[i]) == 0) {
                skip = i;
                break;
            }
    } else if (!it.info && count >= 2) {
        // With no reported label, the last piece drawn serves as the name and the others as the
        // value: "Easy" then "Difficulty" reads as "Difficulty, Easy".
        snprintf(name, sizeof name, "%.*s", static_cast<int>(lens[count - 1]), pieces[count - 1]);
        skip = count - 1;
    } else if (it.field && it.name[0]) {
        Copy(name, it.name);
    } else if (it.before[0]) {
        Copy(name, it.before);
    } else if (it.after[0]) {
        Copy(name, it.after);
        // The trailing text now serves as the name, so it must not be read again as part of the
        // value.
        afterUsed = true;
    }
    char value[kValue] = "";
    if (it.field) {
        Copy(value, it.fieldText);
    } else {
        for (size_t i = 0; i < count; i++)
            if (i != skip) Append(value, sizeof value, " ", pieces[i], lens[i]);
        if (!afterUsed) Append(value, " ", it.after);
    }
    bool active = g.ActiveId == it.id;
    char state[kState];
    StateWords(state, it, count, value, active);

    bool editing = it.field && active;
    bool isNew = it.id != sSaidId;
    int flags = sQueueNext ? 0 : kA11yInterrupt;
    // While a field is being edited its text is not repeated at every change; only a change of
    // state, such as starting to edit, is spoken.
    if (editing && !isNew && !windowChanged) {
        if (strcmp(state, sSaidState) != 0) Append(say, ", ", state);
    } else if (isNew || windowChanged) {
        char line[kSay] = "";
        Append(line, ", ", name);
        Append(line, ", ", value);
        Append(line, ", ", state);
        // The window or tab words go out first under the chosen flags. The item line follows with
        // flags 0, so it does not ask to interrupt them.
        if (say[0] && line[0]) {
            Say(say, flags);
            say[0] = 0;
            Say(line, 0);
        } else {
            Append(say, ", ", line);
        }
        sSaidId = it.id;
        sSaidTooltip[0] = 0;
    } else {
        // On an item already announced only the difference is spoken: a slider going from 50 to 51
        // says just "51".
        if (strcmp(value, sSaidValue) != 0) {
            Append(say, ", ", value);
            if (strcmp(state, sSaidState) != 0) Append(say, ", ", state);
        } else if (strcmp(state, sSaidState) != 0) {
            Append(say, ", ", state);
        }
        flags = kA11yInterrupt;
    }
    // The remembered value stays as it was during editing, so when editing ends the comparison
    // sees the new text and reads it once.
    if (!editing) Copy(sSaidValue, value);
    Copy(sSaidState, state);
    sQueueNext = false;
    if (say[0]) Say(say, flags);
    say[0] = 0;
}
}  // namespace

// Starts a frame and must run before the widgets are submitted; UiA11y_End speaks the result after
// them.
void UiA11y_Frame(int windowOpen, int sayClosed) {
    bool on = windowOpen && PortA11y_On();
    if (!on && sWasOn) {
        if (sayClosed) Say(PortA11y_Label("Back to the game"), kA11yInterrupt);
        // Forgetting what was said makes the next opening announce its window and item afresh,
        // even if the focus has not moved.
        sSaidId = 0;
        sSaidTooltip[0] = sSaidTab[0] = sSaidTitle[0] = 0;
    }
    sWasOn = sOn = on;
    // A probe needs the item hooks even when speech is off.
    if (GImGui) GImGui->TestEngineHookItems = on || sProbe;
    sAfterOpen = false;
    sTab[0] = 0;
    sItem = {};
    sTooltip[0] = 0;
    sLine[0] = 0;
    sLineWindow = nullptr;
}

void UiA11y_End() {
    if (!sOn || !GImGui) return;
    ImGuiContext &g = *GImGui;
    char say[kSay] = "";
    bool windowChanged = false;
    char title[kShort] = "";
    // The root window's name is used, so moving between child windows of one window does not count
    // as a new window.
    if (g.NavWindow) VisibleLabel(title, g.NavWindow->RootWindow->Name);
    if (title[0] && strcmp(title, sSaidTitle) != 0) {
        Copy(sSaidTitle, title);
        Append(say, ", ", PortA11y_Label(title));
        windowChanged = true;
    }
    if (sTab[0] && strcmp(sTab, sSaidTab) != 0) {
        Copy(sSaidTab, sTab);
        // When the focus already sits on this tab, AnnounceItem reports its change to "selected",
        // so naming the tab here would say it twice.
        if (!(sItem.id && sItem.tab && sItem.tabSelected && sItem.id == sSaidId)) {
            char words[kSay];
            snprintf(words, sizeof words, PortA11y_Label("%s tab"), sTab);
            Append(say, ", ", words);
        }
    }
    if (sItem.id) AnnounceItem(say, windowChanged);
    else if (say[0]) Say(say, kA11yInterrupt);

    // This must follow AnnounceItem, which clears the remembered tooltip for a new item. Two
    // neighbours with the same tooltip therefore each get it read.
    if (sTooltip[0] && sItem.id && g.NavCursorVisible && strcmp(sTooltip, sSaidTooltip) != 0) {
        Copy(sSaidTooltip, sTooltip);
        // Newlines are replaced only after the copy was taken, so the remembered text still equals
        // what the hook gathers next frame.
        for (char *p = sTooltip; *p; p++)
            if (*p == '\n') *p = ' ';
        PortA11y_SayChunks(sTooltip);
    }
    sOn = false;
    g.TestEngineHookItems = false;
}

void UiA11y_Radio(int selected) {
    // Counts only while the focused item is still the last one submitted, so the caller must
    // report straight after drawing the radio item.
    if (sOn && GImGui && sItem.id && GImGui->LastItemData.ID == sItem.id) sItem.radio = selected ? 2 : 1;
}

void UiA11y_Field(const char *name, const char *text) {
    if (!sOn || !GImGui || !sItem.id || GImGui->LastItemData.ID != sItem.id) return;
    sItem.field = true;
    Copy(sItem.name, name ? name : "");
    Copy(sItem.fieldText, text ? text : "");
}

void UiA11y_QueueNext() { sQueueNext = true; }

void UiA11y_SetProbe(UiA11yProbe probe) { sProbe = probe; }

// ---- hooks called by the UI library ----

void ImGuiTestEngineHook_ItemAdd(ImGuiContext *ctx, ImGuiID id, const ImRect &bb, const ImGuiLastItemData *item) {
    if (!sOn) return;
    // A further item ends the stretch in which loose text counts as trailing the focused one.
    sAfterOpen = false;
    ImGuiContext &g = *ctx;
    if (id && id == g.NavId) {
        // A widget may add the same id twice in a frame. The later window and box replace the
        // first, so text drawn in that window is still matched to the item.
        if (sItem.id == id) {
            sItem.window = g.CurrentWindow;
            sItem.rect = bb;
            return;
        }
        if (!sItem.id) {
            sItem.id = id;
            sItem.rect = bb;
            sItem.window = g.CurrentWindow;
            sItem.disabled = item && (item->ItemFlags & ImGuiItemFlags_Disabled);
            sItem.popup = g.CurrentWindow && (g.CurrentWindow->Flags & ImGuiWindowFlags_Popup);
            // The loose text must be in the same window and on the same row to serve as a name.
            if (sLine[0] && sLineWindow == g.CurrentWindow && Overlap(sLineRect, bb)) Copy(sItem.before, sLine);
            return;
        }
    }
    // Another item came between, so the loose text before it cannot name a later widget.
    sLine[0] = 0;
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext *ctx, ImGuiID id, const char *label, ImGuiItemStatusFlags flags) {
    ImGuiContext &g = *ctx;
    // The probe runs before the check of sOn, so it sees labelled items with speech off too.
    if (sProbe && label) {
        const ImRect &r = g.LastItemData.Rect;
        sProbe(label, r.Min.x, r.Min.y, r.Max.x, r.Max.y, (g.LastItemData.ItemFlags & ImGuiItemFlags_Disabled) != 0);
    }
    if (!sOn || !label) return;
    ImGuiTabBar *bar = g.CurrentTabBar;
    bool isTab = bar && ImGui::TabBarFindTabByID(bar, id);
    if (isTab) {
        // Only the tab bar in the focused root window counts; the selected tab of another window
        // is not announced.
        if (bar->SelectedTabId == id && g.NavWindow && g.CurrentWindow &&
            g.NavWindow->RootWindow == g.CurrentWindow->RootWindow)
            VisibleLabel(sTab, label);
        if (id == g.NavId && !sItem.id) {
            sItem.id = id;
            sItem.window = g.CurrentWindow;
            sItem.rect = g.LastItemData.Rect;
        }
    }
    // The first report wins; later ones for the same id leave label and flags alone.
    if (id && id == sItem.id && !sItem.info) {
        sItem.info = true;
        sItem.flags = flags;
        sItem.tab = isTab;
        sItem.tabSelected = isTab && bar->SelectedTabId == id;
        VisibleLabel(sItem.label, label);
        sAfterOpen = true;
    }
}

void ImGuiTestEngineHook_Log(ImGuiContext *, const char *, ...) {}

const char *ImGuiTestEngine_FindItemDebugLabel(ImGuiContext *, ImGuiID) { return nullptr; }

void ImGuiA11yHook_Text(const char *begin, const char *end) {
    ImGuiContext *g = GImGui;
    if (!sOn || !g || !g->WithinFrameScope || !g->CurrentWindow || !begin) return;
    if (!end) end = begin + strlen(begin);
    if (end == begin) return;
    size_t n = static_cast<size_t>(end - begin);
    ImGuiWindow *w = g->CurrentWindow;
    if (w->Flags & ImGuiWindowFlags_Tooltip) {
        Append(sTooltip, sizeof sTooltip, "\n", begin, n);
        return;
    }
    // A nonzero last id ties the text to that item. It is kept for the focused item in its own
    // window and otherwise dropped, never treated as loose text.
    if (ImGuiID last = g->LastItemData.ID) {
        if (last == sItem.id && w == sItem.window) {
            Append(sItem.text, sizeof sItem.text, "\n", begin, n);
            // Items without an info report, such as the assumed combo box, would otherwise never
            // open the trailing-text stretch.
            if (!sItem.info) sAfterOpen = true;
        }
        return;
    }
    const ImRect &r = g->LastItemData.Rect;
    if (sAfterOpen && sItem.id && w == sItem.window && Overlap(r, sItem.rect)) {
        Append(sItem.after, sizeof sItem.after, " ", begin, n);
        return;
    }
    // A new window or row starts a new line; pieces on the same row are joined by spaces.
    if (w != sLineWindow || !Overlap(r, sLineRect)) sLine[0] = 0;
    Append(sLine, sizeof sLine, " ", begin, n);
    sLineRect = r;
    sLineWindow = w;
}

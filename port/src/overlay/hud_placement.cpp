// HUD placement offsets and their editor. The offsets are loaded once for the process and changed
// only by the editor, which stores each move at once (the renderer shows it live) and saves it
// when the handle is let go.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <imgui.h>
#include <mutex>

#include "overlay/ui_core.h"
#include "port/core/settings.h"
#include "port/overlay/hud_placement.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/overlay_input.h"

namespace {
// Keeps one offset for each HUD element, packed into a single integer, and lets the player change
// it by dragging a handle over the picture. Readers go through HudPlacement_Packed, which loads
// the saved offsets on first use; the editor writes with Store and persists with Save.
// Ui_HudEditor draws the element list first, because Handle needs the top of that window to stay
// clear of it. The values are atomics, so a reader on another thread sees a drag while it is going
// on. The language numbers here index each item's three labels.
enum { kEs, kEn, kPt };

// Indexed by HudPlacement, so the rows must keep the enum's order; row 0 is the blank entry for no
// element. The key forms the setting's name ("gauge1" is saved as "hud_pos_gauge1"), so renaming
// one loses its saved position. The last two numbers are the element's anchor on the 512 x 448
// screen.
const HudPlacementItem kItems[HUD_PLACE_COUNT] = {
    {"", {"", "", ""}, 0, 0},
    {"gauge1", {"Barras J1", "P1 gauges", "Barras J1"}, 90, 24},
    {"gauge2", {"Barras J2", "P2 gauges", "Barras J2"}, 422, 24},
    {"team1", {"Equipo J1", "P1 team", "Equipe J1"}, 42, 85},
    {"team2", {"Equipo J2", "P2 team", "Equipe J2"}, 470, 85},
    {"clock", {"Reloj de combate", "Battle timer", "Cronômetro"}, 256, 25},
    {"prompt1", {"Indicaciones J1", "P1 move prompts", "Comandos J1"}, 87, 303},
    {"prompt2", {"Indicaciones J2", "P2 move prompts", "Comandos J2"}, 425, 303},
    {"combo1", {"Combo J1", "P1 combo", "Combo J1"}, 87, 160},
    {"combo2", {"Combo J2", "P2 combo", "Combo J2"}, 425, 160},
    {"notice", {"Avisos de combate", "Battle announcements", "Avisos de combate"}, 256, 185},
    {"caption", {"Nombres de técnicas", "Technique captions", "Nomes de técnicas"}, 256, 100},
    {"online1", {"Tarjeta online J1", "P1 profile card", "Cartão online J1"}, 133, 63},
    {"online2", {"Tarjeta online J2", "P2 profile card", "Cartão online J2"}, 379, 63},
    {"taggauge1", {"Barras Tag J1", "P1 Tag gauges", "Barras Tag J1"}, 90, 24},
    {"taggauge2", {"Barras Tag J2", "P2 Tag gauges", "Barras Tag J2"}, 422, 24},
    {"allies1", {"Aliados J1", "P1 allies", "Aliados J1"}, 42, 393},
    {"allies2", {"Aliados J2", "P2 allies", "Aliados J2"}, 470, 393},
    {"radar", {"Radar Tag", "Tag radar", "Radar Tag"}, 468, 44},
    {"target", {"Indicador de objetivo", "Target indicator", "Indicador de alvo"}, 256, 208},
    {"assist1", {"Asistencia J1", "P1 support", "Assistência J1"}, 65, 251},
    {"assist2", {"Asistencia J2", "P2 support", "Assistência J2"}, 319, 251},
    {"tagclock", {"Reloj y marcador Tag", "Tag clock / score", "Relógio e placar Tag"}, 405, 18},
    {"revival", {"Indicadores de reanimación", "Revival indicators", "Indicadores de reanimação"}, 256, 271},
    {"tagonline1", {"Tarjeta Tag J1", "P1 Tag profile card", "Cartão Tag J1"}, 103, 84},
    {"tagonline2", {"Tarjeta Tag J2", "P2 Tag profile card", "Cartão Tag J2"}, 322, 84},
    {"tagspec", {"Controles de espectador Tag", "Tag spectator controls", "Controles do espectador Tag"}, 88, 124},
    {"spar", {"Entrenamiento en espera", "Training while waiting", "Treino durante a busca"}, 256, 416},
};

constexpr float kScreenW = 512, kScreenH = 448;
// Handle and editor sizes are display pixels, not units of the 512 x 448 screen.
constexpr float kHandleH = 34, kHandleMaxW = 210, kHandleMargin = 12, kHandleInset = 2;
constexpr float kMinPicture = 24, kEditorGap = 4, kComboMaxW = 340, kEditorBottomGap = 8;
constexpr ImU32 kHandleFill = 0xE031210C, kHandleRim = 0xFF6BCDFF, kHandleText = 0xFFC7ECFB;
constexpr float kHandleRounding = 5, kHandleTextInset = 8;

// ---- process lifetime: loaded on the first read, changed by the editor ----
std::atomic<int> sPacked[HUD_PLACE_COUNT];
// HudPlacement_ResetForTest makes the next read load again.
std::atomic<int> sLoadGeneration{0};
// Guarded by sLoadMutex. It starts at -1 so that generation 0 counts as not loaded.
int sLoadedGeneration = -1;
std::mutex sLoadMutex;

// ---- editor (overlay thread) ----
bool sEditorOpen;
// Only ever a real element: it starts at one and the list offers indices from 1 up, so kItems and
// sPacked are indexed with it unchecked.
HudPlacement sGroup = HUD_PLACE_GAUGE_1;
// The offset when the handle was pressed; the whole drag is measured from it.
float sDragStartX, sDragStartY;

void RealSave(const char *name, int value) {
    Port_SettingSave(name, value);
    Port_SettingsWrite();
}
void (*sSave)(const char *, int) = RealSave;

bool Valid(int group) { return group > HUD_PLACE_NONE && group < HUD_PLACE_COUNT; }

// A thread that waited on the mutex while another loaded finds the generation already matching and
// returns without reading the settings again.
void Load() {
    const int generation = sLoadGeneration.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(sLoadMutex);
    if (sLoadedGeneration == generation) return;
    sPacked[0].store(kHudPlaceZero, std::memory_order_relaxed);
    for (int i = 1; i < HUD_PLACE_COUNT; i++) {
        char name[40];
        snprintf(name, sizeof name, "hud_pos_%s", kItems[i].key);
        int v = Port_Setting(name, kHudPlaceZero);
        // A stored setting can hold any integer. Negative values are raised to 0 because the
        // unpacking by % and / 1024 relies on a non-negative number.
        if (v < 0) v = 0;
        if (v > kHudPlacePackedMax) v = kHudPlacePackedMax;
        sPacked[i].store(v, std::memory_order_relaxed);
    }
    sLoadedGeneration = generation;
}

// The one-time load; after a test reset the next call loads again.
void EnsureLoaded() {
    // Lets later reads skip the mutex. The release store pairs with the acquire load, so a thread
    // that sees the current generation also sees the offsets Load stored with relaxed order.
    static std::atomic<int> loaded{-1};
    const int generation = sLoadGeneration.load(std::memory_order_acquire);
    if (loaded.load(std::memory_order_acquire) == generation) return;
    Load();
    loaded.store(generation, std::memory_order_release);
}

// Both coordinates change in one atomic write, so a reader cannot pair a new x with an old y.
void Store(HudPlacement id, int packed) { sPacked[id].exchange(packed, std::memory_order_acq_rel); }

void Save(HudPlacement id) {
    char name[40];
    snprintf(name, sizeof name, "hud_pos_%s", kItems[id].key);
    sSave(name, sPacked[id].load(std::memory_order_relaxed));
}

// x is in the low 10 bits and y above them, each raised by 512. For example 504330 is 492 * 1024 +
// 522, which gives x = 10 and y = -20.
void Offset(HudPlacement id, float *x, float *y) {
    const int v = HudPlacement_Packed(id);
    *x = static_cast<float>(v % 1024 - 512);
    *y = static_cast<float>(v / 1024 - 512);
}

const char *Localised(const char *es, const char *en, const char *pt, int language) {
    return language == kEs ? es : language == kPt ? pt : en;
}

// Step 6-8: the handle over the picture; false when the picture leaves no room for it.
void Handle(float editorTop, int language) {
    float left, top, width, height;
    PortOverlay_PresentRect(&left, &top, &width, &height);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Without a usable picture size the whole display's size stands in, which also keeps sx and sy
    // above zero for the division in HudPlacement_DragTo.
    if (width <= 0) width = display.x;
    if (height <= 0) height = display.y;
    const float bottom = std::fmin(top + height, editorTop - kEditorGap);
    // Leaves before any ImGui push or Begin, so nothing needs undoing.
    if (bottom <= top + kMinPicture || width < kMinPicture) return;
    const HudPlacementItem &item = kItems[sGroup];
    float ox, oy;
    Offset(sGroup, &ox, &oy);
    // Display pixels per HUD unit: a picture 1024 pixels wide gives sx = 2.
    const float sx = width / kScreenW, sy = height / kScreenH;
    const float hw = std::fmin(width - kHandleMargin, kHandleMaxW);
    // Centres the handle on the anchor plus its offset. With sy = 2, top = 0, an anchor y of 24
    // and an offset of 10, that is 48 + 20 - 17 = 51.
    float hy = item.y * sy + top + oy * sy - kHandleH / 2;
    // When the room is lower than the handle, the inner maximum makes the top edge win. Only the
    // handle is clamped here, not the stored offset.
    hy = hy < top ? top : std::fmin(hy, std::fmax(top, bottom - kHandleH));
    float hx = item.x * sx + left + ox * sx - hw / 2;
    hx = hx < left + kHandleInset ? left + kHandleInset : std::fmin(hx, left + width - hw - kHandleInset);
    // Set on each frame, so the window follows the stored offset; ImGui's own window dragging is
    // off.
    ImGui::SetNextWindowPos(ImVec2(hx, hy), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(hw, kHandleH), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::Begin("##hud-handle", nullptr, flags)) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::InvisibleButton("hud-handle", ImVec2(hw, kHandleH));
        // Must come before the active test: the button is already active in the frame it is
        // pressed, and the drag below needs the start offset.
        if (ImGui::IsItemActivated()) Offset(sGroup, &sDragStartX, &sDragStartY);
        if (ImGui::IsItemActive()) {
            // The zero threshold makes the drag respond from the first pixel. The delta is the
            // total since the press, so each frame recomputes from the start offset and rounding
            // does not build up.
            const ImVec2 d = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0.0f);
            Store(sGroup, HudPlacement_DragTo(sGroup, sDragStartX, sDragStartY, d.x, d.y, sx, sy));
        }
        // Saves once on release rather than on each frame of the drag.
        if (ImGui::IsItemDeactivated()) Save(sGroup);
        ImDrawList *dl = ImGui::GetWindowDrawList();
        const ImVec2 q(p.x + hw, p.y + kHandleH);
        dl->AddRectFilled(p, q, kHandleFill, kHandleRounding);
        dl->AddRect(p, q, kHandleRim, kHandleRounding, 0, 1);
        dl->AddText(ImVec2(p.x + kHandleTextInset, p.y + kHandleTextInset), kHandleText, item.label[language]);
    }
    // End is due whatever Begin returned, and the style pushed above must be popped on both paths.
    ImGui::End();
    ImGui::PopStyleVar();
}
}  // namespace

// An invalid id gets the blank row, so the returned reference can always be used.
const HudPlacementItem &HudPlacement_Item(HudPlacement id) { return kItems[Valid(id) ? id : HUD_PLACE_NONE]; }

int HudPlacement_Packed(HudPlacement id) {
    if (!Valid(id)) return kHudPlaceZero;
    EnsureLoaded();
    return sPacked[id].load(std::memory_order_relaxed);
}

// Converts the pixel drag to HUD units and keeps anchor plus offset on the screen. For the clock
// (x = 256), a start of 120 and a drag of 300 pixels at sx = 2 give 270, clamped to 256. With the
// table's anchors the results stay within -470 to 470 and -416 to 430, which fits the packing's
// bias of 512. sx and sy must not be zero.
int HudPlacement_DragTo(HudPlacement id, float startX, float startY, float dx, float dy, float sx, float sy) {
    const HudPlacementItem &item = HudPlacement_Item(id);
    const float nx = std::fmin(std::fmax(dx / sx + startX, -item.x), kScreenW - item.x);
    const float ny = std::fmin(std::fmax(dy / sy + startY, -item.y), kScreenH - item.y);
    return HudPlacement_Pack(static_cast<int>(nx), static_cast<int>(ny));
}

// Ids outside 1-27 give no offset (the table has no bounds of its own).
void Port_HudGetOffset(int group, int *x, int *y) {
    const int v = HudPlacement_Packed(static_cast<HudPlacement>(group));
    *x = v % 1024 - 512;
    *y = v / 1024 - 512;
}

bool HudPlacement_EditorOpen() { return sEditorOpen; }
void HudPlacement_SetEditorOpen(bool open) { sEditorOpen = open; }

void HudPlacement_ResetForTest() {
    // Makes both generation checks fail, so the next read loads the settings again.
    sLoadGeneration.fetch_add(1, std::memory_order_acq_rel);
    sEditorOpen = false;
    sGroup = HUD_PLACE_GAUGE_1;
    sSave = RealSave;
}
void HudPlacement_SetSaveForTest(void (*save)(const char *, int)) { sSave = save ? save : RealSave; }

void Ui_HudEditor() {
    const UiNeighbours &n = Ui_N();
    int language = n.dataLanguage();
    // The value indexes the label arrays, so anything outside the three languages becomes English.
    if (language < kEs || language > kPt) language = kEn;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Only selects the hint text; the handle can be dragged in either case.
    const bool live = !n.hudHidden() && !n.menuMode();
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y - kEditorBottomGap), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    char title[64];
    // ImGui takes the window's identity from the part after ###, so a change of language does not
    // make it a different window.
    snprintf(title, sizeof title, "%s###hud-editor",
             Localised("Personalizar HUD", "Customize HUD", "Personalizar HUD", language));
    bool keep = true;
    float editorTop = display.y;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
    if (ImGui::Begin(title, &keep, flags)) {
        editorTop = ImGui::GetWindowPos().y;
        ImGui::SetNextItemWidth(std::fmin(display.x / 2, kComboMaxW));
        // Every element in view at once: the list is the whole HUD.
        if (ImGui::BeginCombo("##hud-element", kItems[sGroup].label[language], ImGuiComboFlags_HeightLargest)) {
            for (int i = 1; i < HUD_PLACE_COUNT; i++) {
                ImGui::PushID(i);
                if (ImGui::Selectable(kItems[i].label[language], i == sGroup)) sGroup = static_cast<HudPlacement>(i);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        if (ImGui::Button(Localised("Restaurar elemento", "Reset element", "Restaurar elemento", language))) {
            // There is no release to wait for here, so the reset is saved at once.
            Store(sGroup, kHudPlaceZero);
            Save(sGroup);
        }
        ImGui::SameLine();
        if (ImGui::Button(Localised("Listo", "Done", "Concluir", language))) keep = false;
        if (live)
            ImGui::TextUnformatted(Localised("Arrastra el elemento. Los cambios se guardan al soltarlo.",
                                             "Drag the selected element. Changes save when you release it.",
                                             "Arraste o elemento. As alterações são salvas ao soltar.", language));
        else
            ImGui::TextUnformatted(Localised("Vista del diseño. Ábrelo en combate para ver el HUD en vivo.",
                                             "Layout preview. Open during a battle to see the live HUD.",
                                             "Prévia do layout. Abra em combate para ver o HUD ao vivo.", language));
    }
    ImGui::End();
    // Both the window's close button and Done clear keep; the handle is then left out in that same
    // frame.
    if (keep) Handle(editorTop, language);
    else sEditorOpen = false;
}

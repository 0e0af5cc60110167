// The settings window's Mods tab: the reload button, and for every listed mod an entry with its
// switch, why it stopped, what it says about itself, the hooks it uses and one control per
// declared setting. Every change goes straight into the mod list and marks the settings file for
// saving at the next tick. The whole tab runs under the mod-list lock, so a reload on the game
// thread cannot change the list while it is drawn.
//
// Names, labels, tips, choices and errors are mod data: they are shown through "%s" or as plain
// labels, never as a format, and a "##" in them (where ImGui would hide the rest) is shown broken.
#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "mods/mods_ui_internal.h"
#include "port/mods/mods.h"
#include "port/mods/mods_ui.h"
#include "port/overlay/overlay_text.h"

namespace {

constexpr double kStepsMax = 1e6;      // positions beyond make no slider
constexpr double kRangeMax = 1e15;     // a plain slider's ends
constexpr float kSwitchFromRight = 3;  // frame heights
const ImVec4 kStoppedColour(1.0f, 0.45f, 0.4f, 1.0f);

const char *T(const char *english) { return Port_F1Text(english); }

// The translated text as an ImGui label shows it whole: every "##" becomes "# #".
template <size_t N>
const char *Shown(const char *text, char (&out)[N]) {
    size_t o = 0;
    for (const char *p = T(text); *p && o + 1 < N; p++) {
        out[o++] = *p;
        if (*p == '#' && p[1] == '#' && o + 1 < N) out[o++] = ' ';
    }
    out[o] = 0;
    return out;
}

double Clamp(double v, double lo, double hi) { return v < lo ? lo : std::fmin(v, hi); }

void Store(ModsSetting &s, double v) {
    s.value.Set(Clamp(v, s.min, s.max));
    Mods_SettingChanged();
}

void Control(ModsSetting &s) {
    char label[2 * kModsSettingLabelMax];
    Shown(s.label, label);
    const double value = s.value.Get();
    switch (s.kind) {
    case ModsSettingKind::Toggle: {
        bool on = value != 0;
        if (ImGui::Checkbox(label, &on)) Store(s, on ? 1 : 0);
        break;
    }
    case ModsSettingKind::Choice: {
        const int now = value >= 0 && value < s.choices ? static_cast<int>(value) : -1;
        char preview[2 * kModsChoiceMax] = "";
        if (now >= 0) Shown(s.choice[now], preview);
        const bool open = ImGui::BeginCombo(label, preview);
        if (s.tip[0]) ImGui::SetItemTooltip("%s", T(s.tip));
        if (!open) return;
        for (int c = 0; c < s.choices && c < kModsChoicesMax; c++) {
            char text[2 * kModsChoiceMax];
            ImGui::PushID(c);
            if (ImGui::Selectable(Shown(s.choice[c], text), c == now)) Store(s, c);
            if (c == now) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
        return;
    }
    case ModsSettingKind::Slider: {
        ModsUiSteps steps;
        if (ModsUi_SliderSteps(s, value, &steps)) {
            int at = steps.at;
            // The text is a number, never a conversion: ImGui prints it as it stands.
            if (ImGui::SliderInt(label, &at, 0, steps.positions - 1, steps.text,
                                 ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput))
                Store(s, ModsUi_StepValue(s, at));
        } else {
            const double lo = std::isnan(s.min) ? 0 : Clamp(s.min, -kRangeMax, kRangeMax);
            const double hi = std::isnan(s.max) ? lo : Clamp(s.max, lo, kRangeMax);
            double v = std::isnan(value) ? lo : Clamp(value, lo, hi);
            if (ImGui::SliderScalar(label, ImGuiDataType_Double, &v, &lo, &hi, "%.2f", ImGuiSliderFlags_AlwaysClamp))
                Store(s, v);
        }
        break;
    }
    }
    if (s.tip[0]) ImGui::SetItemTooltip("%s", T(s.tip));
}

void Entry(ModsInfo &m) {
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    char name[2 * kModsNameMax], version[2 * kModsVersionMax];
    const bool open = ImGui::TreeNodeEx(
        "mod", ImGuiTreeNodeFlags_CollapsingHeader | ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowOverlap,
        "%s%s%s", Shown(m.name, name), m.version[0] ? "  " : "", Shown(m.version, version));
    ImGui::SameLine(right - kSwitchFromRight * ImGui::GetFrameHeight());
    bool on = m.enabled.Get() != 0;
    if (ImGui::Checkbox(T("On"), &on)) {
        m.enabled.Set(on ? 1 : 0);
        Mods_SettingChanged();
    }
    if (m.error[0]) ImGui::TextColored(kStoppedColour, T("Stopped: %s"), m.error);
    if (!open) return;
    ImGui::Indent();
    if (m.author[0]) ImGui::TextDisabled(T("by %s"), T(m.author));
    if (m.about[0]) ImGui::TextWrapped("%s", T(m.about));
    ImGui::TextDisabled(T("Folder: %s/%s   Uses:%s%s%s"), Mods_Folder(), m.folder,
                        m.hooks & kModsHookFrame ? " frame" : "", m.hooks & kModsHookHud ? " hud" : "",
                        m.hooks & kModsHookCamera ? " camera" : "");
    ImGui::BeginDisabled(!on);
    for (int k = 0; k < m.settings && k < kModsSettingsMax; k++) {
        ImGui::PushID(k);
        Control(m.set[k]);
        ImGui::PopID();
    }
    if (m.settings > 0 && ImGui::Button(T("Defaults"))) {
        for (int k = 0; k < m.settings && k < kModsSettingsMax; k++) m.set[k].value.Set(m.set[k].def);
        Mods_SettingChanged();
    }
    ImGui::EndDisabled();
    ImGui::Unindent();
}

}  // namespace

bool ModsUi_SliderSteps(const ModsSetting &s, double value, ModsUiSteps *out) {
    if (!(s.step > 0) || !(s.max > s.min) || !std::isfinite(s.min) || !std::isfinite(s.max) || !std::isfinite(s.step))
        return false;
    const double n = std::floor((s.max - s.min) / s.step + 0.5);
    if (!(n >= 0 && n <= kStepsMax)) return false;
    double t = std::floor((value - s.min) / s.step + 0.5);
    t = std::isnan(t) ? 0 : Clamp(t, 0, n);
    out->positions = static_cast<int>(n) + 1;
    out->at = static_cast<int>(t);
    const bool whole = s.step == std::floor(s.step) && s.min == std::floor(s.min);
    snprintf(out->text, sizeof out->text, whole ? "%.0f" : "%.2f", t * s.step + s.min);
    return true;
}

double ModsUi_StepValue(const ModsSetting &s, int position) {
    ModsUiSteps steps;
    if (!ModsUi_SliderSteps(s, s.min, &steps)) return Clamp(s.min, s.min, s.max);
    const double t = Clamp(position, 0, steps.positions - 1);
    return Clamp(t * s.step + s.min, s.min, s.max);
}

void ModsUi_Tab() {
    ImGui::TextWrapped(T("Manage Lua presentation mods from %s. Each mod has its own folder and settings."),
                       Mods_Folder());
    if (ImGui::Button(T("Reload the scripts"))) Mods_ReloadAsk();
    ImGui::SetItemTooltip("%s",
                          T("Loads every mod again from its folder (after adding one, or after changing a script)."));
    ImGui::Separator();
    Mods_Lock();
    const int count = Mods_Count();
    if (count == 0) ImGui::TextDisabled("%s", T("No mods found."));
    for (int i = 0; i < count; i++) {
        ModsInfo *m = Mods_Info(i);
        if (!m) continue;
        ImGui::PushID(i);
        Entry(*m);
        ImGui::PopID();
    }
    Mods_Unlock();
}

// The language picker of the first boot: chooses the game-data profile (Spanish, English,
// Brazilian Portuguese) when more than one is installed, speaking its prompt and every choice.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/fade.h"
#include "menu/font/font_text.h"
#include "menu/title/first_run.h"
#include "port/core/env.h"
#include "sys/dialog.h"

namespace {
// One index serves the whole picker: 0 Spanish, 1 English, 2 Portuguese, in every table here and
// in installed.
constexpr int kProfiles = 3;
constexpr int kPickerPage = 50;
// Frames a closing box may take before the picker goes on without it (a damaged box clip never
// reports its end).
constexpr int kCloseFrames = 120;

// Session lifetime: the picker's lines, rebuilt every frame it draws.
char sLines[kPickerLines][kPickerLineBytes];
int sEmphasizedLine = -1;

// Display names in the menu font's 8-bit encoding.
const char *const kNames[kProfiles] = {"Espa\xF1ol", "English", "Portugu\xEAs"};
const char *const kTitles[kProfiles] = {"Selecciona el idioma", "Select language", "Selecione o idioma"};
// These are spoken through say, not printed, so they are not written in the menu font's escaped
// encoding.
const char *const kOpenLines[kProfiles] = {"Selecciona el idioma del juego. Español.",
                                           "Select the game language. English.",
                                           "Selecione o idioma do jogo. Português."};
const char *const kHoverLines[kProfiles] = {"Español. Textos y voces.", "English. Text and voices.",
                                            "Português. Textos em português, vozes em inglês."};

bool Valid(int g) { return g >= 0 && g < kProfiles; }

// The value -1 means no test action was requested, which is also what an unset variable gives.
struct Fixture {
    long hover = -1, choose = -1;
    bool capture = false;
};

// Text that does not start with a number reads as 0, which is a valid profile, not as -1.
long Number(Sw sw) {
    const char *v = Port_GetEnv(sw);
    return v ? std::strtol(v, nullptr, 10) : -1;
}

// Without the render test switch the other switches have no effect. A hover out of range becomes
// 0, while a choice is kept as given and checked in Pick.
Fixture ReadFixture() {
    Fixture f;
    if (!Port_EnvOn(Sw::RenderTest)) return f;
    f.capture = Port_EnvOn(Sw::ProfilePickerTest);
    if (Port_GetEnv(Sw::ProfileTestHover)) {
        const long h = Number(Sw::ProfileTestHover);
        f.hover = h >= 0 && h < kProfiles ? h : 0;
    }
    if (Port_GetEnv(Sw::ProfileTestChoose)) f.choose = Number(Sw::ProfileTestChoose);
    return f;
}

// One pass of the picker; the profile chosen.
int Pick(const FirstRunNeighbours &n, bool three, const bool installed[kProfiles], int g) {
    const Fixture fixture = ReadFixture();
    n.pickerDialog(three ? 0 : 1, g);
    n.profileMenuSet(1, g, 0);
    ColorFade_StartIn(0, 0, 0, 20);
    n.say(kOpenLines[Valid(g) ? g : 1]);
    bool chosen = false;
    int closing = 0;
    for (int frame = 0;; frame++) {
        n.beginFrame();
        n.padUpdate();
        n.sndUpdate();
        ColorFade_Update();
        // Input waits for the fade-in and for the overlay to close, and stops once a choice is
        // made; drawing goes on regardless. The test actions sit behind the same condition, so
        // they are lost if it fails on their exact frame.
        if (!chosen && !n.overlayOpen() && ColorFade_IsInDone()) {
            // Kept to undo a refused choice and to speak a name only when the highlight has really
            // moved.
            const int before = g;
            int result = 0;  // 1 confirm, -1 cancel
            if (three) {
                const u32 raw = n.rawPressed();
                int dir = (raw & (0x20u | 0x20000u)) ? 1 : (raw & (0x80u | 0x10000u)) ? -1 : 0;
                if (dir) {
                    // Skips missing profiles: from 0 going right with only 0 and 2 installed, it
                    // passes 1 and stops at 2. The search ends because this layout is used only
                    // when profile 2 is installed.
                    do g = (g + dir + kProfiles) % kProfiles;
                    while (!installed[g]);
                    n.playSe(1, 0);
                }
                if (raw & 0x4000u) result = 1;
                else if (raw & (0x1000u | 0x2000u)) result = -1;
            } else {
                const int r = n.dialogInput();
                // In the two-choice layout the dialog owns the cursor, so g is read back from it
                // every frame.
                g = n.dialogCursor();
                result = r == kDialogFirst || r == kDialogSecond ? 1 : r == kDialogCancel ? -1 : 0;
            }
            if (frame == 45 && fixture.hover >= 0) g = static_cast<int>(fixture.hover);
            if (frame == 90 && fixture.choose >= 0) {
                g = Valid(static_cast<int>(fixture.choose)) ? static_cast<int>(fixture.choose) : g;
                result = 1;
            }
            // Choosing only starts the closing; the loop keeps drawing until the dialog reports
            // its end or the frame limit runs out.
            if (result == 1 && Valid(g) && installed[g]) {
                n.dialogClose();
                chosen = true;
            } else if (result == 1) {
                // A missing profile cannot be chosen: the highlight stays where it was.
                g = Valid(before) && installed[before] ? before : g;
                n.dialogRefuse(g);
                n.playSe(1, 2);
            } else if (result == -1) {
                n.exit(ExitStatus::Ok);
            }
            if (g != before && Valid(g)) n.say(kHoverLines[g]);
        }
        n.menuPage(kPickerPage);
        n.dialogDraw();
        const int alpha = n.dialogTextAlpha();
        n.profileMenuSet(1, g, alpha);
        // Set before the lines are drawn, because original_line reads it to pick the colour.
        sEmphasizedLine = Valid(g) ? g + 1 : -1;
        if (three) {
            original_line(0, kTitles[Valid(g) ? g : 1], 256, 198, F32(0x3F933333), F32(0x3FE00000), 376, alpha);
            const int shown = installed[0] + installed[1] + installed[2];
            static const int kX3[kProfiles] = {128, 256, 384};
            static const int kX2[2] = {176, 336};
            int slot = 0;
            for (int p = 0; p < kProfiles; p++) {
                if (!installed[p]) continue;
                // Two installed profiles use the closer pair of columns: 0 and 2 land at 176 and
                // 336. Their line numbers stay 1 and 3, so emphasis follows the profile, not the
                // column.
                const int x = shown == 3 ? kX3[p] : kX2[slot < 2 ? slot : 1];
                original_line(p + 1, kNames[p], x, 282, F32(0x3F59999A), F32(0x3FC00000), 112, alpha);
                slot++;
            }
        } else {
            // Both names are written in the highlighted language, so they change as the cursor
            // moves.
            const bool english = g == 1;
            original_line(0, kTitles[english ? 1 : 0], 256, 210, F32(0x3F99999A), F32(0x3FECCCCD), 416, alpha);
            original_line(1, english ? "Spanish" : "Espa\xF1ol", 156, 307, F32(0x3F733333), F32(0x3FCCCCCD), 100,
                          alpha);
            original_line(2, english ? "English" : "Ingl\xE9s", 357, 307, F32(0x3F733333), F32(0x3FCCCCCD), 100,
                          alpha);
        }
        n.fontFlush();
        n.menuPage(0);
        n.fadeDraw();
        n.endFrame();
        // Falls between the test hover at frame 45 and the test choice at 90, so the capture shows
        // the hovered state.
        if (frame == 60 && fixture.capture) n.capture(1);
        // The counter advances only after a choice and while the dialog is still open, because of
        // the short-circuit tests.
        if (chosen && (n.dialogClosed() || ++closing > kCloseFrames)) break;
    }
    return g;
}
}  // namespace

const char *PortLanguage_Line(int line) { return line >= 0 && line < kPickerLines ? sLines[line] : ""; }
int PortLanguage_EmphasizedLine() { return sEmphasizedLine; }

// Returns 0 at once when no prompt is wanted. Otherwise it runs the picker, stores the locale and
// returns the result of bootLanguageChosen.
int PortLanguage_Run() {
    const FirstRunNeighbours &n = FirstRun_Neighbours();
    int g = n.profile();
    if (!n.profilePrompt()) return 0;
    bool installed[kProfiles];
    for (int p = 0; p < kProfiles; p++) installed[p] = n.profileAvailable(p) != 0;
    // Profile 2 alone decides the layout: without it the two-choice dialog is used.
    const bool three = installed[2];
    for (;;) {
        g = Pick(n, three, installed, g);
        n.profileMenuSet(0, g, 0);
        n.pickerDialogClear();
        sEmphasizedLine = -1;
        n.resetBuffers();
        // If the profile is not accepted the picker opens again, starting on that same choice. Its
        // page, dialog and emphasis have already been reset by then.
        if (n.profileChoose(g)) break;
    }
    // Spanish also gets "en" here; only profile 2 has a locale of its own.
    const char *locale = g == 2 ? "pt-BR" : "en";
    n.saveTranslation(locale);
    const int result = n.bootLanguageChosen();
    n.uiLanguageChosen(locale);
    return result;
}

// Stores the line for PortLanguage_Line and prints it. A line number out of range does neither.
void original_line(int line, const char *text, int x, int y, f32 scaleX, f32 scaleY, int maxWidth, int alpha) {
    if (line < 0 || line >= kPickerLines) return;
    // The copy is bounded by the line buffer whatever the text's length.
    // (A loop, not strnlen: an optimised build warns that the bound passes a short literal.)
    size_t len = 0;
    while (len < kPickerLineChars && text[len]) len++;
    std::memcpy(sLines[line], text, len);
    sLines[line][len] = 0;
    Font_PushStyle();
    Font_SetAlign(1);
    Font_SetScale(kOne);
    Font_SetScaleXY(scaleX, scaleY);
    const int width = Font_MeasureWidthEx(sLines[line], kFontStr8, scaleX);
    // Narrows only the horizontal scale: a width of 500 against a limit of 376 turns 1.0 into
    // 0.752. The scale must be set again afterwards to take effect.
    if (width > maxWidth && width > 0) scaleX = scaleX * f32::fromInt(maxWidth) / f32::fromInt(width);
    Font_SetScaleXY(scaleX, scaleY);
    Font_SetShadowMode(2);
    Font_SetShadowOffset(1, 2);
    // Half the text's alpha, so the shadow fades together with the line.
    Font_SetShadowColorRGBA(0x20, 0x20, 0x20, alpha / 2);
    if (line == sEmphasizedLine)
        Font_SetColorRGBA(255, 230, 96, alpha);
    else
        Font_SetColorRGBA(255, 255, 255, alpha);
    Font_PrintAsciiAt(x, y, sLines[line]);
    Font_PopStyle();
}

// The setup window's four pages: choice, progress, done and error.
#include <SDL3/SDL_misc.h>
#include <SDL3/SDL_timer.h>
#include <imgui.h>

#include <cfloat>
#include <cstdio>

#include "launcher/install_worker.h"
#include "launcher/installed.h"
#include "launcher/language_pack.h"
#include "launcher/setup_failures.h"
#include "launcher/setup_steps.h"
#include "launcher/setup_ui.h"
#include "launcher/setup_window.h"
#include "port/a11y/ui_a11y.h"

namespace setup {
namespace {
const ImVec4 kDim(0.60f, 0.63f, 0.70f, 1.0f);
const ImVec4 kRed(0.93f, 0.36f, 0.33f, 1.0f);
// The page shows and opens this constant address; the run's "@github" line supplies only the code,
// not the place to enter it.
const char kDeviceLoginUrl[] = "https://github.com/login/device";

// The text goes through "%s" because TextWrapped takes a format string: a '%' inside a message
// would otherwise be read as a conversion.
void Dim(const char *text) {
    ImGui::PushStyleColor(ImGuiCol_Text, kDim);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void Red(const char *text) {
    ImGui::PushStyleColor(ImGuiCol_Text, kRed);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// What is installed, asked at most once a second: the check may read the installed programs.
struct Installed {
    bool any = false, spanish = false, english = false;
};
// A root change asks again at once; otherwise the answer may be up to a second old, so a language
// just installed can take that long to show on the page. With no root every field stays false.
Installed InstalledNow() {
    static Installed cached;
    static std::uint64_t at;
    static std::string root;
    std::uint64_t now = now_ms();
    if (at == 0 || now - at >= 1000 || root != ui.root) {
        // Zero in `at` means "not asked yet", so a clock reading of 0 is stored as 1.
        at = now ? now : 1;
        root = ui.root;
        cached = {};
        if (!ui.root.empty()) {
            cached.any = Native_Installed(ui.root);
            cached.spanish = Native_SpanishInstalled(ui.root);
            cached.english = Native_EnglishInstalled(ui.root);
        }
    }
    return cached;
}
}  // namespace

// Drawn anew each frame: it first drops choices that are not on offer, then draws the cards, which
// write installMask and installRodaPack, and then asks readiness() whether Install may be pressed.
// Dropping a choice after the cards would leave a frame with no card marked.
void page_pick() {
    const char *allFiles = tr("Todos los archivos", "All files", "Todos os arquivos");
    // The negative height leaves 58 pixels below the child for the button row, which is drawn
    // after EndChild and so stays in place while the options scroll.
    ImGui::BeginChild("installation-options", ImVec2(0, -58));
    ImVec2 start = ImGui::GetCursorPos();
    float width = ImGui::GetContentRegionAvail().x;
    heading("KRV", tr("Instalación", "Installation", "Instalação"));
    float belowHeading = ImGui::GetCursorPosY();
    // Goes back up to the heading's row to put the 230 wide language box against the right edge:
    // with 800 available it starts 570 from the left.
    ImGui::SetCursorPos(ImVec2(start.x + width - 230, start.y));
    ImGui::BeginGroup();
    Dim(tr("Idioma del instalador", "Installer language", "Idioma do instalador"));
    ImGui::SetNextItemWidth(230);
    const char *languages[] = {"Español", "English", "Português (Brasil)"};
    ImGui::Combo("##interface-language", &ui.uiLanguage, languages, 3);
    ImGui::EndGroup();
    float belowCombo = ImGui::GetCursorPosY();
    ImGui::SetCursorPos(ImVec2(start.x, belowHeading > belowCombo ? belowHeading : belowCombo));

    ImGui::PushFont(ImGui::GetFont(), 22.0f);
    ImGui::TextUnformatted(tr("Elegí el idioma del juego", "Choose the game language", "Escolha o idioma do jogo"));
    ImGui::PopFont();
    float card = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
    // Only what this build can install is offered; a choice no card shows is dropped. "Both" needs
    // the other language installed already or a language pack this build knows.
    const Installed inst = InstalledNow();
    // One available pack is enough, as the ISO brings the other language.
    const bool packs = LanguagePack_Available(false) || LanguagePack_Available(true);
    const bool offerBoth = inst.spanish || inst.english || packs;
    const bool offerRoda = Native_PackInstallable(SetupPack::Portuguese);
    const bool offerTextures = ui.release && Native_PackInstallable(SetupPack::Textures);
    // installMask is left as it was: the Portuguese card set it to 2, so the choice falls back to
    // English.
    if (ui.installRodaPack && !offerRoda) ui.installRodaPack = false;
    if (ui.installMask == 3 && !offerBoth) ui.installMask = 1;
    if (!offerTextures) ui.installTexturePack = false;
    bool roda = ui.installRodaPack;
    // `mask` adds up 1 for Spanish and 2 for English, so 3 is both. `roda` tells the Portuguese
    // card from the English one; they share mask 2 because Portuguese needs the English data.
    struct Card {
        const char *id, *label, *description;
        int mask;
        bool roda;
    };
    const Card cards[] = {
        {"spanish", tr("Español", "Spanish", "Espanhol"),
         tr("Textos y voces en español.", "Spanish text and audio.", "Textos e vozes em espanhol."), 1, false},
        {"english", tr("Inglés", "English", "Inglês"),
         tr("Textos y voces en inglés.", "English text and audio.", "Textos e vozes em inglês."), 2, false},
        {"both", tr("Español e inglés", "Spanish + English", "Espanhol e inglês"),
         tr("Instala ambos perfiles de idioma.", "Installs both language profiles.",
            "Instala os dois perfis de idioma."),
         3, false},
        {"roda", "Português (Brasil)",
         tr("Textos en portugués de Brasil.", "Brazilian Portuguese text.", "Textos em português do Brasil."), 2, true},
    };
    int shown = 0;
    for (const Card &c : cards) {
        if ((c.roda && !offerRoda) || (c.mask == 3 && !offerBoth)) continue;
        // While Portuguese is chosen no other card is marked, although mask 2 matches the English
        // card too.
        bool chosen = c.roda ? roda : !roda && ui.installMask == c.mask;
        // Counts the cards drawn, not the table's entries, so hidden cards leave no hole: without
        // "both", Spanish and English share the first row and Portuguese starts the second.
        if (shown++ % 2) ImGui::SameLine();
        if (language_choice(c.id, c.label, c.description, chosen, card)) {
            ui.installMask = c.mask;
            ui.installRodaPack = c.roda;
        }
    }
    if (ui.installRodaPack) {
        Dim(
            tr("El paquete PT-BR se descarga y verifica automáticamente. Si elegís una ISO latina, se agregan los "
               "datos ingleses necesarios.",
               "The PT-BR pack downloads and verifies automatically. If you select a Spanish ISO, setup adds the "
               "required English data.",
               "O pacote PT-BR é baixado e verificado automaticamente. Se você selecionar uma ISO em espanhol, o "
               "instalador adicionará os dados em inglês necessários."));
        Dim("Português (Brasil) v1.2  •  59.1 MB");
    } else if (ui.installMask == 3 && packs && !inst.spanish && !inst.english) {
        Dim(tr("El otro idioma se descarga como paquete de idioma y se suma al de tu ISO.",
               "The other language is downloaded as a language pack and added to your ISO's.",
               "O outro idioma é baixado como pacote de idioma e somado ao da sua ISO."));
    } else if (ui.installMask == 3) {
        // Reached only with a language already installed: with none installed and no packs, mask 3
        // was reset to 1 above.
        Dim(tr("El otro idioma ya está instalado; la ISO agrega el suyo.",
               "The other language is already installed; your ISO adds its own.",
               "O outro idioma já está instalado; a ISO adiciona o seu."));
    } else {
        Dim(tr("Se instala un solo idioma y el juego inicia directamente en él.",
               "Installs one language; the game starts directly in it.",
               "Instala um idioma; o jogo inicia diretamente nele."));
    }
    if (offerTextures) {
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::Separator();
        ImGui::TextUnformatted(tr("Paquetes adicionales", "Additional packs", "Pacotes adicionais"));
        ImGui::Checkbox(tr("KRV HD v1.0 Light (2,54 GB)", "KRV HD v1.0 Light (2.54 GB)", "KRV HD v1.0 Light (2,54 GB)"),
                        &ui.installTexturePack);
        Dim(tr("Descarga e instalación automáticas desde GitHub.", "Downloads and installs automatically from GitHub.",
               "Download e instalação automáticos pelo GitHub."));
    }

    // "Both" counts as not installed even when both languages are; Portuguese has mask 2 and so
    // asks for English.
    bool chosenInstalled = ui.installMask == 2 ? inst.english : ui.installMask == 1 ? inst.spanish : false;
    // Worked out before the path field is drawn, so a path typed in this frame changes the
    // messages and the Install button in the next one.
    Readiness ready = readiness(inst.any, chosenInstalled);
    if (ready.missingSource)
        Red(tr("Seleccioná una ISO compatible de KRV o una instalación existente.",
               "Select a supported KRV ISO or an existing installation.",
               "Selecione uma ISO compatível de KRV ou use uma instalação existente."));
    const char *label = tr("Tu ISO de KRV B14 Rev2", "Your KRV B14 Rev2 ISO", "Sua ISO de KRV B14 Rev2");
    ImGui::TextUnformatted(label);
    const char *choose = tr("Elegir ISO", "Choose ISO", "Selecionar ISO");
    float button = ImGui::CalcTextSize(choose).x + 24;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - button - ImGui::GetStyle().ItemSpacing.x);
    // ImGui edits ui.iso in place and keeps it within its size, terminator included. "##iso" gives
    // the field an id without visible text, so the label is passed to UiA11y_Field separately.
    ImGui::InputTextWithHint("##iso", tr("Seleccionar archivo…", "Select file…", "Selecionar arquivo…"), ui.iso,
                             sizeof ui.iso);
    UiA11y_Field(label, ui.iso);
    ImGui::SameLine();
    if (ImGui::Button(choose, ImVec2(button, 0))) open_file_dialog(allFiles);
    if (ready.missingFile)
        Red(tr("No se encuentra ese archivo.", "That file could not be found.", "O arquivo não foi encontrado."));
    if (ready.existingNote)
        Dim(tr("Se usará la instalación actual.", "Your existing installation will be used.",
               "Sua instalação atual será utilizada."));
    // A greyed Install always says why.
    if (ready.blocked == Blocked::NoFolder) Red(blocked_text(ready.blocked));
    else if (ready.blocked != Blocked::None) Dim(blocked_text(ready.blocked));
    ImGui::EndChild();

    bottom_row(2);
    if (big_button(tr("Cerrar", "Close", "Fechar"), false, true)) ui.quit = true;
    ImGui::SameLine();
    // The last argument enables the button, so start_install runs from here only when readiness()
    // allows it.
    if (big_button(tr("Instalar", "Install", "Instalar"), true, ready.ready)) start_install();
}

// githubCode picks the view: while it holds text the page asks for the GitHub login, and a valid
// "@package" line clears it, which brings the percentage back. The page does not leave by itself;
// poll_run changes it when the run ends.
void page_progress() {
    ImGui::Dummy(ImVec2(0, 70));
    if (!ui.githubCode.empty()) {
        heading(tr("Conectar con GitHub", "Connect to GitHub", "Conectar ao GitHub"),
                tr("Autorizá tu cuenta para descargar el idioma.", "Authorize your account to download the language.",
                   "Autorize sua conta para baixar o idioma."));
        // The word "login" in place of a code leaves just the heading: no code, address or button.
        if (ui.githubCode != "login") {
            if (shown_user_code(ui.githubCode)) {
                ImGui::PushFont(ImGui::GetFont(), 36.0f);
                ImGui::TextUnformatted(ui.githubCode.c_str());
                ImGui::PopFont();
            }
            ImGui::TextUnformatted(kDeviceLoginUrl);
            if (ImGui::Button(tr("Abrir GitHub", "Open GitHub", "Abrir GitHub"))) SDL_OpenURL(kDeviceLoginUrl);
        }
    } else {
        // The texture pack's download reports package percentages too, but it is no language pack.
        const StepRow *running = running_row();
        const bool languagePack = ui.package && !(running && SetupStep_Of(running->name) == SetupStep::TexturePack);
        heading(languagePack
                    ? tr("Instalando paquete de idioma", "Installing language pack", "Instalando o pacote de idioma")
                    : tr("Instalando KRV", "Installing KRV", "Instalando KRV"),
                "");
        double percent = overall_percent();
        ImGui::PushFont(ImGui::GetFont(), 44.0f);
        ImGui::Text("%.1f%%", percent);
        ImGui::PopFont();
        ImGui::Dummy(ImVec2(0, 18));
        // ImGui takes a fraction, so 42.5 percent becomes 0.425. The width -FLT_MIN stretches the
        // bar to the right edge, and the empty overlay suppresses ImGui's own percentage text.
        ImGui::ProgressBar(static_cast<float>(percent / 100), ImVec2(-FLT_MIN, 16), "");
        ImGui::Dummy(ImVec2(0, 18));
        const char spinner[] = {'|', '/', '-', '\\'};
        // Each sign stays for 150 ms and a full turn takes 600: at 1,000 ms the index is 6 % 4 =
        // 2, the '-'.
        ImGui::Text("%c  %s", spinner[(SDL_GetTicks() / 150) % 4], caption());
        if (const StepRow *row = running_row()) {
            if (row->filesTotal != 0) {
                // The translations are format strings here: each must keep two %u, done before
                // total.
                ImGui::Text(
                    tr("%u de %u archivos verificados", "%u of %u files verified", "%u de %u arquivos verificados"),
                    row->filesDone, row->filesTotal);
                if (row->bytesTotal != 0) {
                    char mib[64];
                    snprintf(mib, sizeof mib, "%.1f / %.1f MiB", row->bytesDone / 1048576.0,
                             row->bytesTotal / 1048576.0);
                    Dim(mib);
                }
            }
        }
        std::uint64_t seconds = ui.runStart ? (now_ms() - ui.runStart) / 1000 : 0;
        char elapsed[96];
        // Minutes are not folded into hours: 3,725 seconds shows as 62:05.
        snprintf(elapsed, sizeof elapsed,
                 tr("Tiempo transcurrido: %02u:%02u", "Elapsed time: %02u:%02u", "Tempo decorrido: %02u:%02u"),
                 static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
        Dim(elapsed);
    }
    bottom_row(1);
    if (big_button(tr("Cancelar", "Cancel", "Cancelar"), false, true)) {
        // Only asks the worker to stop; the page changes when poll_run sees the run end. The code
        // is stored now so that the error page has a reason if no "@stopped" line arrives; one
        // that does arrive replaces it.
        Native_Cancel();
        ui.error = SetupFailure_Code(SetupFailure::InstallCancelled);
    }
}

void page_done() {
    ImGui::Dummy(ImVec2(0, 75));
    if (ui.textureMaintenance) {
        heading(tr("Texturas actualizadas", "Textures updated", "Texturas atualizadas"), "KRV HD v1.0 Light (2.54 GB)");
    } else {
        // Portuguese is tested first because it carries mask 2 and would otherwise be announced as
        // English.
        const char *text =
            ui.installRodaPack
                ? tr("Português (Brasil) instalado.", "Portuguese (Brazil) installed.", "Português (Brasil) instalado.")
            : ui.installMask == 3
                ? tr("Español e inglés instalados.", "Spanish and English installed.", "Espanhol e inglês instalados.")
            : ui.installMask == 2 ? tr("Inglés instalado.", "English installed.", "Inglês instalado.")
                                  : tr("Español instalado.", "Spanish installed.", "Espanhol instalado.");
        heading(tr("KRV está listo", "KRV is ready", "KRV está pronto"), text);
    }
    if (ui.installRodaPack)
        ImGui::TextWrapped("%s", tr("Português (Brasil) instalado y disponible en Idioma del juego.",
                                    "Português (Brasil) installed and available under Game language.",
                                    "Português (Brasil) instalado e disponível em Idioma do jogo."));
    if (ui.installTexturePack || ui.textureMaintenance)
        ImGui::TextWrapped("%s", tr("El paquete HD está en la carpeta textures.",
                                    "The HD pack is in the textures folder.", "O pacote HD está na pasta textures."));
    bottom_row(2);
    if (big_button(tr("Volver", "Back", "Voltar"), false, true)) ui.page = kPagePick;
    ImGui::SameLine();
    if (big_button(tr("Jugar", "Play", "Jogar"), true, true)) play_game();
}

// Either branch adds two buttons to "View log", which makes the 3 that bottom_row is told. Texture
// maintenance offers a retry instead of Back, and lets the game start without the update.
void page_error() {
    heading(tr("Instalación detenida", "Installation stopped", "Instalação interrompida"), error_message());
    bottom_row(3);
    // The path is joined without a separator, so ui.root has to end with one.
    if (big_button(tr("Ver registro", "View log", "Ver registro"), false, true))
        SDL_OpenURL(("file://" + ui.root + "mko/setup/install.log").c_str());
    ImGui::SameLine();
    if (!ui.textureMaintenance) {
        if (big_button(tr("Volver", "Back", "Voltar"), true, true)) ui.page = kPagePick;
        ImGui::SameLine();
        if (big_button(tr("Cerrar", "Close", "Fechar"), false, true)) ui.quit = true;
    } else {
        if (big_button(tr("Reintentar", "Retry", "Tentar novamente"), true, true)) start_texture_update();
        ImGui::SameLine();
        // play_game starts only the release's own game program, whichever name the page offers.
        if (big_button(tr("Jugar sin actualizar", "Play without updating", "Jogar sem atualizar"), false, true)) {
            ui.launcher = ui.root + "Zarnoth";
            play_game();
        }
    }
}

}  // namespace setup

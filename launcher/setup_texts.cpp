// What the setup pages show, apart from drawing: the overall percentage, the caption, the error
// message and the readiness of the choice page, in the three window languages.
#include <cstring>
#include <iterator>
#include <string>

#include "launcher/setup_failures.h"
#include "launcher/setup_steps.h"
#include "launcher/setup_ui.h"

namespace setup {

// Hands back one of its three arguments unchanged, so the result lives exactly as long as the text
// passed in; the callers here pass literals, which last for the whole process.
const char *tr(const char *es, const char *en, const char *pt) {
    return ui.uiLanguage == 1 ? en : ui.uiLanguage == 2 ? pt : es;
}

namespace {
// A step's share of the overall percentage.
int Weight(SetupStep step) {
    // Weights are relative, not percentages: overall_percent divides by their sum over the rows
    // present. Rows for the disc image (2), game data (90), native tables (3) and self-test (5)
    // add up to 100, so game data moves the bar by 90 points; add a language package (90) and its
    // share falls to 90 of 190.
    switch (step) {
    case SetupStep::GameData:
    case SetupStep::ScriptGameData:
    case SetupStep::LanguagePackage:
    case SetupStep::EnglishLanguage: return 90;
    case SetupStep::DiscImage:
    case SetupStep::ScriptDiscImage: return 2;
    case SetupStep::NativeDataTables:
    case SetupStep::ExecutableData: return 3;
    case SetupStep::Build: return 30;
    // Both self-tests, the texture and Portuguese packs, the European languages, the requirements
    // and Other land here, so a row with an unlisted name still counts in the sum.
    default: return 5;
    }
}
}  // namespace

double overall_percent() {
    // A filled launcher is the one way to reach 100, because the weighted result at the end is
    // capped below it.
    if (!ui.launcher.empty()) return 100;
    double done = 0, sum = 0;
    for (const StepRow &row : ui.rows) {
        double w = Weight(SetupStep_Of(row.name));
        sum += w;
        // Done and skipped rows count in full whatever their fraction; waiting, running and failed
        // rows count by fraction, so a failed row keeps what it had reached. A finished disc image
        // (2 of 2) and game data at 0.5 (45 of 90) give 47 of 92, about 51.1 percent.
        done += row.state == 2 || row.state == 3 ? w : w * row.fraction;
    }
    // Leaves before the division: with no rows both sums are 0 and the quotient would be NaN.
    if (ui.rows.empty() || sum <= 0) return 0;
    double p = done * 100 / sum;
    // When every row is finished the quotient is 100, and the cap holds the bar at 99.9 until
    // launcher is filled.
    return p < 0 ? 0 : p > 99.9 ? 99.9 : p;
}

const char *caption() {
    const StepRow *row = running_row();
    // With no running row the step is Other, which ends in the general preparing text unless the
    // activity word picks a caption first.
    const SetupStep step = row ? SetupStep_Of(row->name) : SetupStep::Other;
    const std::string &a = ui.activity;
    // The activity word outranks the step: while it is one of the words tested here, the running
    // row matters only for "download". An empty or unknown word falls through to the switch on the
    // step.
    if (a == "finalize") return tr("Guardando la instalación", "Saving installation", "Salvando a instalação");
    if (a == "extract")
        return tr("Extrayendo y verificando archivos", "Extracting and verifying files",
                  "Extraindo e verificando os arquivos");
    if (a == "download") {
        // One activity word serves two kinds of download, so the running row tells them apart.
        // Anything but a running texture row, even no row at all, gets the language pack text.
        if (step == SetupStep::TexturePack)
            return tr("Descargando texturas HD", "Downloading HD textures", "Baixando texturas HD");
        return tr("Descargando paquete de idioma", "Downloading language pack", "Baixando o pacote de idioma");
    }
    if (a == "verify-package") return tr("Verificando la descarga", "Verifying download", "Verificando o download");
    if (a == "unpack")
        return tr("Extrayendo paquete de idioma", "Extracting language pack", "Extraindo o pacote de idioma");
    if (a == "texture-copy")
        return tr("Instalando el paquete de texturas HD", "Installing the HD texture pack",
                  "Instalando o pacote de texturas HD");
    if (a == "roda-unpack")
        return tr("Instalando Português (Brasil)", "Installing Português (Brasil)", "Instalando Português (Brasil)");
    switch (step) {
    case SetupStep::DiscImage:
    case SetupStep::ScriptDiscImage:
        return tr("Verificando ISO de KRV", "Verifying KRV ISO", "Verificando a ISO de KRV");
    case SetupStep::NativeDataTables:
    case SetupStep::ExecutableData:
        return tr("Preparando datos del juego", "Preparing game data", "Preparando os dados do jogo");
    case SetupStep::SelfTest:
    case SetupStep::ScriptSelfTest:
        return tr("Comprobando que el juego funcione", "Checking the game installation",
                  "Verificando a instalação do jogo");
    case SetupStep::Build: return tr("Compilando el juego", "Building the game", "Compilando o jogo");
    case SetupStep::GameData:
    case SetupStep::ScriptGameData:
        return tr("Extrayendo archivos del juego", "Extracting game files", "Extraindo os arquivos do jogo");
    // The language, texture and Portuguese pack steps have no case of their own: they show this
    // text until an activity word names what they are doing.
    default: return tr("Preparando instalación", "Preparing installation", "Preparando a instalação");
    }
}

namespace {
// The words for each failure code, in the window's three languages. Every code of
// SETUP_FAILURE_LIST has its row: a user never sees a code word.
struct FailureText {
    SetupFailure failure;
    const char *es, *en, *pt;
};
// failure_text searches this by id, so the order of the rows is free. SetupFailure::Other has no
// row, which is why looking it up gives null.
constexpr FailureText kFailureTexts[] = {
    {SetupFailure::IsoRequired, "Elegí una ISO de KRV del idioma que querés instalar.",
     "Choose a KRV ISO in the language you want to install.",
     "Selecione uma ISO de KRV no idioma que deseja instalar."},
    {SetupFailure::InstallCancelled, "Instalación cancelada.", "Installation cancelled.", "Instalação cancelada."},
    {SetupFailure::InstallStateFailed,
     "No se pudo guardar el estado de la instalación. Revisá que la carpeta del juego se pueda escribir.",
     "The installation's state could not be saved. Check that the game's folder is writable.",
     "Não foi possível salvar o estado da instalação. Confira se a pasta do jogo permite gravação."},
    {SetupFailure::InstallFailed,
     "La instalación se detuvo. El motivo está en el registro (Ver registro).",
     "The installation stopped. The reason is in the log (View log).",
     "A instalação foi interrompida. O motivo está no registro (Ver registro)."},
    {SetupFailure::LanguageIsoMismatch,
     "La ISO no corresponde al idioma elegido. Elegí la ISO latina o inglesa correcta.",
     "The ISO does not match the selected language. Choose the matching Spanish or English ISO.",
     "A ISO não corresponde ao idioma escolhido. Selecione a ISO correta em espanhol ou inglês."},
    {SetupFailure::LanguageVerifyFailed, "La descarga no se pudo verificar. Volvé a intentarlo.",
     "The download could not be verified. Try again.", "Não foi possível verificar o download. Tente novamente."},
    {SetupFailure::LanguageDownloadIncomplete, "La descarga del paquete de idioma quedó incompleta. Volvé a intentarlo.",
     "The language pack download is incomplete. Try again.",
     "O download do pacote de idioma ficou incompleto. Tente novamente."},
    {SetupFailure::PublicDownloadToolMissing,
     "No se pudo iniciar la descarga segura. Revisá la instalación de curl o elegí un paquete local.",
     "The secure download could not start. Check that curl is installed or choose a local package.",
     "Não foi possível iniciar o download seguro. Confira se curl está instalado ou selecione um "
     "pacote local."},
    {SetupFailure::PublicDownloadFailed,
     "No se pudo descargar el paquete. Revisá la conexión o elegí un archivo local.",
     "The package could not be downloaded. Check your connection or choose a local file.",
     "Não foi possível baixar o pacote. Confira a conexão ou selecione um arquivo local."},
    {SetupFailure::GithubHelperMissing,
     "Falta un archivo del instalador. Descomprimí la versión completa en una carpeta y abrí Zarnoth-setup desde "
     "ahí.",
     "An installer file is missing. Unpack the whole release into one folder and start Zarnoth-setup from there.",
     "Falta um arquivo do instalador. Descompacte a versão inteira em uma pasta e abra o Zarnoth-setup a partir "
     "dela."},
    {SetupFailure::RodaRequiresEnglish, "El paquete portugués requiere los datos ingleses de KRV.",
     "The Portuguese pack requires the English KRV data.", "O pacote em português requer os dados de KRV em inglês."},
    {SetupFailure::RodaArchiveInvalid, "El ZIP de Português (Brasil) está incompleto o no es compatible.",
     "The Português (Brasil) ZIP is incomplete or unsupported.",
     "O ZIP de Português (Brasil) está incompleto ou não é compatível."},
    {SetupFailure::TexturePackInvalid, "La descarga del paquete HD está incompleta o dañada. Volvé a intentarlo.",
     "The HD texture pack download is incomplete or damaged. Try again.",
     "O download do pacote HD está incompleto ou corrompido. Tente novamente."},
    {SetupFailure::LanguagePackUnavailable,
     "Este instalador no descarga el otro idioma. Instalá primero la ISO del otro idioma y después elegí ambos.",
     "This setup program cannot download the other language. Install the other language's ISO first, then choose "
     "both.",
     "Este instalador não baixa o outro idioma. Instale primeiro a ISO do outro idioma e depois escolha os dois."},
    {SetupFailure::RodaPackUnavailable, "Este instalador no puede instalar Português (Brasil).",
     "This setup program cannot install Português (Brasil).",
     "Este instalador não pode instalar o Português (Brasil)."},
    {SetupFailure::TexturePackUnavailable, "Este instalador no puede instalar el paquete de texturas HD.",
     "This setup program cannot install the HD texture pack.",
     "Este instalador não pode instalar o pacote de texturas HD."},
};
// Each entry of the list expands to +1, so three entries would make 0 +1 +1 +1 = 3; the count
// follows the list with no number to update by hand.
constexpr size_t kFailureCodes = 0
#define SETUP_FAILURE_ONE(id, code) +1
    SETUP_FAILURE_LIST(SETUP_FAILURE_ONE)
#undef SETUP_FAILURE_ONE
    ;
// Adding a code to the list without a row above stops the build. Only the counts are compared, so
// the id in each row has to be right by itself.
static_assert(std::size(kFailureTexts) == kFailureCodes, "every failure code has its words");

// Takes the language as an argument where tr reads ui.uiLanguage, so failure_text and stop_text do
// not depend on the window's state. A language other than 1 or 2 gives Spanish.
const char *Pick(int language, const char *es, const char *en, const char *pt) {
    return language == 1 ? en : language == 2 ? pt : es;
}

// A word of capitals, digits and underscores: a code this build has no words for.
bool LooksLikeCode(const std::string &message) {
    // Without this test an empty message would pass the loop with nothing to reject and count as a
    // code.
    if (message.empty()) return false;
    // One character outside the set makes the message a sentence: "DISK_ERR_7" is a code, "Disk
    // full" is not, because of its lower-case letters and its space.
    for (char c : message)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}
}  // namespace

const char *failure_text(SetupFailure failure, int language) {
    for (const FailureText &t : kFailureTexts)
        if (t.failure == failure) return Pick(language, t.es, t.en, t.pt);
    // stop_text takes null as the sign to go on to its less specific texts.
    return nullptr;
}

std::string stop_text(const std::string &message, int language) {
    // The most specific text is tried first. A code that has a row ends here; a message that finds
    // none goes on, where "Disk full" is kept as a second line under the lead and "DISK_ERR_7" is
    // replaced by the general hint.
    if (const char *text = failure_text(SetupFailure_Of(message), language)) return text;
    // A sentence is the real reason, said by the step that stopped (in English): shown under the
    // page language's lead instead of the general hint.
    if (!message.empty() && !LooksLikeCode(message))
        return std::string(Pick(language, "No se pudo completar la instalación.", "Installation could not complete.",
                                "Não foi possível concluir a instalação.")) +
               "\n" + message;
    // The message itself is dropped here, so an unknown code word does not reach the page.
    return Pick(language,
                "No se pudo completar la instalación. Revisá el archivo ISO, la conexión y el espacio disponible.",
                "Installation could not complete. Check the ISO, your connection and available disk space.",
                "Não foi possível concluir a instalação. Confira a ISO, a conexão e o espaço disponível no disco.");
}

const char *error_message() {
    // Static storage keeps the characters alive after the return. Each call overwrites them, so
    // the pointer holds only until the next call and must not be kept from one language or error
    // to another.
    static std::string shown;
    // Values other than 1 and 2 become 0, which gives the same Spanish fallback as tr.
    shown = stop_text(ui.error, ui.uiLanguage == 1 || ui.uiLanguage == 2 ? ui.uiLanguage : 0);
    return shown.c_str();
}

bool shown_user_code(const std::string &code) {
    // The length is tested before the characters, and 16 is still accepted. "ABCD-1234" passes;
    // the same code in lower case, or with an underscore or a space, is refused by the loop below.
    if (code.empty() || code.size() > 16) return false;
    for (char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

Readiness readiness(bool installed, bool chosenInstalled) {
    Readiness r;
    // The path is a fixed character array, so a zero first byte means that no image was chosen.
    bool given = ui.iso[0] != 0;
    bool found = given && file_exists(ui.iso);
    // The Portuguese pack needs game data from somewhere; this is set when there is neither an
    // installation nor an existing image file to supply it.
    r.missingSource = ui.installRodaPack && !installed && !found;
    r.missingFile = given && !found;
    // A given path decides alone, even when the game is installed: a wrong path keeps ready false,
    // and missingFile explains it, so blocked stays None.
    if (given) {
        r.ready = found;
    } else if (installed) {
        r.existingNote = true;
        // With no image, the installation is enough for the Portuguese pack, for both languages
        // (mask 3) or for a language already present. Mask 2 without the pack and with
        // chosenInstalled false leaves ready false and reports LanguageMissing.
        r.ready = ui.installRodaPack || ui.installMask == 3 || chosenInstalled;
        if (!r.ready) r.blocked = Blocked::LanguageMissing;
    } else if (!r.missingSource) {
        // Skipped when missingSource is set, since that flag has its own message above the row and
        // a second one would repeat it.
        r.blocked = Blocked::NoImage;
    }
    // Without a folder to install into nothing else matters: that is the reason shown.
    if (ui.root.empty()) {
        // Comes last to override the branches above. Only ready and blocked change; the missing
        // flags and existingNote keep their values.
        r.ready = false;
        r.blocked = Blocked::NoFolder;
    }
    return r;
}

const char *blocked_text(Blocked blocked) {
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a reason is added. None leaves the switch and returns null.
    switch (blocked) {
    case Blocked::NoFolder:
        return tr(
            "Para instalar, el juego tiene que estar junto a este programa: Zarnoth y Zarnoth.dat en la misma "
            "carpeta.",
            "To install, the game has to be beside this program: Zarnoth and Zarnoth.dat in the same folder.",
            "Para instalar, o jogo precisa estar ao lado deste programa: Zarnoth e Zarnoth.dat na mesma pasta.");
    case Blocked::NoImage:
        return tr("Elegí tu ISO de KRV para instalar.", "Choose your KRV ISO to install.",
                  "Escolha sua ISO de KRV para instalar.");
    case Blocked::LanguageMissing:
        return tr("Ese idioma no está instalado: elegí su ISO.", "That language is not installed: choose its ISO.",
                  "Esse idioma não está instalado: escolha a ISO dele.");
    case Blocked::None: break;
    }
    return nullptr;
}

}  // namespace setup

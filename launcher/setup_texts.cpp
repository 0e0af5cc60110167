// What the setup pages show, apart from drawing: the overall percentage, the caption, the error
// message and the readiness of the choice page, in the three window languages.
#include <cstring>

#include "launcher/setup_ui.h"

namespace setup {

const char *tr(const char *es, const char *en, const char *pt) {
    return sUiLanguage == 1 ? en : sUiLanguage == 2 ? pt : es;
}

namespace {
int Weight(const std::string &name) {
    if (name == "Game data" || name == "Datos del juego" || name == "Language package" || name == "English language")
        return 90;
    if (name == "Disc image" || name == "Imagen ISO") return 2;
    if (name == "Native data tables" || name == "Executable data") return 3;
    if (name == "Build") return 30;
    return 5;
}
}  // namespace

double overall_percent() {
    if (!sLauncher.empty()) return 100;
    double done = 0, sum = 0;
    for (const StepRow &row : sRows) {
        double w = Weight(row.name);
        sum += w;
        done += row.state == 2 || row.state == 3 ? w : w * row.fraction;
    }
    if (sRows.empty() || sum <= 0) return 0;
    double p = done * 100 / sum;
    return p < 0 ? 0 : p > 99.9 ? 99.9 : p;
}

const char *caption() {
    const StepRow *row = running_row();
    const std::string name = row ? row->name : "";
    const std::string &a = sActivity;
    if (a == "finalize") return tr("Guardando la instalación", "Saving installation", "Salvando a instalação");
    if (a == "extract")
        return tr("Extrayendo y verificando archivos", "Extracting and verifying files",
                  "Extraindo e verificando os arquivos");
    if (a == "download") {
        if (name == "Texture pack")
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
    if (name == "Disc image" || name == "Imagen ISO")
        return tr("Verificando ISO de KRV", "Verifying KRV ISO", "Verificando a ISO de KRV");
    if (name == "Native data tables" || name == "Executable data")
        return tr("Preparando datos del juego", "Preparing game data", "Preparando os dados do jogo");
    if (name == "Self-test" || name == "Prueba del juego")
        return tr("Comprobando que el juego funcione", "Checking the game installation",
                  "Verificando a instalação do jogo");
    if (name == "Build") return tr("Compilando el juego", "Building the game", "Compilando o jogo");
    if (name == "Game data" || name == "Datos del juego")
        return tr("Extrayendo archivos del juego", "Extracting game files", "Extraindo os arquivos do jogo");
    return tr("Preparando instalación", "Preparing installation", "Preparando a instalação");
}

const char *error_message() {
    const std::string &e = sError;
    if (e == "GITHUB_HELPER_MISSING")
        return tr("Falta un archivo del instalador. Extraé el ZIP completo en una carpeta y abrí Zarnoth-setup.exe.",
                  "An installer file is missing. Extract the entire ZIP into a folder and open Zarnoth-setup.exe.",
                  "Falta um arquivo do instalador. Extraia o ZIP completo em uma pasta e abra Zarnoth-setup.exe.");
    if (e == "LANGUAGE_ISO_MISMATCH")
        return tr("La ISO no corresponde al idioma elegido. Elegí la ISO latina o inglesa correcta.",
                  "The ISO does not match the selected language. Choose the matching Spanish or English ISO.",
                  "A ISO não corresponde ao idioma escolhido. Selecione a ISO correta em espanhol ou inglês.");
    if (e == "PUBLIC_DOWNLOAD_TOOL_MISSING")
        return tr("No se pudo iniciar la descarga segura. Revisá la instalación de curl o elegí un paquete local.",
                  "The secure download could not start. Check that curl is installed or choose a local package.",
                  "Não foi possível iniciar o download seguro. Confira se curl está instalado ou selecione um "
                  "pacote local.");
    if (e.compare(0, 22, "PUBLIC_DOWNLOAD_FAILED") == 0)
        return tr("No se pudo descargar el paquete. Revisá la conexión o elegí un archivo local.",
                  "The package could not be downloaded. Check your connection or choose a local file.",
                  "Não foi possível baixar o pacote. Confira a conexão ou selecione um arquivo local.");
    if (e == "ISO_REQUIRED")
        return tr("Elegí una ISO de KRV del idioma que querés instalar.",
                  "Choose a KRV ISO in the language you want to install.",
                  "Selecione uma ISO de KRV no idioma que deseja instalar.");
    if (e == "INSTALL_CANCELLED")
        return tr("Instalación cancelada.", "Installation cancelled.", "Instalação cancelada.");
    if (e == "LANGUAGE_VERIFY_FAILED")
        return tr("La descarga no se pudo verificar. Volvé a intentarlo.",
                  "The download could not be verified. Try again.",
                  "Não foi possível verificar o download. Tente novamente.");
    if (e == "RODA_REQUIRES_ENGLISH")
        return tr("El paquete portugués requiere los datos ingleses de KRV.",
                  "The Portuguese pack requires the English KRV data.",
                  "O pacote em português requer os dados de KRV em inglês.");
    if (e == "RODA_ARCHIVE_INVALID")
        return tr("El ZIP de Português (Brasil) está incompleto o no es compatible.",
                  "The Português (Brasil) ZIP is incomplete or unsupported.",
                  "O ZIP de Português (Brasil) está incompleto ou não é compatível.");
    if (e == "TEXTURE_PACK_INVALID")
        return tr("La descarga del paquete HD está incompleta o dañada. Volvé a intentarlo.",
                  "The HD texture pack download is incomplete or damaged. Try again.",
                  "O download do pacote HD está incompleto ou corrompido. Tente novamente.");
    return tr("No se pudo completar la instalación. Revisá el archivo ISO, la conexión y el espacio disponible.",
              "Installation could not complete. Check the ISO, your connection and available disk space.",
              "Não foi possível concluir a instalação. Confira a ISO, a conexão e o espaço disponível no disco.");
}

bool shown_user_code(const std::string &code) {
    if (code.empty() || code.size() > 16) return false;
    for (char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

Readiness readiness(bool installed, bool chosenInstalled) {
    Readiness r;
    bool given = sIso[0] != 0;
    bool found = given && file_exists(sIso);
    r.missingSource = sInstallRodaPack && !installed && !found;
    r.missingFile = given && !found;
    if (given) {
        r.ready = found;
    } else if (installed) {
        r.existingNote = true;
        r.ready = sInstallRodaPack || sInstallMask == 3 || chosenInstalled;
    }
    return r;
}

}  // namespace setup

// The install steps by id: the names the progress lines carry ("@step i n name") and the window
// weighs and captions. A release run's steps, then a source checkout's script steps (which name
// some of them in Spanish). A row whose name is none of these is SetupStep::Other.
#pragma once
#include <string>

#define SETUP_STEP_LIST(X)                                 \
    X(DiscImage, "Disc image")                             \
    X(GameData, "Game data")                               \
    X(NativeDataTables, "Native data tables")              \
    X(SelfTest, "Self-test")                               \
    X(LanguagePackage, "Language package")                 \
    X(EnglishLanguage, "English language")                 \
    X(EuropeanLanguages, "European languages")             \
    X(TexturePack, "Texture pack")                         \
    X(PortuguesePack, "Portuguese (Brazil) language pack") \
    X(Requirements, "Requirements")                        \
    X(ScriptDiscImage, "Imagen ISO")                       \
    X(ScriptGameData, "Datos del juego")                   \
    X(ExecutableData, "Executable data")                   \
    X(Build, "Build")                                      \
    X(ScriptSelfTest, "Prueba del juego")

enum class SetupStep {
#define SETUP_STEP_ID(id, name) id,
    SETUP_STEP_LIST(SETUP_STEP_ID)
#undef SETUP_STEP_ID
        Other,
};

// The step's name on the progress lines; "" for Other.
const char *SetupStep_Name(SetupStep step);
// The step a row's name stands for; Other when the list does not hold it.
SetupStep SetupStep_Of(const std::string &name);

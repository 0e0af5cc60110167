/*
 * Expands the step list into one table of ids and names and searches it both ways, with Other for
 * an unlisted name.
 */
#include "launcher/setup_steps.h"

#include "launcher/id_words.h"

namespace {
constexpr IdWord<SetupStep> kSteps[] = {
#define SETUP_STEP_ROW(id, name) {SetupStep::id, name},
    SETUP_STEP_LIST(SETUP_STEP_ROW)
#undef SETUP_STEP_ROW
};
}  // namespace

const char *SetupStep_Name(SetupStep step) { return IdWord_Of(kSteps, step); }

SetupStep SetupStep_Of(const std::string &name) { return IdWord_Find(kSteps, name, SetupStep::Other); }

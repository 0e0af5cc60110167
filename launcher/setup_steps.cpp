#include "launcher/setup_steps.h"

namespace {
struct StepName {
    SetupStep step;
    const char *name;
};
constexpr StepName kSteps[] = {
#define SETUP_STEP_ROW(id, name) {SetupStep::id, name},
    SETUP_STEP_LIST(SETUP_STEP_ROW)
#undef SETUP_STEP_ROW
};
}  // namespace

const char *SetupStep_Name(SetupStep step) {
    for (const StepName &s : kSteps)
        if (s.step == step) return s.name;
    return "";
}

SetupStep SetupStep_Of(const std::string &name) {
    for (const StepName &s : kSteps)
        if (name == s.name) return s.step;
    return SetupStep::Other;
}

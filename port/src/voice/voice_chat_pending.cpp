// Placeholder of voice chat's self-test run until it is built.
#include "common/exit_status.h"
#include "port/core/pending.h"
#include "port/voice/voice_chat.h"

// No voice test harness yet: nothing to run.
PENDING ExitStatus PortVoice_TestRun() { return ExitStatus::NotImplemented; }

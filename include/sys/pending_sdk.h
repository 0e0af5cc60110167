// The console SDK calls the game services use; their host versions are in sys/sdk.h now.
#pragma once
#include "sys/sdk.h"

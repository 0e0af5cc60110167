// Console SDK calls the game services use; their host versions are declared with the others.
#pragma once
#include "sys/sdk.h"

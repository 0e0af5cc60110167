// Placeholders of the game system services not built yet: start-up steps that set up nothing.
#include "port/pending.h"
#include "sys/mccard.h"

PENDING void McCard_Init() {}

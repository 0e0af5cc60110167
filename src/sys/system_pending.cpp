// Placeholders of the game system services not built yet: start-up steps that set up nothing.
#include "port/pending.h"
#include "sys/mccard.h"
#include "sys/movie.h"

PENDING void Movie_Init() {}

PENDING void McCard_Init() {}

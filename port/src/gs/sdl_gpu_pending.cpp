// Placeholder of the SDL GPU back end until it is built: not there, so the start-up goes on to
// OpenGL.
#include "gs_start.h"
#include "port/pending.h"

PENDING const GsBackend *GsVk_Backend() { return nullptr; }

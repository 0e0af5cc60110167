// The menu text engine and its button icons (their files live beside the battle's); battle code
// includes this one header for both.
#pragma once
#include "menu/font/font_icon.h"
#include "menu/font/font_text.h"

// The menu text engine and its button icons (their files live beside the battle's); battle code
// includes this one header for both.
#pragma once
#include "battle/font_icon.h"
#include "battle/font_text.h"

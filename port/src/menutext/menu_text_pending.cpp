// Placeholders of the menu text layer until it is built: no lettering or online-menu text lines;
// no texture re-rendered.
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "menutext/menu_label.h"
#include "port/core/pending.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"

PENDING unsigned MkoText_Version(unsigned) { return 0; }
PENDING unsigned char *MkoText_Pixels(unsigned, unsigned *, unsigned *, unsigned *) { return nullptr; }

// No rendered text lines yet: captions drawn with them show nothing.
PENDING int PortMko_TextId(const char *, int) { return -1; }
PENDING int PortMko_TextInfo(int, int) { return 0; }

// Placeholders of the online hub's game side until its pages are built: each page shows only its
// frame and takes only triangle (the dispatcher's fallback).
#include <cstring>

#include "menu/core/menu_families.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/core/pending.h"
#include "sys/pad.h"
#include "sys/snd.h"

// Pages not built yet: the dispatcher's fallback (triangle only, no drawing).
PENDING void Mk_PublicRoomsShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_PublicRoomsTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_RoomAccessShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_RoomAccessTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_RoomsShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_RoomsTexts() { Mk_PageFallbackTexts(); }
// The rows and views of pages not built yet: none.
PENDING s32 Mk_PageRow(s32) { return 0; }
PENDING s32 Mk_PageView(s32) { return 0; }

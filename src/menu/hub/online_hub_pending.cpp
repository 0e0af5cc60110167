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
PENDING void Mk_ReplaysUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_ReplaysShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_ReplaysTexts() { Mk_PageFallbackTexts(); }
// The ranked, profile and nickname pages' own drawing, until it lands.
PENDING void Mk_ProfileShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_ProfileTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_NicknameShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_NicknameTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_RankedShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_RankedTexts() { Mk_PageFallbackTexts(); }
PENDING const char *Mk_Help() { return ""; }
PENDING void Mk_NameWindow() {}
PENDING s32 Mk_NowPlayingCaption() { return 0; }
PENDING void Mk_Speech() {}

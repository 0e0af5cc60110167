// The in-battle menus' tests: the HUD fixture's packet buffers and common resources, a synthetic HUD
// file with menu texts and a menu texture file, the widget's sprites and sounds traced, and menus
// built in the program image.
#pragma once
#include <string>
#include <vector>

#include "battle/flow/battle_work.h"
#include "battle/hud/btl_menu.h"
#include "gfx/tex.h"
#include "hud_fixture.h"
#include "support/battle_fakes/menu_file_builder.h"
#include "sys/pad.h"

struct MenuTraceRec {
    int kind, a, x0, y0, x1, y1;
};
inline std::vector<MenuTraceRec> gMenuTrace;

class MenuTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        gMenuTrace.clear();
        BtlMenu_SetTraceForTest([](int kind, int a, int x0, int y0, int x1, int y1) {
            gMenuTrace.push_back({kind, a, x0, y0, x1, y1});
        });
        std::memset(gPad, 0, sizeof gPad);
        // The texture upload template is start-up data: a count tag, a DIRECT and one BITBLTBUF.
        savedBlt = gTexBltPacket;
        std::memset(&gTexBltPacket, 0, sizeof gTexBltPacket);
        gTexBltPacket.tag.d[0] = Dma_Tag(kDmaTagCnt, 2, 0);
        gTexBltPacket.tag.d[1] = Vif_Pair(kVifCodeNop, kVifCodeDirect | 2);
        gTexBltPacket.gif.d[0] = Gif_Tag(1, 1, 0, 1);
        gTexBltPacket.gif.d[1] = kGifAd;
        gTexBltPacket.reg = kGsBitbltbuf;
    }
    void TearDown() override {
        gTexBltPacket = savedBlt;
        BtlMenu_SetTraceForTest(nullptr);
        BtlMenu_Term();
        std::memset(gPad, 0, sizeof gPad);
        HudTest::TearDown();
    }
    // Places a HUD file with these texts (text n is HUD text n) and makes the widget's record.
    GAddr InitMenus(const std::vector<std::u16string> &texts = {u"Zero", u"One", u"Two"}) {
        built = menufile::Build(texts);
        const GAddr a = PlaceFile(built.bytes);
        BtlMenu_Init();
        return a;
    }
    static int Sounds(int id) {
        int n = 0;
        for (const MenuTraceRec &t : gMenuTrace) n += t.kind == 1 && t.a == 1 && t.x0 == id;
        return n;
    }
    static BtlMenuItem Item(int id, int type = BTL_MENU_ITEM_VALUE, int text = -100) {
        BtlMenuItem it{};
        it.text[0] = it.text[1] = static_cast<s16>(text == -100 ? id : text);
        it.id = id;
        it.type = type;
        return it;
    }
    static void MakeMenu(BtlMenu *m, BtlMenuItem *items, int count) {
        *m = BtlMenu{};
        m->items = Port_Addr(items);
        m->count = count;
        m->scale = kOne;
        m->padX = 14;
        m->padY = 12;
        m->open = -1;
    }
    // Runs a menu with no button pressed until it is active.
    static void Open(BtlMenu *m, int pad = 0) {
        for (int i = 0; i < 6; i++) BtlMenu_Update(0, nullptr, m, pad);
    }
    static int Press(BtlMenu *m, u32 buttons, int which = 0, int pad = 0) {
        gPad[pad].gamePressed = buttons;
        const int r = BtlMenu_Update(which, nullptr, m, pad);
        gPad[pad].gamePressed = 0;
        return r;
    }
    menufile::Built built;
    TexBltPacket savedBlt{};
};

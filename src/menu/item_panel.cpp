// The item panel of the fighter select screens.
#include "menu/item_panel.h"

#include "port/types.h"

namespace {
// Session state: one record per side, from Init to Term.
GamePtr<ItemPanel> gItemPanel[2];
}  // namespace

ItemPanel *ItemPanel_Get(int side) {
    if (side < 0 || side > 1) return nullptr;
    return gItemPanel[side].get();
}

void ItemPanel_ResetForTest() {
    gItemPanel[0] = {};
    gItemPanel[1] = {};
}

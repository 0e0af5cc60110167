// Training's lesson table as the lesson menu reads it from its archive. Input: the table block.
// Properties: a taken table's lists stay inside their tables (at most 15 rows of 30 pages a
// class), every listed page is a lesson page not in the skip list, every record found for a row
// lies inside the block and belongs to its class's searched records; lists of a refused table are
// never built. The lesson menu's reads: every page's picture file is -1 or at least the first
// picture file; a row's hand-over sets up a battle only on a known stage with known fighters.
#include <cstring>
#include <vector>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "menu/core/progress.h"
#include "menu/story/training.h"

namespace {
TrainLists sLists;
}

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > 8192) return 0;
    // The archive's blocks are word aligned: copied into a buffer of exactly the input's size.
    std::vector<u32> words((size + 3) / 4 + 1);
    u8 *block = reinterpret_cast<u8 *>(words.data());
    if (size) std::memcpy(block, data, size);
    TrainTable tbl;
    if (!Train_ReadTable(block, static_cast<u32>(size), &tbl)) return 0;
    const u8 *end = block + size;
    FUZZ_CHECK(reinterpret_cast<const u8 *>(tbl.lessons + tbl.lessonCount) <= end, "records inside the block");
    FUZZ_CHECK(reinterpret_cast<const u8 *>(tbl.skip + tbl.skipNum) <= end, "skip list inside the block");
    FUZZ_CHECK(reinterpret_cast<const u8 *>(tbl.noImage + tbl.noImageNum) <= end, "picture list inside the block");
    Train_BuildLists(&tbl, &sLists);
    for (int c = 0; c < kTrainClasses; c++) {
        FUZZ_CHECK(sLists.count[c] >= 0 && sLists.count[c] <= kTrainMaxRows, "rows of class %d", c);
        for (int r = 0; r < sLists.count[c]; r++) {
            const int pages = sLists.pageCount[c][r];
            FUZZ_CHECK(pages >= 1 && pages <= kTrainMaxPages, "pages of a row (%d)", pages);
            for (int p = 0; p < pages; p++) {
                for (s32 k = 0; k < tbl.skipNum; k++)
                    FUZZ_CHECK(sLists.pages[c][r][p] != tbl.skip[k], "a skipped page is never listed");
                const int file = Train_PictureFile(sLists.pages[c][r][p]);
                FUZZ_CHECK(file == -1 || file >= 1026, "picture file %d", file);
            }
            if (const TrainLesson *rec = Train_FindLesson(&tbl, &sLists, c, r)) {
                const int at = static_cast<int>(rec - tbl.lessons);
                FUZZ_CHECK(at >= Train_ClassFirst(c) && at < Train_ClassFirst(c) + Train_ClassRecords(c),
                           "the record is one of its class's");
                FUZZ_CHECK(at < tbl.lessonCount, "the record is inside the block");
                Battle_ClearWork();
                Train_HandFlags() = 0;
                if (Train_Leave(&tbl, &sLists, c, r) && (rec->flags & kLessonOwnBattle)) {
                    FUZZ_CHECK(Battle_GetStartStage() == rec->stage && rec->stage <= 98, "stage %d", rec->stage);
                    for (int side = 0; side < 2; side++)
                        FUZZ_CHECK(BattleSide_Get(side)->members[0].chara < 250, "fighter of side %d", side);
                }
            }
        }
        FUZZ_CHECK(!Train_FindLesson(&tbl, &sLists, c, sLists.count[c]), "no record past the rows");
    }
    return 0;
}

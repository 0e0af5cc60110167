// The release's edition figures: the profile side (group counts, loose files) and the base data
// side (the programs the game checks at its start) must tell the same sizes.
#include <string>

#include <gtest/gtest.h>

#include "common/base_data.h"
#include "launcher/profile.h"

TEST(DiscEditions, TableLengthsAndBaseProgramSizesAgree) {
    BaseData_SetProgramsForTest(nullptr);
    const std::uint32_t rows[kDiscEditionCount] = {116685, 116686};
    for (int e = 0; e < kDiscEditionCount; e++) {
        const DiscEdition &ed = kDiscEditions[e];
        SCOPED_TRACE(ed.name);
        std::uint32_t n = kVerifyLooseCount;
        for (std::uint32_t c : ed.groupCount) n += c;
        EXPECT_EQ(n, rows[e]);
        for (int k = 0; k < kVerifyLooseCount; k++) {
            const BaseProgram *b = BaseData_Find(kVerifyLoose[k]);
            if (b) {
                EXPECT_EQ(b->size[ed.english ? 1 : 0], ed.looseSize[k]) << kVerifyLoose[k];
            }
        }
    }
    // The English table differs by one partition file of group 2, and both name the same programs.
    EXPECT_EQ(kDiscEditions[1].groupCount[2], kDiscEditions[0].groupCount[2] + 1);
    EXPECT_TRUE(kDiscEditions[1].english && !kDiscEditions[0].english);
    EXPECT_EQ(std::string(kDiscEditions[1].marker), "ENG");
}

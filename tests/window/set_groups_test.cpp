// The finder window's folded answer without a window: its texts, and the answer a folding search
// gives (the groups beside the sets, the sets of one group when it is opened).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "window/set_groups.h"

namespace varn {
namespace {

TEST(FoldedAnswerTexts, CountsKeepTheirThousandsApartAndAGroupOfOneAddsNoCount)
{
    struct Case {
        std::uint64_t sets;
        std::uint64_t groups;
        const char* status;
    };
    for (const Case& c : { Case { 1029842, 312, "該当 1,029,842 件 / 312 通り" },
             Case { 999, 1000, "該当 999 件 / 1,000 通り" }, Case { 0, 0, "該当 0 件 / 0 通り" },
             Case { 18446744073709551615u, 100000, "該当 18,446,744,073,709,551,615 件 / 100,000 通り" } })
        EXPECT_EQ(foldedAnswerText(c.sets, c.groups), c.status);
    EXPECT_EQ(alikePiecesText(1), "");
    EXPECT_EQ(alikePiecesText(3), " ×3");
    EXPECT_EQ(groupSetsText(1234), "1,234 件");
    EXPECT_EQ(openedGroupText(21), "該当 21 件 (このまとまり)");
}

} // namespace
} // namespace varn

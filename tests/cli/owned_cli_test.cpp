// varn-cli find and extra with --owned: only the pieces an owned-pieces file names.

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "support/catalogue_builder.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::Outcome;
using testing::runCli;
using testing::TempFolder;

CatalogueRow piece(BodyPart part, const char* name, int defence)
{
    // Only level index 0, level 1 to the user, gets a defence and a slot.
    return CatalogueRow::piece(partNameUtf8(part), name).defence(0, defence).slots(0, 1);
}

// A women's head first: for men the owned 兜 (master row 3) is working row 2.
class CliOwned : public ::testing::Test {
protected:
    TempFolder work;
    CliOwned()
    {
        work.write(CatalogueFileName,
            testing::catalogueFile({
                piece(BodyPart::Head, "髪飾り", 9).skill(31, 3).marks("*", "*", "0", "*"),
                piece(BodyPart::Head, "鉢金", 3).skill(31, 4),
                piece(BodyPart::Head, "兜", 5).skill(31, 2),
                piece(BodyPart::Body, "鎧", 7).skill(31, 3),
                piece(BodyPart::Body, "胴着", 4),
                piece(BodyPart::Legs, "脛当", 2).skill(31, 1),
            }));
        // Under the heading, each line gives the part, the master row, the level and the name. The
        // legs line names row 9, but the catalogue has a single legs piece under another name, so
        // no legs piece counts as owned.
        work.write("owned.txt", "VARN 所持防具 1\n頭 3 7 兜\n胴 2 1 胴着\n脚 9 1 なくした脛当\n");
    }
    Outcome run(std::vector<std::string> args) { return runCli(args, work.path()); }
};

// Each owned search must print the same bytes as one that refuses, by working row, what the file
// does not name. Without --gender the heads are rows 1 to 3, so 1:1 and 1:2 are refused and 兜
// stays. With --gender 1 the 髪飾り drops out, 兜 becomes row 2 and only 1:1 is refused.
TEST_F(CliOwned, FindAndExtraUseOnlyOwnedPiecesAsIfTheOthersWereExcluded)
{
    struct Case {
        std::vector<std::string> owned;
        std::vector<std::string> excluded; // the same search with the pieces not owned refused
    };
    // Body row 1 is 鎧, which is not owned, and legs row 1 is 脛当, hence 2:1 and 5:1. The last pair
    // needs no 2:1, because --fix 2:0 already keeps the body empty.
    const Case cases[] = {
        { { "find", "31:2", "--tsv", "--limit", "0", "--owned", "owned.txt" },
            { "find", "31:2", "--tsv", "--limit", "0", "--exclude", "1:1", "--exclude", "1:2", "--exclude",
                "2:1", "--exclude", "5:1" } },
        { { "find", "31:2", "--tsv", "--limit", "0", "--gender", "1", "--owned=owned.txt" },
            { "find", "31:2", "--tsv", "--limit", "0", "--gender", "1", "--exclude", "1:1", "--exclude",
                "2:1", "--exclude", "5:1" } },
        { { "extra", "31:1", "--owned", "owned.txt" },
            { "extra", "31:1", "--exclude", "1:1", "--exclude", "1:2", "--exclude", "2:1", "--exclude",
                "5:1" } },
        // The fixed and refused rows still hold beside the owned ones.
        { { "find", "31:1", "--tsv", "--limit", "0", "--owned", "owned.txt", "--fix", "2:0" },
            { "find", "31:1", "--tsv", "--limit", "0", "--exclude", "1:1", "--exclude", "1:2", "--fix", "2:0",
                "--exclude", "5:1" } },
    };
    for (const Case& c : cases) {
        const Outcome owned = run(c.owned);
        const Outcome excluded = run(c.excluded);
        EXPECT_EQ(owned.status, 0) << owned.err;
        EXPECT_EQ(excluded.status, 0) << excluded.err;
        EXPECT_EQ(owned.out, excluded.out) << c.owned.back();
        // Two searches that find nothing would also agree, so an answer of no sets is ruled out.
        // Seven characters cover the whole first line of such an answer.
        EXPECT_NE(owned.out.substr(0, 7), "sets\t0\n");
    }
    // Without the file the answer is larger: the condition did something.
    EXPECT_NE(run({ "find", "31:2", "--tsv", "--limit", "0" }).out, run(cases[0].owned).out);
}

TEST_F(CliOwned, AFileThatCannotBeUsedExitsOneAndNoFileNameIsWrongUsage)
{
    work.write("broken.txt", "VARN 所持防具 1\n頭 3 8 兜\n");
    const Outcome broken = run({ "find", "31:2", "--owned", "broken.txt" });
    EXPECT_EQ(broken.status, 1);
    EXPECT_TRUE(broken.out.empty());
    EXPECT_NE(broken.err.find("2 行目: レベルは 1～7"), std::string::npos) << broken.err;

    const Outcome missing = run({ "extra", "31:2", "--owned", "nowhere.txt" });
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nowhere.txt"), std::string::npos) << missing.err;

    // Here --owned is the last word and has no value to take; an empty value after the equals sign
    // is refused in the same way. Both are usage errors with status 2, unlike a named file that
    // fails to load, which gives 1.
    EXPECT_EQ(run({ "find", "31:2", "--owned" }).status, 2);
    EXPECT_EQ(run({ "find", "31:2", "--owned=" }).status, 2);
}

} // namespace
} // namespace varn

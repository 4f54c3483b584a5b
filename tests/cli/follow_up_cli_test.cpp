// varn-cli extra and find --closest run as a separate process: their lines, exit codes and usage.

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "support/catalogue_builder.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::expectUsageErrors;
using testing::Outcome;
using testing::runCli;
using testing::TempFolder;

CatalogueRow piece(BodyPart part, const char* name, int defence)
{
    return CatalogueRow::piece(partNameUtf8(part), name).defence(0, defence);
}

// Level 1, no slots anywhere, so every total comes from the pieces: heads 1 鉢金 and 2 兜, bodies
// 1 鎧 and 2 胴着; no arms, waist or legs piece.
class CliFollowUp : public ::testing::Test {
protected:
    TempFolder work;
    CliFollowUp()
    {
        work.write(CatalogueFileName,
            testing::catalogueFile({
                piece(BodyPart::Head, "鉢金", 3).skill(31, 5).skill(8, 10),
                piece(BodyPart::Head, "兜", 5).skill(31, 5).skill(8, 4).skill(14, 16),
                piece(BodyPart::Body, "鎧", 7).skill(31, 5).skill(14, -1),
                piece(BodyPart::Body, "胴着", 4).skill(31, 2),
            }));
    }
    Outcome run(std::vector<std::string> args)
    {
        for (const char* word : { "--level", "1", "--weapon-slots", "0" })
            args.push_back(word);
        return runCli(args, work.path());
    }
};

TEST_F(CliFollowUp, ExtraGivesTheCountThenEverySystemThatReachesAnEffect)
{
    // 31:10 takes either head with 鎧: 8 reaches 10 with 鉢金, 14 reaches 15 with 兜.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        { { "extra", "31:10" }, "sets\t2\n8\t10\tダメージ回復速度+1\n14\t15\tオートガード\n" },
        // One set: what its own pieces give.
        { { "extra", "31:10", "--fix", "1:1", "--fix", "2:1", "--fix", "3:0", "--fix", "4:0", "--fix",
              "5:0" },
            "sets\t1\n8\t10\tダメージ回復速度+1\n" },
        { { "extra", "31:10", "--exclude", "1:1" }, "sets\t1\n14\t15\tオートガード\n" },
        { { "extra", "31:11" }, "sets\t0\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> utf8 = c.args;
        utf8.push_back("--utf8");
        const Outcome inUtf8 = run(utf8);
        EXPECT_EQ(inUtf8.status, 0) << inUtf8.err;
        EXPECT_EQ(inUtf8.out, c.out);
        const Outcome inCp932 = run(c.args);
        EXPECT_EQ(inCp932.status, 0);
        EXPECT_EQ(inCp932.out, text::cp932(c.out));
    }
}

// Eight targets: each answer tracks a ninth system, which the finder has room for too.
TEST_F(CliFollowUp, ExtraAnswersEightTargets)
{
    work.write(CatalogueFileName,
        testing::catalogueFile({
            piece(BodyPart::Head, "鉢金", 3).skill(0, 1).skill(1, 1).skill(2, 1).skill(3, 1).skill(8, 10),
            piece(BodyPart::Body, "鎧", 7).skill(4, 1).skill(5, 1).skill(6, 1).skill(7, 1).skill(14, 12),
        }));
    const Outcome extra = run({ "extra", "0:1", "1:1", "2:1", "3:1", "4:1", "5:1", "6:1", "7:1", "--utf8" });
    EXPECT_EQ(extra.status, 0) << extra.err;
    EXPECT_EQ(extra.out, "sets\t1\n8\t10\tダメージ回復速度+1\n14\t12\tオートガード\n");
}

// 鉢金 and 鎧 together bring system 40 to -11, a negative effect; no slot can lift it.
TEST_F(CliFollowUp, NoNegativeLeavesOutTheSetsThatEndInANegativeEffect)
{
    work.write(CatalogueFileName,
        testing::catalogueFile({
            piece(BodyPart::Head, "鉢金", 5).skill(31, 10).skill(40, -6),
            piece(BodyPart::Head, "兜", 3).skill(31, 10),
            piece(BodyPart::Body, "鎧", 7).skill(40, -5),
        }));
    const std::string empty = "\t-\t-\t-\t-\t-\t-\n";
    const Outcome all = run({ "find", "31:10", "--weapon-slots", "0", "--tsv" });
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out,
        "sets\t4\n12\t1\t1\t0\t0\t0" + empty + "10\t2\t1\t0\t0\t0" + empty + "5\t1\t0\t0\t0\t0" + empty
            + "3\t2\t0\t0\t0\t0" + empty);
    const Outcome kept = run({ "find", "31:10", "--weapon-slots", "0", "--tsv", "--no-negative" });
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.out,
        "sets\t3\n10\t2\t1\t0\t0\t0" + empty + "5\t1\t0\t0\t0\t0" + empty + "3\t2\t0\t0\t0\t0" + empty);
}

TEST_F(CliFollowUp, ClosestListsTheSetsWithTheLeastShortfall)
{
    // 31 reaches 10 at most. 鉢金 with 鎧 lacks 10 of 31 only; 兜 with 鎧 lacks 6 of 8 as well,
    // 鉢金 with 胴着 13, 鉢金 alone 15.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        { { "find", "31:20", "8:10", "--closest", "--tsv" },
            "short\t10\nsets\t1\n10\t1\t1\t0\t0\t0\t-\t-\t-\t-\t-\t-\n" },
        { { "find", "31:20", "8:10", "--closest", "--tsv", "--exclude", "2:1" },
            "short\t13\nsets\t1\n7\t1\t2\t0\t0\t0\t-\t-\t-\t-\t-\t-\n" },
        { { "find", "31:12", "--closest", "--tsv", "--limit", "1" },
            "short\t2\nsets\t2\n12\t2\t1\t0\t0\t0\t-\t-\t-\t-\t-\t-\n" },
        // No body allowed at all: no set, whatever the targets.
        { { "find", "31:20", "--closest", "--tsv", "--exclude", "2:0", "--exclude", "2:1", "--exclude",
              "2:2" },
            "short\t-1\nsets\t0\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const Outcome found = run(c.args);
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_EQ(found.out, c.out);
    }
}

TEST_F(CliFollowUp, ClosestChangesNothingWhenSetsMeetTheTargets)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "find", "31:10", "--tsv" }, { "find", "31:10", "--utf8" } }) {
        const Outcome plain = run(args);
        std::vector<std::string> closest = args;
        closest.push_back("--closest");
        const Outcome withClosest = run(closest);
        EXPECT_EQ(withClosest.status, 0);
        EXPECT_EQ(withClosest.out, plain.out);
        EXPECT_NE(plain.out.find('2'), std::string::npos);
    }
}

TEST_F(CliFollowUp, ClosestForPeopleShowsWhatEachTargetLacks)
{
    const Outcome found = run({ "find", "31:20", "8:10", "--closest", "--utf8" });
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.out.find("10 ポイント不足"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("該当 1 件"), std::string::npos) << found.out;
    // 31 lacks 10, 8 nothing.
    const size_t line = found.out.find("  不足  ");
    ASSERT_NE(line, std::string::npos) << found.out;
    const std::string lacking = found.out.substr(line, found.out.find('\n', line) - line);
    EXPECT_NE(lacking.find(" -10"), std::string::npos) << lacking;
    EXPECT_EQ(lacking.find(" -0"), std::string::npos) << lacking;
}

// Usage is checked first: every case runs where there is no catalogue, which alone would give 1.
TEST(CliFollowUpUsage, WrongCommandLinesExitTwoWithTheUsage)
{
    TempFolder work;
    const std::vector<std::vector<std::string>> cases = {
        { "extra" },
        { "extra", "72:1" },
        { "extra", "31:0" },
        { "extra", "0:1", "1:1", "2:1", "3:1", "4:1", "5:1", "6:1", "7:1", "8:1" },
        { "extra", "31:10", "--limit", "3" },
        { "extra", "31:10", "--tsv" },
        { "extra", "31:10", "--closest" },
        { "extra", "31:10", "--level", "9" },
        { "extra", "31:10", "--fix", "1:1", "--fix", "1:2" },
        { "find", "31:10", "--closest=yes" },
        { "report", "a.dat", "--closest" },
        { "search", "1", "--closest" },
    };
    expectUsageErrors(cases, work.path());
}

} // namespace
} // namespace varn

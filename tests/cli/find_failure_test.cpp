// varn-cli find and extra in process, where a search can be made to fail on purpose: a search that
// runs out of memory ends with status 1 and the reason, never a crash; one that cannot start its
// helper threads answers as usual.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <system_error>
#include <variant>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/find_command.h"
#include "support/catalogue_builder.h"

namespace varn {
namespace {

using testing::CatalogueRow;

TEST(CliFindFailure, ASearchThatFailsExitsOneWithTheReasonAndTooFewThreadsAnswerAsUsual)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 4; ++i)
            rows.push_back(CatalogueRow::piece(partNameUtf8(part), "p").defence(0, i).skill(31, i));
    const auto catalogue = testing::loadedCatalogue(rows);
    const auto parsed = cli::parseCommandLine({ "find", "31:3", "--tsv", "--level", "1", "--limit", "0" });
    ASSERT_TRUE(std::holds_alternative<cli::Invocation>(parsed));
    const cli::Invocation& invocation = std::get<cli::Invocation>(parsed);
    std::string written;
    const cli::OutputStream out = [&](std::string_view bytes) {
        written += bytes;
        return true;
    };

    written.clear();
    const cli::CommandOutput normal = cli::runFind(*catalogue, invocation, out);
    ASSERT_EQ(normal.status, 0) << normal.err;
    const std::string normalOut = written + normal.out;
    ASSERT_EQ(normalOut.substr(0, 5), "sets\t");

    // Memory that runs out on the caller's thread ends the search; threads that cannot be created
    // leave the answer as it is.
    struct Case {
        const char* what;
        int threads;
        bool atCreation;
        const char* reason; // nullptr: the normal output
    };
    for (const Case& c : { Case { "memory runs out on the only thread", 1, false, "memory" },
             Case { "the second thread cannot be created", 2, true, nullptr },
             Case { "no helper of eight can be created", 8, true, nullptr } }) {
        SCOPED_TRACE(c.what);
        finder::SearchControl control;
        control.threads = c.threads;
        auto fail = [c](int thread) {
            if (c.atCreation)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            if (thread == 0)
                throw std::bad_alloc();
        };
        (c.atCreation ? control.beforeThread : control.threadStarted) = fail;
        written.clear();
        const cli::CommandOutput output = cli::runFind(*catalogue, invocation, out, control);
        if (c.reason) {
            EXPECT_EQ(output.status, 1);
            EXPECT_NE(output.err.find("the search failed"), std::string::npos) << output.err;
            EXPECT_NE(output.err.find(c.reason), std::string::npos) << output.err;
            EXPECT_EQ(written + output.out, "");
        } else {
            EXPECT_EQ(output.status, 0) << output.err;
            EXPECT_EQ(output.err, "");
            EXPECT_EQ(written + output.out, normalOut);
        }
    }

    // The next search runs as usual.
    written.clear();
    const cli::CommandOutput again = cli::runFind(*catalogue, invocation, out);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(written + again.out, normalOut);
}

// extra's probes report their progress from the caller's own work; a failure there ends it.
TEST(CliFindFailure, MemoryThatRunsOutWhileExtraAsksTheOtherSkillsExitsOneAndWritesNothing)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 4; ++i)
            rows.push_back(CatalogueRow::piece(partNameUtf8(part), "p").defence(0, i).skill(31, i));
    const auto catalogue = testing::loadedCatalogue(rows);
    const auto parsed = cli::parseCommandLine({ "extra", "31:3", "--level", "1" });
    ASSERT_TRUE(std::holds_alternative<cli::Invocation>(parsed));
    const cli::Invocation& invocation = std::get<cli::Invocation>(parsed);
    std::string written;
    const cli::OutputStream out = [&](std::string_view bytes) {
        written += bytes;
        return true;
    };
    finder::SearchControl control;
    control.threads = 1;
    control.progress = [](double done) {
        if (done > 0)
            throw std::bad_alloc();
    };
    const cli::CommandOutput output = cli::runExtra(*catalogue, invocation, out, control);
    EXPECT_EQ(output.status, 1);
    EXPECT_NE(output.err.find("the search failed"), std::string::npos) << output.err;
    EXPECT_NE(output.err.find("memory"), std::string::npos) << output.err;
    EXPECT_EQ(written + output.out, "");

    written.clear();
    const cli::CommandOutput unspoiled = cli::runExtra(*catalogue, invocation, out, {});
    EXPECT_EQ(unspoiled.status, 0) << unspoiled.err;
    EXPECT_EQ(written.substr(0, 5), "sets\t");
}

} // namespace
} // namespace varn

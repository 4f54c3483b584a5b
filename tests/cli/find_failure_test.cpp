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

TEST(CliFindFailure, ASearchThatFailsInFindOrExtraExitsOneWithTheReasonAndTooFewThreadsAnswerAsUsual)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 4; ++i)
            rows.push_back(CatalogueRow::piece(partNameUtf8(part), "p").defence(0, i).skill(31, i));
    const auto catalogue = testing::loadedCatalogue(rows);
    std::string written;
    const cli::OutputStream out = [&](std::string_view bytes) {
        written += bytes;
        return true;
    };
    using Run = cli::CommandOutput (*)(
        const GameCatalogue&, const cli::Invocation&, const cli::OutputStream&, const finder::SearchControl&);
    auto throwing = [](bool atCreation) {
        return [atCreation](auto) {
            if (atCreation)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            throw std::bad_alloc();
        };
    };

    struct Case {
        const char* what;
        const char* command;
        Run run;
        finder::SearchControl control;
        const char* reason; // nullptr: the output of a search that does not fail
    };
    Case cases[] = {
        { "find: memory runs out on the only thread", "find", &cli::runFind, {}, "memory" },
        { "find: the second thread cannot be created", "find", &cli::runFind, {}, nullptr },
        { "find: no helper of eight can be created", "find", &cli::runFind, {}, nullptr },
        // extra's probes report their progress from the caller's own work; a failure there ends it.
        { "extra: memory runs out while the other skills are asked", "extra", &cli::runExtra, {}, "memory" },
    };
    cases[0].control.threads = 1;
    cases[0].control.threadStarted = throwing(false);
    cases[1].control.threads = 2;
    cases[1].control.beforeThread = [fail = throwing(true)](int thread) {
        if (thread == 1)
            fail(thread);
    };
    cases[2].control.threads = 8;
    cases[2].control.beforeThread = throwing(true);
    cases[3].control.threads = 1;
    cases[3].control.progress = [fail = throwing(false)](double done) {
        if (done > 0)
            fail(done);
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // extra takes no listing options.
        const auto parsed = std::string(c.command) == "find"
            ? cli::parseCommandLine({ c.command, "31:3", "--tsv", "--level", "1", "--limit", "0" })
            : cli::parseCommandLine({ c.command, "31:3", "--level", "1" });
        ASSERT_TRUE(std::holds_alternative<cli::Invocation>(parsed));
        const cli::Invocation& invocation = std::get<cli::Invocation>(parsed);

        written.clear();
        const cli::CommandOutput output = c.run(*catalogue, invocation, out, c.control);
        const std::string printed = written + output.out;

        written.clear();
        const cli::CommandOutput unspoiled = c.run(*catalogue, invocation, out, {});
        EXPECT_EQ(unspoiled.status, 0) << unspoiled.err;
        EXPECT_EQ(written.substr(0, 5), "sets\t");

        if (c.reason) {
            EXPECT_EQ(output.status, 1);
            EXPECT_NE(output.err.find("the search failed"), std::string::npos) << output.err;
            EXPECT_NE(output.err.find(c.reason), std::string::npos) << output.err;
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(output.status, 0) << output.err;
            EXPECT_EQ(output.err, "");
            EXPECT_EQ(printed, written + unspoiled.out);
        }
    }
}

} // namespace
} // namespace varn

// varn-cli on the sample catalogue: a fixed set of finder queries whose outputs were recorded
// (tests/cli/golden), so that work on the finder's inside shows at once when any answer moves by a
// byte.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli_runner.h"

namespace varn {
namespace {

using testing::Outcome;
using testing::readBytes;
using testing::runCli;
using testing::TempFolder;

// A query is known only by its place among the lines kept here: the first goes with 01.out, the
// second with 02.out. Inserting one in the middle moves each later query onto another recording,
// while blank lines and lines starting with # shift nothing.
std::vector<std::vector<std::string>> recordedQueries()
{
    std::vector<std::vector<std::string>> queries;
    std::ifstream in(std::string(VARN_GOLDEN_DIR) + "/queries.txt", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // Words are split at white space with no quoting, so an argument in queries.txt cannot
        // contain a space.
        std::istringstream words(line);
        std::vector<std::string> args { "--catalogue", std::string(VARN_DATA_DIR) + "/varn_all_s.csv" };
        for (std::string word; words >> word;)
            args.push_back(word);
        queries.push_back(args);
    }
    return queries;
}

std::string recordedOutput(size_t index)
{
    // Outputs are numbered from 1 and padded to two digits: index 0 reads 01.out, index 9 reads
    // 10.out.
    const std::string number = std::to_string(index + 1);
    return readBytes(std::string(VARN_GOLDEN_DIR) + (number.size() < 2 ? "/0" : "/") + number + ".out");
}

TEST(CliRecordedQueries, EveryQueryPrintsWhatWasRecordedByteForByte)
{
    const std::vector<std::vector<std::string>> queries = recordedQueries();
    // If queries.txt cannot be opened the list is empty, and the loop below would pass without
    // running anything.
    ASSERT_GE(queries.size(), 15u);
    TempFolder work;
    for (size_t i = 0; i < queries.size(); ++i) {
        std::string line;
        // Words 0 and 1 are the catalogue option that recordedQueries puts first, left out of the
        // trace.
        for (size_t w = 2; w < queries[i].size(); ++w)
            line += " " + queries[i][w];
        SCOPED_TRACE("query " + std::to_string(i + 1) + ":" + line);
        const std::string expected = recordedOutput(i);
        ASSERT_FALSE(expected.empty());
        const Outcome run = runCli(queries[i], work.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // A plain comparison keeps a failure to the first 400 bytes instead of printing both
        // outputs whole.
        EXPECT_TRUE(run.out == expected) << "differs from " << i + 1 << ".out; first lines now:\n"
                                         << run.out.substr(0, 400);
    }
}

} // namespace
} // namespace varn

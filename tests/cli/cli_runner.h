#pragma once

// Runs varn-cli as a separate process, the way a script runs it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/dialog_harness.h"
#include "support/file_helpers.h"

namespace varn::testing {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs varn-cli with `args` in `workFolder`; standard output and error go to files elsewhere.
inline Outcome runCli(const std::vector<std::string>& args, const std::filesystem::path& workFolder)
{
    static TempFolder captures;
    const std::string outPath = captures.file("out");
    const std::string errPath = captures.file("err");
    std::vector<char*> argv;
    std::string program = VARN_CLI;
    argv.push_back(program.data());
    std::vector<std::string> words = args;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0
            || ::chdir(workFolder.c_str()) != 0)
            ::_exit(125);
        ::execv(argv[0], argv.data());
        ::_exit(126);
    }
    Outcome outcome;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return outcome;
    outcome.status = WEXITSTATUS(status);
    outcome.out = readBytes(outPath);
    outcome.err = readBytes(errPath);
    return outcome;
}

// Runs each command line and expects it refused as wrong usage: exit 2, nothing on standard
// output, the usage text on standard error.
inline void expectUsageErrors(
    const std::vector<std::vector<std::string>>& cases, const std::filesystem::path& workFolder)
{
    for (const std::vector<std::string>& args : cases) {
        std::string line;
        for (const std::string& arg : args)
            line += "[" + arg + "]";
        SCOPED_TRACE(line);
        const Outcome run = runCli(args, workFolder);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
    }
}

} // namespace varn::testing

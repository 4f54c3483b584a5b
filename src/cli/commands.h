#pragma once

// The commands of varn-cli, run on the window logic over headless controls. A command returns
// everything it has to say, so that a failure can leave standard output untouched.

#include <string>

#include "cli/command_line.h"

namespace varn::cli {

inline constexpr int UsageStatus = 2; // the exit status for wrong usage

struct CommandOutput {
    int status = 0; // 0 done, 1 the catalogue or set file cannot be used, 2 wrong usage
    std::string out; // bytes for standard output
    std::string err; // UTF-8 text for standard error
};

// Runs any command but Help.
CommandOutput runCommand(const Invocation& invocation);

} // namespace varn::cli

#pragma once

// The commands of varn-cli, run on the window logic over headless controls. A command returns
// everything it has to say, so that a failure can leave standard output untouched; only find,
// whose answer can be of any size, writes its sets to standard output as they come.

#include <string>

#include "cli/command_line.h"
#include "cli/find_command.h"

namespace varn::cli {

inline constexpr int UsageStatus = 2; // the exit status for wrong usage

struct CommandOutput {
    int status = 0; // 0 done, 1 the catalogue or set file cannot be used or the search failed, 2 wrong usage
    std::string out; // bytes for standard output
    std::string err; // UTF-8 text for standard error
    bool writeFailed = false; // streamed output could not be written
};

// Runs any command but Help; `stream` takes what find writes as it goes.
CommandOutput runCommand(const Invocation& invocation, const OutputStream& stream);

} // namespace varn::cli

// varn-cli: the simulator's window logic from a terminal or a script. Checks, compares and shares
// sets without a display: the report, the skill list, the material list and the share text of a
// set file, the skill search, and the set finder.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"

namespace {

// Writes the bytes unchanged; false when the stream would not take them all.
bool writeAll(std::FILE* stream, std::string_view bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        return false;
    return std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace varn::cli;
    const std::vector<std::string> words(argv + 1, argv + argc);
    const std::variant<Invocation, UsageError> parsed = parseCommandLine(words);
    if (const UsageError* error = std::get_if<UsageError>(&parsed)) {
        writeAll(stderr, "varn-cli: " + error->reason + "\n\n" + usageText());
        return UsageStatus;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);
    if (invocation.command == Command::Help)
        return writeAll(stdout, usageText()) ? 0 : 1;

    const CommandOutput output
        = runCommand(invocation, [](std::string_view bytes) { return writeAll(stdout, bytes); });
    writeAll(stderr, output.err);
    if (output.writeFailed || !writeAll(stdout, output.out)) {
        writeAll(stderr, std::string("varn-cli: cannot write the output: ") + std::strerror(errno) + "\n");
        return 1;
    }
    return output.status;
}

#pragma once

// Whole-file reads and writes, careful about what a path may name, with the reason for a failure
// in the user's words (Japanese, UTF-8).

#include <string>

namespace varn {

struct FileResult {
    bool ok = false;
    std::string error; // why not, when not ok
};

// What a read does with a file that holds more than its limit.
enum class LongerFile {
    ReadItsStart, // the bytes past the limit mean nothing to the reader
    Refuse, // no such file is meant for the reader: say it is too large
};

// Reads a regular file into `bytes`, at most `limit` bytes of it. Anything else a path can name
// (a folder, a FIFO, a device) is refused without waiting on it.
FileResult readRegularFile(const std::string& path, size_t limit, LongerFile longer, std::string& bytes);

// Writes `bytes` to a new file beside `path`, then renames it over `path`, so the old contents
// stay whole until the new ones are fully written. A link at `path` is replaced, never followed,
// and an existing file that may not be written is refused.
FileResult replaceFile(const std::string& path, const std::string& bytes);

// The reason for a system error number: the common ones in Japanese, the system's own text for
// the rare rest.
std::string fileErrorReason(int error);

} // namespace varn

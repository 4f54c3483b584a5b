#pragma once

// Whole-file reads and writes with the reason for a failure in words (UTF-8).

#include <string>

namespace varn {

struct FileResult {
    bool ok = false;
    std::string error; // why not, when not ok
};

// Reads at most `limit` bytes from the start of a regular file into `bytes`.
FileResult readFilePrefix(const std::string& path, size_t limit, std::string& bytes);

// Writes `bytes` to a new file beside `path`, then renames it over `path`, so the old contents
// stay whole until the new ones are fully written.
FileResult replaceFile(const std::string& path, const std::string& bytes);

// Creates or empties `path` and writes `bytes` into it.
FileResult overwriteFile(const std::string& path, const std::string& bytes);

} // namespace varn

#pragma once

// Small file-system helpers for tests that look at what the program wrote.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace varn::testing {

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, to see that nothing was left behind.
inline std::set<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace varn::testing

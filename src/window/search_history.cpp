/*
 * Keeps the recent finder searches in memory and moves them to and from one text file. Loading
 * cuts the file's text into single searches and passes them to the restore step, which sorts them
 * by whether the given catalogue can read them. Saving turns both lists back into texts and joins
 * them. Cutting and joining depend on a search's first line, the only separator between entries.
 */
#include "window/search_history.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <variant>

#include "files/file_io.h"
#include "window/finder_search_file.h"

namespace varn {

void SearchHistory::add(const FinderConditions& conditions)
{
    // With the equal entry gone first, the insert cannot leave a duplicate. At 20 entries a new
    // search makes 21, and the resize cuts the oldest.
    std::erase(entries_, conditions);
    entries_.insert(entries_.begin(), conditions);
    if (entries_.size() > Capacity)
        entries_.resize(Capacity);
}

void SearchHistory::restore(const std::vector<std::string>& texts, const GameCatalogue& catalogue)
{
    entries_.clear();
    others_.clear();
    for (const std::string& text : texts) {
        const auto read = readSearchFile(text, catalogue);
        if (const FinderConditions* conditions = std::get_if<FinderConditions>(&read)) {
            // Of equal searches the first, so the newest, is kept. A readable search that finds
            // the list full is dropped; it does not move to the others.
            if (entries_.size() < Capacity
                && std::find(entries_.begin(), entries_.end(), *conditions) == entries_.end())
                entries_.push_back(*conditions);
        } else if (others_.size() < Capacity) {
            others_.push_back(text);
        }
    }
}

std::vector<std::string> SearchHistory::texts(const GameCatalogue& catalogue) const
{
    std::vector<std::string> out;
    for (const FinderConditions& entry : entries_)
        out.push_back(writeSearchFile(entry, catalogue));
    out.insert(out.end(), others_.begin(), others_.end());
    return out;
}

std::optional<std::string> SearchHistory::load(const std::string& path, const GameCatalogue& catalogue)
{
    std::string bytes;
    // A failed read returns before the restore, so the history already held stays as it was.
    const FileResult read = readRegularFile(path, HistoryFileSizeLimit, LongerFile::Refuse, bytes);
    if (!read.ok)
        return "検索の履歴「" + path + "」を読み込めません: " + read.error;
    restore(historyFileEntries(bytes), catalogue);
    return std::nullopt;
}

std::optional<std::string> SearchHistory::save(const std::string& path, const GameCatalogue& catalogue)
{
    std::error_code ignored; // a folder that cannot be made shows in the save's own failure
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const FileResult written = replaceFile(path, historyFileText(texts(catalogue)));
    // Compares with the last outcome before overwriting it: fail, fail, success, fail gives a
    // message for the first and the last.
    const bool firstFailure = !written.ok && !saveFailed_;
    saveFailed_ = !written.ok;
    if (firstFailure)
        return "検索の履歴を「" + path + "」に保存できません: " + written.error;
    return std::nullopt;
}

std::string historyFileText(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts) {
        out += text;
        // The next search's first line has to start on a line of its own to be found again.
        if (!text.empty() && text.back() != '\n')
            out += '\n';
    }
    return out;
}

std::vector<std::string> historyFileEntries(const std::string& fileText)
{
    std::vector<std::string> entries;
    std::istringstream in(fileText);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // Only this copy is stripped, for the comparison; the entry gets the line as read,
        // carriage return and byte order mark included.
        std::string bare = line;
        if (!bare.empty() && bare.back() == '\r')
            bare.pop_back();
        if (first && bare.starts_with("\xEF\xBB\xBF"))
            bare.erase(0, 3);
        first = false;
        if (bare == SearchFileFirstLine)
            entries.emplace_back();
        // Lines before the first search belong to none.
        if (!entries.empty())
            entries.back() += line + "\n";
    }
    return entries;
}

} // namespace varn

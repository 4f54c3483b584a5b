#pragma once

// The last searches of the set finder, and their file between runs. Toolkit-free.
//
// The history file holds the searches as search files (window/finder_search_file.h), newest
// first, one after the other: each begins with the search file's first line. A search the open
// catalogue cannot read (it names a system or a piece this catalogue does not have) is kept as
// it was written, for when that catalogue comes back.

#include <optional>
#include <string>
#include <vector>

#include "window/set_finder_choices.h"

namespace varn {

// A history file far larger than forty searches is something else.
inline constexpr size_t HistoryFileSizeLimit = size_t { 4 } << 20;

// The last searches, newest first; a search run again moves to the front rather than repeating.
class SearchHistory {
public:
    // Searches of the open catalogue, and as many again kept for others.
    static constexpr size_t Capacity = 20;

    void add(const FinderConditions& conditions);
    const std::vector<FinderConditions>& entries() const { return entries_; }
    // The searches the open catalogue cannot read, as they were written, newest first.
    const std::vector<std::string>& keptForOtherCatalogues() const { return others_; }

    // Takes stored search texts, newest first, in place of what the history held.
    void restore(const std::vector<std::string>& texts, const GameCatalogue& catalogue);
    // Every search as a text to store, newest first: the open catalogue's, then the others.
    std::vector<std::string> texts(const GameCatalogue& catalogue) const;

    // Restores the history from the file at `path`: nothing when it was read, or the message to
    // show (UTF-8) when it could not be.
    std::optional<std::string> load(const std::string& path, const GameCatalogue& catalogue);
    // Writes the history to `path` whole or not at all, making its folder when needed. A failure
    // gives the message to show the first time; later ones are quiet until a save works again.
    std::optional<std::string> save(const std::string& path, const GameCatalogue& catalogue);

private:
    std::vector<FinderConditions> entries_;
    std::vector<std::string> others_;
    bool saveFailed_ = false;
};

// The text of a history file holding `texts`, and the texts a history file holds.
std::string historyFileText(const std::vector<std::string>& texts);
std::vector<std::string> historyFileEntries(const std::string& fileText);

} // namespace varn

#pragma once

// The one rule for pieces kept or refused, shared by the set finder window and varn-cli find: a
// part fixed to a piece holds that piece alone, a refused piece never; fixing a piece that is also
// refused leaves the part nothing to hold, so both refuse to search.

#include <optional>
#include <vector>

namespace varn {

// The working rows of one part a search may use, as finder::SearchOptions::allowedRows takes them
// (empty: every row), for a part of `rowCount` working rows with `fixed` the only row it may hold
// and `excluded` rows it may not; every row given lies in 0..rowCount-1. Nothing when the fixed row
// is also excluded.
std::optional<std::vector<bool>> partAllowedRows(
    int rowCount, std::optional<int> fixed, const std::vector<int>& excluded);

} // namespace varn

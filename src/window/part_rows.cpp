/*
 * Turns one part's fixed and excluded rows into a flag per row; with a fixed row, the exclusions
 * serve only to detect a conflict.
 */
#include "window/part_rows.h"

#include <algorithm>
#include <cstddef>

namespace varn {

std::optional<std::vector<bool>> partAllowedRows(
    int rowCount, std::optional<int> fixed, const std::vector<int>& excluded)
{
    std::vector<bool> rows;
    if (fixed) {
        if (std::find(excluded.begin(), excluded.end(), *fixed) != excluded.end())
            return std::nullopt;
        rows.assign(static_cast<size_t>(*fixed) + 1, false); // rows past the end are refused too
        rows[static_cast<size_t>(*fixed)] = true;
        return rows;
    }
    for (int row : excluded) {
        // Filled at the first exclusion, so having none leaves the empty vector that means every
        // row.
        if (rows.empty())
            rows.assign(static_cast<size_t>(rowCount), true);
        rows[static_cast<size_t>(row)] = false;
    }
    return rows;
}

} // namespace varn

#pragma once

// Which systems no negative skills need not watch for a search (harmless_guards.cpp).

#include "finder/finder.h"
#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD {

// The options with `provenHarmless` filled in for a search of them (slack 0) with no negative
// skills: each system the condition would watch that no set meeting the targets under the other
// conditions can bring into a negative effect, with the decorations such a search places, or with
// `forMoreTargets` any decoration, so that it holds for searches of the options with more targets
// too. The options as they are without the condition, once stopped, or in a wider build (the
// narrow one has proved already).
SearchOptions withHarmlessProven(const GameCatalogue& catalogue, const SearchOptions& options,
    const SearchControl& control, bool forMoreTargets = false);

} // namespace varn::finder::VARN_FINDER_BUILD

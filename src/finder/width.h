#pragma once

// How many skill systems one search tracks at once. Every point vector, memo key and bound of the
// search is sized by it, and wider costs every search time and memory, so the finder is built
// twice: narrow (the player's targets) for every search, and wide for the searches that track more
// systems than the player's targets, such as the extra skills of a search with the most targets.
// Each build lives in its own inline namespace, so both link into one program; code outside the
// finder sees the narrow one.

#ifndef VARN_FINDER_WIDTH
#define VARN_FINDER_WIDTH 8
#endif

#if VARN_FINDER_WIDTH == 8
#define VARN_FINDER_BUILD narrow
#elif VARN_FINDER_WIDTH == 16
#define VARN_FINDER_BUILD wide
#else
#error "the finder is built 8 or 16 systems wide"
#endif

namespace varn::finder {
inline namespace VARN_FINDER_BUILD {
namespace detail {
}
} // namespace VARN_FINDER_BUILD
} // namespace varn::finder

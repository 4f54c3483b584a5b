#pragma once

// How many skill systems one search tracks at once. Every point vector, memo key and bound of the
// search is sized by it, and wider costs every search time and memory, so the finder is built
// three times: narrow (the player's targets) for most searches, wide and widest for the searches
// that track more systems than that, such as the extra skills of a search with the most targets or
// a search that keeps every negative effect out.
// Each build lives in its own inline namespace, so both link into one program; code outside the
// finder sees the narrow one.

#ifndef VARN_FINDER_WIDTH
#define VARN_FINDER_WIDTH 8
#endif

// A search that tracks more systems than its build has room for is answered by the next wider
// build (VARN_FINDER_WIDER), and its result is seen through the narrower build's types.
#if VARN_FINDER_WIDTH == 8
#define VARN_FINDER_BUILD narrow
#define VARN_FINDER_WIDER wide
#elif VARN_FINDER_WIDTH == 16
#define VARN_FINDER_BUILD wide
#define VARN_FINDER_WIDER widest
#elif VARN_FINDER_WIDTH == 48
// Room for every system a search can track: eight targets, each system with a negative effect
// (38) and one more for the extra skills.
#define VARN_FINDER_BUILD widest
#else
#error "the finder is built 8, 16 or 48 systems wide"
#endif

namespace varn::finder {
// The narrow build's width, which the wider builds know too.
inline constexpr int NarrowWidth = 8;
inline namespace VARN_FINDER_BUILD {
namespace detail {
}
} // namespace VARN_FINDER_BUILD
} // namespace varn::finder

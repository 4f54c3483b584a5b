#pragma once

// How many skill systems one search tracks at once. Every point vector, memo key and bound of the
// search is sized by it, and wider costs every search time and memory, so the finder is built
// three times: w8 (the player's targets) for most searches, w16 and w48 for the searches that
// track more systems than that, such as the extra skills of a search with the most targets or a
// search that keeps every negative effect out.
//
// Each build's code lives in a namespace named by its width, varn::finder::w8, w16 or w48, so all
// three link into one program. The finder's files open it as varn::finder::VARN_FINDER_BUILD
// (spelled out, never inline, so that indexers see every function), and varn::finder takes in the
// names of the build it is compiled as: code outside the finder sees w8.

#ifndef VARN_FINDER_WIDTH
#define VARN_FINDER_WIDTH 8
#endif

// A search that tracks more systems than its build has room for is answered by the next wider
// build (VARN_FINDER_WIDER, support/build_bridge.h), and its result is seen through the narrower
// build's types.
#if VARN_FINDER_WIDTH == 8
#define VARN_FINDER_BUILD w8
#define VARN_FINDER_WIDER w16
#elif VARN_FINDER_WIDTH == 16
#define VARN_FINDER_BUILD w16
#define VARN_FINDER_WIDER w48
#elif VARN_FINDER_WIDTH == 48
// Room for every system a search can track: eight targets, each system with a negative effect
// (38) and one more for the extra skills.
#define VARN_FINDER_BUILD w48
#else
#error "the finder is built 8, 16 or 48 systems wide"
#endif

namespace varn::finder {
// The narrow build's width, which the wider builds know too.
inline constexpr int NarrowWidth = 8;
namespace VARN_FINDER_BUILD::detail {
}
using namespace VARN_FINDER_BUILD;
} // namespace varn::finder

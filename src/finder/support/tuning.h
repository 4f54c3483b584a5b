#pragma once

// The finder's tuned numbers in one place: memo budgets, thread caps, thresholds and the slack of
// its floating-point bounds. None of them changes an answer, which the reference tests check
// against every build: a budget or cap only trades time against memory (a full memo forgets and
// works out again), a threshold only picks between ways that count the same. Only the slacks
// guard exactness, and each says why it is on the safe side. The limits that packed keys rely
// on are another matter: finder.h lists them, each beside the encoding it guards.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// --- Threads (support/threads.h). The work is shared out unit by unit, so any number of
// threads counts the same.

// The count's cores share its prefix memos, so a long count runs nearly as many times faster as
// there are cores, at little memory each (their own placement memos share one budget). Sixteen
// is as far as that was measured.
inline constexpr unsigned CountingThreadsCap = 16;
// As many as count the sets: the helpers' tables share one budget, so more of them take no more
// memory.
inline constexpr unsigned DefenceThreadsCap = 16;
// Each thread of the extra skills probes a search of its own; their memos share one budget
// (SearchControl::memoShare), but each keeps its space, the widest build's a dozen megabytes.
inline constexpr unsigned ExtraSkillThreadsCap = 4;
// Most searches are over within a few milliseconds on one core, sooner than more threads could
// start and set up: unless their number is asked for, the others join only once the caller's
// thread has counted this long.
inline constexpr auto HelpersAfter = std::chrono::milliseconds(2);
// A unit of the count by prefixes is a body and this many heads, so that no core is left with a
// heavy body alone at the end.
inline constexpr std::size_t HeadsAtOnce = 4;

// --- Memos, in entries of the narrow build's keys; the wider builds' keys are longer, so their
// users divide by KeyWidthScale and a search takes about the same memory in every build. A full
// memo forgets, and what it forgot is worked out again.

// What the memos of one kind hold together (shared ones once, the cores' own ones all of them
// together). The placements' budget is the one that keeps the peak under 256 MB, as more did not
// make searches measurably faster.
inline constexpr std::size_t PlacementBudget = std::size_t { 1 } << 19;
inline constexpr std::size_t PrefixBudget = std::size_t { 1 } << 20;
// The slot search's answers that every core shares, which eight targets ask most.
inline constexpr std::size_t SharedAnswersBudget = std::size_t { 1 } << 20;
// Below this a core's share of a budget is not cut further: a memo that small forgets too soon.
inline constexpr std::size_t LeastMemoShare = std::size_t { 1 } << 12;
// A slot search's memos: whether a sum can be met and its least cost take `memoLimit` each, the
// placements shown (asked once per listed set) a sixteenth of it, the stocks' least costs a
// quarter.
inline constexpr std::size_t SlotSearchMemo = std::size_t { 1 } << 20;
inline constexpr std::size_t PlacedShare = 16;
inline constexpr std::size_t StockCheapestShare = 4;
// The counts by defence: a counter's slot search, its tables of counts by defence after the waist
// and after the arms, and after the body (those are longer and fewer); helpers share one budget.
inline constexpr std::size_t DefenceSlotSearchMemo = std::size_t { 1 } << 18;
inline constexpr std::size_t DefenceTables = std::size_t { 1 } << 16;
inline constexpr std::size_t DefenceBodyTables = std::size_t { 1 } << 14;
// The listing: sets a window holds at most, and its slot search.
inline constexpr std::size_t ListingWindowSets = std::size_t { 1 } << 20;
inline constexpr std::size_t ListingSlotSearchMemo = std::size_t { 1 } << 18;
// The count over sums: a core's slot search, and the answers its cores share.
inline constexpr std::size_t SumCounterSlotSearchMemo = std::size_t { 1 } << 16;
inline constexpr std::size_t SumCountAnswers = std::size_t { 1 } << 18;
// The boxes of every core of the count over sums together (each core keeps a box up to the arms
// and one up to the waist): fewer cores count where boxes are large, so that the count takes no
// more memory on more cores.
inline constexpr std::size_t BoxesBudget = std::size_t { 96 } << 20;

// --- Thresholds between ways that count the same.

// Lines of the whole sets' grid times the search's stocks, for the count over sums: each such
// line takes a byte and about two questions to the slot search. Past this, the stocks alone would
// take longer than most counts by prefixes.
inline constexpr std::size_t MostStockLines = std::size_t { 1 } << 24;
// When the count by prefixes gives way to the count over sums (count/set_count.h, GiveWay): not
// before it has counted GiveWayFrom, not after GiveWayUntil, and where at its rate so far the
// whole count would take longer than GiveWayWhenLonger.
inline constexpr auto GiveWayFrom = std::chrono::milliseconds(10);
inline constexpr auto GiveWayUntil = std::chrono::milliseconds(200);
inline constexpr auto GiveWayWhenLonger = std::chrono::seconds(3);
// The extra skills first describe this many of the sets listed first: what they reach is a floor
// for every system, and often the answer.
inline constexpr int ExtraFloorSets = 32;
// With no negative skills, each probe of the extra skills is first asked of searches watching fewer
// guards (follow_up.cpp, probeWithFewerGuards; how far, SearchControl::extraFewerGuardRounds), at
// the answer without the condition and this many points below it before any probe with the
// condition.
inline constexpr int ExtraWitnessSteps = 4;
// The extra skills of a search of at most this many sets ask each set alone (follow_up.cpp,
// mostOverEachSet), which takes a few milliseconds a set.
inline constexpr std::uint64_t ExtraFewSets = 64;

// --- Slack of the bounds drawn from worths (sums of doubles: slots per point of a decoration).

// A worth past another by less than this is the same worth summed in another order: a cut that
// needs a worth to exceed another counts such a tie as not exceeding, and keeps the set.
inline constexpr double WorthTie = 1e-9;
// Bounds drawn from worths summed in another order than the slot search sums them keep this much
// slack towards keeping a set; whole numbers drawn from them (slots, points) are rounded towards
// the side that keeps sets, past this slack. It is far above the rounding error of the few dozen
// terms a worth sums, and far below the whole slot or point the bounds are rounded to.
inline constexpr double WorthMargin = 1e-6;

// --- The orders by free slots and by decorations (listing/orders.h).

// How many results of the searches of one such order stay kept; each holds its memos (tens of
// megabytes on a large catalogue), and a stream holds the one it walks besides.
inline constexpr std::size_t BlockOrderSearchesKept = 1;
// The first sets of the plain search, whose free slots bound the first block from below.
inline constexpr std::size_t BlockOrderSampleSets = 200;
// A search of at most this many sets is listed whole into memory (a set costs about as much as a
// search's hundredth) and answers every rank and count above it.
inline constexpr std::uint64_t BlockOrderHeadSets = 2048;
// A first block with fewer sets than a page (the window's and varn-cli's first 200) has a search
// further down run at once, to be taken whole.
inline constexpr std::uint64_t BlockOrderPageSets = 200;
// A stream passes over at most this many sets one by one; more are a jump by rank.
inline constexpr std::uint64_t BlockOrderWalkAtMost = 64;

} // namespace varn::finder::VARN_FINDER_BUILD::detail

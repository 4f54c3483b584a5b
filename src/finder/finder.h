#pragma once

// The set finder: every set of five pieces (one working row per part, "no piece" included) that can
// meet a few skill targets with decorations placed in real slots, counted exactly and listed in a
// fixed order.
//
// What a set may hold: each piece at the search's upgrade level, with decorations whose slot sizes
// add up to at most the piece's slot count there (0..3); the weapon likewise with `weaponSlots`. A
// decoration never spans two pieces. A marked ("E") head, arms, waist or legs piece counts nothing
// and holds nothing; a marked waist and a marked legs piece each make the body (with its
// decorations) count once more. Totals are plain sums, so negative points and the negative second
// points of decorations count as the window counts them.
//
// The map; each step's header says how it works. No step drops a set that qualifies: every cut is
// a bound that proves it, and the brute-force reference in the tests judges each.
// 1. space/       buildSearchSpace: rows projected onto the tracked systems and grouped into
//                 classes, the decorations worth placing, the guards, the slot pools, the clamps;
//                 withHarmlessProven (harmless_guards): the guards no qualifying set needs.
// 2. count/       countSets: by prefixes (set_count; prefix and legs_rules, which every walker
//                 shares), or over every sum at once (dense_count, countOverSums) for a few
//                 systems, the first giving way to the second where it would take long;
//                 CountResult keeps what the listing needs (CompletionBounds).
// 3. count/       DefenceCache (defence_count): how many sets reach a defence, for a least
//                 defence and for jumps into a listing.
// 4. listing/     ListingWalk::next (set_listing): the sets in order, window by window.
// 5. placement/   SlotSearch (placement, with space/slot_stock): whether a set can be met,
//                 and the placement shown, place (cheapest_placement).
// 6. follow_up/   findClosestSets (closest_sets), findExtraSkills, maxReachablePoints (follow_up):
//                 searches of the same kind.
// 7. listing/     SetDescriber::describe (set_description): a found set through the evaluation.
// 8. listing/     Other readings of an answer, each an ordinary search of other options:
//                 foldSets (groups), look-alike sets folded into groups, and
//                 findSetsByResistance (orders), the sets by an element's resistance sum, and
//                 findSetsByFreeSlots and findSetsByDecorations (block_order), by the free slots
//                 their placement leaves and by the decorations it holds;
//                 firstSetsWithoutNegativeSkills (first_sets), an answer's first sets with no
//                 negative skills before its count, from the search allowing them.
//    support/     memos (flat_table, shared_memo, box_memo), threads (fanOut), the three widths
//                 (width, build_bridge), the tuned constants (tuning.h).
//
// Words: a class is the rows of a part that behave alike in the search; a pool is one piece's
// (or the weapon's) slots; a set's stock is its pools taken together; a prefix is a set chosen up
// to some part, with its sums clamped; a box is a memo laid out by sums; a guard is a system kept
// out of a negative effect, tracked as a target that may never fall short; a kind of sets is
// whether the waist and the legs are marked, which says how often the body counts (BodyKind).

// The limits the packing of memo keys relies on, and where each is held:
// - MaxTargets (8): checkOptions refuses more targets. A search tracks at most MaxTracked systems
//   (search_space.h: 8, or 16 and 48 in the wider builds of width.h, for the extra skills of eight
//   targets and for no negative skills); their points take PointWords words of a key, 16 bits
//   each. 48 is every system with a negative effect (38) beside eight targets and one more.
// - MaxTargetPoints (99): checkOptions refuses a target outside 1..99, and buildSearchSpace one of
//   fewer than -99 points (follow-up searches may ask less than 1), so clamped sums keep to 16 bits.
// - PointBound (4000, search_space.h): six pieces' worth fits 16 bits (static_assert);
//   buildSearchSpace refuses a piece with more points (either sign) in a target system.
// - ResistanceSpread (4000, search_space.h): a prefix's resistance sums fit 12 bits each in one
//   word (static_assert in PrefixRules::key); buildSearchSpace refuses pieces spread wider.
// - Rows per part, and so classes, at most CatalogueCapacity (256; a part's records are an array
//   of that size): a set's rows take a byte each in the listing (static_assert in set_listing.h),
//   a body class 9 bits of a prefix key (static_assert in prefix.cpp).
// - PrefixWords (PointWords + 2, prefix.h): the points, then the rest of the prefix and its
//   resistance sums a word each (static_assert in PrefixRules::key).
// - The memos by sums after the arms and the waist keep a completion in 4 bytes (box_memo.h,
//   BoxMemo::Cells::Narrow): at most two parts of rows follow, under 2^17 sets (static_assert in
//   set_count.cpp); a best defence 2^13 or more from zero goes to the hashed memo beside them.
// - The count over sums keeps a cell's best defence in 16 bits, so it takes pieces whose defences
//   are 0 to 8000, and a line's least sum in a byte, so at most 250 sums per system; a box has at
//   most 2^22 cells (countsOverSums refuses the rest, which the count by prefixes takes).
// - A set's slots as a stock (slot_stock.h): at most six pools of three slots, so a stock fits one
//   memo word (static_assert in SlotStock::word), and what the decorations of a stock add or take
//   away fits 16 bits as long as no decoration gives more than MaxTargetPoints in a system
//   (static_assert and check in makeStockRules).

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/armor_piece.h"
#include "catalogue/filters.h"
#include "finder/support/width.h"
#include "storage/set_file.h"

namespace varn::finder {

inline constexpr int MaxTargets = 8;
inline constexpr int MaxTargetPoints = 99;
inline constexpr int MaxMinDefence = 100000;
inline constexpr int ResistanceConditionBound = 999; // a least resistance sum is -999..999
inline constexpr int MaxFreeSlots = 18; // five pieces and the weapon, three slots each
inline constexpr int MaxDecorations = 18; // one in each of those slots

// At least `points` in skill system `system` (0..71); points 1..99.
struct Target {
    int system = 0;
    int points = 0;
};

struct SearchOptions {
    std::vector<Target> targets; // 1..8, each system once
    GenderFilter gender = AnyGender;
    ClassFilter fightingClass = AnyClass;
    int level = 7; // 1..7 as the player sees it
    int weaponSlots = 3; // 0..3
    // Per part (head..legs), by working row: a row may be used when the part's vector is empty or
    // holds true at that row; rows past the end of a non-empty vector may not.
    std::array<std::vector<bool>, PartCount> allowedRows;

    // Conditions besides the targets; each is part of the search, so the count stays exact.
    // No skill system (all of them, not only the targets) may end in an activated negative effect;
    // decorations may be placed to lift one out, and the placement shown does.
    bool noNegativeSkills = false;
    // Systems the finder has proved that no set meeting the targets under the other conditions can
    // bring into a negative effect, whatever decorations it places (space/harmless_guards.h): no negative
    // skills need not watch them. The finder fills this in itself; callers leave it empty.
    std::array<bool, SkillSystemCount> provenHarmless {};
    // The finder's defence (pieces at the level, skills not applied) is at least this; 0 asks nothing.
    int minDefence = 0;
    // The five pieces' resistance sums (fire, water, thunder, dragon, ice; no skill bonus).
    std::array<std::optional<int>, ResistanceCount> minResistance {};
    // Some qualifying placement leaves at least this many slots free over the pieces and the
    // weapon; a marked head, arms, waist or legs piece has none to leave.
    int minFreeSlots = 0;

    // Which qualifying placement a found set comes with: the one taking the fewest slots (then the
    // fewest decorations), or the one holding the fewest decorations (then the fewest slots); the
    // ties are broken alike (SearchResult). Which sets qualify does not depend on it.
    enum class Shown { FewestSlots, FewestDecorations };
    Shown placementShown = Shown::FewestSlots;
    // Some qualifying placement holds at most this many decorations; MaxDecorations asks nothing.
    // Only where the fewest decorations are shown, whose count a set then shows at most.
    int mostDecorations = MaxDecorations;
};

struct FoundSet {
    std::int64_t defence = 0; // total defence of the five pieces at the level, skills not applied
    std::array<int, PartCount> rows {}; // working rows, head..legs (0 = no piece)
    // Decoration rows per piece (head..legs), then the weapon, each ascending.
    std::array<std::vector<int>, PartCount + 1> decorations;
};

// The search checks `stop` often and calls `progress` (0..1) now and then, from the searching
// thread. Both may be left empty.
struct SearchControl {
    const std::atomic<bool>* stop = nullptr;
    std::function<void(double)> progress;
    int threads = 0; // counting threads; 0 (or less) lets the finder choose
    // Seams for tests, where a throw stands for a real failure: `beforeThread(n)` runs on the
    // caller's thread just before counting thread n (1 and up) is created, as a failed creation
    // would; `threadStarted(n)` runs on counting thread n (0 is the caller's) before it counts.
    // A helper that cannot be created or fails there leaves its share to the others.
    std::function<void(int)> beforeThread {};
    std::function<void(int)> threadStarted {};
    // A seam for tests too: which of its two ways the count takes where both can (by prefixes, or
    // over every sum at once for a few targets); the finder chooses unless told.
    enum class CountWay { Chosen, ByPrefixes, OverSums };
    CountWay countWay = CountWay::Chosen;
    // With no negative skills the closest sets are searched over the rows of those without the
    // condition, for at most this many shortfalls in turn while those sets are at most this many,
    // then over every row; tests make them small to reach the rest.
    int closestAmongSteps = 8;
    std::uint64_t closestAmongSets = 20000;
    // How many searches run side by side and share the memory one search takes (the extra skills
    // probe one per thread): each count takes that share of its memos' budgets.
    unsigned memoShare = 1;
    // A seam for tests too: whether the extra skills of a search of few sets may ask each set alone,
    // or probe the whole search system by system as they do for many.
    enum class ExtraWay { Chosen, ByProbes };
    ExtraWay extraWay = ExtraWay::Chosen;
    // With no negative skills each probe of the extra skills is first asked of searches watching
    // fewer of its guards, for at most this many rounds, each looking at this many of its first
    // sets; tests make them small to reach the later rounds and the probes themselves.
    int extraFewerGuardRounds = 6;
    int extraLookedAtSets = 16;
};

// The search could not go on: memory ran out, or the count itself failed. Nothing of the search is
// left running when it is thrown. Threads that cannot be created are no failure: the search counts
// on those that run, at least the caller's, and answers the same (NoThread is never thrown).
class SearchFailed : public std::runtime_error {
public:
    enum class Cause { OutOfMemory, NoThread, Other };
    SearchFailed(Cause cause, const std::string& what)
        : std::runtime_error(what)
        , cause_(cause)
    {
    }
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

// The most points each other skill system can reach in one set that meets every target under the
// conditions (the set and its placement may differ per system).
struct ExtraSkills {
    static constexpr int Unknown = INT_MIN; // a target's own system, or nothing qualifies
    std::uint64_t count = 0; // the sets of the search itself
    bool stopped = false; // the answers are then incomplete
    // By skill system: m when some qualifying set has a placement giving m points and none gives
    // m + 1, at most MaxTargetPoints (99).
    std::array<int, SkillSystemCount> most {};
};

// Everything a listing shows about a found set, from the normal evaluation of the set built as the
// window builds it: the pieces at the level, each piece's decorations one per slot combo in the
// order given, the weapon's likewise. Texts are code page 932.
struct SetDescription {
    std::array<std::string, PartCount> pieceNames; // empty for no piece
    std::array<std::vector<std::string>, PartCount + 1> decorationNames; // per piece, then the weapon
    std::array<int, PartCount + 1> freeSlots {}; // slots left per piece at the level, then the weapon
    int defence = 0; // the grid's defence total, skill bonus included
    std::array<int, ResistanceCount> resistance {}; // fire, water, thunder, dragon, ice totals
    std::vector<std::string> activatedSkills;
    std::array<int, SkillSystemCount> skillTotals {}; // every system's total points
    // Per target, what the set's points lack (0 where the target is met).
    std::vector<int> shortfall;
};

// A wider build's result, as a narrower build's SearchResult passes it on (support/build_bridge.h).
class OtherBuildStream;
class OtherBuildResult;

// The searching itself, in the build of the finder this code sees (support/width.h).
namespace VARN_FINDER_BUILD {

struct ClosestSets;

namespace detail {
// findClosestSets, knowing that no set keeps a shortfall below `atLeast` (closest_sets.cpp); with
// `onlyThere`, the sets that keep `atLeast` alone (none when none does).
ClosestSets closestSetsFrom(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, int atLeast, bool onlyThere = false);
struct SearchSpace;
struct CountResult;
class ListingWalk;
class DefenceCache;
} // namespace detail

// What a search found: the exact count and a way to list the sets in order. It owns everything it
// needs (no reference to the catalogue it came from), is cheap to move and to copy, and may be used
// from another thread than the one that searched.
class SearchResult {
public:
    // Sets in the finder's order: total defence highest first, then by rows (head, body, arms,
    // waist, legs) smallest first. Each set comes with the placement the finder shows: it meets
    // every target, uses the fewest slots and then the fewest decorations (the other way round
    // where the options show the fewest decorations); among such placements the head takes the
    // most slots it can, then the most decorations (the other way round likewise), then the
    // smallest rows, then the body likewise, and so on to the weapon. A stream holds bounded memory however
    // far it runs; use one stream from one thread at a time.
    class Stream {
    public:
        Stream(Stream&&) noexcept;
        Stream& operator=(Stream&&) noexcept;
        ~Stream();
        // The next set, or false after the last one (and on a stopped result's missing rest).
        // Throws SearchFailed when memory runs out; the stream is then spent.
        bool next(FoundSet& set);
        // Passes over up to `count` sets, much faster than next() (no placement is worked out);
        // returns how many it passed, fewer only at the end.
        std::uint64_t skip(std::uint64_t count);

    private:
        friend class SearchResult;
        explicit Stream(std::unique_ptr<detail::ListingWalk> walk);
        explicit Stream(std::unique_ptr<OtherBuildStream> other);
        std::unique_ptr<detail::ListingWalk> walk_;
        std::unique_ptr<OtherBuildStream> other_;
    };

    SearchResult();
    std::uint64_t count() const { return count_; }
    // True when the search was stopped: the count and the listing are then incomplete.
    bool stopped() const { return stopped_; }
    // A fresh stream from the first set.
    Stream stream() const;
    // A stream from the first set whose defence is at most `defence` (the finder's order).
    Stream streamFrom(std::int64_t defence) const;
    // How many sets have a defence of at least `defence`; a count of its own, as long as a search.
    // A stopped call answers what it had counted by then (too little).
    std::uint64_t countAtLeast(std::int64_t defence, SearchControl control = {}) const;

private:
    friend SearchResult findSets(const GameCatalogue&, const SearchOptions&, SearchControl);
    friend ClosestSets findClosestSets(const GameCatalogue&, const SearchOptions&, SearchControl);
    friend ClosestSets detail::closestSetsFrom(
        const GameCatalogue&, const SearchOptions&, SearchControl, int, bool);
    // Counts the sets of `space` (those at or above its least defence) and keeps what listing needs.
    static SearchResult countedIn(
        std::shared_ptr<const detail::SearchSpace> space, const SearchControl& control);
    std::shared_ptr<const detail::SearchSpace> space_;
    std::shared_ptr<const detail::CountResult> counted_;
    std::shared_ptr<detail::DefenceCache> defences_; // shared by copies, so it serves them all
    std::uint64_t count_ = 0;
    bool stopped_ = false;
    // Set instead of the above when a wider build answered (a search tracking more systems than
    // this build has room for).
    std::shared_ptr<const OtherBuildResult> other_;
    friend struct BuildBridge;
};

// Why options cannot be searched, in one line (English), or empty when they can.
std::string checkOptions(const SearchOptions& options);

// The skill systems a search of the options tracks: the targets', then with no negative skills
// those it keeps out of a negative effect (every other system stays out whatever the set).
std::vector<int> trackedSystems(const GameCatalogue& catalogue, const SearchOptions& options);

// Searches the working rows that `options.gender` and `options.fightingClass` give (the rows the
// window's name combos would offer). The catalogue's masters must be loaded; it is only read, and
// nobody may change it during the call; the result does not refer to it afterwards. Counts on
// `control.threads` threads (at most 16; when 0, one per CPU the process may use, up to 16). Throws
// std::invalid_argument when checkOptions() finds fault with the options, and SearchFailed when
// memory or the caller's count fails it.
SearchResult findSets(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control = {});

// The most points target `index` can reach while every other target stays as asked: 1 or more, or 0
// when the others can be met together but this target never reaches 1 point, or -1 when the others
// cannot be met together. A stopped call returns what it had proved by then (possibly too little).
// Throws std::invalid_argument as findSets does, or when `index` names no target, and SearchFailed
// as findSets does.
int maxReachablePoints(
    const GameCatalogue& catalogue, const SearchOptions& options, size_t index, SearchControl control = {});

// The sets that come closest to the targets when none meets them all.
struct ClosestSets {
    // The least total shortfall (over the targets, what the points lack) any set under the
    // conditions can keep with its best placement: 0 when sets meet every target, -1 when no set
    // is possible at all (every row of some part excluded, or no set meets the conditions).
    int shortfall = -1;
    // Every row tuple that reaches it, in the finder's order, each with a placement that reaches
    // it (fewest slots, then fewest decorations, then the usual preference piece by piece).
    SearchResult sets;
};

// The closest sets: the sets themselves when some meet every target, else those with the least
// shortfall (the conditions stay hard). A stopped call returns what it had (shortfall -1 when it
// stopped before knowing). Throws std::invalid_argument as findSets does.
ClosestSets findClosestSets(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control = {});

// Each system is tracked beside the targets, so eight targets are answered by the wide build
// (support/width.h). Throws std::invalid_argument and SearchFailed as findSets does.
ExtraSkills findExtraSkills(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control = {});

// The options with all five parts fixed to the set's rows: a search of them asks what that set
// alone can do, for example which skills its slots, filled anew, can add.
SearchOptions onlySet(const SearchOptions& options, const FoundSet& set);

SetDescription describeSet(const GameCatalogue& catalogue, const SearchOptions& options, const FoundSet& set);

// The same for many sets of one search, without the cost of a scratch catalogue per set. It reads
// `catalogue`, which must outlive it unchanged.
class SetDescriber {
public:
    SetDescriber(const GameCatalogue& catalogue, const SearchOptions& options);
    ~SetDescriber();
    SetDescription describe(const FoundSet& set);

private:
    const GameCatalogue& catalogue_;
    SearchOptions options_;
    std::array<std::vector<int>, PartCount> masterOfRow_; // working row -> master record
    std::unique_ptr<GameCatalogue> scratch_; // the five pieces at row 1 of its working catalogues
};

// What each target lacks in a described set, for people: the catalogue's name of each target
// system that falls short and minus what it lacks, apart by a space ("攻撃 -3 見切り -2", code page
// 932); empty when every target is met.
std::string shortfallText(
    const GameCatalogue& catalogue, const SearchOptions& options, const SetDescription& description);

// The set as the window's set-file loader takes it: the search's filters, the rows, level L on all
// five, each piece's decorations in its slots in order, the weapon's likewise.
StoredSet toStoredSet(const SearchOptions& options, const FoundSet& set);

} // namespace VARN_FINDER_BUILD
} // namespace varn::finder

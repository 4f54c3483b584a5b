#include "finder/count/set_count.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <functional>
#include <string>

#include "finder/count/dense_count.h"
#include "finder/placement/placement.h"
#include "finder/support/threads.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

size_t memoLimit(size_t budget, unsigned share)
{
    return std::max<size_t>(budget / share, LeastMemoShare);
}

// The memos every core reads and writes: by the depth of the prefix they hold (body, arms, waist).
struct SharedMemos {
    SharedMemos(const PrefixRules& rules, size_t bodies, size_t prefixes, size_t answers)
        : bodies(boxMemo(rules, BodyDepth, bodies))
        , arms(boxMemo(rules, ArmsDepth, prefixes))
        , waists(boxMemo(rules, WaistDepth, prefixes))
        , answers(std::make_shared<StockAnswers>(rules.space(), answers))
    {
    }
    static std::shared_ptr<BoxMemo> boxMemo(const PrefixRules& rules, int depth, size_t capacity)
    {
        WidePoints lowest {};
        WidePoints highest {};
        rules.sumRange(depth, lowest, highest);
        // Least resistances are in the rest of a key, so nearly every prefix would want a box of
        // its own: such searches keep the hashed memo alone.
        const SearchSpace& space = rules.space();
        const int boxed = space.resistanceCount > 0 ? 0 : space.targetCount;
        // After the arms come at most two parts' rows, whose sets fit a narrow cell.
        static_assert(
            CatalogueCapacity * CatalogueCapacity < (std::uint64_t { 1 } << BoxMemo::NarrowCountBits),
            "completions after the arms fit a narrow cell");
        return std::make_shared<BoxMemo>(boxed, lowest, highest, capacity,
            depth >= ArmsDepth ? BoxMemo::Cells::Narrow : BoxMemo::Cells::Wide);
    }
    std::shared_ptr<BoxMemo> bodies;
    // Kept with the count's result for the listing.
    std::shared_ptr<BoxMemo> arms;
    std::shared_ptr<BoxMemo> waists;
    std::shared_ptr<StockAnswers> answers;
};

// Counts the completions of prefixes on one core; what it works out goes into the shared memos.
class PrefixCounter {
public:
    // `stopCounting` ends the work of every core; the caller's `stop` raises it. `share` cores
    // count: each takes that share of the budget of its own memos, so that the count takes the
    // same memory on any number of cores. With `firstOnly` the first completion found raises
    // `stopCounting` (unless a least defence asks more than any completion): counts are then only
    // known to be positive or not.
    PrefixCounter(const PrefixRules& rules, SharedMemos& memos, std::atomic<bool>& stopCounting,
        const std::atomic<bool>* stop, unsigned share, bool firstOnly)
        : rules_(rules)
        , memos_(memos)
        , stopCounting_(stopCounting)
        , stop_(stop)
        , firstOnly_(firstOnly && rules.space().minDefence <= 0)
        , slotSearch_(rules.space(), memoLimit(PlacementBudget / KeyWidthScale, share), memos.answers)
    {
        slotSearch_.watch(&stopCounting);
    }

    // Runs now and then while the counter counts.
    void onTick(std::function<void()> tick) { tick_ = std::move(tick); }

    Completion completions(const Prefix& prefix)
    {
        if (prefix.allCompletionsMeet)
            return everyCompletion(prefix);
        const PrefixKey key = rules_.key(prefix);
        return completions(prefix, key, memoOf(prefix.depth).cellRef(key));
    }

private:
    // A class of the next part that a prefix goes on with, and the key its completions are kept by.
    struct Child {
        Prefix prefix;
        int pieceClass = 0;
        PrefixKey key {};
        BoxMemo::CellRef spot;
        PrefixRules::Pending bounds;
        // False for a child whose key was worked out from its shape: `prefix` is made only where
        // the key is not known. `capped`: every sum of it is (it was not looked up).
        bool extended = true;
        bool capped = false;
    };

    Completion everyCompletion(const Prefix& prefix)
    {
        const Completion all = rules_.allAfter(prefix);
        if (firstOnly_ && all.count > 0)
            stopCounting_ = true;
        return all;
    }

    BoxMemo& memoOf(int depth)
    {
        return depth == WaistDepth ? *memos_.waists : depth == ArmsDepth ? *memos_.arms : *memos_.bodies;
    }

    // `prefix` is not one whose completions all meet; `spot` is where its key's are kept. Where
    // the key is not known, the bounds `pending` leaves to ask (of a child of `sharing`'s prefix)
    // are asked first. The count's innermost walk, kept in one piece: its children, their keys
    // and memo cells stay in this frame from the lookups to the recursion.
    Completion completions(const Prefix& prefix, const PrefixKey& key, BoxMemo::CellRef spot,
        const PrefixRules::Siblings* sharing = nullptr, const PrefixRules::Pending& pending = {})
    {
        BoxMemo& memo = memoOf(prefix.depth);
        if (const std::optional<Completion> found = memo.find(spot, key))
            return *found;
        if (sharing && rules_.boundsDrop(*sharing, prefix, pending))
            return {};
        if (prefix.depth == WaistDepth) {
            const Completion total = rules_.legsCompletion(prefix, slotSearch_);
            if (firstOnly_ && total.count > 0)
                stopCounting_ = true;
            memo.store(spot, key, total);
            return total;
        }
        if (raised(stop_))
            stopCounting_ = true;
        if (tick_)
            tick_();
        // Nearly every child is known already, and the memos are far larger than the caches: all
        // children are made and their places in the memo asked for first, so that the lookups
        // wait for the memory together rather than one after another. Their storage is kept from
        // one prefix to the next: extend writes every child whole. Where the memo lays out its
        // keys by sums (few systems, whose sums merge), nearly every child is known, and its
        // bounds, which cost more than the lookup, are asked only where it is not; with many
        // systems most children fall to the bounds, which are then asked first.
        std::vector<Child>& children = children_[static_cast<size_t>(prefix.depth)];
        const std::vector<int>& classes = rules_.nextClasses(prefix);
        if (children.size() < classes.size())
            children.resize(classes.size());
        size_t made = 0;
        PrefixRules::Siblings siblings(prefix);
        BoxMemo& next = memoOf(prefix.depth + 1);
        const bool deferBounds = next.boxed();
        // Children with the same pool and mark have the same rest of the key: each such choice
        // keeps the box it last found.
        std::array<BoxMemo::LastBox, PrefixRules::Siblings::Choices> lastBoxes {};
        auto piece = [&](int c) -> const PieceClass& {
            return rules_.part(prefix.depth + 1).classes[static_cast<size_t>(c)];
        };
        // Keys by shape cost a few additions a child; nearly all of them are found.
        const bool byShape = deferBounds && rules_.keysByShape();
        std::array<PrefixRules::ChildShape, PrefixRules::Siblings::Choices> shapes;
        std::array<bool, PrefixRules::Siblings::Choices> shaped {};
        // Most children may fall to one bound, asked of all of them at once.
        AtOnce& atOnce = atOnce_[static_cast<size_t>(prefix.depth)];
        const bool boundAtOnce = rules_.boundsChildrenAtOnce(prefix) && atOnce.pays();
        PrefixRules::ClassBits kept;
        if (boundAtOnce) {
            rules_.childrenKept(siblings, kept);
            atOnce.asked += classes.size();
        }
        for (const int c : classes) {
            if (raised(&stopCounting_))
                break;
            if (boundAtOnce && (kept[static_cast<size_t>(c) / 64] >> (c % 64) & 1) == 0) {
                ++atOnce.dropped;
                continue;
            }
            Child& child = children[made];
            child.bounds.asked = true;
            child.pieceClass = c;
            child.extended = !byShape;
            if (byShape) {
                const size_t choice = PrefixRules::Siblings::choiceOf(piece(c));
                if (!shaped[choice]) {
                    rules_.shapeOf(siblings, c, shapes[choice]);
                    shaped[choice] = true;
                }
                if (!shapes[choice].possible)
                    continue;
                child.capped = !rules_.keyByShape(prefix, shapes[choice], c, child.key);
                if (!child.capped) {
                    child.spot = next.cellRef(child.key, lastBoxes[choice]);
                    next.prefetch(child.spot);
                }
                ++made;
                continue;
            }
            // Children that the bounds were asked of at once are made without asking them again.
            if (!(deferBounds || boundAtOnce ? rules_.extendUnbounded(siblings, c, child.prefix, child.bounds)
                                             : rules_.extend(siblings, c, child.prefix)))
                continue;
            if (boundAtOnce)
                child.bounds.asked = true;
            if (!child.prefix.allCompletionsMeet) {
                child.key = rules_.key(child.prefix);
                child.spot = next.cellRef(child.key, lastBoxes[PrefixRules::Siblings::choiceOf(piece(c))]);
                next.prefetch(child.spot);
            }
            ++made;
        }
        Completion total;
        const std::vector<PieceClass>& nextClasses = rules_.part(prefix.depth + 1).classes;
        for (size_t i = 0; i < made; ++i) {
            Child& child = children[i];
            if (raised(&stopCounting_))
                break;
            std::optional<Completion> known;
            if (!child.extended) {
                if (!child.capped)
                    known = next.find(child.spot, child.key);
                if (!known) {
                    // Possible, as its shape is.
                    rules_.extendUnbounded(siblings, child.pieceClass, child.prefix, child.bounds);
                    assert(child.prefix.allCompletionsMeet == child.capped);
                    assert(child.capped || rules_.key(child.prefix) == child.key);
                }
            }
            const Completion after = known ? *known
                : child.prefix.allCompletionsMeet
                ? everyCompletion(child.prefix)
                : completions(child.prefix, child.key, child.spot, &siblings, child.bounds);
            if (after.count == 0)
                continue;
            const PieceClass& piece = nextClasses[static_cast<size_t>(child.pieceClass)];
            total.count += piece.size * after.count;
            total.bestDefence = std::max(total.bestDefence, piece.bestDefence + after.bestDefence);
        }
        memo.store(spot, key, total);
        return total;
    }

    const PrefixRules& rules_;
    SharedMemos& memos_;
    std::atomic<bool>& stopCounting_;
    const std::atomic<bool>* stop_;
    bool firstOnly_;
    SlotSearch slotSearch_;
    std::function<void()> tick_;
    // By the depth of the prefix they go on from; a walk holds one prefix per depth at a time.
    std::array<std::vector<Child>, PartCount> children_;
    // How many children the bound asked at once has seen and dropped, by the depth they go on
    // from: where it drops few, asking it costs more than the extensions it saves, and the first
    // children tell.
    struct AtOnce {
        std::uint64_t asked = 0;
        std::uint64_t dropped = 0;
        bool pays() const { return asked < AtOnceTrial || dropped * 2 >= asked; }
    };
    static constexpr std::uint64_t AtOnceTrial = 1 << 16;
    std::array<AtOnce, PartCount> atOnce_ {};
};

} // namespace

void addPairs(
    const SearchSpace& space, const std::vector<std::vector<Completion>>& found, CountResult& result)
{
    const std::vector<PieceClass>& heads = space.parts[HeadDepth].classes;
    const std::vector<PieceClass>& bodies = space.parts[BodyDepth].classes;
    result.bodyClasses = static_cast<int>(bodies.size());
    result.pairs.assign(heads.size() * bodies.size(), Completion {});
    result.headBest.assign(heads.size(), NoDefence);
    for (const std::vector<Completion>& pairs : found) {
        for (size_t pair = 0; pair < pairs.size(); ++pair) {
            result.pairs[pair].count += pairs[pair].count;
            result.pairs[pair].bestDefence
                = std::max(result.pairs[pair].bestDefence, pairs[pair].bestDefence);
        }
    }

    for (size_t pair = 0; pair < result.pairs.size(); ++pair) {
        const Completion& after = result.pairs[pair];
        if (after.count == 0)
            continue;
        const PieceClass& head = heads[pair / bodies.size()];
        const PieceClass& body = bodies[pair % bodies.size()];
        result.count += head.size * body.size * after.count;
        std::int64_t& best = result.headBest[pair / bodies.size()];
        best = std::max(best, body.bestDefence + after.bestDefence);
        result.bestDefence
            = std::max(result.bestDefence, head.bestDefence + body.bestDefence + after.bestDefence);
    }
}

namespace {

// What completes a head's prefix with a body. The kinds of sets are counted apart: where the body
// is summed, prefixes with different bodies merge.
Completion pairCompletion(const PrefixRules& rules, PrefixCounter& counter, const Prefix& head, int body)
{
    Completion after;
    for (const BodyKind times : SetKinds) {
        Prefix prefix;
        if (!rules.extend(head, body, prefix, times))
            continue;
        const Completion some = counter.completions(prefix);
        after.count += some.count;
        after.bestDefence = std::max(after.bestDefence, some.bestDefence);
    }
    return after;
}

// The count by prefixes; where `giveWay` is given, it ends early and raises `gaveWay` once it looks
// as if it would take far longer than the count over sums. One function with the work of its cores,
// which share its state (the memos, the units, the give-way watch) by reference.
CountResult countByPrefixes(const SearchSpace& space, const SearchControl& control, bool firstOnly,
    const GiveWay* giveWay, bool& gaveWay)
{
    const PrefixRules rules(space);
    const std::vector<PieceClass>& heads = space.parts[HeadDepth].classes;
    const std::vector<PieceClass>& bodies = space.parts[BodyDepth].classes;
    CountResult result;

    // The head prefixes are few; every core starts from them.
    std::vector<Prefix> headPrefixes(heads.size());
    std::vector<bool> headPossible(heads.size());
    for (size_t h = 0; h < heads.size(); ++h)
        headPossible[h] = rules.extend(Prefix {}, static_cast<int>(h), headPrefixes[h]);

    // `stopCounting` ends every core: the caller's stop, or the first set found when that is all asked.
    std::atomic<bool> stopCounting { false };
    const unsigned cores = threadsFor(control.threads, CountingThreadsCap);
    const unsigned share = std::max(control.memoShare, 1u);
    // A prefix up to the body stands for at most a head, a body and a kind of sets.
    const size_t prefixes = memoLimit(PrefixBudget / KeyWidthScale, share);
    SharedMemos memos(rules, std::min(prefixes, heads.size() * bodies.size() * SetKinds.size()), prefixes,
        memoLimit(SharedAnswersBudget / KeyWidthScale, share));
    // The cores take the bodies one after another, a few heads at a time, so that no core is
    // left with a heavy body alone at the end; what each finds for a pair adds up.
    const size_t headRuns = (heads.size() + HeadsAtOnce - 1) / HeadsAtOnce;
    const size_t units = bodies.size() * headRuns;
    std::atomic<size_t> nextUnit { 0 };
    std::atomic<size_t> unitsDone { 0 };
    std::vector<std::vector<Completion>> found(cores);
    const auto begun = std::chrono::steady_clock::now();
    // `tick`, when given, runs now and then while the core counts.
    auto work = [&](unsigned core, const std::function<void()>& tick) {
        std::vector<Completion>& pairs = found[core];
        pairs.assign(heads.size() * bodies.size(), Completion {});
        PrefixCounter counter(rules, memos, stopCounting, control.stop, cores * share, firstOnly);
        // Core 0 looks now and then whether to give way.
        unsigned ticks = 0;
        auto giveWayCheck = [&] {
            if (!giveWay || ticks++ % 64 != 0)
                return;
            const auto elapsed = std::chrono::steady_clock::now() - begun;
            if (elapsed < giveWay->from || elapsed > giveWay->until)
                return;
            // At this rate the whole count would take longer than `whenLonger`.
            const double done = static_cast<double>(unitsDone) / static_cast<double>(units);
            if (done * std::chrono::duration<double>(giveWay->whenLonger).count()
                < std::chrono::duration<double>(elapsed).count()) {
                gaveWay = true;
                stopCounting = true;
            }
        };
        if (tick && giveWay)
            counter.onTick([&] {
                tick();
                giveWayCheck();
            });
        else if (tick)
            counter.onTick(tick);
        for (;;) {
            if (raised(control.stop))
                stopCounting = true;
            const size_t unit = nextUnit++;
            if (stopCounting || unit >= units)
                break;
            const size_t body = unit / headRuns;
            const size_t firstHead = unit % headRuns * HeadsAtOnce;
            const size_t headsEnd = std::min(heads.size(), firstHead + HeadsAtOnce);
            for (size_t h = firstHead; h < headsEnd && !stopCounting; ++h) {
                if (!headPossible[h])
                    continue;
                const Completion after
                    = pairCompletion(rules, counter, headPrefixes[h], static_cast<int>(body));
                if (after.count == 0)
                    continue;
                pairs[h * bodies.size() + body] = after;
                // Only a set at or above the least defence asked for ends a search for any set.
                if (firstOnly
                    && heads[h].bestDefence + bodies[body].bestDefence + after.bestDefence
                        >= space.minDefence)
                    stopCounting = true;
                if (tick)
                    tick();
            }
            const size_t done = ++unitsDone;
            if (core == 0 && control.progress)
                control.progress(static_cast<double>(done) / static_cast<double>(units));
        }
    };
    if (control.progress)
        control.progress(0.0);
    FanOut plan { cores, control.threads > 0, "to count the sets", control.beforeThread,
        control.threadStarted, [&] { stopCounting = true; } };
    fanOut(plan, {}, work);
    result.bounds = std::make_shared<PrefixMemos>(memos.arms, memos.waists);
    result.answers = memos.answers;
    addPairs(space, found, result);
    result.stopped = raised(control.stop);
    if (control.progress && !result.stopped && !gaveWay)
        control.progress(1.0);
    return result;
}

} // namespace

CountResult countSets(
    const SearchSpace& space, const SearchControl& control, bool firstOnly, const GiveWay& giveWay)
{
    // A search for any set at all ends at the first set; the count over sums would count them all.
    const bool overSums
        = !firstOnly && control.countWay != SearchControl::CountWay::ByPrefixes && countsOverSums(space);
    if (overSums && control.countWay == SearchControl::CountWay::OverSums)
        return countOverSums(space, control);
    // The count by prefixes is the quicker on all but a few loose searches, and nothing tells
    // those apart beforehand as cheaply as its own first milliseconds: it gives way where it
    // would take long.
    bool gaveWay = false;
    CountResult byPrefixes
        = countByPrefixes(space, control, firstOnly, overSums ? &giveWay : nullptr, gaveWay);
    if (!gaveWay || raised(control.stop))
        return byPrefixes;
    byPrefixes = CountResult {}; // its memos go before the boxes come
    return countOverSums(space, control);
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

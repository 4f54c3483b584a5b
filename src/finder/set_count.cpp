#include "finder/set_count.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "finder/dense_count.h"
#include "finder/placement.h"

namespace varn::finder::inline VARN_FINDER_BUILD::detail {
namespace {

// Entries that the memos of one kind hold together (shared ones once, the cores' own ones all of
// them together); the wider builds' keys are longer, so they hold fewer and a search takes about
// the same memory in every build. The placements' budget is the one that keeps the peak under
// 256 MB, as more did not make searches measurably faster.
constexpr size_t PlacementBudget = (size_t { 1 } << 19) / KeyWidthScale;
constexpr size_t PrefixBudget = (size_t { 1 } << 20) / KeyWidthScale;
// The slot search's answers that every core shares, which eight targets ask most; they have the
// room a memo of legs groups once took.
constexpr size_t SharedAnswersBudget = (size_t { 1 } << 20) / KeyWidthScale;

size_t memoLimit(size_t budget, unsigned share)
{
    return std::max<size_t>(budget / share, 1 << 12);
}

// The memos every core reads and writes: by the depth of the prefix they hold (body, arms, waist).
struct SharedMemos {
    SharedMemos(const PrefixRules& rules, size_t bodies, size_t prefixes)
        : bodies(boxMemo(rules, BodyDepth, bodies))
        , arms(boxMemo(rules, ArmsDepth, prefixes))
        , waists(boxMemo(rules, WaistDepth, prefixes))
        , answers(std::make_shared<StockAnswers>(rules.space(), SharedAnswersBudget))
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
        , oracle_(rules.space(), memoLimit(PlacementBudget, share), memos.answers)
    {
        oracle_.watch(&stopCounting);
    }

    // Runs now and then while the counter counts.
    void onTick(std::function<void()> tick) { tick_ = std::move(tick); }

    Completion completions(const Prefix& prefix)
    {
        if (prefix.allCompletionsMeet)
            return everyCompletion(prefix);
        const PrefixKey key = rules_.key(prefix);
        return completions(prefix, key, memoOf(prefix.depth).spot(key));
    }

private:
    // A class of the next part that a prefix goes on with, and the key its completions are kept by.
    struct Child {
        Prefix prefix;
        int pieceClass = 0;
        PrefixKey key {};
        BoxMemo::Spot spot;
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
    // are asked first.
    Completion completions(const Prefix& prefix, const PrefixKey& key, BoxMemo::Spot spot,
        const PrefixRules::Siblings* sharing = nullptr, const PrefixRules::Pending& pending = {})
    {
        BoxMemo& memo = memoOf(prefix.depth);
        if (const std::optional<Completion> found = memo.find(spot, key))
            return *found;
        if (sharing && rules_.boundsDrop(*sharing, prefix, pending))
            return {};
        if (prefix.depth == WaistDepth) {
            const Completion total = rules_.legsCompletion(prefix, oracle_);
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
        std::array<BoxMemo::Found, PrefixRules::Siblings::Choices> lastBoxes {};
        auto piece = [&](int c) -> const PieceClass& {
            return rules_.part(prefix.depth + 1).classes[static_cast<size_t>(c)];
        };
        // Keys by shape cost a few additions a child; nearly all of them are found.
        const bool byShape = deferBounds && rules_.keysByShape();
        std::array<PrefixRules::ChildShape, PrefixRules::Siblings::Choices> shapes;
        std::array<bool, PrefixRules::Siblings::Choices> shaped {};
        for (const int c : classes) {
            if (raised(&stopCounting_))
                break;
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
                    child.spot = next.spot(child.key, lastBoxes[choice]);
                    next.prefetch(child.spot);
                }
                ++made;
                continue;
            }
            if (!(deferBounds ? rules_.extendUnbounded(siblings, c, child.prefix, child.bounds)
                              : rules_.extend(siblings, c, child.prefix)))
                continue;
            if (!child.prefix.allCompletionsMeet) {
                child.key = rules_.key(child.prefix);
                child.spot = next.spot(child.key, lastBoxes[PrefixRules::Siblings::choiceOf(piece(c))]);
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
    PlacementOracle oracle_;
    std::function<void()> tick_;
    // By the depth of the prefix they go on from; a walk holds one prefix per depth at a time.
    std::array<std::vector<Child>, PartCount> children_;
};

// The cores share the prefix memos, so a long count runs nearly as many times faster as there are
// cores, at little memory each (their own placement memos share one budget). Sixteen is as far as
// that was measured.
constexpr unsigned MostCountingThreads = 16;

// The first failure of any counting thread; raising it ends the work of every core.
class FailureLatch {
public:
    explicit FailureLatch(std::atomic<bool>& stopCounting)
        : stopCounting_(stopCounting)
    {
    }

    // Takes the exception being handled.
    void take(SearchFailed::Cause cause)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) {
            failure_ = std::current_exception();
            cause_ = cause;
        }
        stopCounting_ = true;
    }

    void rethrow() const
    {
        if (!failure_)
            return;
        try {
            std::rethrow_exception(failure_);
        } catch (const SearchFailed&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw SearchFailed(SearchFailed::Cause::OutOfMemory, "not enough memory to count the sets");
        } catch (const std::exception& error) {
            if (cause_ == SearchFailed::Cause::NoThread)
                throw SearchFailed(cause_, std::string("cannot start a counting thread: ") + error.what());
            throw SearchFailed(cause_, std::string("the count failed: ") + error.what());
        } catch (...) {
            throw SearchFailed(cause_, "the count failed");
        }
    }

private:
    std::atomic<bool>& stopCounting_;
    std::mutex mutex_;
    std::exception_ptr failure_;
    SearchFailed::Cause cause_ = SearchFailed::Cause::Other;
};

} // namespace

unsigned usableCores()
{
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned countingThreads(const SearchControl& control)
{
    if (control.threads > 0)
        return std::min(static_cast<unsigned>(control.threads), MostCountingThreads);
    return std::clamp(usableCores(), 1u, MostCountingThreads);
}

void countOnCores(const SearchControl& control, unsigned cores, std::atomic<bool>& stopCounting,
    const std::function<void(unsigned core, const std::function<void()>& tick)>& work, bool helpersAtOnce)
{
    // A failure on any core, out of memory above all, must reach the caller: escaping a thread it
    // would end the program, and the other cores must be joined before the stack they use goes.
    FailureLatch failed(stopCounting);
    std::vector<std::thread> helpers;
    bool helpersStarted = false;
    auto startHelpers = [&] {
        helpersStarted = true;
        for (unsigned core = 1; core < cores && !stopCounting; ++core) {
            try {
                if (control.beforeThread)
                    control.beforeThread(static_cast<int>(core));
                helpers.emplace_back([&, core] {
                    try {
                        work(core, {});
                    } catch (...) {
                        failed.take(SearchFailed::Cause::Other);
                    }
                });
            } catch (...) {
                failed.take(SearchFailed::Cause::NoThread);
            }
        }
    };
    // Most searches are over within a few milliseconds on one core, sooner than more threads
    // could start and set up: unless their number is asked for, the others join only once the
    // caller's thread has counted that long.
    using Clock = std::chrono::steady_clock;
    constexpr auto HelpersAfter = std::chrono::milliseconds(2);
    const Clock::time_point begun = Clock::now();
    if (control.threads > 0 || helpersAtOnce)
        startHelpers();
    try {
        work(0, [&] {
            if (!helpersStarted && Clock::now() - begun >= HelpersAfter)
                startHelpers();
        });
    } catch (...) {
        failed.take(SearchFailed::Cause::Other);
    }
    for (std::thread& helper : helpers)
        helper.join();
    failed.rethrow();
}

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

// The count by prefixes; where `giveWay` is given, it ends early and raises `gaveWay` once it looks
// as if it would take far longer than the count over sums.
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
    const unsigned cores = countingThreads(control);
    // A prefix up to the body stands for at most a head, a body and a kind of sets.
    SharedMemos memos(
        rules, std::min(PrefixBudget, heads.size() * bodies.size() * SetKinds.size()), PrefixBudget);
    // The cores take the bodies one after another, a few heads at a time, so that no core is
    // left with a heavy body alone at the end; what each finds for a pair adds up.
    constexpr size_t HeadsAtOnce = 4;
    const size_t headRuns = (heads.size() + HeadsAtOnce - 1) / HeadsAtOnce;
    const size_t units = bodies.size() * headRuns;
    std::atomic<size_t> nextUnit { 0 };
    std::atomic<size_t> unitsDone { 0 };
    std::vector<std::vector<Completion>> found(cores);
    const auto begun = std::chrono::steady_clock::now();
    // `tick`, when given, runs now and then while the core counts.
    auto work = [&](unsigned core, const std::function<void()>& tick) {
        if (control.threadStarted)
            control.threadStarted(static_cast<int>(core));
        std::vector<Completion>& pairs = found[core];
        pairs.assign(heads.size() * bodies.size(), Completion {});
        PrefixCounter counter(rules, memos, stopCounting, control.stop, cores, firstOnly);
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
                // The kinds of sets are counted apart: where the body is summed, prefixes with
                // different bodies merge.
                Completion after;
                for (const BodyTimes times : SetKinds) {
                    Prefix prefix;
                    if (!rules.extend(headPrefixes[h], static_cast<int>(body), prefix, times))
                        continue;
                    const Completion some = counter.completions(prefix);
                    after.count += some.count;
                    after.bestDefence = std::max(after.bestDefence, some.bestDefence);
                }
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
    countOnCores(control, cores, stopCounting, work);
    result.afterArms = memos.arms;
    result.beforeLegs = memos.waists;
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

} // namespace varn::finder::inline VARN_FINDER_BUILD::detail

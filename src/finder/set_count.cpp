#include "finder/set_count.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "finder/placement.h"

namespace varn::finder::inline VARN_FINDER_BUILD::detail {
namespace {

bool raised(const std::atomic<bool>* flag)
{
    return flag && flag->load(std::memory_order_relaxed);
}

// Entries that all cores' bounded memos of one kind hold together; the wider builds' keys are
// longer, so they hold fewer and a search takes about the same memory in every build. The cores
// count apart, so on a long search every memo fills to its share: the placements' budget is the
// smaller one that keeps the peak under 256 MB, as more did not make searches measurably faster.
constexpr size_t PlacementBudget = (size_t { 1 } << 19) / KeyWidthScale;
constexpr size_t LegsBudget = (size_t { 1 } << 19) / KeyWidthScale;
constexpr size_t ArmsBudget = (size_t { 1 } << 19) / KeyWidthScale;

size_t memoLimit(size_t budget, unsigned share)
{
    return std::max<size_t>(budget / share, 1 << 12);
}

// Counts the completions of prefixes on one core, remembering every prefix it has met.
class PrefixCounter {
public:
    // `stopCounting` ends the work of every core; the caller's `stop` raises it.
    // `share` cores count: each takes that share of the memos' budget, so the count takes the same
    // memory on any number of cores, and counts of the prefixes up to the arms its share by key
    // (armsShare), and of those whose completions all meet, the classes `core` on in steps of
    // `share`. With `firstOnly` the first completion found raises `stopCounting` (unless a least
    // defence asks more than any completion): counts are then only known to be positive or not.
    PrefixCounter(const PrefixRules& rules, std::atomic<bool>& stopCounting, const std::atomic<bool>* stop,
        unsigned core, unsigned share, bool firstOnly)
        : rules_(rules)
        , stopCounting_(stopCounting)
        , stop_(stop)
        , core_(core)
        , cores_(share)
        , firstOnly_(firstOnly && rules.space().minDefence <= 0)
        , oracle_(rules.space(), memoLimit(PlacementBudget, share))
        , legs_(memoLimit(LegsBudget, share))
        , beforeLegs_(memoLimit(LegsBudget, share))
        , afterArms_(memoLimit(ArmsBudget, share))
    {
        oracle_.watch(&stopCounting);
    }

    Completion completions(const Prefix& prefix)
    {
        if (prefix.allCompletionsMeet)
            return everyCompletion(prefix);
        const PrefixKey key = rules_.key(prefix);
        return completions(prefix, key, hashWords(key));
    }

    BoundedMemo<PrefixWords, Completion> takeAfterArms() { return std::move(afterArms_); }
    BoundedMemo<PrefixWords, Completion> takeBeforeLegs() { return std::move(beforeLegs_); }

private:
    // A class of the next part that a prefix goes on with, and the key its completions are kept by.
    struct Child {
        Prefix prefix;
        int pieceClass = 0;
        PrefixKey key {};
        std::uint64_t hash = 0;
    };

    Completion everyCompletion(const Prefix& prefix)
    {
        const Completion all = rules_.allAfter(prefix);
        if (firstOnly_ && all.count > 0)
            stopCounting_ = true;
        return all;
    }

    // Where the completions of prefixes up to `depth` are kept, for the body, the arms and the waist.
    const Completion* known(int depth, const PrefixKey& key, std::uint64_t hash) const
    {
        if (depth == WaistDepth)
            return beforeLegs_.find(key, hash);
        if (depth == ArmsDepth)
            return afterArms_.find(key, hash);
        return memo_[static_cast<size_t>(depth)].find(key, hash);
    }
    void prefetch(int depth, std::uint64_t hash) const
    {
        if (depth == WaistDepth)
            beforeLegs_.prefetch(hash);
        else if (depth == ArmsDepth)
            afterArms_.prefetch(hash);
        else
            memo_[static_cast<size_t>(depth)].prefetch(hash);
    }

    // `prefix` is not one whose completions all meet; `hash` is its key's.
    Completion completions(const Prefix& prefix, const PrefixKey& key, std::uint64_t hash)
    {
        if (prefix.depth == WaistDepth) {
            if (const Completion* found = beforeLegs_.find(key, hash))
                return *found;
            const Completion total = rules_.legsCompletion(prefix, oracle_, legs_);
            if (firstOnly_ && total.count > 0)
                stopCounting_ = true;
            beforeLegs_.store(key, total);
            return total;
        }
        if (raised(stop_))
            stopCounting_ = true;
        if (const Completion* found = known(prefix.depth, key, hash))
            return *found;
        // Nearly every child is known already, and the memos are far larger than the caches: all
        // children are made and their places in the memo asked for first, so that the lookups
        // wait for the memory together rather than one after another. Their storage is kept from
        // one prefix to the next: extend writes every child whole.
        std::vector<Child>& children = children_[static_cast<size_t>(prefix.depth)];
        const std::vector<int>& classes = rules_.nextClasses(prefix);
        if (children.size() < classes.size())
            children.resize(classes.size());
        size_t made = 0;
        PrefixRules::Siblings siblings(prefix);
        for (const int c : classes) {
            if (raised(&stopCounting_))
                break;
            Child& child = children[made];
            if (!rules_.extend(siblings, c, child.prefix))
                continue;
            child.pieceClass = c;
            const bool allMeet = child.prefix.allCompletionsMeet;
            if (!allMeet) {
                child.key = rules_.key(child.prefix);
                child.hash = hashWords(child.key);
            }
            if (prefix.depth + 1 == ArmsDepth && cores_ > 1
                && (allMeet ? static_cast<unsigned>(c) % cores_ : armsShare(child.hash, cores_)) != core_)
                continue; // another core's share
            if (!allMeet)
                prefetch(prefix.depth + 1, child.hash);
            ++made;
        }
        Completion total;
        const std::vector<PieceClass>& next = rules_.part(prefix.depth + 1).classes;
        for (size_t i = 0; i < made; ++i) {
            const Child& child = children[i];
            if (raised(&stopCounting_))
                break;
            const Completion after = child.prefix.allCompletionsMeet
                ? everyCompletion(child.prefix)
                : completions(child.prefix, child.key, child.hash);
            if (after.count == 0)
                continue;
            const PieceClass& piece = next[static_cast<size_t>(child.pieceClass)];
            total.count += piece.size * after.count;
            total.bestDefence = std::max(total.bestDefence, piece.bestDefence + after.bestDefence);
        }
        if (prefix.depth == ArmsDepth) {
            afterArms_.store(key, total);
            return total;
        }
        bool inserted = false;
        memo_[static_cast<size_t>(prefix.depth)].findOrInsert(key, inserted) = total;
        return total;
    }

    const PrefixRules& rules_;
    std::atomic<bool>& stopCounting_;
    const std::atomic<bool>* stop_;
    unsigned core_;
    unsigned cores_;
    bool firstOnly_;
    PlacementOracle oracle_;
    PrefixRules::LegsMemo legs_;
    // Prefixes up to the head and the body, kept whole: they are few. Those up to the arms and the
    // waist can be many millions on a hard search, so their memos are bounded; the listing works
    // out again what they no longer hold.
    std::array<FlatTable<PrefixWords, Completion>, ArmsDepth> memo_;
    BoundedMemo<PrefixWords, Completion> beforeLegs_;
    BoundedMemo<PrefixWords, Completion> afterArms_;
    // By the depth of the prefix they go on from; a walk holds one prefix per depth at a time.
    std::array<std::vector<Child>, PartCount> children_;
};

// Each core keeps its own memos within its share of one budget; more than four cores gain little
// here and each adds tables of its own.
unsigned countingThreads(const SearchControl& control)
{
    if (control.threads > 0)
        return static_cast<unsigned>(std::min(control.threads, 4));
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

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

CountResult countSets(const SearchSpace& space, const SearchControl& control, bool firstOnly)
{
    const PrefixRules rules(space);
    const std::vector<PieceClass>& heads = space.parts[HeadDepth].classes;
    const std::vector<PieceClass>& bodies = space.parts[BodyDepth].classes;
    CountResult result;
    result.bodyClasses = static_cast<int>(bodies.size());
    result.pairs.assign(heads.size() * bodies.size(), Completion {});
    result.headBest.assign(heads.size(), NoDefence);

    // The head prefixes are few; every core starts from them.
    std::vector<Prefix> headPrefixes(heads.size());
    std::vector<bool> headPossible(heads.size());
    for (size_t h = 0; h < heads.size(); ++h)
        headPossible[h] = rules.extend(Prefix {}, static_cast<int>(h), headPrefixes[h]);

    // `stopCounting` ends every core: the caller's stop, or the first set found when that is all asked.
    std::atomic<bool> stopCounting { false };
    const unsigned cores = countingThreads(control);
    std::vector<BoundedMemo<PrefixWords, Completion>> tables(cores, BoundedMemo<PrefixWords, Completion>(1));
    std::vector<BoundedMemo<PrefixWords, Completion>> lastTables(
        cores, BoundedMemo<PrefixWords, Completion>(1));
    // Every core walks every head and body, and counts its share of what comes after: prefixes of
    // different bodies merge from the arms on, so sharing out bodies had cores count the same
    // prefixes again. What each core finds for a pair adds up.
    std::vector<std::vector<Completion>> found(cores);
    auto work = [&](unsigned core, auto&& report) {
        if (control.threadStarted)
            control.threadStarted(static_cast<int>(core));
        std::vector<Completion>& pairs = found[core];
        pairs.assign(heads.size() * bodies.size(), Completion {});
        PrefixCounter counter(rules, stopCounting, control.stop, core, cores, firstOnly);
        for (size_t body = 0; body < bodies.size(); ++body) {
            if (raised(control.stop))
                stopCounting = true;
            if (stopCounting)
                break;
            for (size_t h = 0; h < heads.size() && !stopCounting; ++h) {
                if (!headPossible[h])
                    continue;
                // The kinds of sets are counted apart: where the body is summed, prefixes with
                // different bodies merge.
                Completion after;
                for (const BodyTimes times : SetKinds) {
                    Prefix prefix;
                    if (!rules.extend(headPrefixes[h], static_cast<int>(body), prefix, times))
                        continue;
                    // Where every completion meets, one core counts them all.
                    if (prefix.allCompletionsMeet && (h + body) % cores != core)
                        continue;
                    const Completion some = counter.completions(prefix);
                    after.count += some.count;
                    after.bestDefence = std::max(after.bestDefence, some.bestDefence);
                }
                if (after.count == 0)
                    continue;
                pairs[h * bodies.size() + body] = after;
                // Only a set at or above the least defence asked for ends a search for any set.
                if (firstOnly && after.count > 0
                    && heads[h].bestDefence + bodies[body].bestDefence + after.bestDefence
                        >= space.minDefence)
                    stopCounting = true;
            }
            report(body + 1);
        }
        tables[core] = counter.takeAfterArms();
        lastTables[core] = counter.takeBeforeLegs();
    };
    if (control.progress)
        control.progress(0.0);
    // A failure on any core, out of memory above all, must reach the caller: escaping a thread it
    // would end the program, and the other cores must be joined before the stack they use goes.
    FailureLatch failed(stopCounting);
    std::vector<std::thread> helpers;
    for (unsigned core = 1; core < cores && !stopCounting; ++core) {
        try {
            if (control.beforeThread)
                control.beforeThread(static_cast<int>(core));
            helpers.emplace_back([&, core] {
                try {
                    work(core, [](size_t) {});
                } catch (...) {
                    failed.take(SearchFailed::Cause::Other);
                }
            });
        } catch (...) {
            failed.take(SearchFailed::Cause::NoThread);
        }
    }
    try {
        work(0, [&](size_t bodiesDone) {
            if (control.progress)
                control.progress(static_cast<double>(bodiesDone) / static_cast<double>(bodies.size()));
        });
    } catch (...) {
        failed.take(SearchFailed::Cause::Other);
    }
    for (std::thread& helper : helpers)
        helper.join();
    failed.rethrow();
    result.afterArms = std::move(tables);
    result.beforeLegs = std::move(lastTables);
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
    result.stopped = raised(control.stop);
    if (control.progress && !result.stopped)
        control.progress(1.0);
    return result;
}

} // namespace varn::finder::inline VARN_FINDER_BUILD::detail

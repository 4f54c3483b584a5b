#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_map>

#include "finder/count/defence_count.h"
#include "finder/count/legs_rules.h"

#include "finder/placement/placement.h"
#include "finder/support/threads.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

// Counts by defence turned into counts at or above each.
void sumFromTop(std::vector<std::uint64_t>& counts)
{
    for (size_t i = counts.size(); i-- > 1;)
        counts[i - 1] += counts[i];
}

struct KeyHash {
    size_t operator()(const PrefixKey& key) const { return static_cast<size_t>(hashWords(key)); }
};

} // namespace

// Counts completions of a prefix whose defence reaches a given sum. Rows of a class share what
// completes them but not their defence, so a count goes over the head and body rows one by one
// and takes what follows the body from a table per prefix of the rows that complete it, by
// defence (tableAfter, made from the tables of the parts after it).
class DefenceCounter {
public:
    // `share`: this counter keeps that share of the tables one counter alone would.
    DefenceCounter(const SearchSpace& space, const CountResult& counted, unsigned share = 1)
        : tableShare_(share)
        , rules_(space)
        , counted_(counted)
        , slotSearch_(space, DefenceSlotSearchMemo / share, counted.answers)
    {
        for (int depth = HeadDepth; depth <= LegsDepth; ++depth) {
            const PartSpace& part = rules_.part(depth);
            std::vector<std::vector<PieceRow>>& byClass = rowsOfClass_[static_cast<size_t>(depth)];
            byClass.resize(part.classes.size());
            for (const PieceRow& row : part.rows)
                byClass[static_cast<size_t>(row.pieceClass)].push_back(row);
            // Highest defence first: once a row's completions fall short, so do those of the rest.
            for (std::vector<PieceRow>& rows : byClass)
                std::stable_sort(rows.begin(), rows.end(),
                    [](const PieceRow& a, const PieceRow& b) { return a.defence > b.defence; });
        }
        for (int depth = WaistDepth; depth >= -1; --depth)
            leastAfter_[static_cast<size_t>(depth + 1)]
                = leastAfter_[static_cast<size_t>(depth + 2)] + rules_.part(depth + 1).lowestDefence;
        const std::vector<PieceClass>& heads = rules_.part(HeadDepth).classes;
        const std::vector<PieceClass>& bodies = rules_.part(BodyDepth).classes;
        for (size_t h = 0; h < heads.size(); ++h) {
            Completion after { 0, counted.headBest[h] };
            for (size_t b = 0; b < bodies.size(); ++b)
                after.count += bodies[b].size * counted.pairs[h * bodies.size() + b].count;
            headAfter_.push_back(after);
        }
    }

    // How many sets reach `least` where that is known without a walk.
    std::optional<std::uint64_t> countUnwalked(std::int64_t least) const
    {
        if (counted_.count == 0 || least > counted_.bestDefence)
            return 0;
        if (least <= leastAfter_[0])
            return counted_.count;
        return std::nullopt;
    }

    // How many sets with a head of class `headClass` and a body of class `bodyClass` reach
    // `least`: the walk of one pair, so that threads can share out the pairs.
    std::uint64_t countWithPair(int headClass, int bodyClass, std::int64_t least)
    {
        const std::vector<PieceRow>& heads = rowsOfClass_[HeadDepth][static_cast<size_t>(headClass)];
        const std::vector<PieceRow>& bodies = rowsOfClass_[BodyDepth][static_cast<size_t>(bodyClass)];
        Prefix head;
        Prefix body;
        if (heads.empty() || bodies.empty() || !rules_.extend(Prefix {}, headClass, head)
            || !rules_.extend(head, bodyClass, body))
            return 0;
        std::uint64_t total = 0;
        for (const PieceRow& row : heads) {
            const std::uint64_t after = rowsAtLeast(bodies, body, least - row.defence, headClass);
            if (after == 0)
                break;
            total += after;
        }
        return total;
    }
    size_t bodyClasses() const { return rowsOfClass_[BodyDepth].size(); }

    // Adds to `total` (by defence above the least of any set, not summed) the sets with a head of
    // class `headClass`, and keeps what follows the head for exactlyAfterHead. A walk of the
    // head's body rows, as a single count does at a middle defence.
    void addHead(int headClass, std::vector<std::uint64_t>& total)
    {
        const std::vector<PieceRow>& rows = rowsOfClass_[HeadDepth][static_cast<size_t>(headClass)];
        Prefix head;
        if (rows.empty() || headAfter_[static_cast<size_t>(headClass)].count == 0
            || !rules_.extend(Prefix {}, headClass, head))
            return;
        add(rows, HeadDepth, tableAfterHead(headClass, head), total);
    }

    // What another counter worked out after heads, which this one has not.
    void takeHeadsOf(DefenceCounter& other)
    {
        for (auto& [headClass, table] : other.afterHeads_)
            afterHeads_.try_emplace(headClass, std::move(table));
    }

    size_t headClasses() const { return rowsOfClass_[HeadDepth].size(); }
    void watch(const std::atomic<bool>* stop)
    {
        stop_ = stop;
        slotSearch_.watch(stop);
    }
    bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

    std::int64_t leastOfAnySet() const { return leastAfter_[0]; }

    // Completions of `prefix` (up to the body, the arms or the waist) whose parts add exactly
    // `defence`.
    std::uint64_t exactlyAfter(const Prefix& prefix, std::int64_t defence)
    {
        watch(nullptr);
        return exactlyAt(tableAfter(prefix), defence - leastAfter_[static_cast<size_t>(prefix.depth + 1)]);
    }

    // The same after the head of class `headClass` (the prefix `head`), by a table worked out once.
    std::uint64_t exactlyAfterHead(int headClass, const Prefix& head, std::int64_t defence)
    {
        watch(nullptr);
        return exactlyAt(tableAfterHead(headClass, head), defence - leastAfter_[BodyDepth]);
    }

    // Out of counts summed from the top, the count at `at` alone.
    static std::uint64_t exactlyAt(const std::vector<std::uint64_t>& counts, std::int64_t at)
    {
        if (at < 0 || at >= static_cast<std::int64_t>(counts.size()))
            return 0;
        const size_t i = static_cast<size_t>(at);
        return counts[i] - (i + 1 < counts.size() ? counts[i + 1] : 0);
    }

private:
    // What completes a prefix up to the body at any defence, as the count found it; deeper ones
    // are counted by defence in tableAfter().
    Completion known(const Prefix& body, int headClass)
    {
        if (body.allCompletionsMeet)
            return rules_.allAfter(body.depth);
        return counted_.pairs[static_cast<size_t>(headClass * counted_.bodyClasses + body.bodyClass)];
    }

    std::int64_t lowestLegs() const { return rules_.part(LegsDepth).lowestDefence; }

    // By defence above the lowest legs defence: how many legs rows at least that high complete the
    // prefix up to the waist (a suffix sum, ending at the best such row).
    const std::vector<std::uint64_t>& legsOf(const Prefix& upToWaist)
    {
        const PrefixKey key = rules_.key(upToWaist);
        if (const auto found = legs_.find(key); found != legs_.end())
            return found->second;
        if (legs_.size() >= DefenceTables / tableShare_)
            legs_.clear();
        std::vector<std::uint64_t> counts;
        const std::vector<std::vector<PieceRow>>& byClass = rowsOfClass_[LegsDepth];
        rules_.legs().meetingLegs(upToWaist, slotSearch_, meeting_);
        for (int c : meeting_) {
            for (const PieceRow& row : byClass[static_cast<size_t>(c)]) {
                const size_t at = static_cast<size_t>(row.defence - lowestLegs());
                if (counts.size() <= at)
                    counts.resize(at + 1);
                ++counts[at];
            }
        }
        sumFromTop(counts);
        return legs_.emplace(key, std::move(counts)).first->second;
    }

    // The body and the parts after it that complete `head` (head class `headClass`), summed from
    // the top by defence above the least they add; kept by head class (partial when stopped, when
    // the counter is dropped).
    const std::vector<std::uint64_t>& tableAfterHead(int headClass, const Prefix& head)
    {
        if (const auto found = afterHeads_.find(headClass); found != afterHeads_.end())
            return found->second;
        std::vector<std::uint64_t> counts;
        const std::vector<std::vector<PieceRow>>& bodies = rowsOfClass_[BodyDepth];
        PrefixRules::Siblings siblings(head);
        for (size_t b = 0; b < bodies.size() && !stopped(); ++b) {
            Prefix body;
            if (bodies[b].empty() || !rules_.extend(siblings, static_cast<int>(b), body)
                || known(body, headClass).count == 0)
                continue;
            add(bodies[b], BodyDepth, tableAfter(body), counts);
        }
        sumFromTop(counts);
        return afterHeads_.emplace(headClass, std::move(counts)).first->second;
    }

    // The same for a prefix up to the body, the arms or the waist and the rows after it, by their
    // defence above the least those parts add.
    const std::vector<std::uint64_t>& tableAfter(const Prefix& prefix)
    {
        const size_t level = static_cast<size_t>(prefix.depth);
        if (prefix.allCompletionsMeet)
            return allAfter(prefix);
        if (prefix.depth == WaistDepth)
            return legsOf(prefix);
        auto& tables = tables_[level];
        const PrefixKey key = rules_.key(prefix);
        if (const auto found = tables.find(key); found != tables.end())
            return found->second;
        // Tables after the body are longer and fewer.
        if (tables.size() >= (prefix.depth == BodyDepth ? DefenceBodyTables : DefenceTables) / tableShare_)
            tables.clear();
        std::vector<std::uint64_t> counts;
        const int next = prefix.depth + 1;
        const std::vector<std::vector<PieceRow>>& byClass = rowsOfClass_[static_cast<size_t>(next)];
        PrefixRules::Siblings siblings(prefix);
        for (size_t c = 0; c < byClass.size() && !stopped(); ++c) {
            Prefix child;
            if (byClass[c].empty() || !rules_.extend(siblings, static_cast<int>(c), child))
                continue;
            add(byClass[c], next, tableAfter(child), counts);
        }
        sumFromTop(counts);
        return tables.emplace(key, std::move(counts)).first->second;
    }

    // Adds to `counts` (exact, not summed) each row of part `depth` followed by the completions in
    // `after` (summed), by defence above the least.
    void add(const std::vector<PieceRow>& rows, int depth, const std::vector<std::uint64_t>& after,
        std::vector<std::uint64_t>& counts) const
    {
        const std::int64_t lowest = rules_.part(depth).lowestDefence;
        for (const PieceRow& row : rows) {
            const size_t shift = static_cast<size_t>(row.defence - lowest);
            if (counts.size() < shift + after.size())
                counts.resize(shift + after.size());
            for (size_t j = 0; j < after.size(); ++j)
                counts[shift + j] += after[j] - (j + 1 < after.size() ? after[j + 1] : 0);
        }
    }

    // Every row tuple after a prefix whose every completion meets, as tableAfter counts them: of
    // its kind of sets (BodyKind), which draws on the waist and legs rows marked as the kind says.
    const std::vector<std::uint64_t>& allAfter(const Prefix& prefix)
    {
        const BodyKind kind = prefix.bodyTimes;
        std::array<std::optional<std::vector<std::uint64_t>>, LegsDepth>& tables
            = allAfter_[static_cast<size_t>(kind)];
        for (int depth = WaistDepth; depth >= prefix.depth; --depth) {
            std::optional<std::vector<std::uint64_t>>& table = tables[static_cast<size_t>(depth)];
            if (table)
                continue;
            const int next = depth + 1;
            const bool marked = next == WaistDepth ? waistMarked(kind) : legsMarked(kind);
            std::vector<PieceRow> rows;
            for (const PieceRow& row : rules_.part(next).rows)
                if (next < WaistDepth || kind == BodyKind::Open
                    || rules_.part(next).classes[static_cast<size_t>(row.pieceClass)].repeatsBody == marked)
                    rows.push_back(row);
            const std::vector<std::uint64_t> one { 1 };
            table.emplace();
            add(rows, next, next == LegsDepth ? one : *tables[static_cast<size_t>(next)], *table);
            sumFromTop(*table);
        }
        return *tables[static_cast<size_t>(prefix.depth)];
    }

    // Completions of a prefix up to the body (the head class chosen being `headClass`) whose parts
    // add at least `need` defence.
    std::uint64_t atLeast(const Prefix& body, std::int64_t need, int headClass)
    {
        const Completion all = known(body, headClass);
        if (all.count == 0 || need > all.bestDefence || stopped())
            return 0;
        const std::int64_t least = leastAfter_[BodyDepth + 1];
        if (need <= least)
            return all.count;
        const std::vector<std::uint64_t>& after = tableAfter(body);
        const size_t at = static_cast<size_t>(need - least);
        return at < after.size() ? after[at] : 0;
    }

    // The body rows of one class (highest defence first), each followed by the completions of
    // `body`, the prefix the class makes, that reach `need` with it.
    std::uint64_t rowsAtLeast(
        const std::vector<PieceRow>& rows, const Prefix& body, std::int64_t need, int headClass)
    {
        std::uint64_t total = 0;
        for (const PieceRow& row : rows) {
            const std::uint64_t after = atLeast(body, need - row.defence, headClass);
            if (after == 0)
                break;
            total += after;
        }
        return total;
    }

    unsigned tableShare_;
    PrefixRules rules_;
    const CountResult& counted_;
    const std::atomic<bool>* stop_ = nullptr;
    SlotSearch slotSearch_;
    std::array<std::vector<std::vector<PieceRow>>, PartCount> rowsOfClass_;
    std::array<std::int64_t, PartCount + 1> leastAfter_ {}; // by depth + 1
    std::vector<Completion> headAfter_; // by head class
    std::unordered_map<PrefixKey, std::vector<std::uint64_t>, KeyHash> legs_;
    std::array<std::unordered_map<PrefixKey, std::vector<std::uint64_t>, KeyHash>, WaistDepth> tables_;
    std::array<std::array<std::optional<std::vector<std::uint64_t>>, LegsDepth>, BodyKindCount> allAfter_;
    std::vector<int> meeting_; // legs classes, for legsOf
    std::unordered_map<int, std::vector<std::uint64_t>> afterHeads_; // by head class
};

namespace {

// Runs `work(counter, total)` on the caller's thread with `main` and on helpers with counters of
// their own, each adding to a total of its own, and gives the totals by thread. `work` takes units
// (heads, or pairs of a head and a body) from `next` while they last; a failure on any thread
// moves `next` past every unit, so that the others end too, and is thrown here.
template <typename Work>
std::vector<std::vector<std::uint64_t>> onDefenceThreads(const SearchSpace& space, const CountResult& counted,
    DefenceCounter& main, const std::atomic<bool>* stop, const DefenceCache::Seams& seams,
    std::atomic<size_t>& next, Work&& work)
{
    const unsigned threads = threadsFor(static_cast<int>(seams.threads), DefenceThreadsCap);
    std::vector<std::unique_ptr<DefenceCounter>> helpers(threads);
    std::vector<std::vector<std::uint64_t>> totals(threads);
    const FanOut plan { threads, true, "to count the sets by defence", seams.beforeThread,
        seams.threadStarted, [&] { next = SIZE_MAX / 2; } };
    fanOut(
        plan,
        [&](unsigned thread) {
            // The helpers' tables together take what the caller's do, which it keeps for the walks.
            if (thread > 0)
                helpers[thread] = std::make_unique<DefenceCounter>(space, counted, threads - 1);
        },
        [&](unsigned thread, const std::function<void()>&) {
            DefenceCounter& counter = thread == 0 ? main : *helpers[thread];
            counter.watch(stop);
            work(counter, totals[thread]);
        });
    for (const std::unique_ptr<DefenceCounter>& helper : helpers)
        if (helper)
            main.takeHeadsOf(*helper);
    return totals;
}

// How many sets reach each defence, by defence above the least any set has (summed from the top);
// nothing when stopped. The heads are shared out among threads, each with a counter of its own;
// `main` is the caller's and takes what the others worked out after their heads.
std::optional<std::vector<std::uint64_t>> countsAtEveryDefence(const SearchSpace& space,
    const CountResult& counted, DefenceCounter& main, const std::atomic<bool>* stop,
    const DefenceCache::Seams& seams)
{
    std::atomic<size_t> next { 0 };
    std::vector<std::vector<std::uint64_t>> totals = onDefenceThreads(space, counted, main, stop, seams, next,
        [&](DefenceCounter& counter, std::vector<std::uint64_t>& total) {
            for (size_t h = next++; h < counter.headClasses() && !counter.stopped(); h = next++)
                counter.addHead(static_cast<int>(h), total);
        });
    if (main.stopped())
        return std::nullopt;
    std::vector<std::uint64_t>& total = totals[0];
    for (size_t helper = 1; helper < totals.size(); ++helper) {
        const std::vector<std::uint64_t>& some = totals[helper];
        if (total.size() < some.size())
            total.resize(some.size());
        for (size_t i = 0; i < some.size(); ++i)
            total[i] += some[i];
    }
    sumFromTop(total);
    return std::move(total);
}

// How many sets reach `least`, shared out among threads as above by pairs of a head and a body
// class, as a few heavy heads would leave most threads idle at the end; 0 when stopped.
std::uint64_t countReaching(const SearchSpace& space, const CountResult& counted, DefenceCounter& main,
    std::int64_t least, const std::atomic<bool>* stop, const DefenceCache::Seams& seams)
{
    if (const std::optional<std::uint64_t> known = main.countUnwalked(least))
        return *known;
    const size_t bodies = main.bodyClasses();
    const size_t pairs = main.headClasses() * bodies;
    std::atomic<size_t> nextPair { 0 };
    const std::vector<std::vector<std::uint64_t>> totals = onDefenceThreads(space, counted, main, stop, seams,
        nextPair, [&](DefenceCounter& counter, std::vector<std::uint64_t>& total) {
            total.assign(1, 0);
            for (size_t pair = nextPair++; pair < pairs && !counter.stopped(); pair = nextPair++)
                total[0] += counter.countWithPair(
                    static_cast<int>(pair / bodies), static_cast<int>(pair % bodies), least);
        });
    if (main.stopped())
        return 0;
    std::uint64_t count = 0;
    for (const std::vector<std::uint64_t>& total : totals)
        count += total.empty() ? 0 : total[0];
    return count;
}

} // namespace

DefenceCache::DefenceCache() = default;
DefenceCache::~DefenceCache() = default;

std::uint64_t DefenceCache::countAtLeast(
    const SearchSpace& space, const CountResult& counted, std::int64_t least, const std::atomic<bool>* stop)
{
    if (least <= NoDefence / 2)
        return counted.count;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!byDefence_) {
        try {
            byDefence_ = countsAtEveryDefence(space, counted, counter(space, counted), stop, seams_);
        } catch (...) {
            counter_.reset(); // it may hold a table cut short
            throw;
        }
        leastDefence_ = counter_->leastOfAnySet();
        if (!byDefence_) {
            // A stopped walk leaves partial sums in the memos.
            counter_.reset();
            return 0;
        }
    }
    return fromTable(least);
}

DefenceCounter& DefenceCache::counter(const SearchSpace& space, const CountResult& counted)
{
    if (!counter_)
        counter_ = std::make_unique<DefenceCounter>(space, counted);
    return *counter_;
}

std::uint64_t DefenceCache::fromTable(std::int64_t least) const
{
    const std::int64_t at = std::max<std::int64_t>(least - leastDefence_, 0);
    return at < static_cast<std::int64_t>(byDefence_->size()) ? (*byDefence_)[static_cast<size_t>(at)] : 0;
}

std::uint64_t DefenceCache::countOnce(
    const SearchSpace& space, const CountResult& counted, std::int64_t least, const std::atomic<bool>* stop)
{
    if (least <= NoDefence / 2)
        return counted.count;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (byDefence_)
        return fromTable(least);
    std::uint64_t count = 0;
    try {
        count = countReaching(space, counted, counter(space, counted), least, stop, seams_);
    } catch (...) {
        counter_.reset(); // it may hold a table cut short
        throw;
    }
    // A stopped count leaves partial sums in the memos.
    if (stop && stop->load(std::memory_order_relaxed))
        counter_.reset();
    return count;
}

std::uint64_t DefenceCache::exactlyAfter(
    const SearchSpace& space, const CountResult& counted, const Prefix& prefix, std::int64_t defence)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return counter(space, counted).exactlyAfter(prefix, defence);
}

std::uint64_t DefenceCache::exactlyAfterHead(const SearchSpace& space, const CountResult& counted,
    int headClass, const Prefix& head, std::int64_t defence)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return counter(space, counted).exactlyAfterHead(headClass, head, defence);
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

#include "finder/listing/first_sets.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "finder/support/build_bridge.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

// Whether `a` comes before `b` in the finder's order: higher defence, then smaller rows.
bool before(const FoundSet& a, const FoundSet& b)
{
    if (a.defence != b.defence)
        return a.defence > b.defence;
    return a.rows < b.rows;
}

using KnownList = std::vector<FoundSet>;

class KnownStream final : public OtherBuildStream {
public:
    KnownStream(std::shared_ptr<const KnownList> sets, size_t at)
        : sets_(std::move(sets))
        , at_(at)
    {
    }
    bool next(FoundSet& set) override
    {
        if (at_ >= sets_->size())
            return false;
        set = (*sets_)[at_++];
        return true;
    }
    std::uint64_t skip(std::uint64_t count) override
    {
        const std::uint64_t passed = std::min<std::uint64_t>(count, sets_->size() - at_);
        at_ += static_cast<size_t>(passed);
        return passed;
    }

private:
    std::shared_ptr<const KnownList> sets_;
    size_t at_;
};

// Sets known one by one, in the finder's order, as a result.
class KnownSets final : public OtherBuildResult {
public:
    explicit KnownSets(KnownList sets)
        : sets_(std::make_shared<const KnownList>(std::move(sets)))
    {
    }
    std::unique_ptr<OtherBuildStream> streamFrom(std::int64_t defence) const override
    {
        return std::make_unique<KnownStream>(
            sets_, firstWhere([&](const FoundSet& set) { return set.defence <= defence; }));
    }
    std::uint64_t countAtLeast(std::int64_t defence, SearchControl) const override
    {
        return firstWhere([&](const FoundSet& set) { return set.defence < defence; });
    }
    std::uint64_t count() const { return sets_->size(); }

private:
    // The first set where `below(set)` holds: the sets come by defence, highest first.
    template <typename Below> size_t firstWhere(Below below) const
    {
        const auto end = std::partition_point(
            sets_->begin(), sets_->end(), [&](const FoundSet& set) { return !below(set); });
        return static_cast<size_t>(end - sets_->begin());
    }
    std::shared_ptr<const KnownList> sets_;
};

bool raised(const SearchControl& control)
{
    return control.stop && control.stop->load(std::memory_order_relaxed);
}

} // namespace

std::optional<SearchResult> firstSetsWithoutNegativeSkills(const GameCatalogue& catalogue,
    const SearchOptions& options, std::uint64_t rows, SearchControl control, std::uint64_t mostWalked)
{
    if (!options.noNegativeSkills || rows == 0)
        return std::nullopt;
    const SearchControl quiet { control.stop, {}, control.threads };
    SearchOptions allowing = options;
    allowing.noNegativeSkills = false;
    const SearchResult loose = findSets(catalogue, allowing, quiet);
    if (loose.stopped() || raised(control))
        return std::nullopt;

    KnownList walked;
    SearchResult::Stream stream = loose.stream();
    bool ended = false;
    // The first try walks a few pages' worth; each next one four times as many.
    for (std::uint64_t want = std::min(std::max<std::uint64_t>(rows * 2, 64), mostWalked);; want *= 4) {
        want = std::min(want, mostWalked);
        FoundSet set;
        while (walked.size() < want && !ended) {
            if (walked.size() % 256 == 0 && raised(control))
                return std::nullopt;
            if (stream.next(set))
                walked.push_back(set);
            else
                ended = true;
        }
        if (walked.empty())
            return std::nullopt;

        SearchOptions narrow = options;
        for (size_t p = 0; p < PartCount; ++p) {
            // Every row the walked sets use is allowed by `options`: the loose search kept to them.
            std::vector<bool>& allowed = narrow.allowedRows[p];
            allowed.assign(0, false);
            for (const FoundSet& one : walked) {
                const size_t row = static_cast<size_t>(one.rows[p]);
                if (allowed.size() <= row)
                    allowed.resize(row + 1, false);
                allowed[row] = true;
            }
        }
        const SearchResult small = findSets(catalogue, narrow, quiet);
        if (small.stopped() || raised(control))
            return std::nullopt;

        // Both in the finder's order: a set of the small search before the last walked set is one
        // of the walked ones.
        KnownList found;
        SearchResult::Stream shared = small.stream();
        size_t at = 0;
        while (at < walked.size() && shared.next(set)) {
            while (at < walked.size() && before(walked[at], set))
                ++at;
            if (at < walked.size() && walked[at].rows == set.rows) {
                found.push_back(set);
                ++at;
            }
        }
        if (ended || found.size() >= rows) {
            if (found.empty())
                return std::nullopt;
            OtherBuildAnswer answer;
            auto known = std::make_shared<const KnownSets>(std::move(found));
            answer.count = known->count();
            answer.result = std::move(known);
            return BuildBridge::fromOtherBuild(answer);
        }
        if (want >= mostWalked)
            return std::nullopt;
    }
}

} // namespace varn::finder::VARN_FINDER_BUILD

/*
 * Wraps this build's search results behind the virtual interface that all builds share, so that a
 * narrower build can count and stream them without knowing this build's types, and turns such an
 * answer back into a SearchResult.
 */
#include "finder/support/build_bridge.h"

#include <utility>

namespace varn::finder::VARN_FINDER_BUILD {

namespace {

// A result of this build as a narrower one passes it on.
class PassedOnStream final : public OtherBuildStream {
public:
    explicit PassedOnStream(SearchResult::Stream stream)
        : stream_(std::move(stream))
    {
    }
    bool next(FoundSet& set) override { return stream_.next(set); }
    std::uint64_t skip(std::uint64_t count) override { return stream_.skip(count); }

private:
    SearchResult::Stream stream_;
};

// Held through a pointer to const, so reading position lives in the streams: each streamFrom call
// allocates a new one.
class PassedOnResult final : public OtherBuildResult {
public:
    explicit PassedOnResult(SearchResult result)
        : result_(std::move(result))
    {
    }
    std::unique_ptr<OtherBuildStream> streamFrom(std::int64_t defence) const override
    {
        return std::make_unique<PassedOnStream>(result_.streamFrom(defence));
    }
    std::uint64_t countAtLeast(std::int64_t defence, SearchControl control) const override
    {
        return result_.countAtLeast(defence, std::move(control));
    }

private:
    SearchResult result_;
};

} // namespace

SearchResult BuildBridge::fromOtherBuild(const OtherBuildAnswer& answer)
{
    // The answer's shortfall is not carried over; a caller that needs it must read it from the
    // answer.
    SearchResult result;
    result.other_ = answer.result;
    result.count_ = answer.count;
    result.stopped_ = answer.stopped;
    return result;
}

OtherBuildAnswer BuildBridge::toOtherBuild(const SearchResult& result)
{
    // The wrapper keeps its own copy, so `result` may be a temporary, as in findSetsForNarrower.
    // The -1 leaves the shortfall at its default.
    return OtherBuildAnswer { std::make_shared<PassedOnResult>(result), result.count_, result.stopped_, -1 };
}

OtherBuildAnswer findSetsForNarrower(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    return BuildBridge::toOtherBuild(findSets(catalogue, options, std::move(control)));
}

} // namespace varn::finder::VARN_FINDER_BUILD

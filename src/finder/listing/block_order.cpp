#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "catalogue/decorations.h"
#include "catalogue/filters.h"
#include "finder/listing/orders.h"
#include "finder/space/harmless_guards.h"
#include "finder/support/build_bridge.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

int slotsTaken(const std::vector<int>& decorations)
{
    int taken = 0;
    for (int row : decorations)
        taken += decorationTable()[static_cast<size_t>(row)].slotSize;
    return taken;
}

bool raised(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

} // namespace

namespace detail {

// Progress over a run of searches whose number is only guessed: each search takes its share of
// what is left, and one more than guessed takes half of the rest, so the bar only moves on and
// never reaches the end before the work does.
class SearchSteps {
public:
    SearchSteps(const SearchControl& control, int guessed)
        : control_(control)
        , left_(std::max(guessed, 1))
    {
    }
    // The control for the next search.
    SearchControl next()
    {
        SearchControl step = control_;
        if (control_.progress) {
            const double base = base_;
            const double share = (1.0 - base_) / std::max(left_, 2);
            base_ += share;
            --left_;
            step.progress = [this, base, share](double part) {
                control_.progress(base + share * std::clamp(part, 0.0, 1.0));
            };
        }
        return step;
    }

private:
    const SearchControl& control_;
    double base_ = 0;
    int left_;
};

struct OrderBlocks {
    std::unique_ptr<const GameCatalogue> catalogue;
    using Key = BlockKey;
    Key key = Key::FreeSlots;
    SearchOptions options; // with the caller's condition on the key: the lowest block
    BlockOrderTuning tuning = BlockOrderTuning::chosen();
    int least = 0;
    int most = 0;
    bool stopped = false;
    // By part and working row: the slots a piece there has to leave.
    std::array<std::vector<std::uint8_t>, PartCount> usable;

    // The sets leaving `headFrom` or more free slots, all of them in the order, when their search
    // was small enough to walk whole (headFrom above the most otherwise).
    int headFrom = MostBlockKey + 1;
    std::vector<FoundSet> head;

    std::mutex mutex; // guards what follows, and runs one search at a time
    std::array<std::optional<std::uint64_t>, MostBlockKey + 2> counts {}; // |S(f)|
    std::vector<std::pair<int, SearchResult>> kept; // the latest searched last

    std::uint64_t total() const { return *counts[static_cast<size_t>(least)]; }

    int keyOf(const FoundSet& set) const
    {
        if (key == Key::Decorations) {
            size_t held = 0;
            for (const std::vector<int>& pool : set.decorations)
                held += pool.size();
            return decorationKey(static_cast<int>(held));
        }
        int free = options.weaponSlots - slotsTaken(set.decorations[PartCount]);
        for (size_t p = 0; p < PartCount; ++p)
            free += usable[p][static_cast<size_t>(set.rows[p])] - slotsTaken(set.decorations[p]);
        return free;
    }

    // S(f), searched unless kept; nullopt when the search was stopped.
    std::optional<SearchResult> search(int f, const SearchControl& control)
    {
        std::lock_guard lock(mutex);
        return searchLocked(std::max(f, least), control);
    }

    // |S(f)|; nullopt when its search was stopped.
    std::optional<std::uint64_t> atLeast(int f, const SearchControl& control)
    {
        if (f <= least)
            return total();
        if (f > most)
            return 0;
        std::lock_guard lock(mutex);
        if (const std::optional<std::uint64_t> known = counts[static_cast<size_t>(f)])
            return known;
        const std::optional<SearchResult> searched = searchLocked(f, control);
        return searched ? std::optional(searched->count()) : std::nullopt;
    }

    std::optional<SearchResult> searchLocked(int f, const SearchControl& control)
    {
        for (auto& [free, result] : kept)
            if (free == f)
                return result;
        const SearchOptions asked = withKeyAtLeast(f);
        // Room first: a search and the results kept would be alive together.
        while (!kept.empty() && kept.size() >= std::max<std::size_t>(tuning.searchesKept, 1))
            kept.erase(kept.begin());
        SearchResult result = findSets(*catalogue, asked, control);
        if (result.stopped())
            return std::nullopt;
        counts[static_cast<size_t>(f)] = result.count();
        keep(f, result);
        return result;
    }

    // The options of S(f): the condition on the key raised to f.
    SearchOptions withKeyAtLeast(int f) const
    {
        SearchOptions asked = options;
        if (key == Key::Decorations)
            asked.mostDecorations = decorationKey(f);
        else
            asked.minFreeSlots = f;
        return asked;
    }

    // Each kept result holds its search's memos, so only the latest few stay.
    void keep(int f, const SearchResult& result)
    {
        if (kept.size() >= std::max<std::size_t>(tuning.searchesKept, 1))
            kept.erase(kept.begin());
        kept.emplace_back(f, result);
    }
};

} // namespace detail

namespace {

using detail::OrderBlocks;

// The highest key among the first sets of `result`, raising `most` to it; false
// when stopped.
bool highestKeyAmongFirst(
    const OrderBlocks& blocks, const SearchResult& result, int& most, const std::atomic<bool>* stop)
{
    SearchResult::Stream stream = result.stream();
    FoundSet set;
    for (std::size_t seen = 0; seen < blocks.tuning.sampleSets && stream.next(set); ++seen) {
        if (raised(stop))
            return false;
        most = std::max(most, blocks.keyOf(set));
    }
    return true;
}

// Lists all of `result` (the sets leaving `from` or more) in the order, as the head of the answer;
// false when stopped.
bool takeHead(OrderBlocks& blocks, const SearchResult& result, int from, const std::atomic<bool>* stop)
{
    std::vector<std::pair<int, FoundSet>> sets;
    sets.reserve(static_cast<size_t>(result.count()));
    SearchResult::Stream stream = result.stream();
    for (FoundSet set; stream.next(set);) {
        if (raised(stop))
            return false;
        sets.emplace_back(blocks.keyOf(set), std::move(set));
    }
    std::stable_sort(
        sets.begin(), sets.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    blocks.headFrom = from;
    blocks.most = sets.empty() ? 0 : sets.front().first;
    std::array<std::uint64_t, MostBlockKey + 2> leaving {};
    for (auto& [free, set] : sets) {
        ++leaving[static_cast<size_t>(std::min(free, MostBlockKey))];
        blocks.head.push_back(std::move(set));
    }
    std::uint64_t atLeast = 0;
    for (int f = MostBlockKey + 1; f-- > from;) {
        atLeast += leaving[static_cast<size_t>(f)];
        blocks.counts[static_cast<size_t>(f)] = atLeast;
    }
    return true;
}

// The highest key any allowed set can have: the most slots it can have to leave, or no decoration.
int highestPossibleKey(const OrderBlocks& blocks)
{
    if (blocks.key == OrderBlocks::Key::Decorations)
        return decorationKey(0);
    int most = blocks.options.weaponSlots;
    for (size_t p = 0; p < PartCount; ++p) {
        int part = 0;
        const std::vector<bool>& allowed = blocks.options.allowedRows[p];
        for (size_t row = 0; row < blocks.usable[p].size(); ++row)
            if (allowed.empty() || (row < allowed.size() && allowed[row]))
                part = std::max<int>(part, blocks.usable[p][row]);
        most += part;
    }
    return std::min(most, MaxFreeSlots);
}

// The rows of the set at `position` of `result`'s sets of defence `defence`.
std::array<int, PartCount> rowsAt(const SearchResult& result, std::int64_t defence, std::uint64_t position)
{
    SearchResult::Stream stream = result.streamFrom(defence);
    stream.skip(position);
    FoundSet set;
    stream.next(set);
    return set.rows;
}

} // namespace

BlockOrderedSets::Stream::Stream(std::shared_ptr<detail::OrderBlocks> blocks, const SearchControl& control)
    : blocks_(std::move(blocks))
    , later_(control)
{
    // Progress belongs to the call that made the stream, not to searches that come later.
    later_.progress = {};
}
BlockOrderedSets::Stream::Stream(Stream&&) noexcept = default;
BlockOrderedSets::Stream& BlockOrderedSets::Stream::operator=(Stream&&) noexcept = default;
BlockOrderedSets::Stream::~Stream() = default;

void BlockOrderedSets::Stream::openBlock(int block, std::uint64_t rank)
{
    block_ = block;
    rank_ = rank;
    walk_.reset();
    within_ = SearchResult();
}

bool BlockOrderedSets::Stream::next(FoundSet& set)
{
    OrderBlocks* blocks = blocks_.get();
    if (!blocks || blocks->stopped || raised(later_.stop))
        return false;
    while (block_ >= blocks->least && rank_ < blocks->total()) {
        if (rank_ < blocks->head.size()) {
            set = blocks->head[static_cast<size_t>(rank_++)];
            return true;
        }
        // A stop leaves the block unopened, to be searched again by the next call.
        if (!walk_) {
            const std::optional<std::uint64_t> end = blocks->atLeast(block_, later_);
            if (!end)
                return false;
            blockEnd_ = *end;
            if (blockEnd_ > rank_) {
                std::optional<SearchResult> searched = blocks->search(block_, later_);
                if (!searched)
                    return false;
                within_ = std::move(*searched);
                walk_ = within_.stream();
            }
        }
        // The sets of higher blocks passed over may run long; the walk keeps its place on a stop.
        if (walk_ && rank_ < blockEnd_)
            while (walk_->next(set)) {
                if (blocks->keyOf(set) == block_) {
                    ++rank_;
                    return true;
                }
                if (raised(later_.stop))
                    return false;
            }
        openBlock(block_ - 1, rank_);
    }
    openBlock(-1, rank_);
    return false;
}

std::uint64_t BlockOrderedSets::Stream::skip(std::uint64_t count)
{
    if (!blocks_ || blocks_->stopped || block_ < blocks_->least)
        return 0;
    const std::uint64_t from = rank_;
    if (count <= blocks_->tuning.walkAtMost) {
        FoundSet set;
        while (rank_ - from < count && next(set)) { }
        return rank_ - from;
    }
    const std::uint64_t to = std::min(blocks_->total(), from + std::min(count, blocks_->total()));
    BlockOrderedSets whole;
    whole.blocks_ = blocks_;
    Stream there = whole.streamAt(to, later_);
    if (raised(later_.stop))
        return 0; // an empty stream from a stopped jump would pass for the end
    *this = std::move(there);
    if (block_ < blocks_->least)
        rank_ = to; // past the end
    return to - from;
}

BlockOrderedSets::BlockOrderedSets() = default;

BlockKey BlockOrderedSets::key() const
{
    return blocks_ ? blocks_->key : BlockKey::FreeSlots;
}

std::uint64_t BlockOrderedSets::count() const
{
    return blocks_ ? blocks_->total() : 0;
}

bool BlockOrderedSets::stopped() const
{
    return blocks_ && blocks_->stopped;
}

int BlockOrderedSets::firstKey() const
{
    return blocks_ && blocks_->total() > 0 ? blocks_->most : 0;
}

int BlockOrderedSets::keyOf(const FoundSet& set) const
{
    return blocks_ ? blocks_->keyOf(set) : 0;
}

std::uint64_t BlockOrderedSets::countAtLeast(int freeSlots, SearchControl control) const
{
    if (!blocks_ || blocks_->stopped)
        return 0;
    return blocks_->atLeast(freeSlots, control).value_or(0);
}

BlockOrderedSets::Stream BlockOrderedSets::stream() const
{
    return streamFrom(MostBlockKey);
}

BlockOrderedSets::Stream BlockOrderedSets::streamFrom(int freeSlots, SearchControl control) const
{
    Stream stream(blocks_, control);
    if (!blocks_ || blocks_->stopped)
        return stream;
    const int block = std::min(freeSlots, blocks_->most);
    std::uint64_t rank = 0;
    if (block >= blocks_->least) {
        const std::optional<std::uint64_t> above = blocks_->atLeast(block + 1, control);
        if (!above)
            return stream;
        rank = *above;
    }
    stream.openBlock(block, rank);
    return stream;
}

BlockOrderedSets::Stream BlockOrderedSets::streamAt(std::uint64_t rank, SearchControl control) const
{
    Stream stream(blocks_, control);
    if (!blocks_ || blocks_->stopped || rank >= blocks_->total())
        return stream;
    OrderBlocks& blocks = *blocks_;
    if (rank < blocks.head.size()) {
        stream.openBlock(blocks.keyOf(blocks.head[static_cast<size_t>(rank)]), rank);
        return stream;
    }
    detail::SearchSteps steps(control, 6);
    // The block: the most free slots f with more than `rank` sets leaving f or more.
    int inside = blocks.least; // |S(inside)| > rank
    int above = std::min(blocks.most, blocks.headFrom - 1) + 1; // |S(above)| <= rank
    while (above - inside > 1) {
        const int middle = (inside + above) / 2;
        const std::optional<std::uint64_t> count = blocks.atLeast(middle, steps.next());
        if (!count)
            return stream;
        (*count > rank ? inside : above) = middle;
    }
    const int block = inside;
    const std::optional<std::uint64_t> start = blocks.atLeast(block + 1, steps.next());
    if (!start)
        return stream;
    const std::uint64_t blockStart = *start;
    const std::optional<SearchResult> leaving = blocks.search(block, steps.next());
    std::optional<SearchResult> higher; // S(block + 1), when it has sets
    if (blockStart > 0)
        higher = blocks.search(block + 1, steps.next());
    if (!leaving || (blockStart > 0 && !higher))
        return stream;

    // The defence of the set: the highest one that more than `inBlock` sets of the block reach.
    const std::uint64_t inBlock = rank - blockStart;
    auto blockAtLeast = [&](std::int64_t defence) {
        return leaving->countAtLeast(defence, control)
            - (higher ? higher->countAtLeast(defence, control) : 0);
    };
    FoundSet first, last;
    {
        SearchResult::Stream ends = leaving->stream();
        ends.next(first);
        SearchResult::Stream tail = leaving->stream();
        tail.skip(leaving->count() - 1);
        tail.next(last);
    }
    std::int64_t reached = last.defence; // more than inBlock reach it
    std::int64_t beyond = first.defence + 1; // at most inBlock reach it
    while (beyond - reached > 1) {
        const std::int64_t middle = reached + (beyond - reached) / 2;
        (blockAtLeast(middle) > inBlock ? reached : beyond) = middle;
        if (raised(control.stop))
            return stream;
    }
    const std::int64_t defence = reached;

    // Among the sets of that defence (rows ascending), the set's place in `leaving`'s: the first
    // position p where the block's sets up to p are one more than those before the set.
    const std::uint64_t wanted = inBlock - blockAtLeast(defence + 1); // block sets of the defence before it
    const std::uint64_t leavingThere
        = leaving->countAtLeast(defence, control) - leaving->countAtLeast(defence + 1, control);
    const std::uint64_t higherThere
        = higher ? higher->countAtLeast(defence, control) - higher->countAtLeast(defence + 1, control) : 0;
    // How many of `higher`'s sets of the defence come up to rows `rows`.
    auto higherUpTo = [&](const std::array<int, PartCount>& rows) {
        std::uint64_t low = 0, high = higherThere; // rowsAt(low - 1) <= rows < rowsAt(high)
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (rowsAt(*higher, defence, middle) <= rows)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    std::uint64_t position = wanted;
    if (higherThere > 0) {
        std::uint64_t low = wanted, high = std::min(leavingThere - 1, wanted + higherThere);
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (middle + 1 - higherUpTo(rowsAt(*leaving, defence, middle)) >= wanted + 1)
                high = middle;
            else
                low = middle + 1;
            if (raised(control.stop))
                return stream;
        }
        position = low;
    }
    if (raised(control.stop))
        return stream;
    stream.openBlock(block, rank);
    stream.blockEnd_ = *blocks.atLeast(block, {}); // known: the bisection asked it
    stream.within_ = *leaving;
    stream.walk_ = leaving->streamFrom(defence);
    stream.walk_->skip(position);
    if (control.progress)
        control.progress(1.0);
    return stream;
}

BlockOrderTuning BlockOrderTuning::chosen()
{
    return { detail::BlockOrderHeadSets, detail::BlockOrderSampleSets, detail::BlockOrderWalkAtMost,
        detail::BlockOrderPageSets, detail::BlockOrderSearchesKept };
}

BlockOrderedSets findSetsByFreeSlots(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    return findSetsByFreeSlots(catalogue, options, std::move(control), BlockOrderTuning::chosen());
}

BlockOrderedSets findSetsByFreeSlots(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, const BlockOrderTuning& tuning)
{
    return detail::orderInBlocks(catalogue, options, control, tuning, OrderBlocks::Key::FreeSlots);
}

BlockOrderedSets findSetsByDecorations(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    return findSetsByDecorations(catalogue, options, std::move(control), BlockOrderTuning::chosen());
}

BlockOrderedSets findSetsByDecorations(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, const BlockOrderTuning& tuning)
{
    SearchOptions shown = options;
    shown.placementShown = SearchOptions::Shown::FewestDecorations;
    return detail::orderInBlocks(catalogue, shown, control, tuning, OrderBlocks::Key::Decorations);
}

BlockOrderedSets findSetsInBlocks(
    const GameCatalogue& catalogue, const SearchOptions& options, BlockKey key, SearchControl control)
{
    return key == BlockKey::Decorations ? findSetsByDecorations(catalogue, options, std::move(control))
                                        : findSetsByFreeSlots(catalogue, options, std::move(control));
}

BlockOrderedSets detail::orderInBlocks(const GameCatalogue& catalogue, const SearchOptions& options,
    const SearchControl& control, const BlockOrderTuning& tuning, OrderBlocks::Key key)
{
    if (const std::string reason = checkOptions(options); !reason.empty())
        throw std::invalid_argument(reason);
    auto blocks = std::make_shared<OrderBlocks>();
    blocks->catalogue = std::make_unique<const GameCatalogue>(catalogue);
    blocks->key = key;
    blocks->options = options;
    blocks->least = key == OrderBlocks::Key::Decorations ? decorationKey(options.mostDecorations)
                                                         : options.minFreeSlots;
    blocks->tuning = tuning;
    const size_t level = static_cast<size_t>(options.level - 1);
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartCatalogue& master = catalogue.master[p];
        for (int m = 0; m < master.count; ++m) {
            const ArmorPiece& piece = master.records[static_cast<size_t>(m)];
            if (!keptByFilters(piece, options.gender, options.fightingClass))
                continue;
            const bool holds = part == BodyPart::Body || !piece.isBodyRepeat();
            blocks->usable[p].push_back(
                static_cast<std::uint8_t>(holds ? std::clamp(piece.slotCount[level], 0, SlotsPerPiece) : 0));
        }
    }
    BlockOrderedSets ordered;
    ordered.blocks_ = blocks;

    detail::SearchSteps steps(control, 7); // the plain search, about five probes, one more
    SearchResult plain = findSets(catalogue, options, steps.next());
    blocks->counts[static_cast<size_t>(blocks->least)] = plain.count();
    blocks->most = MostBlockKey; // until known, every count is asked of a search
    if (plain.stopped()) {
        blocks->stopped = true;
        return ordered;
    }
    blocks->keep(blocks->least, plain);
    auto done = [&] {
        if (control.progress && !blocks->stopped)
            control.progress(1.0);
        return ordered;
    };
    if (plain.count() <= tuning.headSets) {
        if (!takeHead(*blocks, plain, blocks->least, control.stop))
            blocks->stopped = true;
        return done();
    }
    // More searches follow, each asking more than the plain search does: a system that no plain
    // set can bring into a negative effect is harmless in all of them, so it is proved once for
    // them all rather than by each.
    if (options.noNegativeSkills) {
        SearchControl quiet = control;
        quiet.progress = {};
        blocks->options = withHarmlessProven(catalogue, options, quiet);
        if (raised(control.stop)) {
            blocks->stopped = true;
            return ordered;
        }
    }
    // The first block: the highest key a set reaches, at least what the plain search's first sets
    // reach, by bisection over whether any set reaches so high (a probe that ends at the first set
    // it finds), then its search, which the first sets come from.
    int most = blocks->least;
    if (!highestKeyAmongFirst(*blocks, plain, most, control.stop)) {
        blocks->stopped = true;
        return ordered;
    }
    const std::uint64_t total = plain.count();
    // The plain search only serves the lowest block, and each result kept holds its memos: it is
    // let go as soon as it cannot be the first block's.
    auto letGoOfPlain = [&] {
        if (most == blocks->least)
            return;
        plain = SearchResult();
        std::lock_guard lock(blocks->mutex);
        blocks->kept.clear();
    };
    letGoOfPlain();
    int beyond = highestPossibleKey(*blocks) + 1; // no set reaches this key
    while (beyond - most > 1) {
        const int middle = most + (beyond - most) / 2;
        const SearchOptions asked = blocks->withKeyAtLeast(middle);
        const bool any = anySetWithin(catalogue, asked, 0, steps.next());
        if (raised(control.stop)) {
            blocks->stopped = true;
            return ordered;
        }
        (any ? most : beyond) = middle;
    }
    blocks->most = most;
    for (int f = most + 1; f <= MostBlockKey + 1; ++f)
        blocks->counts[static_cast<size_t>(f)] = 0;
    letGoOfPlain();
    // The first block's search, which the first sets come from.
    std::optional<SearchResult> first = blocks->search(most, steps.next());
    if (!first) {
        blocks->stopped = true;
        return ordered;
    }
    // A first block too small for a page: the search of a block further down holds the blocks
    // above it as well, and taken whole it spares their searches. How far down is guessed from how
    // fast the counts grow on the way from the first block to the plain search.
    const std::uint64_t firstCount = first->count();
    first.reset();
    if (firstCount < tuning.pageSets && most > blocks->least + 1) {
        const double growth = std::pow(
            static_cast<double>(total) / static_cast<double>(firstCount), 1.0 / (most - blocks->least));
        const int step = growth > 1.0001
            ? std::max(1,
                static_cast<int>(std::floor(
                    std::log(static_cast<double>(tuning.pageSets) / firstCount) / std::log(growth))))
            : 1;
        const int below = std::max(most - step, blocks->least + 1);
        const std::optional<SearchResult> holding = blocks->search(below, steps.next());
        if (!holding
            || (holding->count() <= tuning.headSets && !takeHead(*blocks, *holding, below, control.stop))) {
            blocks->stopped = true;
            return ordered;
        }
    }
    return done();
}

} // namespace varn::finder::VARN_FINDER_BUILD

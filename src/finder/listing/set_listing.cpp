/*
 * Hands out the sets a count found, highest defence first, holding no more than a window of them
 * at a time. next and skip draw on the same state: what is left in buffer_, then a row-order walk
 * left standing, then a new window below the last one. Both add to emitted_ and move high_
 * downwards, so calls to them can be mixed. The walk goes depth first through the parts; its
 * position stays in depth_ and at_ between calls, so it can stop after a set and go on later.
 * extensionOf and completionBound tell it which rows are worth entering, and their results outlive
 * a window.
 */
#include "finder/listing/set_listing.h"

#include <algorithm>

namespace varn::finder::VARN_FINDER_BUILD::detail {

// Both space and counted must be non-null: the initialisers of rules_ and slotSearch_ already read
// through them. That also needs space_ and counted_ to stay declared before those two members.
ListingWalk::ListingWalk(std::shared_ptr<const SearchSpace> space, std::shared_ptr<const CountResult> counted,
    std::int64_t from, std::uint64_t total, ListingLimits limits, std::shared_ptr<DefenceCache> defences)
    : space_(std::move(space))
    , counted_(std::move(counted))
    , windowCapacity_(limits.windowCapacity)
    , placements_(limits.placements)
    , rules_(*space_)
    , slotSearch_(*space_, limits.memoLimit, counted_->answers)
    , bestLegs_(limits.memoLimit)
    , bestArms_(limits.memoLimit)
    , defences_(std::move(defences))
{
    for (int depth = HeadDepth; depth <= LegsDepth; ++depth)
        extensions_[static_cast<size_t>(depth)].resize(part(depth).classes.size());
    // Extensions start at version 0, so version 1 makes them all stale. The head's version stays 1
    // from here on, since no part comes before it, so a head class is worked out once for the
    // whole walk.
    version_.fill(1);
    chosenClass_.fill(-1);
    // Sorted by defence so that descend can find the legs of a window by binary search. Ties go by
    // row, which keeps a walk of a single defence in row order.
    legsByDefence_ = part(LegsDepth).rows;
    std::sort(legsByDefence_.begin(), legsByDefence_.end(), [](const PieceRow& a, const PieceRow& b) {
        return a.defence != b.defence ? a.defence < b.defence : a.row < b.row;
    });
    // Sums from the back: with least defences 10, 20, 30, 40, 50 from head to legs, leastAfter_
    // becomes 140, 120, 90, 50, 0.
    for (int depth = PartCount - 2; depth >= 0; --depth)
        leastAfter_[static_cast<size_t>(depth)]
            = leastAfter_[static_cast<size_t>(depth + 1)] + part(depth + 1).lowestDefence;
    floor_ = std::max(leastAfter_[0] + part(0).lowestDefence, space_->minDefence);
    total_ = total;

    // The walk starts at the best defence any found set has.
    high_ = NoDefence;
    // headBest leaves out the head's own defence, so it is added here. Without a head that can be
    // completed, high_ stays NoDefence and the walk is over before it starts.
    for (const PieceRow& head : part(0).rows) {
        const std::int64_t best = counted_->headBest[static_cast<size_t>(head.pieceClass)];
        if (best != NoDefence)
            high_ = std::max(high_, head.defence + best);
    }
    if (high_ != NoDefence)
        high_ = std::min(high_, from);
}

bool ListingWalk::next(FoundSet& set)
{
    // A turn either hands out a set, ends the walk or moves on to lower defences. A window may
    // turn out empty, so one turn is not always enough.
    for (;;) {
        if (emitted_ >= total_ || high_ == NoDefence)
            return false;
        if (taken_ < buffer_.size()) {
            emit(buffer_[taken_++], set);
            return true;
        }
        // The buffer held the first sets of this defence and is used up; the walk goes on from
        // where fillWindow left it.
        if (rowOrder_) {
            WindowSet found;
            if (walkNext(found)) {
                emit(found, set);
                return true;
            }
            rowOrder_ = false;
            // In row order low_ equals high_, so this steps down by one defence.
            high_ = low_ - 1;
            continue;
        }
        if (!fillWindow())
            return false;
    }
}

// Sets passed over count in emitted_ like those handed out, so total_ bounds both together. A
// result below count means that the listing has ended.
std::uint64_t ListingWalk::skip(std::uint64_t count)
{
    std::uint64_t skipped = 0;
    while (skipped < count) {
        if (emitted_ >= total_ || high_ == NoDefence)
            break;
        if (taken_ < buffer_.size()) {
            // With 100 sets left in the buffer and 250 to pass, this takes the 100 and leaves 150
            // for the next turns.
            const std::uint64_t step = std::min<std::uint64_t>(count - skipped, buffer_.size() - taken_);
            taken_ += static_cast<size_t>(step);
            emitted_ += step;
            skipped += step;
            continue;
        }
        if (rowOrder_) {
            const std::uint64_t passed = passOverInRowOrder(count - skipped);
            emitted_ += passed;
            skipped += passed;
            // A depth of 0 or more means the walk stopped because enough sets were passed, and its
            // place must be kept. At -1 this defence has no more sets.
            if (depth_ >= 0)
                continue;
            rowOrder_ = false;
            high_ = low_ - 1;
            continue;
        }
        if (countsByDefence()) {
            // Rather than fill a window with sets only to pass over them, each defence is walked
            // in row order, where prefixes go by the number of their sets: that works out only
            // what the rows before the one landed on need.
            if (high_ < floor_)
                break;
            buffer_.clear();
            taken_ = 0;
            width_ = 1;
            // Low and high must be the same here: passing over by number asks for the sets at
            // exactly one defence.
            startWalk(high_, high_);
            rowOrder_ = true;
            continue;
        }
        if (!fillWindow())
            break;
    }
    return skipped;
}

// Fills buffer_ with the next window below high_, narrowing it until its sets fit. False means
// that no defence at or above floor_ is left.
bool ListingWalk::fillWindow()
{
    if (high_ < floor_)
        return false;
    buffer_.clear();
    taken_ = 0;
    for (;;) {
        // With high_ 500 and floor_ 490 the span is 11, so a width of 16 is cut to 11 and the
        // window is 490 to 500.
        const std::int64_t span = high_ - floor_ + 1;
        width_ = std::clamp<std::int64_t>(width_, 1, span);
        startWalk(high_ - width_ + 1, high_);
        WindowSet found;
        bool full = false;
        while (walkNext(found)) {
            buffer_.push_back(found);
            // Reaching the capacity counts as full even if no further set would follow, since the
            // walk has not yet shown that it is at its end.
            if (buffer_.size() >= windowCapacity_) {
                full = true;
                break;
            }
        }
        if (!full)
            break;
        if (width_ == 1) {
            // One defence, walked in row order: what the buffer holds comes first, the walk goes on.
            rowOrder_ = true;
            return true;
        }
        // The part found so far can't be kept: the walk goes by rows, so a set of higher defence
        // may still have been ahead. The window is walked again from the same high_ at a quarter
        // of the width.
        buffer_.clear();
        width_ = std::max<std::int64_t>(1, width_ / 4);
    }
    // The packed rows compare as one number, which puts the head first and the legs last, as the
    // order of the listing asks.
    std::sort(buffer_.begin(), buffer_.end(), [](const WindowSet& a, const WindowSet& b) {
        return a.defence != b.defence ? a.defence > b.defence : a.rows < b.rows;
    });
    // Aim at a window that holds a good part of the buffer.
    if (buffer_.size() < windowCapacity_ / 8)
        width_ = buffer_.empty() ? width_ * 4 : width_ * 2;
    else if (buffer_.size() > windowCapacity_ / 2)
        width_ = std::max<std::int64_t>(1, width_ / 2);
    // The next window starts right below this one, so no set is missed or listed twice. With a
    // capacity of 800, a window of 60 sets has just doubled the width, one of 500 halved it and an
    // empty one made it four times as wide. An empty window still returns true, and the callers go
    // round again.
    high_ = low_ - 1;
    return true;
}

// Leaves the class extensions alone, since they don't depend on the window and serve the next one
// too. Clearing buffer_ and taken_ is up to the caller.
void ListingWalk::startWalk(std::int64_t low, std::int64_t high)
{
    low_ = low;
    high_ = high;
    depth_ = 0;
    at_.fill(0);
}

// Gives the next set of the window in row order, legs by defence first. startWalk must have set
// the window; after false, depth_ is -1 and further calls return false too.
bool ListingWalk::walkNext(WindowSet& found)
{
    for (;;) {
        if (depth_ < 0)
            return false;
        if (depth_ == LegsDepth) {
            while (at_[LegsDepth] < legsEnd_) {
                // The index moves on before the set is returned, so the next call starts at the
                // following legs row. descend has already limited the range to the window, so
                // defence needs no check here.
                const PieceRow& legs = legsByDefence_[at_[LegsDepth]++];
                if (extensionOf(LegsDepth, legs.pieceClass).bestAfter == NoDefence)
                    continue;
                found.defence = defenceTo_[WaistDepth] + legs.defence;
                // Rows 1, 2, 3, 4, 5 from head to legs pack to 0x0102030405, the form that
                // WindowSet::row takes apart.
                found.rows = 0;
                for (int depth = HeadDepth; depth < LegsDepth; ++depth)
                    found.rows = found.rows << 8
                        | static_cast<std::uint64_t>(part(depth).rows[at_[static_cast<size_t>(depth)]].row);
                found.rows = found.rows << 8 | static_cast<std::uint64_t>(legs.row);
                return true;
            }
            backUp();
            continue;
        }
        if (!seekRowReachingWindow(depth_)) {
            backUp();
            continue;
        }
        descend();
    }
}

// The row above is done with once everything below it is, and seekRowReachingWindow doesn't move
// past the row it found. Without the step here the walk would enter the same row again.
void ListingWalk::backUp()
{
    --depth_;
    if (depth_ >= HeadDepth)
        ++at_[static_cast<size_t>(depth_)];
}

void ListingWalk::descend()
{
    if (depth_ == WaistDepth) {
        const std::int64_t before = defenceTo_[WaistDepth];
        // With a window of 480 to 500 and 400 from head to waist, the legs rows with defence 80 to
        // 100 are taken. If there are none, both ends are equal and walkNext backs up at once.
        const auto first = std::lower_bound(legsByDefence_.begin(), legsByDefence_.end(), low_ - before,
            [](const PieceRow& row, std::int64_t defence) { return row.defence < defence; });
        const auto last = std::upper_bound(first, legsByDefence_.end(), high_ - before,
            [](std::int64_t defence, const PieceRow& row) { return defence < row.defence; });
        at_[LegsDepth] = static_cast<size_t>(first - legsByDefence_.begin());
        legsEnd_ = static_cast<size_t>(last - legsByDefence_.begin());
    } else {
        at_[static_cast<size_t>(depth_ + 1)] = 0;
    }
    ++depth_;
}

// Like walkNext over up to `most` sets, but a prefix whose sets at the window's one defence are
// no more than are left to pass is passed over whole, by their number.
std::uint64_t ListingWalk::passOverInRowOrder(std::uint64_t most)
{
    const bool byNumber = countsByDefence();
    std::uint64_t passed = 0;
    while (passed < most && depth_ >= 0) {
        if (depth_ == LegsDepth) {
            // A legs row is one set.
            while (passed < most && at_[LegsDepth] < legsEnd_) {
                const PieceRow& legs = legsByDefence_[at_[LegsDepth]++];
                if (extensionOf(LegsDepth, legs.pieceClass).bestAfter != NoDefence)
                    ++passed;
            }
            // Enough sets were passed in the middle of the legs rows: the walk stays here, so that
            // the next set handed out is the one right after.
            if (at_[LegsDepth] < legsEnd_)
                break;
            backUp();
            continue;
        }
        if (!seekRowReachingWindow(depth_)) {
            backUp();
            continue;
        }
        if (byNumber) {
            // The sum so far is taken off the window's defence, and the parts still to come must
            // add exactly the rest.
            const std::uint64_t under = setsUnder(depth_, low_ - defenceTo_[static_cast<size_t>(depth_)]);
            // With 1000 sets to pass, a row with 700 under it is passed whole and leaves 300. If
            // the next row has 450, the walk goes down into it instead. A row with none under it
            // is passed as well.
            if (under <= most - passed) {
                passed += under;
                ++at_[static_cast<size_t>(depth_)];
                continue;
            }
        }
        descend();
    }
    return passed;
}

// A true result also makes sure that defences_ is set, which setsUnder relies on.
bool ListingWalk::countsByDefence()
{
    // A stopped count lists only what it counted; a count by defence would count more.
    if (counted_->stopped)
        return false;
    if (!defences_)
        defences_ = std::make_shared<DefenceCache>();
    return true;
}

// Needs seekRowReachingWindow to have chosen a row at this depth, since it reads the prefix and
// head class stored there. From the body on the kinds are added up, which holds because they stand
// for separate sets.
std::uint64_t ListingWalk::setsUnder(int depth, std::int64_t defence)
{
    const ChosenPrefix& chosen = prefixes_[static_cast<size_t>(depth)];
    if (depth == HeadDepth)
        return defences_->exactlyAfterHead(*space_, *counted_, chosenClass_[HeadDepth], chosen.open, defence);
    std::uint64_t sets = 0;
    for (size_t kind = 0; kind < chosen.kinds.size(); ++kind)
        if (chosen.alive[kind])
            sets += defences_->exactlyAfter(*space_, *counted_, chosen.kinds[kind], defence);
    return sets;
}

bool ListingWalk::seekRowReachingWindow(int depth)
{
    const std::vector<PieceRow>& rows = part(depth).rows;
    const std::int64_t before = depth == HeadDepth ? 0 : defenceTo_[static_cast<size_t>(depth - 1)];
    const size_t level = static_cast<size_t>(depth);
    size_t& at = at_[level];
    for (; at < rows.size(); ++at) {
        const PieceRow& row = rows[at];
        const std::int64_t defence = before + row.defence;
        // Even with the least defence in the later parts the set would lie above the window. This
        // test is cheap, so it comes before the extension is worked out.
        if (defence + leastAfter_[level] > high_)
            continue;
        const ClassExtension& extension = extensionOf(depth, row.pieceClass);
        // The best completion still falls short: for a window from 480, a sum of 200 with at most
        // 270 to come reaches 470 and is passed by.
        if (extension.bestAfter == NoDefence || defence + extension.bestAfter < low_)
            continue;
        prefixes_[level] = extension.prefix;
        defenceTo_[level] = defence;
        // Another row of the same class under the same prefix leaves the next part's extensions
        // valid. Otherwise that part gets a number not used before, which makes all its extensions
        // stale at once without touching them.
        if (chosenClass_[level] != row.pieceClass || chosenUnder_[level] != version_[level]) {
            chosenClass_[level] = row.pieceClass;
            chosenUnder_[level] = version_[level];
            if (depth < LegsDepth)
                version_[level + 1] = ++versions_;
        }
        return true;
    }
    return false;
}

// Works out an extension when it is first asked for under the current prefix and returns the
// stored one after that. The parts before must have been chosen, as their prefixes are read from
// prefixes_.
const ListingWalk::ClassExtension& ListingWalk::extensionOf(int depth, int pieceClass)
{
    const size_t level = static_cast<size_t>(depth);
    ClassExtension& extension = extensions_[level][static_cast<size_t>(pieceClass)];
    if (extension.version == version_[level])
        return extension;
    extension.version = version_[level];
    extension.bestAfter = NoDefence;
    // For the legs bestAfter is just a yes or no: 0 when some living kind meets the targets with
    // this class, NoDefence otherwise. The prefix is not filled in.
    if (depth == LegsDepth) {
        const ChosenPrefix& upToWaist = prefixes_[WaistDepth];
        for (size_t kind = 0; kind < upToWaist.kinds.size(); ++kind)
            if (upToWaist.alive[kind] && rules_.legs().meets(upToWaist.kinds[kind], pieceClass, slotSearch_))
                extension.bestAfter = 0;
        return extension;
    }
    ChosenPrefix& chosen = extension.prefix;
    if (depth == HeadDepth) {
        if (rules_.extend(Prefix {}, pieceClass, chosen.open))
            extension.bestAfter = completionBound(depth, pieceClass, chosen.open);
        return extension;
    }
    if (depth == BodyDepth) {
        // The count knows the pair whole.
        const Prefix& head = prefixes_[HeadDepth].open;
        bool any = false;
        for (size_t kind = 0; kind < SetKinds.size(); ++kind) {
            chosen.alive[kind] = rules_.extend(head, pieceClass, chosen.kinds[kind], SetKinds[kind]);
            any = any || chosen.alive[kind];
        }
        if (any)
            extension.bestAfter = completionBound(depth, pieceClass, head);
        return extension;
    }
    const ChosenPrefix& parent = prefixes_[level - 1];
    for (size_t kind = 0; kind < chosen.kinds.size(); ++kind) {
        // A kind that is dead in the parent stays dead, and extend is then not called, so
        // kinds[kind] may hold an older prefix. Check alive before reading it.
        chosen.alive[kind]
            = parent.alive[kind] && rules_.extend(parent.kinds[kind], pieceClass, chosen.kinds[kind]);
        if (chosen.alive[kind])
            extension.bestAfter
                = std::max(extension.bestAfter, completionBound(depth, pieceClass, chosen.kinds[kind]));
    }
    return extension;
}

// The best defence the parts after the prefix can add to a set that meets every target; NoDefence
// when none can. For the body, `prefix` is the head's: the count knows the pair.
std::int64_t ListingWalk::completionBound(int depth, int pieceClass, const Prefix& prefix)
{
    const CountResult& counted = *counted_;
    const size_t headClass = static_cast<size_t>(depth == HeadDepth ? pieceClass : chosenClass_[HeadDepth]);
    if (depth == BodyDepth) {
        // The pairs lie row by row by head class: with 10 body classes, head class 3 and body
        // class 2 are at index 32.
        const Completion& after = counted.pairs[headClass * static_cast<size_t>(counted.bodyClasses)
            + static_cast<size_t>(pieceClass)];
        return after.count > 0 ? after.bestDefence : NoDefence;
    }
    // The targets are met whatever follows, so the best defence of the later parts counts without
    // a search.
    if (prefix.allCompletionsMeet)
        return rules_.allAfter(prefix).bestDefence;
    if (depth == HeadDepth)
        return counted.headBest[headClass];
    const PrefixKey key = rules_.key(prefix);
    if (counted.bounds)
        if (const std::optional<std::int64_t> bound = counted.bounds->bestAfter(prefix, key))
            return *bound;
    if (depth == ArmsDepth) {
        // A stopped count may not have met the prefix at all: what it did not count is not listed.
        if (counted.stopped)
            return NoDefence;
        if (const std::int64_t* known = bestArms_.find(key))
            return *known;
        // Takes the best over the waist classes of the waist's defence plus its best legs: 40 with
        // 50 gives 90 and beats 60 with 20. The call below is for the waist, so it goes one level
        // deep.
        std::int64_t best = NoDefence;
        const std::vector<PieceClass>& waists = part(WaistDepth).classes;
        PrefixRules::Siblings siblings(prefix);
        for (size_t c = 0; c < waists.size(); ++c) {
            Prefix child;
            if (!rules_.extend(siblings, static_cast<int>(c), child))
                continue;
            const std::int64_t after = completionBound(WaistDepth, static_cast<int>(c), child);
            if (after != NoDefence)
                best = std::max(best, waists[c].bestDefence + after);
        }
        bestArms_.store(key, best);
        return best;
    }
    if (const std::int64_t* known = bestLegs_.find(key))
        return *known;
    const Completion after = rules_.legsCompletion(prefix, slotSearch_);
    const std::int64_t best = after.count > 0 ? after.bestDefence : NoDefence;
    // NoDefence is stored too, so a prefix without a completion isn't searched again.
    bestLegs_.store(key, best);
    return best;
}

void ListingWalk::emit(const WindowSet& found, FoundSet& set)
{
    ++emitted_;
    set.defence = found.defence;
    // The caller may pass the same FoundSet again and again, so decorations of an earlier set must
    // be cleared.
    if (!placements_) {
        for (int p = 0; p < PartCount; ++p)
            set.rows[static_cast<size_t>(p)] = found.row(p);
        for (std::vector<int>& pool : set.decorations)
            pool.clear();
        return;
    }
    std::array<const PieceClass*, PartCount> chosen {};
    PoolSizes sizes {};
    for (int p = 0; p < PartCount; ++p) {
        const size_t at = static_cast<size_t>(p);
        set.rows[at] = found.row(p);
        const PartSpace& space = part(p);
        chosen[at] = &space.classes[static_cast<size_t>(space.classOfRow[found.row(p)])];
        sizes[at] = chosen[at]->pool;
    }
    sizes[Weapon] = space_->weaponPool;
    // The multiplier depends on the waist and legs classes chosen and applies to the body's points
    // and, through place, to its decorations.
    const int multiplier = bodyMultiplier(*chosen[3], *chosen[4]);
    WidePoints sum {};
    for (size_t t = 0; t < MaxTracked; ++t)
        for (int p = 0; p < PartCount; ++p)
            sum[t] += std::int64_t { p == 1 ? multiplier : 1 } * chosen[static_cast<size_t>(p)]->points[t];
    const Placement placement = slotSearch_.place(sum, sizes, multiplier);
    // Runs one past the parts to take in the weapon's pool. The rows of a filling count up to
    // filling.count; what lies beyond is not used.
    for (size_t pool = 0; pool <= PartCount; ++pool) {
        const PoolFilling& filling = *placement.filling[pool];
        set.decorations[pool].assign(filling.rows.begin(), filling.rows.begin() + filling.count);
    }
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

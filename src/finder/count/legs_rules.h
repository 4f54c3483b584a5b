#pragma once

// The last step of a set: which legs classes complete a prefix up to the waist, asked of the slot
// search class by class, group by group. The count, the counts by defence and the listing ask it
// through PrefixRules::legs(). With no negative skills a group is first narrowed to the systems
// the prefix has not capped, so that classes alike there are asked about once.

#include <array>
#include <cstdint>
#include <vector>

#include "finder/count/prefix.h"
#include "finder/placement/placement.h"
#include "finder/space/search_space.h"
#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

class LegsRules {
public:
    explicit LegsRules(const SearchSpace& space);

    // Whether the prefix (up to the waist) with a legs class can meet the targets.
    bool meets(const Prefix& upToWaist, int legsClass, SlotSearch& slotSearch) const;
    // Every legs class tried, for a prefix not all of whose completions meet. The counts keep what
    // a prefix up to the waist gives by its key; a memo by group as well was asked far more often
    // than it knew the answer, at more than the answer costs where the slot search keeps a table.
    Completion completion(const Prefix& upToWaist, SlotSearch& slotSearch) const;
    // The legs classes with which a prefix up to the waist meets the targets (not all of its
    // completions do), group by group as completion tries them.
    void meetingLegs(const Prefix& upToWaist, SlotSearch& slotSearch, std::vector<int>& classes) const;

private:
    // Legs classes with the same slots and mark share the pools' plan; a group is skipped at once
    // when even the best points of its classes cannot do.
    struct LegsGroup {
        int pool = 0;
        bool repeatsBody = false;
        std::array<std::int32_t, ResistanceCount> resistance {};
        Points lowest {};
        Points highest {};
        std::vector<int> classes;
        std::uint64_t rows = 0;
        std::int64_t bestDefence = NoDefence;
        // Whether a set can be met only grows with the legs' points, so one answer settles others:
        // by position in `classes`, the classes with at least its points in every target, and those
        // with at most, each as a row of `words` words of bits by position. Asked in `order`
        // (least worth first), most classes are settled unasked.
        size_t words = 0;
        std::vector<std::uint64_t> atLeast;
        std::vector<std::uint64_t> atMost;
        std::vector<std::uint16_t> order;
        // What the points of the class at each place of `order` are worth (DecorationChoice::worth),
        // rising; a group has at least one class.
        std::vector<double> orderWorth;
        double mostWorth() const { return orderWorth.back(); }
        // Bit t: the classes do not all have the same points in tracked system t.
        std::uint64_t varying = 0;
        // In a group narrowed to some systems (narrowed), each class stands for the classes alike
        // in those, listed here by position; empty in a group of the rules.
        std::vector<std::vector<int>> members;
    };
    // The group's dominance rows, order and worths, comparing points in `systems` (bit t for
    // tracked system t) only, each class counted as worth the most of its `members` where given.
    void settleOrder(
        LegsGroup& group, std::uint64_t systems, const std::vector<std::vector<int>>& members) const;
    // Group `g` as a prefix up to the waist whose systems outside `open` are capped sees it: one
    // class for the classes alike in the open systems it varies in (answers differ only there).
    // Made when first asked, kept per thread (MostNarrowedBytes); `g` itself where every system it
    // varies in is open.
    const LegsGroup& narrowed(size_t g, std::uint64_t open) const;
    static constexpr size_t MostNarrowedBytes = size_t { 4 } << 20;
    // The least a legs class's points must be worth for a set to be met with it, given the points
    // before the legs and the set's pools: a class lowers what the missing points are worth by no
    // more than its own points are worth, and decorations make up no more than the stock is worth
    // (StockBox::worth) and the slack allows, so never drops a class that meets.
    double leastLegsWorth(const WidePoints& before, const PoolPlan& pools) const;
    // Which classes of the group meet, as bits by position in group.classes (group.words words),
    // with canMeet(points) asked only where the answers so far leave it open; a class worth less
    // than `least` does not meet.
    template <typename CanMeet>
    void settleGroup(
        const LegsGroup& group, double least, CanMeet&& canMeet, std::vector<std::uint64_t>& met) const;
    // The legs groups a prefix up to the waist can go on with, and which of their classes meet:
    // all(group) where every class does, else one(c) for each class c that does.
    template <typename All, typename One>
    void forMeetingLegs(const Prefix& upToWaist, SlotSearch& slotSearch, All&& all, One&& one) const;
    // Whether no placement in `pools` can make up `missing`, by the decorations' bounds.
    bool poolsCannotMakeUp(const WidePoints& missing, const PoolPlan& pools) const;
    bool reachesResistances(
        const Prefix& upToWaist, const std::array<std::int32_t, ResistanceCount>& legs) const;
    // How the body enters the sets of a prefix up to the waist with legs marked or not: the times
    // its points are still to be added (0 when the sum holds them) and the plan of the set's pools;
    // false when the prefix stands for no such set.
    struct BodyWithLegs {
        int addTimes = 1;
        int plan = 0;
    };
    bool bodyWithLegs(const Prefix& upToWaist, bool legsRepeats, int legsPool, BodyWithLegs& body) const;
    WidePoints legsSum(const Prefix& upToWaist, const Points& legs, int addTimes) const;
    // Loops over the targets stop at the search's own: the entries past them stay 0.
    size_t targets() const { return static_cast<size_t>(space_.targetCount); }
    const PartSpace& part(int depth) const { return space_.parts[static_cast<size_t>(depth)]; }

    const SearchSpace& space_;
    std::vector<LegsGroup> groups_;
    // Whether groups are narrowed to a prefix's open systems: with no negative skills, where most
    // guards are capped by the waist and the legs classes differ in many of them.
    bool narrows_ = false;
    std::uint64_t id_ = 0; // tells these rules' narrowed groups from those of others
};

} // namespace varn::finder::VARN_FINDER_BUILD::detail

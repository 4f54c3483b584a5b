#pragma once

// A set chosen part by part in the listing's order (head, body, arms, waist, then legs), as the rest
// of the search sees it: the clamped points of the chosen pieces but the body (whose multiplier
// the waist and legs decide), the body's class, the slot pools so far. Prefixes that look alike
// here have the same completions, which is what lets the count merge them.
//
// The body's class would keep prefixes with different bodies apart up to the legs (only they
// settle how often the body counts), which on a loose search means visiting them one by one. So
// the count follows the sets in four kinds from the body on (BodyKind), by whether the waist and
// the legs are marked: each kind knows how often the body counts, sums it like any other part, and
// prefixes with different bodies merge.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "finder/placement/placement.h"
#include "finder/space/search_space.h"
#include "finder/support/flat_table.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

inline constexpr int HeadDepth = 0;
inline constexpr int BodyDepth = 1;
inline constexpr int ArmsDepth = 2;
inline constexpr int WaistDepth = 3;
inline constexpr int LegsDepth = 4;

// Which sets a prefix chosen up to the body or further stands for.
enum class BodyKind : std::uint8_t {
    Open, // any waist and legs: the body's multiplier is known only at the legs
    Once, // unmarked waist and legs: the body counts once
    TwiceByLegs, // unmarked waist, marked legs: twice
    TwiceByWaist, // marked waist, unmarked legs: twice
    Thrice, // marked waist and legs: three times
};
inline constexpr int BodyKindCount = 5;
// The kinds every set falls in exactly one of.
inline constexpr std::array<BodyKind, 4> SetKinds { BodyKind::Once, BodyKind::TwiceByLegs,
    BodyKind::TwiceByWaist, BodyKind::Thrice };

constexpr bool waistMarked(BodyKind times)
{
    return times == BodyKind::TwiceByWaist || times == BodyKind::Thrice;
}
constexpr bool legsMarked(BodyKind times)
{
    return times == BodyKind::TwiceByLegs || times == BodyKind::Thrice;
}

// How often the body's points and pool are in the sums from the body on; 0 for Open, which keeps
// the body apart.
constexpr int summedBodyTimes(BodyKind times)
{
    return times == BodyKind::Open ? 0 : bodyMultiplier(waistMarked(times), legsMarked(times));
}

struct Prefix {
    int depth = -1; // the last part chosen, -1 for none
    Points sum {}; // head, arms and waist points (and the body's, summedBodyTimes), clamped
    BodyKind bodyTimes = BodyKind::Open;
    int bodyClass = -1;
    // The body's slots, and the pools of the other pieces chosen. Where the body counts once
    // (BodyKind::Once) its pool is like any other: bodyPool then holds the largest pool chosen.
    int bodyPool = 0;
    std::array<int, MaxPool + 1> poolsOfSize {};
    bool waistRepeats = false;
    // Resistance sums of the chosen pieces per least resistance asked for, clamped like `sum`.
    std::array<std::int32_t, ResistanceCount> resistance {};
    bool allCompletionsMeet = false; // every completion meets every target with any placement
    // Bit t: sum[t] is at its cap (clampPoints). A cap is what the target needs less the least the
    // parts to come add, and the next piece adds at least the least of its part: a sum once at its
    // cap is at the cap of every later depth too.
    std::uint64_t capped = 0;
};

// Row tuples that complete a prefix, and the best defence they add.
struct Completion {
    std::uint64_t count = 0;
    std::int64_t bestDefence = NoDefence;
};

inline constexpr size_t PrefixWords = PointWords + 2;
using PrefixKey = WordKey<PrefixWords>;

class LegsRules;

// How a prefix goes on to the next part: the sums and bounds of extending it, and its key. The
// count, the counts by defence and the listing walk prefixes by these same rules.
class PrefixRules {
public:
    explicit PrefixRules(const SearchSpace& space);

    // `from` with class `pieceClass` of the next part; false when no completion can meet the
    // targets (`to` is then of no use). `times` says which sets a body chosen stands for.
    bool extend(const Prefix& from, int pieceClass, Prefix& to, BodyKind times = BodyKind::Open) const;
    // The same from the prefix `siblings` stands for; what extend works out from that prefix and
    // the slots and mark of the piece chosen alone is kept there for the other children (past the
    // body), which share it.
    class Siblings;
    bool extend(Siblings& siblings, int pieceClass, Prefix& to) const;
    // The same in two steps, for a caller that may know the child's completions by its key alone:
    // the child as extend makes it, false where it is out already (its kind, mark or
    // resistances), with the bounds left to ask in `pending`; then whether they drop it, asked
    // only where the key is not known. A prefix has the completions of its key, none where the
    // bounds drop it, so a key known answers the bounds too. `pending` needs `siblings` alive.
    struct Pending {
        bool asked = true; // nothing left to ask
        int pieceClass = 0;
    };
    bool extendUnbounded(Siblings& siblings, int pieceClass, Prefix& to, Pending& pending) const;
    bool boundsDrop(const Siblings& siblings, const Prefix& to, const Pending& pending) const;
    // Where nothing but their points tells the children of a prefix with the same pool and mark
    // apart (no least resistances, guards or free slots: keysByShape), their keys can be worked
    // out without extending them, from what they share (ChildShape, from any one of them) and
    // the piece's points. The count looks those keys up first and extends only the children it
    // does not find.
    struct ChildShape {
        bool possible = false; // false: no child of this pool and mark (its kind or mark)
        PrefixKey key {}; // the rest of the children's keys, their points 0
        std::array<std::int64_t, MaxTracked> cap {};
    };
    bool keysByShape() const
    {
        return space_.resistanceCount == 0 && !space_.clampsGuardsByLowering && space_.minFreeSlots == 0
            && space_.mostDecorations == SearchSpace::NoDecorationCap;
    }
    // The shape of the children of `siblings`' prefix (past the body) with `pieceClass`'s pool and
    // mark.
    void shapeOf(Siblings& siblings, int pieceClass, ChildShape& shape) const;
    // The key of the child with `pieceClass` of that shape; false where every sum of it is capped
    // (every completion meets, and the child is not looked up).
    bool keyByShape(const Prefix& from, const ChildShape& shape, int pieceClass, PrefixKey& key) const
    {
        const Points& points = part(from.depth + 1).classes[static_cast<size_t>(pieceClass)].points;
        Points clamped {};
        bool allCapped = true;
        for (size_t t = 0; t < targets(); ++t) {
            const std::int64_t sum = std::int64_t { from.sum[t] } + points[t];
            allCapped = allCapped && sum >= shape.cap[t];
            clamped[t] = static_cast<std::int32_t>(std::min(sum, shape.cap[t]));
        }
        key = shape.key;
        packPoints(clamped, key.data(), targets());
        return !allCapped;
    }
    // Where the bound that even the most the decorations add leaves a system short drops most
    // children of a prefix (no negative skills: a guard or a target lacks what no piece of the
    // part brings), it is asked of all of them at once, by bits per class of the next part, and
    // only the children it keeps are extended. It drops only children that extend drops, so
    // skipping them changes no count.
    using ClassBits = std::array<std::uint64_t, (CatalogueCapacity + 63) / 64>;
    bool boundsChildrenAtOnce(const Prefix& from) const
    {
        return space_.clampsGuardsByLowering && space_.slack == 0 && !from.allCompletionsMeet
            && (from.depth + 1 == ArmsDepth || from.depth + 1 == WaistDepth);
    }
    // The classes of the next part whose child of `siblings`' prefix that bound keeps (bit c for
    // class c).
    void childrenKept(Siblings& siblings, ClassBits& kept) const;
    // Whether any set of the kind can be made at all.
    bool anySet(BodyKind times) const { return allAfterBody_[static_cast<size_t>(times)].count > 0; }
    PrefixKey key(const Prefix& prefix) const;

    // The last step, the legs, for a prefix up to the waist (legs_rules.h).
    const LegsRules& legs() const { return *legsRules_; }
    // What completes a prefix up to the waist: every legs class tried, unless all of them meet.
    Completion legsCompletion(const Prefix& upToWaist, SlotSearch& slotSearch) const;

    // The classes of the next part that the prefix's kind of sets allows.
    const std::vector<int>& nextClasses(const Prefix& prefix) const
    {
        return prefix.depth + 1 == WaistDepth ? waistClasses_[kind(prefix)]
                                              : classesOf_[static_cast<size_t>(prefix.depth + 1)];
    }
    // Everything after `depth` when every completion meets the targets.
    const Completion& allAfter(int depth) const { return allAfter_[static_cast<size_t>(depth)]; }
    // Every completion of the prefix, of its kind.
    Completion allAfter(const Prefix& prefix) const;

    // Bounds of a clamped sum of a prefix up to `depth` (the body or later) of any kind of sets:
    // the caps above, the least points of the parts so far below.
    void sumRange(int depth, WidePoints& lowest, WidePoints& highest) const;

    const SearchSpace& space() const { return space_; }
    const PartSpace& part(int depth) const { return space_.parts[static_cast<size_t>(depth)]; }

private:
    // What the body, the parts after a prefix and the decorations can still add.
    // Loops over the targets stop at the search's own: the entries past them stay 0.
    size_t targets() const { return static_cast<size_t>(space_.targetCount); }
    // The per-system arrays that extend works with are written and read only for the search's own
    // systems, never cleared or copied whole: in the wider builds most entries lie past those, and
    // clearing them took a fifth of a search's time.
    struct ToCome {
        WidePoints bodyLowest; // the body's points, with the multipliers still possible
        WidePoints bodyHighest;
        WidePoints decorated; // the most decorations can add per target
        // The most they can take away per tracked system (0 or more), where the guards are
        // clamped by lowering (clampGuards): a set of few slots drags a guard less than any can.
        WidePoints taken;
        double worth = 0; // the most decorations can be worth (DecorationChoice::worth)
        int slots = 0; // their slots, the body's counted as often as it may count
    };
    void measureRest(BodyKind kind);
    bool extendWith(const Prefix& from, int pieceClass, Prefix& to, BodyKind times, Siblings* siblings,
        Pending* pending = nullptr) const;
    bool resistancesOutOfReach(const Prefix& from, const PieceClass& piece, int depth) const;
    bool clampResistances(const Prefix& from, const PieceClass& piece, int depth, Prefix& to) const;
    // extendWith past the marks and resistances. It and the functions from here to clampGuards
    // work out the sums and bounds of the systems `open` only: all the search's (an int, their
    // number) or those not capped before the piece (OpenSystems, in the wider builds). A capped
    // sum misses nothing whatever comes, and with no negative skills most systems are capped early.
    template <typename Systems>
    bool extendOver(const Prefix& from, const PieceClass& piece, Prefix& to, Siblings* siblings,
        const Systems& open, Pending* pending) const;
    // Whether a bound proves that no completion of `to` (whose points before clamping are `sum`)
    // meets the targets.
    template <typename Systems>
    bool dropped(const WidePoints& sum, const Prefix& to, const ToCome& toCome, double worth,
        const Systems& open) const;
    template <typename Systems>
    void pointsWith(const Points& before, const Prefix& to, const PieceClass& piece, const Systems& open,
        WidePoints& sum) const;
    void toComeAfter(const Prefix& to, ToCome& toCome) const;
    void measureTaken(const Prefix& to, int poolTimes, int bodyPool, ToCome& toCome) const;
    template <typename Systems>
    void missingWithBestToCome(const WidePoints& sum, const Prefix& to, const ToCome& toCome,
        const Systems& open, WidePoints& missing) const;
    template <typename Systems>
    bool missingOutweighsWorthToCome(const WidePoints& sum, double worthToCome, const Systems& open) const;
    double worthToCome(const Prefix& to) const;
    // The cap of system `t` for a prefix of `to`'s kind up to `depth`: the least sum at which even
    // the least the body and the parts to come add meets the target with any placement.
    std::int64_t capAt(const Prefix& to, int depth, const ToCome& toCome, size_t t) const
    {
        return space_.high[t] - restLowest_[kind(to)][static_cast<size_t>(depth)][t] - toCome.bodyLowest[t];
    }
    template <typename Systems>
    bool clampPoints(
        const WidePoints& sum, int depth, const ToCome& toCome, const Systems& open, Prefix& to) const;
    template <typename Systems>
    int clampGuards(int depth, const ToCome& toCome, const Systems& open, Prefix& to) const;
    OpenSystems openSystems(const Prefix& from) const;
    double worthOf(const PieceClass& piece) const;
    const SearchSpace& space_;
    // The least and the most the parts after a depth add, the body left out.
    // By BodyKind: a kind that fixes the waist's or the legs' mark draws on those rows only.
    std::array<std::array<WidePoints, PartCount>, BodyKindCount> restLowest_ {};
    std::array<std::array<WidePoints, PartCount>, BodyKindCount> restHighest_ {};
    static size_t kind(const Prefix& prefix) { return static_cast<size_t>(prefix.bodyTimes); }
    WidePoints anyBodyLowest_ {}; // the body's least and most, any class, any multiplier
    WidePoints anyBodyHighest_ {};
    std::array<Completion, PartCount> allAfter_ {};
    // Every completion of a body of each kind (by BodyKind), and of an arms piece chosen after it.
    std::array<Completion, BodyKindCount> allAfterBody_ {};
    std::array<Completion, BodyKindCount> allAfterArms_ {};
    // Waist and legs rows, unmarked and marked.
    std::array<Completion, 2> waists_ {};
    std::array<Completion, 2> legs_ {};
    // By BodyKind and part (arms, waist, legs), over the rows the kind allows: the most an
    // unmarked piece can be worth (its points in decoration slots, plus its own slots), whether a
    // marked one may come (worth nothing itself but the body once more, where the body is not summed
    // already), and the most slots a piece holds.
    std::array<std::array<double, PartCount>, BodyKindCount> partWorth_ {};
    std::array<std::array<bool, PartCount>, BodyKindCount> hasRepeater_ {};
    std::array<std::array<int, PartCount>, BodyKindCount> largestPool_ {};
    // The classes of each part, and of the waist by BodyKind, that a prefix may go on with.
    std::array<std::vector<int>, PartCount> classesOf_;
    std::array<std::vector<int>, BodyKindCount> waistClasses_;
    std::vector<double> bodyWorth_; // by body class
    // By part and tracked system, for each number of points from the least of the part's classes
    // up to the most, the classes that have at least that many (for childrenKept).
    struct AtLeast {
        std::int32_t lowest = 0;
        std::vector<ClassBits> classes;
    };
    std::array<std::array<AtLeast, MaxTracked>, PartCount> atLeast_;
    // By part, its classes by pool and mark (Siblings::choiceOf), with the first of each.
    struct ChoiceClasses {
        size_t choice = 0;
        int first = 0;
        ClassBits classes {};
    };
    std::array<std::vector<ChoiceClasses>, PartCount> choiceClasses_;
    void measureAtLeast(int depth);
    double anyBodyWorth_ = 0;
    std::shared_ptr<const LegsRules> legsRules_;
    double worthToCome(const Prefix& prefix, double bodyWorth) const;
};

class PrefixRules::Siblings {
public:
    // Children of `from`, which the caller keeps alive and unchanged meanwhile.
    explicit Siblings(const Prefix& from)
        : from_(from)
    {
    }

    // What a child shares with its siblings: the chosen piece's pool and whether it makes the
    // body count once more.
    static constexpr size_t Choices = 2 * (MaxPool + 1);
    static size_t choiceOf(const PieceClass& piece)
    {
        return static_cast<size_t>(piece.pool) * 2 + (piece.repeatsBody ? 1 : 0);
    }

private:
    friend class PrefixRules;
    const Prefix& from_;
    // By choiceOf. Only what is worked out is written: the wider builds' arrays are long.
    struct ChoiceToCome {
        ToCome toCome;
        double worthToCome;
    };
    std::array<bool, Choices> known_ {};
    std::array<ChoiceToCome, Choices> shared_;
};

} // namespace varn::finder::VARN_FINDER_BUILD::detail

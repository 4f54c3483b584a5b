#include "finder/listing/groups.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>

#include "finder/space/search_space.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

// What makes rows of a part alike for a search: points per tracked system, usable slots, whether
// the piece makes the body count again, and the resistances asked for.
using RowLikeness = std::tuple<std::vector<int>, int, bool, std::array<int, ResistanceCount>>;

RowClasses::PartClasses classifyPart(
    const PartCatalogue& master, BodyPart part, const SearchOptions& options, const std::vector<int>& systems)
{
    RowClasses::PartClasses classes;
    std::map<RowLikeness, int> classOf;
    std::vector<std::int64_t> bestDefence; // per class, its representative's
    const size_t level = static_cast<size_t>(options.level - 1);
    detail::forEachAllowedRow(master, part, options, [&](int row, const ArmorPiece& piece) {
        // A marked piece anywhere but on the body counts nothing and holds nothing.
        const bool silenced = piece.isBodyRepeat() && part != BodyPart::Body;
        RowLikeness likeness;
        auto& [points, pool, repeats, resistance] = likeness;
        points.assign(systems.size(), 0);
        if (!silenced) {
            for (size_t t = 0; t < systems.size(); ++t)
                points[t] = piece.skillPoints[static_cast<size_t>(systems[t])];
            pool = std::clamp(piece.slotCount[level], 0, detail::MaxPool);
        }
        repeats = silenced && (part == BodyPart::Waist || part == BodyPart::Legs);
        for (size_t k = 0; k < ResistanceCount; ++k)
            if (options.minResistance[k])
                resistance[k] = piece.resistance[k];
        const auto [found, added] = classOf.try_emplace(likeness, static_cast<int>(classes.rows.size()));
        const size_t c = static_cast<size_t>(found->second);
        const std::int64_t defence = piece.defence[level];
        if (added) {
            classes.rows.emplace_back();
            classes.defences.emplace_back();
            classes.representative.push_back(row);
            bestDefence.push_back(defence);
        } else if (defence > bestDefence[c]) { // rows come ascending: equals keep the smaller
            classes.representative[c] = row;
            bestDefence[c] = defence;
        }
        classes.rows[c].push_back(row);
        classes.defences[c].push_back(defence);
        classes.classOfRow.resize(static_cast<size_t>(row) + 1, -1);
        classes.classOfRow[static_cast<size_t>(row)] = found->second;
    });
    for (std::vector<std::int64_t>& defences : classes.defences)
        std::sort(defences.begin(), defences.end(), std::greater<>());
    return classes;
}

// Allows exactly `rows` (ascending); an empty list allows none, which an empty vector would not.
std::vector<bool> allowing(const std::vector<int>& rows)
{
    std::vector<bool> allowed(rows.empty() ? 1 : static_cast<size_t>(rows.back()) + 1, false);
    for (int row : rows)
        allowed[static_cast<size_t>(row)] = true;
    return allowed;
}

// How many tuples of one defence per part, taken from `defences`, total at least `least`.
std::uint64_t tuplesReaching(
    const std::array<const std::vector<std::int64_t>*, PartCount>& defences, std::int64_t least)
{
    // Sums so far with how many tuples give each; few distinct defences keep this small.
    std::map<std::int64_t, std::uint64_t> sums { { 0, 1 } };
    for (const std::vector<std::int64_t>* part : defences) {
        std::map<std::int64_t, std::uint64_t> rows; // the part's defences, each with its rows
        for (std::int64_t defence : *part)
            ++rows[defence];
        std::map<std::int64_t, std::uint64_t> next;
        for (const auto& [sum, tuples] : sums)
            for (const auto& [defence, count] : rows)
                next[sum + defence] += tuples * count;
        sums = std::move(next);
    }
    std::uint64_t reaching = 0;
    for (auto at = sums.lower_bound(least); at != sums.end(); ++at)
        reaching += at->second;
    return reaching;
}

} // namespace

RowClasses classifyRows(const GameCatalogue& catalogue, const SearchOptions& options)
{
    const std::vector<int> systems = trackedSystems(catalogue, options);
    RowClasses classes;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        classes.parts[p] = classifyPart(catalogue.master[p], part, options, systems);
    }
    return classes;
}

SetGroup FoldedSets::group(const FoundSet& best) const
{
    SetGroup group;
    group.sets = 1;
    std::array<const std::vector<std::int64_t>*, PartCount> defences {};
    std::int64_t lowest = 0;
    for (size_t p = 0; p < PartCount; ++p) {
        const RowClasses::PartClasses& part = classes_->parts[p];
        const size_t c = static_cast<size_t>(part.classOfRow.at(static_cast<size_t>(best.rows[p])));
        group.pieces[p] = static_cast<int>(part.rows[c].size());
        group.sets *= part.rows[c].size();
        defences[p] = &part.defences[c];
        lowest += part.defences[c].back();
    }
    if (options_.minDefence > 0 && lowest < options_.minDefence)
        group.sets = tuplesReaching(defences, options_.minDefence);
    return group;
}

SearchOptions FoldedSets::groupOptions(const FoundSet& best) const
{
    SearchOptions options = options_;
    for (size_t p = 0; p < PartCount; ++p) {
        const RowClasses::PartClasses& part = classes_->parts[p];
        options.allowedRows[p]
            = allowing(part.rows[static_cast<size_t>(part.classOfRow.at(static_cast<size_t>(best.rows[p])))]);
    }
    return options;
}

FoldedSets foldSets(const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    if (const std::string reason = checkOptions(options); !reason.empty())
        throw std::invalid_argument(reason);
    FoldedSets folded;
    folded.options_ = options;
    // The classes come from every allowed row: the systems guarded against negative effects are
    // those some set of the whole search could drag down, which is what makes rows alike.
    auto classes = std::make_shared<RowClasses>(classifyRows(catalogue, options));
    SearchOptions representatives = options;
    for (size_t p = 0; p < PartCount; ++p) {
        std::vector<int> rows = classes->parts[p].representative;
        std::sort(rows.begin(), rows.end());
        representatives.allowedRows[p] = allowing(rows);
    }
    folded.classes_ = std::move(classes);
    folded.best_ = findSets(catalogue, representatives, std::move(control));
    return folded;
}

} // namespace varn::finder::VARN_FINDER_BUILD

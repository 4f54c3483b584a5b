/*
 * Turns a player's conditions into search options and runs the finder's searches that make up one
 * answer. prepareSearch adds the rows the piece rules allow, which searchOptionsOf leaves out;
 * searchAnswer then runs the main search and follows it with the extra readings when sets qualify,
 * or with the reach of each target when none does. earlyFirstPage is a path of its own that looks
 * only for the top sets. The searches share the control's stop flag, which is tested between them,
 * and an extra reading cut short by it is dropped.
 */
#include "window/finder_search.h"

#include <algorithm>
#include <atomic>

#include "finder/listing/first_sets.h"

namespace varn {

finder::SearchOptions searchOptionsOf(const FinderConditions& conditions)
{
    finder::SearchOptions options;
    for (const SkillTarget& target : conditions.targets)
        options.targets.push_back({ target.system, target.points });
    options.gender = conditions.gender;
    options.fightingClass = conditions.fightingClass;
    options.level = conditions.level;
    options.weaponSlots = conditions.weaponSlots;
    options.noNegativeSkills = conditions.noNegativeSkills;
    options.minDefence = conditions.minDefence;
    options.minResistance = conditions.minResistance;
    options.minFreeSlots = conditions.minFreeSlots;
    return options;
}

PreparedSearch prepareSearch(const GameCatalogue& catalogue, const FinderConditions& conditions)
{
    PreparedSearch prepared;
    AllowedRows allowed
        = allowedRows(catalogue, conditions.gender, conditions.fightingClass, conditions.pieces);
    // `options` stays empty on this path, so a caller that finds options there knows the piece
    // rules can be met.
    if (!allowed.problems.empty()) {
        prepared.problems = std::move(allowed.problems);
        return prepared;
    }
    prepared.options = searchOptionsOf(conditions);
    prepared.options->allowedRows = std::move(allowed.rows);
    return prepared;
}

SearchAnswer searchAnswer(const GameCatalogue& catalogue, const finder::SearchOptions& options,
    const SearchPolicy& policy, const finder::SearchControl& control,
    const std::function<void(size_t done, size_t of)>& reaching, const AnswerReading& reading,
    const std::function<void(std::uint64_t total, double fraction)>& ordering)
{
    SearchAnswer answer;
    // Reads the flag afresh at each call, since it can be raised while a search runs; the pointer
    // may be null when nobody can stop the search.
    const auto stopped = [&] { return control.stop && *control.stop; };
    // The other readings of an answer with sets, each a search of its own (the groups over one
    // row per class), told quietly since the bar has counted the whole answer already.
    const auto fold = [&] {
        // With a shortfall the result holds sets that miss the targets, so there is nothing to
        // read another way.
        if (answer.shortfall != 0 || answer.result.count() == 0 || stopped())
            return;
        finder::SearchControl quiet = control;
        quiet.progress = {};
        if (reading.fold) {
            auto groups
                = std::make_shared<const finder::FoldedSets>(finder::foldSets(catalogue, options, quiet));
            // Part of the groups would pass for the whole answer, so a stopped fold leaves the
            // pointer null. The two readings below keep the same rule.
            if (!groups->stopped() && !stopped())
                answer.groups = std::move(groups);
        }
        // A least defence would be read against the order's keys: that order is not offered then.
        if (reading.resistanceOrder && options.minDefence == 0 && !stopped()) {
            auto ordered = std::make_shared<const finder::ResistanceOrderedSets>(
                finder::findSetsByResistance(catalogue, options, *reading.resistanceOrder, quiet));
            if (!ordered->stopped() && !stopped())
                answer.byResistance = std::move(ordered);
        }
        if (reading.blockOrder && !stopped()) {
            // This reading does report its progress, but through `ordering` together with the
            // total, so its fractions never reach the main search's own progress function.
            finder::SearchControl told = control;
            const std::uint64_t total = answer.result.count();
            told.progress = [&](double fraction) {
                if (ordering)
                    ordering(total, fraction);
            };
            if (ordering)
                ordering(total, 0);
            auto ordered = std::make_shared<const finder::BlockOrderedSets>(
                finder::findSetsInBlocks(catalogue, options, *reading.blockOrder, std::move(told)));
            if (!ordered->stopped() && !stopped())
                answer.byBlocks = std::move(ordered);
        }
    };
    if (!policy.closest) {
        answer.result = finder::findSets(catalogue, options, control);
        fold();
        return answer;
    }
    finder::ClosestSets closest = finder::findClosestSets(catalogue, options, control);
    answer.result = std::move(closest.sets);
    answer.shortfall = closest.shortfall;
    fold();
    // The reach is asked only when no set met the targets, as a shortfall other than 0 tells.
    if (!policy.reach || closest.shortfall == 0 || stopped())
        return answer;
    finder::SearchControl quiet = control;
    quiet.progress = {};
    const size_t targets = options.targets.size();
    for (size_t i = 0; i < targets && !stopped(); ++i) {
        if (reaching)
            reaching(i, targets);
        // Entry i belongs to target i of the options. A stop can leave the list shorter than the
        // targets, so its size must be checked before indexing.
        answer.reachable.push_back(finder::maxReachablePoints(catalogue, options, i, quiet));
    }
    if (reaching && !stopped())
        reaching(targets, targets);
    return answer;
}

std::string searchFailureText(const finder::SearchFailed& failure)
{
    switch (failure.cause()) {
    case finder::SearchFailed::Cause::OutOfMemory:
        return "メモリが足りず、検索を続けられませんでした。条件を絞ってもう一度検索してください";
    case finder::SearchFailed::Cause::NoThread:
        return "検索用のスレッドを作れず、検索を続けられませんでした";
    default:
        return std::string("検索中に問題が起き、検索を続けられませんでした (") + failure.what() + ")";
    }
}

std::int64_t highestPossibleDefence(const GameCatalogue& catalogue, const finder::SearchOptions& options)
{
    // Levels count from 1 and the defence array from 0; the clamp keeps a level outside
    // 1..LevelCount from indexing past the array.
    const size_t level = static_cast<size_t>(std::clamp(options.level, 1, LevelCount) - 1);
    std::int64_t highest = 0;
    for (const PartCatalogue& master : catalogue.master) {
        int best = 0;
        // Row 0 is left out, and a part whose rows hold nothing above 0 adds 0. Gender, class and
        // piece rules are not looked at, which can only make the sum too high: best pieces of 50,
        // 60, 55, 40 and 45 give 250 even if no one set may wear them all.
        for (int row = 1; row < master.count; ++row)
            best = std::max(best, master.records[static_cast<size_t>(row)].defence[level]);
        highest += best;
    }
    return highest;
}

std::optional<finder::SearchResult> earlyFirstPage(const GameCatalogue& catalogue,
    const finder::SearchOptions& options, std::uint64_t rows, const finder::SearchControl& control)
{
    // Probes step down from the highest defence by gaps that double: few sets sit near the top,
    // and their number grows quickly further down.
    constexpr std::int64_t FirstGapShare = 64;
    const std::int64_t floor = options.minDefence;
    // Each probe uses a value below this as its least defence, so it is capped at the highest one
    // the finder takes.
    const std::int64_t highest
        = std::min<std::int64_t>(highestPossibleDefence(catalogue, options), finder::MaxMinDefence);
    // No defence lies between the asked least and the highest, so a probe could not be narrower
    // than the full search.
    if (highest <= floor || rows == 0)
        return std::nullopt;
    const finder::SearchControl quiet { control.stop, {}, control.threads };
    if (options.noNegativeSkills) {
        // A probe with the condition costs about what the count does; the search allowing
        // negative skills gives its first sets far sooner.
        if (std::optional<finder::SearchResult> first
            = finder::firstSetsWithoutNegativeSkills(catalogue, options, rows, quiet))
            return first;
        // An empty result above may mean a stop as well as too few sets; only the latter should go
        // on to the probes.
        if (control.stop && control.stop->load(std::memory_order_relaxed))
            return std::nullopt;
    }
    finder::SearchOptions probe = options;
    // With floor 0 and highest 640 the gap starts at 640 / 64 = 10, so the probes ask for 630,
    // 620, 600, 560, 480 and 320; the next would be 0, which is the full search, and ends the
    // loop. The lower limit of 1 matters when the span is under 64: a gap of 0 would double to 0
    // forever.
    for (std::int64_t gap = std::max<std::int64_t>(1, (highest - floor) / FirstGapShare);; gap *= 2) {
        const std::int64_t least = highest - gap;
        if (least <= floor)
            return std::nullopt;
        probe.minDefence = static_cast<int>(least);
        finder::SearchResult found = finder::findSets(catalogue, probe, quiet);
        // A stopped probe may have counted only some of its sets, so its count is not compared
        // with `rows`.
        if (found.stopped() || (control.stop && *control.stop))
            return std::nullopt;
        if (found.count() >= rows)
            return found;
    }
}

} // namespace varn

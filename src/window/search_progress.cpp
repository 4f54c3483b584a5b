/*
 * Follows a set search through its phases and turns the current one into a bar percentage and a
 * status line. Starting clears what the last search left; after that, progress reports that do not
 * fit the current phase are ignored, so a late one cannot pull the phase back. The idle phase
 * stands both before a search and after it, and a separate flag tells whether the last one ran to
 * its end.
 */
#include "window/search_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varn {
namespace {

std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

} // namespace

std::string secondsText(double seconds)
{
    // Negative times show as 0.0.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::max(0.0, seconds));
    return text;
}

// The reset drops the totals, early page and finished flag of the last search. `order` is the
// function's own copy, so clearing order_ cannot touch it.
void SearchProgress::start(std::string order)
{
    *this = SearchProgress();
    phase_ = Phase::Counting;
    ordered_ = !order.empty();
    order_ = std::move(order);
}

void SearchProgress::counted(double fraction)
{
    if (phase_ == Phase::Counting)
        counted_ = std::clamp(fraction, 0.0, 1.0);
}

void SearchProgress::reaching(size_t done, size_t of)
{
    if (phase_ != Phase::Counting && phase_ != Phase::Reaching)
        return;
    phase_ = Phase::Reaching;
    // This also gives the count its 0.9 share in percent() instead of 0.2, so the reach builds on
    // 90 % of the bar.
    ordered_ = false; // no set meets the targets: there is nothing to order
    counted_ = 1;
    reached_ = std::min(done, of);
    targets_ = of;
}

void SearchProgress::ordering(std::uint64_t total, double fraction)
{
    if (phase_ != Phase::Counting && phase_ != Phase::Ordering)
        return;
    phase_ = Phase::Ordering;
    counted_ = 1;
    total_ = total;
    // The order's searches may tell their own fractions out of step; the bar never goes back.
    orderedPart_ = std::max(orderedPart_, std::clamp(fraction, 0.0, 1.0));
}

void SearchProgress::earlyPage(std::uint64_t sets)
{
    if (phase_ == Phase::Counting)
        early_ = sets;
}

void SearchProgress::listing(std::uint64_t total, int shortfall)
{
    if (phase_ == Phase::Idle)
        return;
    phase_ = Phase::Listing;
    counted_ = 1;
    reached_ = targets_;
    early_.reset();
    total_ = total;
    shortfall_ = shortfall;
}

void SearchProgress::finish()
{
    // Must read the phase before it is cleared. A search that ends in any phase but Listing leaves
    // the bar at 0.
    done_ = phase_ == Phase::Listing;
    phase_ = Phase::Idle;
}

int SearchProgress::percent() const
{
    if (phase_ == Phase::Idle)
        return done_ ? 100 : 0;
    // A half-done count gives 45 % alone, but 10 % when an order's searches follow.
    double whole = counted_ * (ordered_ ? OrderedCountingShare : CountingShare);
    // At orderedPart_ 1 the bracket is zero and the result is exactly CountingShare. Adding up
    // from 0.2 could round to just below 0.9, which the floor would show as 89.
    if (phase_ == Phase::Ordering) // from the end, so that a whole order is the whole share
        whole = CountingShare - (1 - orderedPart_) * (CountingShare - OrderedCountingShare);
    // With 2 of 4 targets asked this adds 0.04 to 0.9. The check on targets_ prevents a division
    // by zero.
    if (phase_ == Phase::Reaching && targets_ > 0)
        whole += ReachingShare * static_cast<double>(reached_) / static_cast<double>(targets_);
    if (phase_ == Phase::Listing)
        whole = CountingShare + ReachingShare;
    // Work remains while busy: the bar stays short of full however the fractions round.
    return std::min(99, static_cast<int>(std::floor(whole * 100)));
}

std::string SearchProgress::status(double seconds) const
{
    const std::string time = secondsText(seconds) + " 秒";
    switch (phase_) {
    case Phase::Counting:
        if (early_)
            return "該当 " + number(*early_) + " 件以上 (数えています… " + std::to_string(percent()) + "%、"
                + time + ")";
        return "検索中… 数え上げ " + std::to_string(percent()) + "% (" + time + ")";
    case Phase::Ordering:
        return "該当 " + number(total_) + " 件 — " + order_ + "に並べています… " + std::to_string(percent())
            + "% (" + time + ")";
    case Phase::Reaching:
        return "検索中… 条件を満たすセットがないため、各目標の届く最大ポイントを調べています "
            + number(reached_) + "/" + number(targets_) + " (" + time + ")";
    case Phase::Listing:
        return "該当 " + number(total_) + " 件 — 一覧を作成中… (" + time + ")";
    // Idle falls through to the answer's line, which carries no time. A search ended while
    // ordering still shows its total, since finish() does not clear it.
    case Phase::Idle:
        break;
    }
    return answerText(total_, shortfall_);
}

std::string answerText(std::uint64_t total, int shortfall)
{
    // With a shortfall, `total` counts the closest sets rather than matches, so the matches are
    // given as 0.
    if (shortfall > 0)
        return "該当 0 件 — 最も近いセット " + number(total) + " 件（不足 合計 " + std::to_string(shortfall)
            + "）";
    return "該当 " + number(total) + " 件";
}

std::string extraSkillsStatus(
    const std::string& title, std::optional<double> fraction, size_t systems, double seconds)
{
    const std::string time = " (" + secondsText(seconds) + " 秒)";
    if (!fraction)
        return title + "を検索中… セットを数えています" + time;
    // Rounds to the nearest system: 0.5 of 7 systems is 3.5 and shows as 4. The clamp keeps the
    // number within 0 to `systems`.
    const auto done
        = static_cast<size_t>(std::llround(std::clamp(*fraction, 0.0, 1.0) * static_cast<double>(systems)));
    return title + "を検索中… スキル系統 " + number(done) + "/" + number(systems) + time;
}

std::string rowsBeingMadeText(int ready, int shown, double seconds)
{
    return "一覧を作成中… " + std::to_string(ready) + "/" + std::to_string(shown) + " 行 ("
        + secondsText(seconds) + " 秒)";
}

} // namespace varn

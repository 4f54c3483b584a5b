#pragma once

// The phases of a set search as the finder window tells them: counting, then (when no set meets
// the targets) how far each target gets, or (when sets meet them) the searches of an order that
// takes searches of its own, then making the first rows. The bar and the status text
// come from the same numbers, and the bar reaches 100 % only when nothing remains. A first page
// found before the count is told with the least it shows ("該当 N 件以上 (数えています…)"). No
// toolkit; texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace varn {

class SearchProgress {
public:
    enum class Phase { Idle, Counting, Reaching, Ordering, Listing };

    // Shares of the bar: the count, then the targets' reach; the rest is the first rows.
    static constexpr double CountingShare = 0.9;
    static constexpr double ReachingShare = 0.08;
    // With an order of its own, the count takes this much of CountingShare and the order's
    // searches, several counts of their own, the rest.
    static constexpr double OrderedCountingShare = 0.2;

    // `order`: the name of an order of searches of its own that sets meeting the targets are to
    // be put in ("空きスロット順"), or empty.
    void start(std::string order = {});
    // The count's own fraction, 0..1.
    void counted(double fraction);
    // Before target `done` of `of` is asked how far it gets.
    void reaching(size_t done, size_t of);
    // The `total` sets are counted and `fraction` (0..1) of their order's searches are done; the
    // status names the order.
    void ordering(std::uint64_t total, double fraction);
    // A first page of at least `sets` sets is on show while the count goes on.
    void earlyPage(std::uint64_t sets);
    // The answer is counted; its first rows are being made.
    void listing(std::uint64_t total, int shortfall);
    // The first rows are on show, or the search ended (stopped, failed or found nothing).
    void finish();

    Phase phase() const { return phase_; }
    bool busy() const { return phase_ != Phase::Idle; }
    std::optional<std::uint64_t> early() const { return early_; }
    // The bar, 0..100.
    int percent() const;
    // The status line while busy, `seconds` after the start; the answer's line once finished.
    std::string status(double seconds) const;

private:
    Phase phase_ = Phase::Idle;
    bool done_ = false; // finished with every step
    bool ordered_ = false; // an order's searches follow the count
    std::string order_; // its name
    double counted_ = 0;
    double orderedPart_ = 0;
    size_t reached_ = 0;
    size_t targets_ = 0;
    std::optional<std::uint64_t> early_;
    std::uint64_t total_ = 0;
    int shortfall_ = 0;
};

// The line of an answer on show: "該当 N 件", or for the closest sets their number and shortfall.
std::string answerText(std::uint64_t total, int shortfall);

// The status while the extra skills are asked: counting the sets until `fraction` is first told,
// then the skill systems done of all (`systems`), and the seconds.
std::string extraSkillsStatus(
    const std::string& title, std::optional<double> fraction, size_t systems, double seconds);

// The status while shown rows are long in coming: how many of them are made, and since when.
std::string rowsBeingMadeText(int ready, int shown, double seconds);

// Seconds as the window shows them: one decimal.
std::string secondsText(double seconds);

} // namespace varn

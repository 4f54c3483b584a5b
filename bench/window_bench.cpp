// Speed of the real Qt window (offscreen): start-up on a maximal catalogue up to the first shown
// frame, one piece change including the widget updates, and the set finder window travelling an
// answer of more than 10^9 sets: the longest GUI-thread event while scrolling and jumping, and the
// time until a page far down is on show, in the order by defence and in 空きスロット順. Then the
// finder window's runner alone: the time until the first page of a search can show, early page or
// whole answer, beside the time to the count.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/found_set_model.h"
#include "app/set_finder_window.h"
#include "app/simulator_window.h"
#include "bench/finder_catalogues.h"
#include "bench/maximal_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "window/finder_search_runner.h"

namespace {

using namespace varn;
using Clock = std::chrono::steady_clock;

// Times every event the GUI thread handles at the top level (nested ones are part of it).
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_++ > 0) {
            const bool done = QApplication::notify(receiver, event);
            --depth_;
            return done;
        }
        const Clock::time_point start = Clock::now();
        const bool done = QApplication::notify(receiver, event);
        worst_ = std::max(worst_, Clock::now() - start);
        --depth_;
        return done;
    }
    void resetWorst() { worst_ = {}; }
    double worstMs() const { return std::chrono::duration<double, std::milli>(worst_).count(); }

private:
    int depth_ = 0;
    Clock::duration worst_ {};
};

TimingApplication* timing()
{
    return static_cast<TimingApplication*>(QCoreApplication::instance());
}

struct Folder {
    std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("varn-window-bench-" + std::to_string(::getpid()));
    std::string catalogue = (path / CatalogueFileName).string();
    Folder()
    {
        std::filesystem::create_directories(path);
        std::ofstream(catalogue, std::ios::binary) << bench::maximalCatalogue();
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

void windowStartUp(benchmark::State& state)
{
    Folder folder;
    auto catalogue = std::make_unique<GameCatalogue>();
    for (auto _ : state) {
        app::SimulatorWindow window(*catalogue, folder.path.string());
        window.start(QString::fromStdString(folder.catalogue));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window was never shown");
        QCoreApplication::processEvents();
    }
}
BENCHMARK(windowStartUp)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void windowPieceChange(benchmark::State& state)
{
    Folder folder;
    auto catalogue = std::make_unique<GameCatalogue>();
    app::SimulatorWindow window(*catalogue, folder.path.string());
    window.start(QString::fromStdString(folder.catalogue));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        state.SkipWithError("the window was never shown");
    auto* combo = static_cast<QComboBox*>(window.control(ids::PieceCombo[1]));
    int row = 1;
    for (auto _ : state) {
        combo->setCurrentIndex(row);
        Q_EMIT combo->activated(row);
        // The updates the change scheduled are painted here, as the event loop would.
        QCoreApplication::processEvents();
        row = row % 200 + 1;
    }
}
BENCHMARK(windowPieceChange)->Unit(benchmark::kMicrosecond);

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(
        values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

// The finder window with an answer of more than 10^9 sets on show (攻撃力UP【中】 心眼 体力+10).
struct HugeAnswer {
    Folder folder;
    std::unique_ptr<GameCatalogue> catalogue = std::make_unique<GameCatalogue>();
    app::SimulatorWindow window { *catalogue, folder.path.string() };
    std::unique_ptr<app::SetFinderWindow> finder;
    double searchMs = 0;

    bool open()
    {
        window.start(QString::fromStdString(folder.catalogue));
        finder = std::make_unique<app::SetFinderWindow>(
            window.logic(), [](const StoredSet&) { return CommandResult {}; }, nullptr);
        finder->show();
        if (!QTest::qWaitForWindowExposed(finder.get()))
            return false;
        // The answer with negative skills allowed, as these rows have always been measured (the
        // box's first state asks for none, which once made this search alone run for minutes).
        QCheckBox* noNegative = finder->findChild<QCheckBox*>(QStringLiteral("noNegative"));
        if (noNegative == nullptr)
            return false;
        noNegative->setChecked(false);
        for (SkillTarget target : { SkillTarget { 31, 15 }, SkillTarget { 11, 10 }, SkillTarget { 7, 10 } })
            finder->addTarget(target);
        const Clock::time_point start = Clock::now();
        finder->startSearch();
        if (!settle())
            return false;
        searchMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return finder->results().total() > 1'000'000'000;
    }
    // Runs the event loop until the search is done and every shown row is produced.
    bool settle(int patienceMs = 1'800'000) const
    {
        return QTest::qWaitFor(
            [&] { return !finder->busy() && finder->results().shownRowsReady(); }, patienceMs);
    }
};

// Scrolling as a player does: dragging the bar to random places (each one a jump), paging and
// rolling the wheel.
// Reports the longest GUI-thread event and the time until each new position's rows are on show.
void finderScrollHugeAnswer(benchmark::State& state)
{
    HugeAnswer huge;
    if (!huge.open()) {
        state.SkipWithError("the answer was not shown");
        return;
    }
    std::mt19937_64 random(1);
    QTableView* table = huge.finder->resultView();
    std::vector<double> waits;
    double worst = 0;
    for (auto _ : state) {
        timing()->resetWorst();
        const Clock::time_point start = Clock::now();
        switch (waits.size() % 4) {
        case 0:
            huge.finder->rankBar()->setValue(
                static_cast<int>(random() % static_cast<unsigned>(huge.finder->rankBar()->maximum())));
            break;
        case 1:
        case 2: {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(table, &key);
            break;
        }
        default: {
            QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(table->viewport(), &wheel);
        }
        }
        if (!huge.settle()) {
            state.SkipWithError("a page never came");
            return;
        }
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        worst = std::max(worst, timing()->worstMs());
    }
    state.counters["sets"] = static_cast<double>(huge.finder->results().total());
    state.counters["searchMs"] = huge.searchMs;
    state.counters["worstEventMs"] = worst;
    state.counters["pageMedianMs"] = percentile(waits, 0.5);
    state.counters["pageP90Ms"] = percentile(waits, 0.9);
    state.counters["pageMaxMs"] = percentile(waits, 1.0);
}
BENCHMARK(finderScrollHugeAnswer)->Unit(benchmark::kMillisecond)->Iterations(12);

// A jump to rank 10^8, then to random ranks: time until the rows are on show.
void finderJumpToRank(benchmark::State& state)
{
    HugeAnswer huge;
    if (!huge.open()) {
        state.SkipWithError("the answer was not shown");
        return;
    }
    std::mt19937_64 random(2);
    std::vector<double> waits;
    double worst = 0;
    double first = 0;
    for (auto _ : state) {
        const std::uint64_t rank = waits.empty() ? 100'000'000 : random() % huge.finder->results().total();
        timing()->resetWorst();
        const Clock::time_point start = Clock::now();
        huge.finder->showFromRank(rank);
        if (!huge.settle()) {
            state.SkipWithError("the rows never came");
            return;
        }
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (waits.size() == 1)
            first = waits.back();
        worst = std::max(worst, timing()->worstMs());
    }
    state.counters["rank1e8Ms"] = first;
    state.counters["worstEventMs"] = worst;
    state.counters["jumpMedianMs"] = percentile(waits, 0.5);
    state.counters["jumpP90Ms"] = percentile(waits, 0.9);
    state.counters["jumpMaxMs"] = percentile(waits, 1.0);
}
BENCHMARK(finderJumpToRank)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same answer in an order by blocks (the item `item` of 並び順): the time its searches take once
// the choice is made, then jumps to random ranks and to random values (0..`most`: free slots, or
// decorations), each until its rows are on show.
void jumpInBlockOrder(benchmark::State& state, const char* item, AnswerOrder expected, int most)
{
    HugeAnswer huge;
    if (!huge.open()) {
        state.SkipWithError("the answer was not shown");
        return;
    }
    auto* order = huge.finder->findChild<QComboBox*>(QStringLiteral("order"));
    auto* kind = huge.finder->findChild<QComboBox*>(QStringLiteral("jumpKind"));
    auto* field = huge.finder->findChild<QLineEdit*>(QStringLiteral("jumpField"));
    if (order == nullptr || kind == nullptr || field == nullptr) {
        state.SkipWithError("no order or jump controls");
        return;
    }
    timing()->resetWorst();
    Clock::time_point start = Clock::now();
    order->setCurrentIndex(order->findText(QString::fromUtf8(item)));
    if (!huge.settle() || huge.finder->results().ordered().order() != expected) {
        state.SkipWithError("the order was not shown");
        return;
    }
    const double orderMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The choice starts a search as any condition does; the travelling is what is measured.
    const double choiceWorstMs = timing()->worstMs();
    double worst = 0;
    std::mt19937_64 random(3);
    std::vector<double> waits;
    std::vector<double> byRank;
    std::vector<double> byValue;
    for (auto _ : state) {
        timing()->resetWorst();
        start = Clock::now();
        const bool rank = waits.size() % 2 == 0;
        if (rank) {
            huge.finder->showFromRank(random() % huge.finder->results().total());
        } else {
            QSignalSpy found(&huge.finder->results(), &app::FoundSetModel::rankFound);
            kind->setCurrentIndex(1);
            field->setText(QString::number(random() % (most + 1)));
            QMetaObject::invokeMethod(field, &QLineEdit::returnPressed);
            if (found.isEmpty() && !found.wait(1'800'000)) {
                state.SkipWithError("the jump never landed");
                return;
            }
        }
        if (!huge.settle()) {
            state.SkipWithError("the rows never came");
            return;
        }
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        (rank ? byRank : byValue).push_back(waits.back());
        worst = std::max(worst, timing()->worstMs());
    }
    state.counters["orderMs"] = orderMs;
    state.counters["rankJumpMedianMs"] = percentile(byRank, 0.5);
    state.counters["valueJumpMedianMs"] = percentile(byValue, 0.5);
    state.counters["choiceWorstEventMs"] = choiceWorstMs;
    state.counters["worstEventMs"] = worst;
    state.counters["jumpMedianMs"] = percentile(waits, 0.5);
    state.counters["jumpP90Ms"] = percentile(waits, 0.9);
    state.counters["jumpMaxMs"] = percentile(waits, 1.0);
}

void finderJumpByFreeSlots(benchmark::State& state)
{
    jumpInBlockOrder(state, "空きスロット順", AnswerOrder::FreeSlots, finder::MaxFreeSlots);
}
BENCHMARK(finderJumpByFreeSlots)->Unit(benchmark::kMillisecond)->Iterations(8);

void finderJumpByDecorations(benchmark::State& state)
{
    jumpInBlockOrder(state, "装飾品順", AnswerOrder::Decorations, finder::MaxDecorations);
}
BENCHMARK(finderJumpByDecorations)->Unit(benchmark::kMillisecond)->Iterations(8);

// One search through the window's runner, as the window starts it (a page of 30 rows looked for
// beside the count): when the early page or the whole answer is in, whichever comes first, and
// when the count is, unless it is stopped once the first page is in. A first page later than the
// cap counts as the cap.
struct FirstPageTimes {
    double firstMs = 0;
    std::optional<double> countMs;
    bool early = false;
    std::uint64_t sets = 0;
};
constexpr std::chrono::seconds FirstPageCap { 10 };
FirstPageTimes firstPageThroughRunner(const std::shared_ptr<const GameCatalogue>& catalogue,
    const finder::SearchOptions& options, int threads, bool stopAtFirstPage)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Clock::time_point> firstAt;
    std::optional<Clock::time_point> countedAt;
    FirstPageTimes times;
    SearchEvents events;
    events.firstPage = [&](std::uint64_t, std::shared_ptr<const finder::SearchResult>) {
        const std::lock_guard lock(mutex);
        if (!firstAt) {
            firstAt = Clock::now();
            times.early = true;
        }
        changed.notify_all();
    };
    events.done = [&](std::uint64_t, std::shared_ptr<const SearchOutcome> outcome) {
        const std::lock_guard lock(mutex);
        countedAt = Clock::now();
        if (!firstAt)
            firstAt = countedAt;
        times.sets = outcome->result.count();
        changed.notify_all();
    };
    FinderSearchRunner runner(std::move(events));
    finder::SearchControl counting;
    counting.threads = threads;
    runner.setCounting(counting);
    const Clock::time_point start = Clock::now();
    runner.start(catalogue, options, 30);
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, FirstPageCap, [&] { return firstAt.has_value(); })) {
        // Counted as the cap: the search is stopped, and what it finally says is not waited for.
        lock.unlock();
        runner.stop();
        lock.lock();
        changed.wait(lock, [&] { return countedAt.has_value(); });
        times.firstMs = std::chrono::duration<double, std::milli>(FirstPageCap).count();
        return times;
    }
    if (stopAtFirstPage && !countedAt) {
        lock.unlock();
        runner.stop();
        lock.lock();
    } else {
        changed.wait(lock, [&] { return countedAt.has_value(); });
        times.countMs = std::chrono::duration<double, std::milli>(*countedAt - start).count();
    }
    changed.wait(lock, [&] { return countedAt.has_value(); });
    times.firstMs = std::chrono::duration<double, std::milli>(*firstAt - start).count();
    return times;
}

// The first page on the maximal catalogue, with negative skills allowed or, as the window starts,
// not (there the count takes minutes and is stopped once the first page is in).
void finderFirstPage(benchmark::State& state, std::vector<finder::Target> targets, bool noNegative)
{
    static const std::shared_ptr<const GameCatalogue> catalogue = [] {
        auto loaded = std::make_shared<GameCatalogue>();
        loadCatalogueBytes(bench::maximalCatalogue(), *loaded);
        return loaded;
    }();
    finder::SearchOptions options;
    options.targets = std::move(targets);
    options.noNegativeSkills = noNegative;
    std::vector<double> firsts;
    std::vector<double> counts;
    int earlyWon = 0;
    std::uint64_t sets = 0;
    for (auto _ : state) {
        const FirstPageTimes times
            = firstPageThroughRunner(catalogue, options, static_cast<int>(state.range(0)), noNegative);
        firsts.push_back(times.firstMs);
        if (times.countMs)
            counts.push_back(*times.countMs);
        earlyWon += times.early ? 1 : 0;
        sets = times.sets;
    }
    state.counters["sets"] = static_cast<double>(sets);
    state.counters["firstPageMedianMs"] = percentile(firsts, 0.5);
    state.counters["firstPageMaxMs"] = percentile(firsts, 1.0);
    if (!counts.empty())
        state.counters["countMedianMs"] = percentile(counts, 0.5);
    state.counters["earlyShare"] = static_cast<double>(earlyWon) / static_cast<double>(firsts.size());
}

// The first page of random queries (1 to 8 commonly wanted systems) on each generated catalogue,
// no negative skills, as the window starts: median, 90th percentile and slowest, the count stopped
// once the page is in. Queries that no set meets even with negative skills are left out: the
// window asks the closest sets for them, which the query benchmark times.
void finderFirstPageRandom(benchmark::State& state, size_t which)
{
    const bench::NamedCatalogue& named = bench::benchmarkCatalogues()[which];
    auto loaded = std::make_shared<GameCatalogue>();
    loadCatalogueBytes(named.bytes(1202), *loaded);
    const std::shared_ptr<const GameCatalogue> catalogue = std::move(loaded);
    std::vector<double> firsts;
    int early = 0;
    int noSet = 0;
    for (auto _ : state) {
        testing::Dice dice(4104);
        // 30 queries that some set meets.
        for (int asked = 0; asked < 30;) {
            finder::SearchOptions options;
            options.targets = bench::randomTargets(dice, dice.between(1, 8));
            if (finder::findSets(*catalogue, options, { nullptr, {}, 1 }).count() == 0) {
                ++noSet; // the window asks the closest sets here, which have a row of their own
                continue;
            }
            options.noNegativeSkills = true;
            ++asked;
            const FirstPageTimes times
                = firstPageThroughRunner(catalogue, options, static_cast<int>(state.range(0)), true);
            firsts.push_back(times.firstMs);
            early += times.early ? 1 : 0;
        }
    }
    state.counters["firstPageMedianMs"] = percentile(firsts, 0.5);
    state.counters["firstPageP90Ms"] = percentile(firsts, 0.9);
    state.counters["firstPageMaxMs"] = percentile(firsts, 1.0);
    state.counters["queries"] = static_cast<double>(firsts.size());
    state.counters["earlyPages"] = early;
    state.counters["noSet"] = noSet;
}
BENCHMARK_CAPTURE(finderFirstPageRandom, general, 0)
    ->Arg(4)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(finderFirstPageRandom, series, 1)
    ->Arg(4)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(finderFirstPageRandom, crowded, 2)
    ->Arg(4)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(finderFirstPageRandom, penalised, 3)
    ->Arg(4)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 攻撃力UP【中】 心眼 体力+10, and a loose search of four targets, with negative skills allowed and
// without them (the window's first state; there the count takes minutes on this catalogue and is
// stopped once the first page is in).
BENCHMARK_CAPTURE(finderFirstPage, targets3, { { 31, 15 }, { 11, 10 }, { 7, 10 } }, false)
    ->Arg(4)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(finderFirstPage, loose4, { { 31, 10 }, { 11, 10 }, { 13, 10 }, { 48, 10 } }, false)
    ->Arg(4)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(finderFirstPage, targets3NoNegative, { { 31, 15 }, { 11, 10 }, { 7, 10 } }, true)
    ->Arg(4)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(finderFirstPage, loose4NoNegative, { { 31, 10 }, { 11, 10 }, { 13, 10 }, { 48, 10 } }, true)
    ->Arg(4)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication application(argc, argv);
    // The finder remembers settings; a benchmark leaves the player's alone.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Speed of the core: reading a maximal catalogue, and single user actions end to end on the
// headless controls (handler, evaluation and both data exchanges).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/maximal_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "storage/report.h"
#include "window/headless_controls.h"
#include "window/headless_platform.h"
#include "window/simulator_dialog.h"

namespace {

using namespace varn;

// The file bytes and the catalogue object are made once before the loop, so neither generating the
// text nor allocating the object is timed.
void catalogueLoad(benchmark::State& state)
{
    const std::string bytes = bench::maximalCatalogue();
    auto catalogue = std::make_unique<GameCatalogue>();
    for (auto _ : state) {
        // Each pass starts from a reset catalogue, so no load builds on the rows of the one
        // before; the reset is part of the measured time.
        catalogue->resetAll();
        loadCatalogueBytes(bytes, *catalogue);
        benchmark::DoNotOptimize(catalogue->master[0].count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(catalogueLoad)->Unit(benchmark::kMicrosecond);

// Deciding how the file is written and, for UTF-8, converting it: the step before the reader.
void catalogueText(benchmark::State& state, bool utf8)
{
    const std::string cp932 = bench::maximalCatalogue();
    // The conversion to UTF-8 is done here, outside the loop, so the loop times only the way back.
    const std::string bytes = utf8 ? text::toUtf8(cp932) : cp932;
    for (auto _ : state) {
        CatalogueText text = catalogueTextOf(bytes);
        benchmark::DoNotOptimize(text.cp932.data());
    }
    // The rate counts input bytes as given. The same text can differ in length between the two
    // encodings, so compare the two runs by time per pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(catalogueText, cp932, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(catalogueText, utf8, true)->Unit(benchmark::kMicrosecond);

// The window logic started on the maximal catalogue, in a scratch folder.
struct Window {
    // The process id keeps parallel runs apart, but two Windows alive in one process would share
    // this folder, and the first destroyed would delete it for both.
    std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("varn-bench-" + std::to_string(::getpid()));
    HeadlessControls controls;
    HeadlessPlatform platform;
    std::unique_ptr<GameCatalogue> catalogue = std::make_unique<GameCatalogue>();
    // Declared last because it is built from the members above: destruction runs in reverse, so
    // the dialog goes while they still exist.
    std::unique_ptr<SimulatorDialog> dialog;

    Window()
    {
        std::filesystem::create_directories(folder);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before initialise gets its path.
        std::ofstream((folder / CatalogueFileName).string(), std::ios::binary) << bench::maximalCatalogue();
        dialog = std::make_unique<SimulatorDialog>(controls, platform, *catalogue, folder.string());
        dialog->initialise((folder / CatalogueFileName).string());
    }
    ~Window() { std::filesystem::remove_all(folder); }

    void choose(int id, int row)
    {
        // The row is set before the notification, so that the handler finds the new selection.
        controls.select(id, row);
        dialog->notify(id, Notification::SelectionChanged);
    }
};

void pieceChange(benchmark::State& state)
{
    Window w;
    int row = 1;
    for (auto _ : state) {
        w.choose(ids::PieceCombo[1], row);
        // Cycles through 1 to 200 (200 % 200 + 1 = 1), never 0, and consecutive passes always
        // choose different rows.
        row = row % 200 + 1;
    }
}
BENCHMARK(pieceChange)->Unit(benchmark::kMicrosecond);

void slotChange(benchmark::State& state)
{
    Window w;
    w.choose(ids::PieceCombo[0], 3); // a piece with slots at level 1
    int row = 1;
    for (auto _ : state) {
        w.choose(ids::WeaponSlotCombo[0], row);
        row = row % 122 + 1;
    }
}
BENCHMARK(slotChange)->Unit(benchmark::kMicrosecond);

void filterChange(benchmark::State& state)
{
    Window w;
    bool male = false;
    for (auto _ : state) {
        // Flipped on every pass, so each click asks for the other filter than the last; the first
        // is male.
        male = !male;
        w.dialog->notify(male ? ids::MaleRadio : ids::AnyGenderRadio, Notification::Clicked);
    }
}
BENCHMARK(filterChange)->Unit(benchmark::kMicrosecond);

void skillSearch(benchmark::State& state)
{
    Window w;
    int system = 0;
    for (auto _ : state) {
        w.choose(ids::SkillSearchCombo, system);
        // Unlike the row counters above, this one includes 0: it runs 0 to 72, then wraps.
        system = (system + 1) % 73;
    }
}
BENCHMARK(skillSearch)->Unit(benchmark::kMicrosecond);

void setLoad(benchmark::State& state)
{
    Window w;
    for (int p = 0; p < PartCount; ++p)
        w.choose(ids::PieceCombo[static_cast<size_t>(p)], 10 + p);
    w.choose(ids::WeaponSlotCombo[0], 5);
    const std::string path = (w.folder / "set.dat").string();
    // Saved once before timing, so every pass loads the same file; it lies in the scratch folder
    // and is removed with it.
    w.dialog->saveSetTo(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.dialog->loadSetFrom(path).ok);
}
BENCHMARK(setLoad)->Unit(benchmark::kMicrosecond);

void report(benchmark::State& state)
{
    Window w;
    for (int p = 0; p < PartCount; ++p) {
        w.choose(ids::PieceCombo[static_cast<size_t>(p)], 10 + p);
        w.choose(ids::LevelCombo[static_cast<size_t>(p)], 6);
    }
    // build() is called inside the loop, so the time covers gathering the set as well as writing
    // its report.
    for (auto _ : state)
        benchmark::DoNotOptimize(buildReport(w.dialog->build(), w.dialog->catalogue()));
}
BENCHMARK(report)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

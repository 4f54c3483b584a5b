// Speed of the real Qt window (offscreen): start-up on a maximal catalogue up to the first shown
// frame, and one piece change including the widget updates.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "app/simulator_window.h"
#include "bench/maximal_catalogue.h"

namespace {

using namespace varn;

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

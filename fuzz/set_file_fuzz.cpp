// Any bytes as a set file, loaded into a window started on a small catalogue: a file is either
// refused with the set untouched, or applied with every choice in range.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "catalogue/decorations.h"
#include "window/headless_controls.h"
#include "window/headless_platform.h"
#include "window/simulator_dialog.h"

namespace {

// Three head pieces (one gunner only, one female only), one body piece; slots vary by level.
std::string smallCatalogue()
{
    std::string header;
    for (int column = 0; column < 162; ++column)
        header += (column ? "," : "") + std::string("h");
    std::string out = header + "\r\n";
    // The second string of a row fills four fields at once, so its three commas count towards the
    // row's width. An empty field among them, first in the second row and third in the third, is
    // what sets these pieces apart.
    const char* rows[][2] = { { "\x93\xAA", "*,*,*,*" }, { "\x93\xAA", ",*,*,*" }, { "\x93\xAA", "*,*,,*" },
        { "\x93\xB7", "*,*,*,*" } };
    for (auto& row : rows) {
        std::string line = std::string(row[0]) + ",n";
        // Seven pairs: the first number runs 5 to 11, the second 0, 1, 2, 3, 0, 1, 2.
        for (int level = 0; level < 7; ++level)
            line += "," + std::to_string(5 + level) + "," + std::to_string(level % 4);
        line += ",1,2,3,4,5," + std::string(row[1]) + ",3";
        for (int s = 0; s < 72; ++s)
            line += s % 7 == 0 ? ",2" : ",";
        line += ",";
        // These bring the row to the header's 162 fields: 2 + 14 + 5 + 4 + 1 + 72 + 1 + 63.
        for (int k = 0; k < 63; ++k)
            line += ",1";
        out += line + "\r\n";
    }
    return out;
}

struct Window {
    // The process id keeps fuzzers running side by side from overwriting each other's files.
    std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("varn-fuzz-" + std::to_string(::getpid()));
    varn::HeadlessControls controls;
    varn::HeadlessPlatform platform;
    std::unique_ptr<varn::GameCatalogue> catalogue = std::make_unique<varn::GameCatalogue>();
    // Declared last so that it is destroyed first, before the controls, platform and catalogue it
    // was built on.
    std::unique_ptr<varn::SimulatorDialog> dialog;

    Window()
    {
        std::filesystem::create_directories(folder);
        const std::string path = (folder / varn::CatalogueFileName).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // initialise is given its path.
        std::ofstream(path, std::ios::binary) << smallCatalogue();
        dialog = std::make_unique<varn::SimulatorDialog>(controls, platform, *catalogue, folder.string());
        dialog->initialise(path);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for later ones, so a set applied by one input is the
    // starting state of the next.
    static Window window;
    const std::string path = (window.folder / "set.dat").string();
    {
        // The inner block closes the stream before the load; truncating leaves no tail of a longer
        // earlier input.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const varn::BuildState before = window.dialog->build();
    const varn::CommandResult result = window.dialog->loadSetFrom(path);
    const varn::BuildState& after = window.dialog->build();
    if (!result.ok) {
        if (before.parts[0].pieceIndex != after.parts[0].pieceIndex || before.statGrid != after.statGrid)
            std::abort();
        // A refusal is a normal outcome, so it returns 0 like an applied file; only an abort
        // reports a failure.
        return 0;
    }
    for (varn::BodyPart part : varn::AllParts) {
        const varn::PartSelection& selection = after.part(part);
        if (selection.pieceIndex < 0 || selection.pieceIndex >= window.catalogue->workingOf(part).count)
            std::abort();
        if (selection.level < 0 || selection.level >= varn::LevelCount)
            std::abort();
        for (int slot : selection.slotChoice)
            if (slot < 0 || slot >= varn::DecorationCount)
                std::abort();
    }
    return 0;
}

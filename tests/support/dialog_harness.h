#pragma once

// Runs the window logic on the headless controls with a catalogue written by the test, and acts
// as the user: a choice selects the row, then raises the notification the toolkit would raise.

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "evaluation/material_list.h"
#include "support/catalogue_builder.h"
#include "window/headless_controls.h"
#include "window/platform.h"
#include "window/simulator_dialog.h"

namespace varn::testing {

// Answers the file dialogs from a queue and records what the program asked of the desktop:
// messages, opened documents, material lists shown and texts copied.
class FakePlatform : public Platform {
public:
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<std::string>> openAnswers;
    std::vector<std::string> errors;
    std::vector<std::string> opened;
    std::vector<MaterialList> materialLists;
    std::vector<std::string> clipboard;
    int setFinderOpenings = 0;

    std::optional<std::string> askSaveSetPath() override { return next(saveAnswers); }
    std::optional<std::string> askOpenSetPath() override { return next(openAnswers); }
    void showFileError(const std::string& message) override { errors.push_back(message); }
    void openDocument(const std::string& path) override { opened.push_back(path); }
    void showMaterialList(const MaterialList& list) override { materialLists.push_back(list); }
    void copyToClipboard(const std::string& utf8) override { clipboard.push_back(utf8); }
    void openSetFinder() override { ++setFinderOpenings; }

private:
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// A temporary folder, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder()
    {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path()
            / ("varn-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

private:
    std::filesystem::path path_;
};

class DialogHarness {
public:
    TempFolder folder;
    HeadlessControls controls;
    FakePlatform platform;
    std::unique_ptr<GameCatalogue> catalogue = std::make_unique<GameCatalogue>();
    SimulatorDialog dialog { controls, platform, *catalogue, folder.path().string() };

    // Writes the catalogue file with these rows and starts the window on it.
    explicit DialogHarness(const std::vector<CatalogueRow>& rows = {})
    {
        dialog.initialise(folder.write(CatalogueFileName, catalogueFile(rows)));
    }

    void choose(int id, int row)
    {
        controls.select(id, row);
        dialog.notify(id, Notification::SelectionChanged);
    }
    void choosePiece(BodyPart part, int row)
    {
        choose(ids::PieceCombo[static_cast<size_t>(partSlot(part))], row);
    }
    void chooseLevel(BodyPart part, int level)
    {
        choose(ids::LevelCombo[static_cast<size_t>(partSlot(part))], level);
    }
    void chooseSlot(BodyPart part, int slot, int decoration)
    {
        choose(ids::SlotCombo[static_cast<size_t>(partSlot(part))][static_cast<size_t>(slot)], decoration);
    }
    void chooseWeaponSlot(int slot, int decoration)
    {
        choose(ids::WeaponSlotCombo[static_cast<size_t>(slot)], decoration);
    }
    void click(int id) { dialog.notify(id, Notification::Clicked); }
    void doubleClick(int id, int row)
    {
        controls.select(id, row);
        dialog.notify(id, Notification::DoubleClicked);
    }

    // What the edit of a grid cell shows, as a number.
    int grid(int row, int column) const { return std::stoi(controls.editText(ids::gridCell(row, column))); }
    std::vector<std::string> items(int id) const { return controls.items(id); }
};

} // namespace varn::testing

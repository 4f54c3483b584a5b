#pragma once

// Runs the window logic on the headless controls with a catalogue written by the test, and acts
// as the user: a choice selects the row, then raises the notification the toolkit would raise.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "evaluation/material_list.h"
#include "support/catalogue_builder.h"
#include "support/file_helpers.h"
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
    std::vector<std::string> notes; // information messages
    std::vector<std::string> opened;
    bool desktopOpens = true; // whether the desktop has a viewer for what it is asked to open
    std::vector<MaterialList> materialLists;
    std::vector<std::string> clipboard;
    int setFinderOpenings = 0;

    std::optional<std::string> askSaveSetPath() override { return next(saveAnswers); }
    std::optional<std::string> askOpenSetPath() override { return next(openAnswers); }
    void showFileError(const std::string& message) override { errors.push_back(message); }
    void showInformation(const std::string& message) override { notes.push_back(message); }
    bool openDocument(const std::string& path) override
    {
        opened.push_back(path);
        return desktopOpens;
    }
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

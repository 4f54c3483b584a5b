#pragma once

// The desktop services of the window logic on Qt: the file dialogs, the error box, the desktop's
// "open" action, the material list window, the clipboard and the set finder window. Dialogs, boxes
// and the "open" action run through replaceable steps, so tests can answer a dialog, capture a
// message box or record an opened document instead of waiting for a person.

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QUrl>

#include "window/platform.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace varn::app {

class MaterialListWindow;

class QtPlatform : public Platform {
public:
    // Runs a configured file dialog; the chosen path, or nothing on cancel.
    using FileDialogRunner = std::function<std::optional<QString>(QFileDialog&)>;
    using MessageBoxRunner = std::function<void(QMessageBox&)>;
    // Whether the desktop could open the document.
    using DocumentOpener = std::function<bool(const QUrl&)>;
    using WindowOpener = std::function<void()>;

    explicit QtPlatform(QWidget* owner);

    std::optional<std::string> askSaveSetPath() override;
    std::optional<std::string> askOpenSetPath() override;
    void showFileError(const std::string& message) override;
    void showInformation(const std::string& message) override;
    bool openDocument(const std::string& path) override;
    void openSetFinder() override;
    // One list window for the main window: opened on first use, then refilled and raised.
    void showMaterialList(const MaterialList& list) override;
    void copyToClipboard(const std::string& utf8) override;

    // The save dialog for a material list as text; the chosen path, or nothing on cancel.
    std::optional<std::string> askSaveTextPath();
    // The list window, or null before the first 素材リスト.
    MaterialListWindow* materialListWindow() const;

    void setFileDialogRunner(FileDialogRunner runner) { runFileDialog_ = std::move(runner); }
    void setMessageBoxRunner(MessageBoxRunner runner) { runMessageBox_ = std::move(runner); }
    void setDocumentOpener(DocumentOpener opener) { openUrl_ = std::move(opener); }
    // The main window shows its set finder through this.
    void setSetFinderOpener(WindowOpener opener) { openSetFinder_ = std::move(opener); }
    // The list window's 作成済みを除く box goes to this.
    void setLeaveOutMadeHandler(std::function<void(bool)> handler) { leaveOutMade_ = std::move(handler); }

    // The message boxes' title: the program file's name without its extension.
    static QString programName();

private:
    std::optional<std::string> askSetPath(bool forSaving);
    std::optional<std::string> runPathDialog(QFileDialog& dialog);

    QWidget* owner_;
    // The folder of the set file chosen last, where the next dialog starts; kept while the
    // program runs.
    QString lastSetFolder_;
    QPointer<MaterialListWindow> materialList_; // a child of owner_
    FileDialogRunner runFileDialog_;
    MessageBoxRunner runMessageBox_;
    DocumentOpener openUrl_;
    WindowOpener openSetFinder_;
    std::function<void(bool)> leaveOutMade_;
};

} // namespace varn::app

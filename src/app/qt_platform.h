#pragma once

// The desktop services of the window logic on Qt: the set-file dialogs, the error box and the
// desktop's "open" action. Each runs through a replaceable step, so tests can answer a dialog,
// capture a message box or record an opened document instead of waiting for a person.

#include <functional>
#include <optional>

#include <QString>
#include <QUrl>

#include "window/platform.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace varn::app {

class QtPlatform : public Platform {
public:
    // Runs a configured file dialog; the chosen path, or nothing on cancel.
    using FileDialogRunner = std::function<std::optional<QString>(QFileDialog&)>;
    using MessageBoxRunner = std::function<void(QMessageBox&)>;
    // Whether the desktop could open the document.
    using DocumentOpener = std::function<bool(const QUrl&)>;

    explicit QtPlatform(QWidget* owner);

    std::optional<std::string> askSaveSetPath() override;
    std::optional<std::string> askOpenSetPath() override;
    void showFileError(const std::string& message) override;
    void showInformation(const std::string& message) override;
    bool openDocument(const std::string& path) override;

    void setFileDialogRunner(FileDialogRunner runner) { runFileDialog_ = std::move(runner); }
    void setMessageBoxRunner(MessageBoxRunner runner) { runMessageBox_ = std::move(runner); }
    void setDocumentOpener(DocumentOpener opener) { openUrl_ = std::move(opener); }

    // The message boxes' title: the program file's name without its extension.
    static QString programName();

private:
    std::optional<std::string> askSetPath(bool forSaving);

    QWidget* owner_;
    // The folder of the set file chosen last, where the next dialog starts; kept while the
    // program runs.
    QString lastSetFolder_;
    FileDialogRunner runFileDialog_;
    MessageBoxRunner runMessageBox_;
    DocumentOpener openUrl_;
};

} // namespace varn::app

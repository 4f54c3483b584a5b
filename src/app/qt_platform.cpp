/*
 * Carries out the window logic's desktop requests with Qt. Dialogs, message boxes and documents
 * are prepared here and then handed to runFileDialog_, runMessageBox_ and openUrl_, which start
 * out as the plain functions below and can be replaced. The path questions all end in
 * runPathDialog, which turns a cancel into an empty optional. Texts and paths cross as UTF-8
 * strings.
 */
#include "app/qt_platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include "app/material_list_window.h"

namespace varn::app {
namespace {

std::optional<QString> execFileDialog(QFileDialog& dialog)
{
    // An accepted dialog without a selected file counts as a cancel, which also keeps front() off
    // an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void execMessageBox(QMessageBox& box)
{
    box.exec();
}

bool openWithDesktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace

QtPlatform::QtPlatform(QWidget* owner)
    : owner_(owner)
    , runFileDialog_(execFileDialog)
    , runMessageBox_(execMessageBox)
    , openUrl_(openWithDesktop)
{
}

std::optional<std::string> QtPlatform::askSaveSetPath()
{
    return askSetPath(true);
}

std::optional<std::string> QtPlatform::askOpenSetPath()
{
    return askSetPath(false);
}

std::optional<std::string> QtPlatform::askSetPath(bool forSaving)
{
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Loading accepts a name that does not exist; the load command then reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("(*.dat)"));
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    // Only saving asks before an existing file is chosen; for loading, an existing file is the
    // normal case.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !forSaving);
    if (!lastSetFolder_.isEmpty())
        dialog.setDirectory(lastSetFolder_);
    std::optional<std::string> path = runPathDialog(dialog);
    if (path) {
        // Choosing /sets/a.dat makes the next dialog start in /sets. A typed path whose folder
        // does not exist leaves the remembered folder alone, and so does a cancel.
        if (const QFileInfo chosen(QString::fromStdString(*path)); chosen.absoluteDir().exists())
            lastSetFolder_ = chosen.absolutePath();
    }
    return path;
}

std::optional<std::string> QtPlatform::askSaveTextPath()
{
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("(*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(QString::fromUtf8("素材リスト.txt"));
    return runPathDialog(dialog);
}

// An empty path from the runner is treated as a cancel, so callers that get a path get a non-empty
// one.
std::optional<std::string> QtPlatform::runPathDialog(QFileDialog& dialog)
{
    std::optional<QString> path = runFileDialog_(dialog);
    if (!path || path->isEmpty())
        return std::nullopt;
    return path->toStdString();
}

void QtPlatform::showFileError(const std::string& message)
{
    QMessageBox box(
        QMessageBox::Critical, programName(), QString::fromStdString(message), QMessageBox::Ok, owner_);
    runMessageBox_(box);
}

void QtPlatform::showInformation(const std::string& message)
{
    QMessageBox box(
        QMessageBox::Information, programName(), QString::fromStdString(message), QMessageBox::Ok, owner_);
    runMessageBox_(box);
}

bool QtPlatform::openDocument(const std::string& path)
{
    // A relative path is resolved against the current folder first, as the URL needs a full path.
    return openUrl_(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
}

void QtPlatform::showMaterialList(const MaterialList& list)
{
    // The QPointer becomes null if the window is destroyed, and the next call then makes a new
    // one.
    if (!materialList_) {
        materialList_ = new MaterialListWindow(*this, owner_);
        // Handed over only when the window is made: a handler set on the platform later does not
        // reach a window that already exists.
        materialList_->setLeaveOutMadeHandler(leaveOutMade_);
    }
    materialList_->showList(list);
    materialList_->show();
    materialList_->raise();
    materialList_->activateWindow();
}

MaterialListWindow* QtPlatform::materialListWindow() const
{
    return materialList_;
}

void QtPlatform::copyToClipboard(const std::string& utf8)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

void QtPlatform::openSetFinder()
{
    // Without an opener the request does nothing.
    if (openSetFinder_)
        openSetFinder_();
}

QString QtPlatform::programName()
{
    // Only the part after the last dot is cut: "varn.test.bin" gives "varn.test".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace varn::app

#include "app/qt_platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include "app/material_list_window.h"

namespace varn::app {
namespace {

std::optional<QString> execFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void execMessageBox(QMessageBox& box)
{
    box.exec();
}

void openWithDesktop(const QUrl& url)
{
    QDesktopServices::openUrl(url);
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
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !forSaving);
    return runPathDialog(dialog);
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

void QtPlatform::openDocument(const std::string& path)
{
    openUrl_(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
}

void QtPlatform::showMaterialList(const MaterialList& list)
{
    if (!materialList_)
        materialList_ = new MaterialListWindow(*this, owner_);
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
    if (openSetFinder_)
        openSetFinder_();
}

QString QtPlatform::programName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace varn::app

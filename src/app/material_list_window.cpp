/*
 * Shows a material list as a read-only table and hands the same list out as text. showList keeps
 * its own copy of the list, and both copyList and saveList build their text from that copy, so
 * what leaves the window matches the table even if the set has changed since. The clipboard, the
 * save dialog and the error box are reached through QtPlatform. The leave-out box changes nothing
 * here by itself: its tick goes to the handler, and the table follows when showList is called
 * again.
 */
#include "app/material_list_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/app_icon.h"
#include "app/dialog_units.h"
#include "app/qt_platform.h"
#include "app/qt_text.h"
#include "files/file_io.h"
#include "storage/material_text.h"
#include "text/cp932.h"

namespace varn::app {
namespace {

// One user gives the bare name and no users an empty cell, since join puts the separator only
// between names.
QString usersText(const MaterialNeed& need)
{
    QStringList names;
    for (const std::string& user : need.users)
        names << fromCp932(user);
    return names.join(QString::fromUtf8("、"));
}

// The item is made without an owner; the table takes it over in setItem. Leaving out
// ItemIsEditable keeps the cell read-only whatever edit triggers the table has.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

MaterialListWindow::MaterialListWindow(QtPlatform& platform, QWidget* parent)
    : QDialog(parent)
    , platform_(platform)
{
    setWindowTitle(QString::fromUtf8(Caption));
    setWindowIcon(applicationIcon());
    setFont(mainWindowFont());
    setModal(false);
    // createControls has to run before wireSignals, which connects the widgets it makes.
    createControls();
    wireSignals();
    // The size is worked out from the window's font, so this must stay after setFont.
    const DialogUnits units = DialogUnits::of(font());
    resize(units.size({ 260, 220 }));
}

void MaterialListWindow::createControls()
{
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("materialTable"));
    table_->setHorizontalHeaderLabels(
        { QString::fromUtf8("素材"), QString::fromUtf8("個数"), QString::fromUtf8("使う装備") });
    table_->verticalHeader()->setVisible(false);
    table_->setSortingEnabled(false); // the list's own order: most needed first
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("materialTotal"));
    total_->setTextFormat(Qt::PlainText);

    leaveOutMade_ = new QCheckBox(QString::fromUtf8("作成済みを除く"), this);
    leaveOutMade_->setObjectName(QStringLiteral("materialLeaveOutMade"));
    leaveOutMade_->setToolTip(QString::fromUtf8("所持防具の作成済みレベルの分を数えません"));
    utf8_ = new QCheckBox(QString::fromUtf8("UTF-8で保存"), this);
    utf8_->setObjectName(QStringLiteral("materialUtf8"));
    copy_ = new QPushButton(QString::fromUtf8("コピー"), this);
    copy_->setObjectName(QStringLiteral("materialCopy"));
    save_ = new QPushButton(QString::fromUtf8("保存"), this);
    save_->setObjectName(QStringLiteral("materialSave"));
    close_ = new QPushButton(QString::fromUtf8("閉じる"), this);
    close_->setObjectName(QStringLiteral("materialClose"));
    // Enter presses this button unless another push button has the focus.
    close_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(total_, 1);
    buttons->addWidget(leaveOutMade_);
    buttons->addWidget(utf8_);
    buttons->addWidget(copy_);
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
}

void MaterialListWindow::wireSignals()
{
    connect(copy_, &QPushButton::clicked, this, &MaterialListWindow::copyList);
    connect(save_, &QPushButton::clicked, this, &MaterialListWindow::saveList);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    // The handler is looked up at each toggle, not when connecting, so it can be set after the
    // window is made; without one the tick has no effect.
    connect(leaveOutMade_, &QCheckBox::toggled, this, [this](bool on) {
        if (leaveOutMadeHandler_)
            leaveOutMadeHandler_(on);
    });
}

// Can be called again with a list of another length: setRowCount drops surplus rows, setItem
// deletes the item it replaces, and an empty list leaves no rows.
void MaterialListWindow::showList(const MaterialList& list)
{
    list_ = list;
    table_->setRowCount(static_cast<int>(list_.materials.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const MaterialNeed& need = list_.materials[static_cast<size_t>(row)];
        table_->setItem(row, 0, cell(fromCp932(need.name)));
        table_->setItem(row, 1, cell(QString::number(need.count), Qt::AlignRight | Qt::AlignVCenter));
        table_->setItem(row, 2, cell(usersText(need)));
    }
    total_->setText(QString::fromUtf8("合計 %1ｚ").arg(list_.totalPrice));
}

void MaterialListWindow::copyList()
{
    // The list text is code page 932 while the clipboard call takes UTF-8, hence the conversion.
    platform_.copyToClipboard(text::toUtf8(materialListText(list_)));
}

void MaterialListWindow::saveList()
{
    // No path means the dialog was cancelled, which ends the save without a message.
    const std::optional<std::string> path = platform_.askSaveTextPath();
    if (!path)
        return;
    const TextEncoding encoding = utf8_->isChecked() ? TextEncoding::Utf8 : TextEncoding::Cp932;
    // The whole file is built in memory in the chosen encoding before replaceFile gets it. Success
    // is silent; a failure shows the path and the reason, and the list stays as it was for another
    // try.
    const FileResult written = replaceFile(*path, materialListFile(list_, encoding));
    if (!written.ok)
        platform_.showFileError("\"" + *path + "\" に保存できませんでした。\n" + written.error);
}

} // namespace varn::app

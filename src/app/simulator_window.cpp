#include "app/simulator_window.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWheelEvent>

#include "app/about_dialog.h"
#include "app/app_icon.h"
#include "app/set_finder_window.h"

namespace varn::app {
namespace {

// Combos show a list below the field, as tall as the table's dropped height allows, instead of
// a menu over the field.
const char* const WindowStyle = "QComboBox { combobox-popup: 0; }";

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

QLabel* makeLabel(const ControlEntry& entry, QWidget* parent)
{
    auto* label = new QLabel(fromUtf8(entry.text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment((entry.has(CentredText) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    return label;
}

// The platform's styles draw a checked push button barely sunken; in the highlight colour the
// chosen filter is plain to see.
void showCheckedState(QPushButton* radio, bool checked)
{
    if (!checked) {
        radio->setPalette(QPalette()); // the window's colours again
        return;
    }
    QPalette palette = radio->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
        palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::HighlightedText));
    }
    radio->setPalette(palette);
}

QPushButton* makeRadio(const ControlEntry& entry, QWidget* parent)
{
    auto* radio = new QPushButton(fromUtf8(entry.text), parent);
    radio->setCheckable(true);
    // Enter on a radio button still means the default button, and Tab passes radios by.
    radio->setAutoDefault(false);
    radio->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(
        radio, &QAbstractButton::toggled, radio, [radio](bool checked) { showCheckedState(radio, checked); });
    return radio;
}

// A combo takes the mouse wheel only while it has the focus: scrolling over the window must not
// change a piece, level or decoration by the way.
class ChoiceCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
};

QComboBox* makeCombo(QWidget* parent)
{
    auto* combo = new ChoiceCombo(parent);
    combo->setFocusPolicy(Qt::StrongFocus); // not focused by the wheel either
    combo->setEditable(false);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

QListWidget* makeList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setUniformItemSizes(true);
    // Rows wider than the box are cut at its edge, not shortened with an ellipsis.
    list->setTextElideMode(Qt::ElideNone);
    return list;
}

QLineEdit* makeEdit(const ControlEntry& entry, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setAlignment(
        (entry.kind == ControlKind::NumberEdit ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    // Read-only edits have the window's face, as the platform draws them.
    QPalette palette = edit->palette();
    palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
    edit->setPalette(palette);
    edit->setTextMargins(0, 0, 0, 0);
    return edit;
}

void paintTextBlack(QWidget* widget, QRgb colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        for (QPalette::ColorRole role : { QPalette::Text, QPalette::ButtonText, QPalette::WindowText })
            palette.setColor(group, role, QColor::fromRgb(colour));
    widget->setPalette(palette);
}

} // namespace

SimulatorWindow::SimulatorWindow(
    GameCatalogue& catalogue, std::string reportFolder, QSize availableArea, QWidget* parent)
    : QDialog(parent)
    , controls_(*this)
    , platform_(this)
    , dialog_(controls_, platform_, catalogue, std::move(reportFolder))
{
    platform_.setSetFinderOpener([this] { openSetFinder(); });
    applyWindowLook(availableArea);
    createControls();
    setKeyboardOrder();
    wireSignals();
    buildWindowMenu();
}

SimulatorWindow::~SimulatorWindow() = default;

void SimulatorWindow::applyWindowLook(QSize availableArea)
{
    if (availableArea.isEmpty()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            availableArea = screen->availableGeometry().size();
    }
    setWindowTitle(fromUtf8(SimulatorDialog::Caption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(applicationIcon());
    setFont(fittingFont(mainWindowFont(), MainClientSize, availableArea));
    setStyleSheet(QString::fromLatin1(WindowStyle));
    units_ = DialogUnits::of(font());
    setFixedSize(units_.size(MainClientSize));
    setSizeGripEnabled(false);
}

void SimulatorWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // A dialog is centred on the screen as it is shown; a tall one would put its title bar above
    // the screen's top, where it cannot be dragged.
    if (const QScreen* screen = this->screen())
        move(placedInside(size(), screen->availableGeometry(), pos()));
}

void SimulatorWindow::createControls()
{
    for (const ControlEntry& entry : mainWindowControls()) {
        QWidget* widget = createWidget(entry);
        QRect place = units_.rect(entry);
        if (entry.kind == ControlKind::Combo) {
            // The table gives the dropped height; the field is as tall as the font needs,
            // and the rest of the dropped height becomes rows of the list.
            const int field = std::min(widget->sizeHint().height(), units_.y(14));
            const int rows = (place.height() - field) / std::max(1, fontMetrics().height());
            static_cast<QComboBox*>(widget)->setMaxVisibleItems(std::max(1, rows));
            place.setHeight(field);
        }
        widget->setGeometry(place);
        widget->setVisible(!entry.has(Hidden));
        if (entry.id != NoId) {
            widget->setObjectName(QStringLiteral("control%1").arg(entry.id));
            controls_.attach(entry.id, widget);
        }
        rowWidgets_.push_back(widget);
    }
    paintTextBlack(control(ids::PieceCombo[0]), HeadNameTextColour);
}

QWidget* SimulatorWindow::createWidget(const ControlEntry& entry)
{
    switch (entry.kind) {
    case ControlKind::Label:
        return makeLabel(entry, this);
    case ControlKind::GroupBox: {
        auto* box = new QGroupBox(fromUtf8(entry.text), this);
        box->lower();
        return box;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(fromUtf8(entry.text), this);
        button->setAutoDefault(true);
        button->setDefault(entry.has(DefaultButton));
        return button;
    }
    case ControlKind::RadioButton: {
        QPushButton* radio = makeRadio(entry, this);
        joinRadioGroup(radio, entry);
        return radio;
    }
    case ControlKind::Combo:
        return makeCombo(this);
    case ControlKind::ListBox:
        return makeList(this);
    case ControlKind::TextEdit:
    case ControlKind::NumberEdit:
        return makeEdit(entry, this);
    }
    return nullptr;
}

void SimulatorWindow::joinRadioGroup(QWidget* button, const ControlEntry& entry)
{
    if (entry.has(GroupStart) || !radioGroup_)
        radioGroup_ = new QButtonGroup(this);
    // Exclusive: a click checks the button and unchecks the rest of its group before the
    // clicked signal reaches the logic.
    radioGroup_->setExclusive(true);
    radioGroup_->addButton(static_cast<QAbstractButton*>(button), entry.id);
}

void SimulatorWindow::setKeyboardOrder()
{
    QWidget* previous = nullptr;
    for (int id : mainWindowTabOrder()) {
        QWidget* next = control(id);
        if (previous && next)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
    control(ids::CloseButton)->setFocus();
}

void SimulatorWindow::wireSignals()
{
    for (const ControlEntry& entry : mainWindowControls()) {
        if (entry.id == NoId)
            continue;
        const int id = entry.id;
        QWidget* widget = control(id);
        if (id == ids::CloseButton) {
            connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                &SimulatorWindow::closeByButton);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            connect(button, &QAbstractButton::clicked, this,
                [this, id] { dialog_.notify(id, Notification::Clicked); });
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            connect(combo, &QComboBox::activated, this,
                [this, id] { dialog_.notify(id, Notification::SelectionChanged); });
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            connect(list, &QListWidget::itemDoubleClicked, this,
                [this, id] { dialog_.notify(id, Notification::DoubleClicked); });
        }
    }
    // Ctrl+F is the set finder button's key.
    auto* finderKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(finderKey, &QShortcut::activated, this,
        [this] { dialog_.notify(ids::SetFinderButton, Notification::Clicked); });
}

void SimulatorWindow::buildWindowMenu()
{
    // Desktops on Linux keep the title bar's menu to themselves, so the window offers its menu
    // on a right click on its free area or on the menu key. It starts with コピー, the set as text
    // for a chat; the about item stays last.
    windowMenu_ = new QMenu(this);
    QAction* copy = windowMenu_->addAction(fromUtf8("コピー"));
    connect(copy, &QAction::triggered, this, [this] { dialog_.copyShareText(); });
    windowMenu_->addSeparator();
    struct Item {
        const char* text;
        int command;
    };
    const Item items[] = {
        { "最小化(&N)", MinimiseCommand },
        { "閉じる(&C)", CloseCommand },
        { nullptr, 0 },
        { "バージョン情報 Tessel(&A)...", ids::AboutCommand },
    };
    for (const Item& item : items) {
        if (!item.text) {
            windowMenu_->addSeparator();
            continue;
        }
        QAction* action = windowMenu_->addAction(fromUtf8(item.text));
        action->setData(item.command);
        connect(
            action, &QAction::triggered, this, [this, command = item.command] { runSystemCommand(command); });
    }
}

CatalogueLoadResult SimulatorWindow::start(const QString& cataloguePath)
{
    CatalogueLoadResult result = dialog_.initialise(cataloguePath.toStdString());
    // The launcher works in a folder the user may not know: the messages name it.
    const QFileInfo file(cataloguePath);
    const QString name = file.fileName();
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    if (!result.opened) {
        const QString message
            = QStringLiteral("カタログファイル \"%1\" をフォルダ \"%2\" から読み込めませんでした。\n%3")
                  .arg(name, folder, QString::fromStdString(result.error));
        platform_.showFileError(message.toStdString());
    } else if (result.textProblem) {
        const QString message
            = QStringLiteral("カタログファイル \"%1\"（フォルダ \"%2\"）の%3")
                  .arg(name, folder, QString::fromStdString(describeTextProblem(*result.textProblem)));
        platform_.showFileError(message.toStdString());
    }
    if (result.noPieces)
        platform_.showFileError(
            QStringLiteral("カタログファイル \"%1\"（フォルダ \"%2\"）には防具がありません。")
                .arg(name, folder)
                .toStdString());
    control(ids::CloseButton)->setFocus();
    return result;
}

void SimulatorWindow::runSystemCommand(int command)
{
    if ((command & 0xFFF0) == ids::AboutCommand) {
        AboutDialog about;
        about.exec();
        return;
    }
    if (command == MinimiseCommand)
        showMinimized();
    else if (command == CloseCommand)
        reject();
}

void SimulatorWindow::contextMenuEvent(QContextMenuEvent* event)
{
    windowMenu_->popup(event->globalPos());
    event->accept();
}

void SimulatorWindow::openSetFinder()
{
    if (!setFinder_)
        setFinder_ = std::make_unique<SetFinderWindow>(
            dialog_, [this](const StoredSet& set) { return dialog_.takeSet(set); }, this);
    setFinder_->open();
}

void SimulatorWindow::closeByButton()
{
    dialog_.notify(ids::CloseButton, Notification::Clicked); // the data exchange reads first
    accept();
}

} // namespace varn::app

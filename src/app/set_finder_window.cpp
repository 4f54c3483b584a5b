/*
 * Builds the set finder's window, with the conditions above and the commands and results below,
 * and connects its widgets to the searches. The create functions make the widgets and give them
 * their first values; wireSignals() comes after them, so that setting up starts no search. From
 * then on a changed condition leads to conditionsChanged(), and the signals of runner_ bring back
 * progress, the first page and the outcome, while extraRunner_ does the same for the extra skills.
 * The table shows a window of rows from model_, and currentRank_ remembers the current set by its
 * rank, even while it is scrolled out of view. Closing stops running work but only hides the
 * window, so the next open() finds its state again.
 */
#include "app/set_finder_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStringListModel>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/found_set_model.h"
#include "app/qt_text.h"
#include "app/set_search_runner.h"
#include "finder/finder.h"
#include "text/cp932.h"
#include "window/result_ranks.h"

namespace varn::app {
namespace {

// "攻撃力UP【大】 — 攻撃 25": the effect, its system as the catalogue names it, the least points.
QString effectLabel(const EffectChoice& choice, const SkillNameTable& skillNames)
{
    return fromCp932(choice.effect) + QStringLiteral(" — ")
        + fromCp932(skillNames[static_cast<size_t>(choice.system)]) + QLatin1Char(' ')
        + QString::number(choice.points);
}

// A line edit's width that shows `text` whole: the text, the margins the field keeps inside and
// its frame.
int textFieldWidth(const QLineEdit* field, const QString& text)
{
    // The style decides how much its frame adds, so it is asked with the same option a line edit
    // would draw with. For a text 40 pixels wide and no text margins the content is 45 wide, and
    // the style puts its frame around that.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QMargins margins = field->textMargins();
    // QLineEdit keeps 2 pixels on each side of its text, and one more for the cursor.
    const QSize content(
        field->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * 2 + 1,
        field->fontMetrics().height());
    return field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, field).width();
}

// The texts are UTF-8 and their order matters: the choice is read by index, as when jump() takes
// index 0 of the jump kinds for the rank.
QComboBox* filterCombo(std::initializer_list<const char*> texts, const char* name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    for (const char* text : texts)
        combo->addItem(QString::fromUtf8(text));
    return combo;
}

// The range goes in before the value, because a spin box cuts a value to the range it has at that
// moment, which is 0 to 99 when new.
QSpinBox* spin(int low, int high, int value, const char* name, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

QPushButton* button(const char* text, const char* name, QWidget* parent)
{
    auto* pushButton = new QPushButton(QString::fromUtf8(text), parent);
    pushButton->setObjectName(QString::fromLatin1(name));
    // Inside a dialog, an auto-default button could be pressed by Enter meant for a text field.
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

// `main` is read for as long as the window lives, for its catalogue and its filters, so it must
// outlive the window. The runners and the model are children of the window and are deleted with
// it; the model has to exist before createResultArea() hands it to the table.
SetFinderWindow::SetFinderWindow(const SimulatorDialog& main, SetTaker takeSet, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , main_(main)
    , takeSet_(std::move(takeSet))
    , runner_(new SetSearchRunner(this))
    , extraRunner_(new SetSearchRunner(this))
    , model_(new FoundSetModel(this))
{
    setWindowTitle(QString::fromUtf8(Caption));
    setObjectName(QStringLiteral("setFinder"));

    auto* top = new QHBoxLayout;
    top->addWidget(createTargetBox(), 3);
    auto* side = new QVBoxLayout;
    side->addWidget(createOptionBox());
    side->addWidget(createPieceBox());
    side->addStretch(1);
    top->addLayout(side, 2);

    // The conditions above the results, under a splitter: the table takes the room it needs for
    // a screenful of rows, and the conditions scroll in what is left unless the player drags.
    auto* conditions = new QWidget;
    conditions->setLayout(top);
    auto* conditionsArea = conditionsArea_ = new QScrollArea;
    conditionsArea->setObjectName(QStringLiteral("conditionsArea"));
    conditionsArea->setWidget(conditions);
    conditionsArea->setWidgetResizable(true);
    conditionsArea->setFrameShape(QFrame::NoFrame);
    // Whole at first; the player may drag the split to give the table more, or fold them away.
    conditionsArea->setMinimumHeight(fontMetrics().height() * 4);
    // Across, the conditions always fit: the window is as wide as they need.
    conditionsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conditionsArea->setMinimumWidth(conditions->minimumSizeHint().width());
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    // Dragging stops at each side's minimum height, so neither the conditions nor the table can be
    // dragged away to nothing; hiding the conditions altogether is left to foldButton_.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(conditionsArea);
    splitter_->addWidget(createResultArea());
    // When the window grows, the added height goes to the results.
    splitter_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_, 1);
    // Must follow the create functions: it connects widgets they make, and the values they set,
    // such as the stored check mark, must not count as changes by the player.
    wireSignals();
    // As large as it was made for, but never past a small screen's edge (frame included).
    QSize size(1100, 760);
    if (const QScreen* screen = this->screen()) {
        // Takes 16 by 48 pixels off the usable screen for the window frame. On 1024 by 768 that
        // leaves 1008 by 720, which is then the size; on a large screen it stays 1100 by 760. The
        // minimum size is applied last, so it wins where the two disagree.
        const QSize room = screen->availableGeometry().size() - QSize(16, 48);
        size = size.boundedTo(room).expandedTo(minimumSizeHint());
    }
    resize(size);
}

SetFinderWindow::~SetFinderWindow() = default;

// Offers two ways to add a target, by the name of an effect or by a skill system with points. The
// targets themselves live in targets_; targetList_ shows them row for row, and the handlers use
// its row number directly as the index into targets_.list().
QWidget* SetFinderWindow::createTargetBox()
{
    auto* box = new QGroupBox(QStringLiteral("目標スキル (%1 個まで)").arg(finder::MaxTargets), this);
    const SkillNameTable& names = main_.catalogue().skillNames;

    effectField_ = new QLineEdit(box);
    effectField_->setObjectName(QStringLiteral("effectField"));
    effectField_->setPlaceholderText(QStringLiteral("発動スキル名で追加 (例: 攻撃)"));
    // One label for each effect choice, in the same order, because the offers below come back as
    // indexes into effectChoices() and are used to look up labels.
    for (const EffectChoice& choice : effectChoices())
        effectLabels_ << effectLabel(choice, names);
    // The offers are ranked here (best match first) and shown as given, so the completer must
    // not filter or reorder them; they are set before the completer reads the typed text.
    auto* offers = new QStringListModel(box);
    // textEdited reports typing but not text set by code, so emptying the field after a choice
    // brings up no new offers.
    connect(effectField_, &QLineEdit::textEdited, this, [this, offers](const QString& typed) {
        QStringList shown;
        for (size_t index : rankedOffers(typed.toStdString(), effectChoices(), main_.catalogue().skillNames))
            shown << effectLabels_[static_cast<qsizetype>(index)];
        offers->setStringList(shown);
    });
    effectCompleter_ = new QCompleter(offers, box);
    effectCompleter_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    effectCompleter_->setMaxVisibleItems(12);
    effectField_->setCompleter(effectCompleter_);

    systemCombo_ = new QComboBox(box);
    systemCombo_->setObjectName(QStringLiteral("systemCombo"));
    // The row in the combo box is the system's number: the add button passes currentIndex() on as
    // the system of the new target.
    for (int system = 0; system < SkillSystemCount; ++system)
        systemCombo_->addItem(fromCp932(names[static_cast<size_t>(system)]));
    pointsSpin_ = spin(1, finder::MaxTargetPoints, 10, "pointsSpin", box);
    QPushButton* add = button("追加", "addTarget", box);
    connect(add, &QPushButton::clicked, this, [this] {
        addTarget({ systemCombo_->currentIndex(), pointsSpin_->value() });
    });
    auto* byPoints = new QHBoxLayout;
    byPoints->addWidget(new QLabel(QStringLiteral("系統とポイントで:"), box));
    byPoints->addWidget(systemCombo_, 1);
    byPoints->addWidget(pointsSpin_);
    byPoints->addWidget(add);

    targetList_ = new QListWidget(box);
    targetList_->setObjectName(QStringLiteral("targetList"));
    targetList_->setMaximumHeight(targetList_->fontMetrics().height() * (finder::MaxTargets + 1));
    QPushButton* remove = button("削除", "removeTarget", box);
    connect(remove, &QPushButton::clicked, this, &SetFinderWindow::removeSelectedTarget);
    // Bound to the list alone, so that Delete removes a target while the list has the focus and
    // still deletes text in the fields.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, targetList_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &SetFinderWindow::removeSelectedTarget);
    targetPointsSpin_ = spin(1, finder::MaxTargetPoints, 10, "targetPoints", box);
    targetPointsSpin_->setToolTip(QStringLiteral("選んだ目標のポイントを変えます"));
    targetPointsSpin_->setEnabled(false);
    // The row is -1 when nothing is current, and then there are no points to edit.
    connect(targetList_, &QListWidget::currentRowChanged, this, [this](int row) {
        targetPointsSpin_->setEnabled(row >= 0);
        if (row >= 0) {
            // Loading the chosen target's points must not pass for an edit of them.
            const QSignalBlocker quiet(targetPointsSpin_);
            targetPointsSpin_->setValue(targets_.list()[static_cast<size_t>(row)].points);
        }
    });
    // Changes the points of the chosen target in place. Going from 10 to 15 stores 15 in targets_,
    // shows the list anew and asks for a search as a typed value does, after a pause. A value
    // equal to the stored one ends at once, so that showing a target never starts a search.
    connect(targetPointsSpin_, &QSpinBox::valueChanged, this, [this](int points) {
        const int row = targetList_->currentRow();
        if (row < 0 || targets_.list()[static_cast<size_t>(row)].points == points)
            return;
        // A returned text is the reason for a refusal; it is shown, and no search follows.
        if (const auto refusal
            = targets_.setPoints(static_cast<size_t>(row), points, main_.catalogue().skillNames)) {
            targetMessage_->setText(QString::fromStdString(*refusal));
            return;
        }
        targetMessage_->clear();
        showTargets();
        // Made current again after the list is shown anew, so that the next step of the spin box
        // goes to the same target.
        targetList_->setCurrentRow(row);
        conditionsChanged(true);
    });
    targetMessage_ = new QLabel(box);
    targetMessage_->setObjectName(QStringLiteral("targetMessage"));
    targetMessage_->setWordWrap(true);
    targetMessage_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    targetMessage_->setStyleSheet(QStringLiteral("color: #d00000;"));

    auto* layout = new QVBoxLayout(box);
    layout->addWidget(effectField_);
    layout->addLayout(byPoints);
    layout->addWidget(targetList_, 1);
    auto* under = new QHBoxLayout;
    under->addWidget(targetMessage_, 1);
    under->addWidget(new QLabel(QStringLiteral("ポイント"), box), 0, Qt::AlignTop);
    under->addWidget(targetPointsSpin_, 0, Qt::AlignTop);
    under->addWidget(remove, 0, Qt::AlignTop);
    layout->addLayout(under);
    return box;
}

// Lets the player narrow the search, starting wide open: no gender or class chosen, level and
// weapon slots at the top of their ranges and the lower limits unset. The one exception is the
// check mark against negative skills, which comes from the settings.
QWidget* SetFinderWindow::createOptionBox()
{
    auto* box = new QGroupBox(QStringLiteral("条件"), this);
    genderCombo_ = filterCombo({ "指定なし", "男", "女" }, "gender", box);
    classCombo_ = filterCombo({ "指定なし", "剣士", "ガンナー" }, "class", box);
    levelSpin_ = spin(1, LevelCount, LevelCount, "level", box);
    weaponSlotSpin_ = spin(0, SlotsPerPiece, SlotsPerPiece, "weaponSlots", box);
    auto* layout = new QGridLayout(box);
    layout->addWidget(new QLabel(QStringLiteral("性別"), box), 0, 0);
    layout->addWidget(genderCombo_, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("職業"), box), 0, 2);
    layout->addWidget(classCombo_, 0, 3);
    layout->addWidget(new QLabel(QStringLiteral("レベル"), box), 1, 0);
    layout->addWidget(levelSpin_, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("武器スロット"), box), 1, 2);
    layout->addWidget(weaponSlotSpin_, 1, 3);

    noNegativeBox_ = new QCheckBox(QStringLiteral("マイナススキルなし"), box);
    noNegativeBox_->setObjectName(QStringLiteral("noNegative"));
    noNegativeBox_->setToolTip(QStringLiteral("マイナスの発動スキルが出ないセットだけを探します"));
    // Kept between runs, and on when nothing has been stored yet; the handler in wireSignals()
    // writes it back when the box is toggled.
    noNegativeBox_->setChecked(QSettings().value(QString::fromLatin1(NoNegativeSetting), true).toBool());
    minDefenceSpin_ = spin(0, finder::MaxMinDefence, 0, "minDefence", box);
    // A spin box shows this text in place of its lowest value, so here 0 reads as no limit. The
    // free slots below work the same way.
    minDefenceSpin_->setSpecialValueText(QStringLiteral("指定なし"));
    minFreeSlotsSpin_ = spin(0, finder::MaxFreeSlots, 0, "minFreeSlots", box);
    minFreeSlotsSpin_->setSpecialValueText(QStringLiteral("指定なし"));
    minFreeSlotsSpin_->setToolTip(QStringLiteral("防具 5 か所と武器で、空けておくスロットの数"));
    layout->addWidget(noNegativeBox_, 2, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("防御力の下限"), box), 2, 2);
    layout->addWidget(minDefenceSpin_, 2, 3);
    layout->addWidget(new QLabel(QStringLiteral("空きスロット"), box), 3, 2);
    layout->addWidget(minFreeSlotsSpin_, 3, 3);
    // Two rows, so that every field shows its placeholder whole within the box's width.
    auto* resistances = new QGridLayout;
    resistances->addWidget(new QLabel(QStringLiteral("耐性の下限"), box), 0, 0);
    static const char* const Elements[ResistanceCount] = { "火", "水", "雷", "龍", "氷" };
    for (size_t e = 0; e < ResistanceCount; ++e) {
        auto* field = new QLineEdit(box);
        field->setObjectName(QStringLiteral("minResist%1").arg(e));
        field->setPlaceholderText(QStringLiteral("指定なし"));
        // Wide enough for the whole placeholder however the layout is squeezed.
        field->setFixedWidth(textFieldWidth(field, field->placeholderText()));
        // Three elements to a row, each taking a label column and a field column after the title
        // in column 0. Element 4 lands in row 1 with its label in column 3 and its field in column
        // 4.
        const int row = static_cast<int>(e) / 3;
        const int column = 1 + 2 * (static_cast<int>(e) % 3);
        resistances->addWidget(new QLabel(QString::fromUtf8(Elements[e]), box), row, column, Qt::AlignRight);
        resistances->addWidget(field, row, column + 1);
        minResistanceFields_[e] = field;
    }
    // Columns 0 to 6 hold the title and the three pairs; the empty column 7 takes the spare width,
    // which keeps the pairs together on the left.
    resistances->setColumnStretch(7, 1);
    layout->addLayout(resistances, 4, 0, 1, 4);
    ownedOnlyBox_ = new QCheckBox(QStringLiteral("所持している防具だけ"), box);
    ownedOnlyBox_->setObjectName(QStringLiteral("ownedOnly"));
    ownedOnlyBox_->setToolTip(QStringLiteral("所持防具に登録した防具だけで探します (防具なしの部位もあり)"));
    QPushButton* owned = button("所持防具…", "ownedPieces", box);
    // The link is looked up at the click, not here, so it may be set after the window is built;
    // while it is empty the button does nothing.
    connect(owned, &QPushButton::clicked, this, [this] {
        if (links_.openOwnedPieces)
            links_.openOwnedPieces();
    });
    auto* ownedRow = new QHBoxLayout;
    ownedRow->setContentsMargins(0, 0, 0, 0);
    ownedRow->addWidget(ownedOnlyBox_);
    ownedRow->addWidget(owned);
    ownedRow->addStretch(1);
    layout->addLayout(ownedRow, 3, 0, 1, 2);
    return box;
}

// One grid column for each body part, with the excluded pieces below across the whole width.
// partSlot() gives the number used both as the grid column and as the index into fixBoxes_ and
// fixedNames_, so it has to stay within 0 to PartCount - 1.
QWidget* SetFinderWindow::createPieceBox()
{
    auto* box = new QGroupBox(QStringLiteral("防具の固定と除外"), this);
    auto* layout = new QGridLayout(box);
    for (BodyPart part : AllParts) {
        const int p = partSlot(part);
        auto* fix = new QCheckBox(QStringLiteral("固定"), box);
        fix->setObjectName(QStringLiteral("fix%1").arg(p));
        fix->setToolTip(QStringLiteral("メインウィンドウで今選んでいる防具に固定します"));
        fixBoxes_[static_cast<size_t>(p)] = fix;
        auto* name = new QLabel(box);
        name->setObjectName(QStringLiteral("fixedName%1").arg(p));
        fixedNames_[static_cast<size_t>(p)] = name;
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // One column per part: its name and 固定 above the piece it is fixed to.
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(QString::fromUtf8(partNameUtf8(part)), box));
        head->addWidget(fix);
        head->addStretch(1);
        layout->addLayout(head, 0, p);
        layout->addWidget(name, 1, p);
        layout->setColumnStretch(p, 1);
        // `part` is captured as a copy, since the loop variable is gone by the time the box is
        // toggled.
        connect(fix, &QCheckBox::toggled, this, [this, part](bool fixed) { onFixToggled(part, fixed); });
    }
    exclusionList_ = new QListWidget(box);
    exclusionList_->setObjectName(QStringLiteral("exclusions"));
    exclusionList_->setMaximumHeight(exclusionList_->fontMetrics().height() * 3);
    QPushButton* restore = button("除外を解除", "removeExclusion", box);
    connect(restore, &QPushButton::clicked, this, &SetFinderWindow::removeSelectedExclusion);
    layout->addWidget(new QLabel(QStringLiteral("除外した防具"), box), 2, 0, 1, PartCount);
    layout->addWidget(exclusionList_, 3, 0, 1, PartCount);
    // Spans the last two part columns: with five parts, columns 3 and 4.
    layout->addWidget(restore, 4, PartCount - 2, 1, 2, Qt::AlignRight);
    return box;
}

// Makes the widgets first and lays them out at the end: the commands, the messages, the table with
// its rank bar and the extra skills, then the jump and display controls. Only the table row has a
// stretch, so spare height becomes rows.
QWidget* SetFinderWindow::createResultArea()
{
    auto* area = new QWidget(this);
    searchButton_ = button("検索", "searchButton", area);
    stopButton_ = button("中止", "stopButton", area);
    stopButton_->setEnabled(false);
    extraButton_ = button("追加スキル検索", "extraButton", area);
    extraButton_->setToolTip(QStringLiteral("検索したセットに、ほかにどのスキルをどこまで付けられるか"));
    extraTitle_ = new QLabel(area);
    extraTitle_->setObjectName(QStringLiteral("extraTitle"));
    extraTitle_->hide();
    extraList_ = new QListWidget(area);
    extraList_->setObjectName(QStringLiteral("extraSkills"));
    extraList_->setToolTip(QStringLiteral("ダブルクリックで目標に加えて検索し直します"));
    extraList_->hide();
    progress_ = new QProgressBar(area);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    status_ = new QLabel(area);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    // A long message wraps or is cut; it never widens the window.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    answerLine_ = new QLabel(area);
    answerLine_->setObjectName(QStringLiteral("answerLine"));
    answerLine_->hide();
    reachable_ = new QLabel(area);
    reachable_->setObjectName(QStringLiteral("reachable"));
    reachable_->setWordWrap(true);
    reachable_->hide();

    resultView_ = new QTableView(area);
    resultView_->setObjectName(QStringLiteral("results"));
    // Comes before the column is hidden, as the columns exist only once the view has a model. It
    // also creates the selection model that wireSignals() connects to; setting another model later
    // would replace it and leave those connections behind.
    resultView_->setModel(model_);
    resultView_->setColumnHidden(FoundSetModel::GroupSetsColumn, true); // shown for groups only
    resultView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The rows are a window of the answer; this bar runs over the whole answer by rank.
    resultView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultView_->installEventFilter(this);
    resultView_->viewport()->installEventFilter(this);
    rankBar_ = new QScrollBar(Qt::Vertical, area);
    rankBar_->setObjectName(QStringLiteral("rankBar"));
    // Nothing to scroll until an answer arrives; syncRankBar() sets the real range whenever the
    // model is reset or the window of rows moves.
    rankBar_->setRange(0, 0);
    resultView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultView_->setContextMenuPolicy(Qt::CustomContextMenu);
    resultView_->setWordWrap(false);
    // All rows get this height, and fitRows() divides the viewport by it to learn how many rows to
    // ask the model for.
    resultView_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // However small the window, a few rows stay in view.
    resultView_->setMinimumHeight((fontMetrics().height() + 6) * 6);
    resultView_->horizontalHeader()->setStretchLastSection(true);
    useButton_ = button("このセットを使う", "useButton", area);
    jumpKind_ = filterCombo({ "順位", "防御力" }, "jumpKind", area);
    jumpKind_->setToolTip(QStringLiteral("順位: その番目のセットへ / 防御力: その値以下で最初のセットへ"));
    jumpField_ = new QLineEdit(area);
    jumpField_->setObjectName(QStringLiteral("jumpField"));
    jumpField_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")));
    QPushButton* jumpButton = button("移動", "jumpButton", area);
    connect(jumpButton, &QPushButton::clicked, this, &SetFinderWindow::jump);
    connect(jumpField_, &QLineEdit::returnPressed, this, &SetFinderWindow::jump);

    foldButton_ = button("条件を隠す", "foldConditions", area);
    foldButton_->setCheckable(true);
    foldButton_->setToolTip(QStringLiteral("目標と条件を隠して、一覧に場所を空けます"));
    auto* commands = new QHBoxLayout;
    commands->addWidget(searchButton_);
    commands->addWidget(extraButton_);
    commands->addWidget(stopButton_);
    commands->addWidget(progress_, 1);
    // Made after status_, because it also loads the history and may have a problem to report
    // there.
    commands->addWidget(createKeepingButtons(area));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(jumpKind_);
    bottom->addWidget(jumpField_);
    bottom->addWidget(jumpButton);
    groupBox_ = new QCheckBox(QStringLiteral("まとめて表示"), area);
    groupBox_->setObjectName(QStringLiteral("groupSets"));
    groupBox_->setToolTip(QStringLiteral(
        "この検索で違いのない防具だけが入れ替わるセットを 1 行にまとめます（右クリックで開けます）"));
    bottom->addWidget(groupBox_);
    orderCombo_ = filterCombo({ "防御力順", "火耐性順", "水耐性順", "雷耐性順", "龍耐性順", "氷耐性順",
                                  "空きスロット順", "装飾品順" },
        "order", area);
    orderCombo_->setToolTip(
        QStringLiteral("並び順: 耐性はその属性の防具 5 "
                       "つの合計の高い順、同じなら防御力の高い順（防御力の下限とは一緒に使えません）\n"
                       "空きスロットは表示の装飾品の配置で残るスロットの多い順、同じなら防御力の高い順\n"
                       "装飾品は目標を満たすのに要る装飾品の少ない順（その数で組める配置を表示）、"
                       "同じなら防御力の高い順"));
    bottom->addWidget(orderCombo_);
    bottom->addStretch(1);
    bottom->addWidget(foldButton_);
    bottom->addWidget(useButton_);
    // The extra skills beside the table, so that asking for them takes no rows away.
    auto* extraPanel = extraPanel_ = new QWidget(area);
    extraPanel->setObjectName(QStringLiteral("extraPanel"));
    // A fixed width, measured on a long sample line, so that the table does not change its width
    // with the skills that happen to be found.
    extraPanel->setFixedWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("攻撃力UP【大】　（攻撃 最大 99 ポイント）")) + 40);
    // Moved from the area into the panel, so that hiding the panel hides the title and the list
    // with it.
    extraTitle_->setParent(extraPanel);
    extraTitle_->setWordWrap(true);
    extraList_->setParent(extraPanel);
    auto* extraLayout = new QVBoxLayout(extraPanel);
    extraLayout->setContentsMargins(6, 0, 0, 0);
    extraLayout->addWidget(extraTitle_);
    extraLayout->addWidget(extraList_, 1);
    extraLayout->addStretch(0);
    extraPanel->hide();
    auto* table = new QHBoxLayout;
    // No gap, so that the rank bar sits against the table like a scroll bar of its own.
    table->setSpacing(0);
    table->addWidget(resultView_, 1);
    table->addWidget(rankBar_);
    table->addWidget(extraPanel);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(commands);
    layout->addWidget(status_);
    layout->addWidget(answerLine_);
    layout->addWidget(reachable_);
    layout->addLayout(table, 1);
    layout->addLayout(bottom);
    return area;
}

// Makes the history menu and the buttons that save and load a search, and then fills history_, so
// that earlier searches are at hand as soon as the window is built.
QWidget* SetFinderWindow::createKeepingButtons(QWidget* parent)
{
    auto* box = new QWidget(parent);
    QPushButton* historyButton = button("履歴", "historyButton", box);
    auto* menu = new QMenu(historyButton);
    menu->setObjectName(QStringLiteral("historyMenu"));
    historyButton->setMenu(menu);
    // Filled anew each time it opens, so the menu shows the searches known at that moment. clear()
    // also deletes the old actions, which belong to the menu, and their connections go with them.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const FinderConditions& entry : history_.entries()) {
            QAction* action = menu->addAction(QString::fromStdString(historyLabel(entry, main_.catalogue())));
            // The entry is copied into the handler, which therefore does not depend on history_
            // staying unchanged while restoreSearch() runs.
            connect(action, &QAction::triggered, this, [this, entry] { restoreSearch(entry); });
        }
        if (const size_t others = history_.keptForOtherCatalogues().size())
            menu->addAction(QStringLiteral("(ほかのカタログの検索 %1 件は保存したままです)").arg(others))
                ->setEnabled(false);
        // Checked after the line about other catalogues, so the two notices never appear together.
        if (menu->isEmpty())
            menu->addAction(QStringLiteral("(まだありません)"))->setEnabled(false);
    });
    QPushButton* save = button("保存…", "saveSearch", box);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("検索条件を保存"), QString(),
            QStringLiteral("セット検索 (*.txt);;すべて (*)"));
        // The path is empty when the player cancels the dialog.
        if (!path.isEmpty())
            saveSearchTo(path);
    });
    QPushButton* load = button("読み込み…", "loadSearch", box);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("検索条件を読み込み"),
            QString(), QStringLiteral("セット検索 (*.txt);;すべて (*)"));
        if (!path.isEmpty())
            loadSearchFrom(path);
    });
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(historyButton);
    layout->addWidget(save);
    layout->addWidget(load);

    // The history of earlier runs; before it had a file of its own it was kept in the settings.
    if (QFileInfo::exists(historyPath())) {
        // load() returns the text of a problem, or nothing when all went well.
        if (const std::optional<std::string> problem
            = history_.load(historyPath().toStdString(), main_.catalogue()))
            setStatus(QString::fromStdString(*problem), true);
    } else {
        std::vector<std::string> texts;
        // On a first run the setting is missing and reads as an empty list, so nothing is
        // restored.
        for (const QString& entry : QSettings().value(QString::fromLatin1(HistorySetting)).toStringList())
            texts.push_back(entry.toStdString());
        history_.restore(texts, main_.catalogue());
    }
    return box;
}

// Called once, at the end of the constructor; a second call would connect the handlers again and
// run each of the lambdas twice for one signal.
void SetFinderWindow::wireSignals()
{
    // Queued: the completer writes the chosen text into the field after telling us, and the
    // field should be empty again afterwards.
    connect(effectCompleter_, qOverload<const QString&>(&QCompleter::activated), this,
        &SetFinderWindow::addChosenEffect, Qt::QueuedConnection);
    connect(searchButton_, &QPushButton::clicked, this, &SetFinderWindow::startSearch);
    connect(stopButton_, &QPushButton::clicked, this, &SetFinderWindow::stopSearch);
    connect(runner_, &SetSearchRunner::progressed, this, &SetFinderWindow::showProgress);
    connect(runner_, &SetSearchRunner::reaching, this, &SetFinderWindow::showReaching);
    connect(runner_, &SetSearchRunner::ordering, this, &SetFinderWindow::showOrdering);
    connect(runner_, &SetSearchRunner::firstPage, this, &SetFinderWindow::showFirstPage);
    connect(runner_, &SetSearchRunner::finished, this, &SetFinderWindow::showOutcome);
    // The lambda drops the checked flag that clicked() sends, so it cannot reach
    // startExtraSearch() as an argument.
    connect(extraButton_, &QPushButton::clicked, this, [this] { startExtraSearch(); });
    // The fraction is stored, because extraClock_ also calls showExtraProgress() between two
    // reports and needs the last one.
    connect(extraRunner_, &SetSearchRunner::progressed, this, [this](double fraction) {
        extraFraction_ = fraction;
        showExtraProgress();
    });
    connect(extraRunner_, &SetSearchRunner::finished, this, &SetFinderWindow::showExtraSkills);
    connect(extraList_, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { addExtraSkill(extraList_->row(item)); });
    // A double-click, or Enter on a row, activates it.
    connect(resultView_, &QTableView::activated, this,
        [this](const QModelIndex& index) { takeResult(index.row()); });
    connect(useButton_, &QPushButton::clicked, this, [this] {
        // There is no current row when nothing was chosen, or when the current set was scrolled
        // out of view and showFromRank() cleared the selection; the button then does nothing.
        const QModelIndex current = resultView_->currentIndex();
        if (current.isValid())
            takeResult(current.row());
    });
    connect(resultView_, &QTableView::customContextMenuRequested, this, &SetFinderWindow::showResultMenu);
    // Works while the table has the focus, so Ctrl+C in a text field still copies that field's
    // text.
    auto* copyKey = new QShortcut(QKeySequence::Copy, resultView_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, &SetFinderWindow::copySelectedRows);
    connect(model_, &FoundSetModel::rowsProduced, this, &SetFinderWindow::onRowsProduced);
    connect(model_, &FoundSetModel::listingFailed, this,
        [this](const QString& why) { setStatus(QStringLiteral("一覧を続けられません: ") + why, true); });
    // Brings the answer to the jumps that jump() started with findKey().
    connect(model_, &FoundSetModel::rankFound, this, [this](std::uint64_t rank) {
        // A rank at or past the end means that no set fits. If the lowest defence in the answer is
        // 300, a jump to 250 finds none, and the message names the value the answer is sorted by.
        if (rank >= model_->total()) {
            const AnswerOrder order = model_->ordered().order();
            switch (order) {
            case AnswerOrder::FreeSlots:
                setStatus(QStringLiteral("空きスロットがその数以下のセットはありません"), true);
                break;
            case AnswerOrder::Decorations:
                setStatus(QStringLiteral("装飾品がその数以上のセットはありません"), true);
                break;
            case AnswerOrder::Resistance:
                setStatus(QStringLiteral("耐性がその値以下のセットはありません"), true);
                break;
            case AnswerOrder::Defence:
                setStatus(QStringLiteral("その防御力以下のセットはありません"), true);
                break;
            }
            return;
        }
        // Set first, since showFromRank() selects the row of currentRank_; the set found becomes
        // both the top row and the current one.
        currentRank_ = rank;
        showFromRank(rank);
    });
    connect(model_, &FoundSetModel::modelReset, this, &SetFinderWindow::syncRankBar);
    connect(rankBar_, &QScrollBar::valueChanged, this, [this](int value) {
        const RankScroll scroll(model_->total(), model_->visibleRows());
        // Several ranks may share one bar value. If the top already maps to this value the window
        // stays where it is, instead of jumping to the rank that topAt() gives for it.
        if (scroll.valueOf(model_->top()) != value)
            showFromRank(scroll.topAt(value));
    });
    connect(resultView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            // An invalid index means that no row is current, not that the player chose another
            // set, so the rank is left as it was. The row is turned into a rank at once, as it
            // means another set when the window moves.
            if (current.isValid())
                currentRank_ = model_->rankOf(current.row());
        });

    // Every condition searches again once a first search ran; typed values after a pause.
    typingPause_ = new QTimer(this);
    // Fires once per pause. Starting a running timer again begins the 400 ms anew, so digits typed
    // quickly can end in a single search.
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(400);
    connect(typingPause_, &QTimer::timeout, this, &SetFinderWindow::searchAgainAfterChange);
    const auto changed = [this] { conditionsChanged(); };
    const auto typed = [this] { conditionsChanged(true); };
    connect(genderCombo_, &QComboBox::currentIndexChanged, this, changed);
    connect(classCombo_, &QComboBox::currentIndexChanged, this, changed);
    connect(levelSpin_, &QSpinBox::valueChanged, this, typed);
    connect(weaponSlotSpin_, &QSpinBox::valueChanged, this, typed);
    // Folding is no condition: the same search again, read another way.
    connect(groupBox_, &QCheckBox::toggled, this, [this](bool folded) {
        orderCombo_->setEnabled(!folded); // groups come in the order of their best sets' defence
        // Before a first search the box is only a setting for later. A first search still running
        // counts too, as it was started with the other way of showing the sets.
        if (freshness_.searchedOnce() || runner_->isSearching())
            startSearch();
    });
    // A new order searches again under the same rule as folding, and at once: a choice from a list
    // needs no typing pause.
    connect(orderCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (freshness_.searchedOnce() || runner_->isSearching())
            startSearch();
    });
    connect(noNegativeBox_, &QCheckBox::toggled, this, [this](bool on) {
        QSettings().setValue(QString::fromLatin1(NoNegativeSetting), on);
        conditionsChanged();
    });
    connect(ownedOnlyBox_, &QCheckBox::toggled, this, changed);
    connect(minDefenceSpin_, &QSpinBox::valueChanged, this, typed);
    connect(minFreeSlotsSpin_, &QSpinBox::valueChanged, this, typed);
    // textChanged also reports text set by code, unlike the textEdited used for the effect field,
    // so a field filled by the program counts as a change unless its signals are blocked.
    for (QLineEdit* field : minResistanceFields_)
        connect(field, &QLineEdit::textChanged, this, typed);

    // This clock and the two below are only set up here, not started; while running they call
    // their handlers five times a second.
    clock_ = new QTimer(this);
    clock_->setInterval(200);
    connect(clock_, &QTimer::timeout, this, &SetFinderWindow::showElapsed);
    connect(foldButton_, &QPushButton::toggled, this, [this](bool folded) {
        // A hidden side of the splitter leaves its height to the other, so the table grows; its
        // viewport is resized, and fitRows() then asks for more rows.
        conditionsArea_->setVisible(!folded);
        foldButton_->setText(folded ? QStringLiteral("条件を表示") : QStringLiteral("条件を隠す"));
    });
    rowsClock_ = new QTimer(this);
    rowsClock_->setInterval(200);
    connect(rowsClock_, &QTimer::timeout, this, &SetFinderWindow::watchRows);
    connect(model_, &FoundSetModel::modelReset, this, [this] { sizedTop_.reset(); });
    extraClock_ = new QTimer(this);
    extraClock_->setInterval(200);
    connect(extraClock_, &QTimer::timeout, this, &SetFinderWindow::showExtraProgress);
}

// Puts the history next to the settings file: with settings in /cfg/app.ini it is
// /cfg/set-finder-history.txt. Changing the name or the place would leave the searches already
// kept there unread.
QString SetFinderWindow::historyPath()
{
    return QFileInfo(QSettings().fileName()).absolutePath() + QStringLiteral("/set-finder-history.txt");
}

// Takes over the main window's gender and class filters when the finder was hidden; if it is
// already open, the player's own choice stays. A minimized window still counts as visible, so it
// keeps its choice too. The filter numbers are used directly as combo box indexes, so both windows
// must list the choices in the same order.
void SetFinderWindow::open()
{
    if (!isVisible()) {
        genderCombo_->setCurrentIndex(main_.genderFilter());
        classCombo_->setCurrentIndex(main_.classFilter());
    }
    // show() alone would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// Divides the height between conditions and results at the first showing. Later showings leave the
// split alone, so one dragged by the player survives closing and opening.
void SetFinderWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (splitSet_)
        return;
    splitSet_ = true;
    // The conditions whole, as far as the results keep their least; the results take the rest.
    layout()->activate();
    const int whole = conditionsArea_->widget()->sizeHint().height();
    const int room = splitter_->height() - splitter_->handleWidth();
    // With 695 pixels of room, conditions that want 420 and results that need at least 300, the
    // conditions get 395 and scroll. If the results needed only 200, the conditions would get
    // their 420 and the results 275.
    const int conditions = std::min(whole, room - splitter_->widget(1)->minimumSizeHint().height());
    splitter_->setSizes({ conditions, room - conditions });
}

// Stops whatever is still at work, be it the search, the listing of rows or the extra skills, so
// that nothing goes on computing for a hidden window.
void SetFinderWindow::closeEvent(QCloseEvent* event)
{
    if (runner_->isSearching() || model_->producing() || extraRunner_->isSearching())
        stopSearch();
    event->accept(); // hides the window; it keeps its state for the next opening
}

} // namespace varn::app

#pragma once

// Opens the real main window (offscreen) on a catalogue written by the test and acts on it as a
// user does: mouse clicks in combo lists, key presses, double-clicks on list rows. The desktop
// services are answered by the test: file dialogs from a queue, message boxes and opened
// documents recorded.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/simulator_window.h"
#include "support/catalogue_builder.h"
#include "support/dialog_harness.h"

namespace varn::testing {

// The application made by the tests' main().
inline QApplication& qtApplication()
{
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// A small catalogue with numbers that are easy to follow. Skill systems are named "S<i>".
inline std::vector<CatalogueRow> sampleRows()
{
    return {
        CatalogueRow::piece("頭", "鉄の兜")
            .defence(0, 10)
            .defence(3, 16)
            .slots(0, 1)
            .slots(3, 2)
            .resistance(0, 2)
            .resistance(4, -1)
            .rarity(2)
            .skill(31, 6)
            .material(0, 0, "鉄鉱石", 2)
            .material(3, 0, "上鉄鉱石", 3)
            .price(0, 100)
            .price(3, 400),
        CatalogueRow::piece("頭", "革の帽子").defence(0, 5).skill(7, 3),
        CatalogueRow::piece("頭", "姫の冠").defence(0, 12).marks("*", "*", "", "*"),
        CatalogueRow::piece("頭", "剣の兜").defence(0, 11).marks("*", "", "*", "*"),
        CatalogueRow::piece("胴", "鉄の鎧").defence(0, 20).skill(31, 4),
        CatalogueRow::piece("腕", "鉄の篭手").defence(0, 8),
        CatalogueRow::piece("腰", "重ね腰当て").defence(0, 7).bodyRepeat(),
        CatalogueRow::piece("脚", "鉄の脚").defence(0, 9),
    };
}

struct CapturedMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

struct AskedDialog {
    QString directory; // where it starts
    QFileDialog::AcceptMode acceptMode;
    QFileDialog::FileMode fileMode;
    QStringList nameFilters;
    QString defaultSuffix;
    bool confirmsOverwrite;
};

class WindowUnderTest {
public:
    TempFolder folder;
    std::unique_ptr<GameCatalogue> catalogue = std::make_unique<GameCatalogue>();
    std::unique_ptr<app::SimulatorWindow> window;

    std::deque<std::optional<QString>> fileAnswers;
    std::vector<AskedDialog> askedDialogs;
    std::vector<CapturedMessage> messages;
    std::vector<QUrl> openedDocuments;
    bool desktopOpens = true;

    explicit WindowUnderTest(const std::vector<CatalogueRow>& rows = sampleRows(), bool writeCatalogue = true)
    {
        open(writeCatalogue ? std::optional<std::string>(catalogueFile(rows)) : std::nullopt);
    }

    // A window on a catalogue file of exactly these bytes.
    struct CatalogueBytes {
        std::string bytes;
    };
    explicit WindowUnderTest(const CatalogueBytes& file) { open(file.bytes); }

    // A window on the sample rows, on a screen that offers only this much room.
    struct Screen {
        QSize available;
    };
    explicit WindowUnderTest(Screen screen)
        : availableArea(screen.available)
    {
        open(catalogueFile(sampleRows()));
    }

    template <class Widget = QWidget> Widget* control(int id) const
    {
        return qobject_cast<Widget*>(window->control(id));
    }
    QComboBox* combo(int id) const { return control<QComboBox>(id); }
    QListWidget* list(int id) const { return control<QListWidget>(id); }
    QString editText(int id) const { return control<QLineEdit>(id)->text(); }
    const SimulatorDialog& logic() const { return window->logic(); }
    QString grid(int row, int column) const { return editText(ids::gridCell(row, column)); }

    // Opens the combo's list and clicks the row, as with the mouse.
    void pick(int id, int row) const
    {
        QComboBox* box = combo(id);
        box->showPopup();
        QAbstractItemView* view = box->view();
        const QModelIndex index = view->model()->index(row, box->modelColumn(), box->rootModelIndex());
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    // Moves the combo's selection with the arrow keys until `row` is reached.
    void pickByKeys(int id, int row) const
    {
        QComboBox* box = combo(id);
        box->setFocus();
        while (box->currentIndex() < row)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > row)
            QTest::keyClick(box, Qt::Key_Up);
    }

    void click(int id) const { QTest::mouseClick(window->control(id), Qt::LeftButton); }

    void doubleClickRow(int id, int row) const
    {
        QListWidget* box = list(id);
        const QPoint at = box->visualItemRect(box->item(row)).center();
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
    }

    // The texts of a list box's rows.
    QStringList rows(int id) const
    {
        QStringList texts;
        for (int i = 0; i < list(id)->count(); ++i)
            texts << list(id)->item(i)->text();
        return texts;
    }

    QStringList trimmedRows(int id) const
    {
        QStringList texts;
        for (const QString& text : rows(id))
            texts << text.trimmed();
        return texts;
    }

    QStringList comboItems(int id) const
    {
        QStringList texts;
        for (int i = 0; i < combo(id)->count(); ++i)
            texts << combo(id)->itemText(i);
        return texts;
    }

private:
    // Room enough for the window at its own font, unless a test offers less.
    QSize availableArea { 1920, 1200 };

    void open(const std::optional<std::string>& catalogueBytes)
    {
        qtApplication();
        window = std::make_unique<app::SimulatorWindow>(*catalogue, folder.path().string(), availableArea);
        answerDesktopServices();
        const std::string path = catalogueBytes ? folder.write(CatalogueFileName, *catalogueBytes)
                                                : folder.file(CatalogueFileName);
        window->start(QString::fromStdString(path));
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowExposed(window.get());
    }

    void answerDesktopServices()
    {
        app::QtPlatform& platform = window->platform();
        platform.setFileDialogRunner([this](QFileDialog& dialog) -> std::optional<QString> {
            askedDialogs.push_back({ dialog.directory().absolutePath(), dialog.acceptMode(),
                dialog.fileMode(), dialog.nameFilters(), dialog.defaultSuffix(),
                !dialog.testOption(QFileDialog::DontConfirmOverwrite) });
            if (fileAnswers.empty())
                return std::nullopt;
            std::optional<QString> answer = fileAnswers.front();
            fileAnswers.pop_front();
            return answer;
        });
        platform.setMessageBoxRunner([this](QMessageBox& box) {
            messages.push_back({ box.icon(), box.windowTitle(), box.text() });
        });
        platform.setDocumentOpener([this](const QUrl& url) {
            openedDocuments.push_back(url);
            return desktopOpens;
        });
    }
};

// Waits for a modal box of type Box to open, hands it to `inspect` (which closes it) and reports
// whether one appeared within the time.
template <class Box, class Inspect> class ModalWatcher {
public:
    explicit ModalWatcher(Inspect inspect)
        : inspect_(std::move(inspect))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (auto* box = qobject_cast<Box*>(QApplication::activeModalWidget())) {
                timer_.stop();
                ++seen_;
                inspect_(*box);
            }
        });
        timer_.start();
    }
    int seen() const { return seen_; }

private:
    Inspect inspect_;
    QTimer timer_;
    int seen_ = 0;
};

} // namespace varn::testing

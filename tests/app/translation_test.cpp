// Qt's own texts come out in Japanese once the program has installed Qt's Japanese translation.

#include "app/translation.h"

#include <gtest/gtest.h>

#include <memory>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "window_fixture.h"

namespace varn {
namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Installed for one test and removed again, so that the other tests see Qt as it comes.
class JapaneseQt : public ::testing::Test {
protected:
    void SetUp() override
    {
        translator_ = app::installJapaneseQtTranslation(testing::qtApplication());
        ASSERT_NE(translator_, nullptr)
            << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
    }
    void TearDown() override
    {
        if (translator_) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
    }

private:
    QTranslator* translator_ = nullptr;
};

TEST_F(JapaneseQt, MessageBoxButtonsAreJapanese)
{
    QMessageBox box(
        QMessageBox::Critical, "t", "x", QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), u("キャンセル"));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), u("はい(&Y)"));
}

TEST_F(JapaneseQt, SaveDialogAndEditMenuAreJapanese)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), u("アドレス:")); // "Look in:"

    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text().section('\t', 0, 0); // without the shortcut
    EXPECT_TRUE(texts.contains(u("コピー(&C)"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(u("貼り付け(&P)"))) << texts.join('|').toStdString();
}

} // namespace
} // namespace varn

#pragma once

// The 素材リスト window: the materials the whole set takes as a table (素材, 個数, 使う装備) with the
// total price, a button that copies the list as text and one that saves it as a text file (code
// page 932 with CR LF, or UTF-8 when the box is ticked). It is not modal: the player keeps
// planning beside it, and 素材リスト shows the list of the set as it is then.

#include <functional>

#include <QDialog>

#include "evaluation/material_list.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace varn::app {

class QtPlatform;

class MaterialListWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "素材リスト";

    MaterialListWindow(QtPlatform& platform, QWidget* parent);

    // Replaces what the window shows.
    void showList(const MaterialList& list);

    QTableWidget& table() const { return *table_; }
    QLabel& totalLabel() const { return *total_; }
    QCheckBox& utf8Box() const { return *utf8_; }
    QPushButton& copyButton() const { return *copy_; }
    QPushButton& saveButton() const { return *save_; }
    // 作成済みを除く: what is already made is left out of the list (the owner shows it again).
    QCheckBox& leaveOutMadeBox() const { return *leaveOutMade_; }
    void setLeaveOutMadeHandler(std::function<void(bool)> handler)
    {
        leaveOutMadeHandler_ = std::move(handler);
    }

private:
    void createControls();
    void wireSignals();
    void copyList();
    void saveList();

    QtPlatform& platform_;
    MaterialList list_;
    QTableWidget* table_ = nullptr;
    QLabel* total_ = nullptr;
    QCheckBox* utf8_ = nullptr;
    QCheckBox* leaveOutMade_ = nullptr;
    std::function<void(bool)> leaveOutMadeHandler_;
    QPushButton* copy_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace varn::app

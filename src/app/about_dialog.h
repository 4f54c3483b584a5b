#pragma once

// The about box: the icon, the program's name and version, and "OK". Made fresh for every
// showing and closed by OK, Enter, Escape or the close box.

#include <QDialog>

namespace varn::app {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "バージョン情報";
    static constexpr const char* VersionText = "VARN スキルシミュレータ Version 1.10";

    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace varn::app

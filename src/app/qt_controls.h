#pragma once

// The window logic's control operations over real widgets, looked up by control id. Texts cross
// here between code page 932 (the logic) and Unicode (Qt).

#include <map>
#include <string>

#include <QPalette>

#include "window/controls.h"

class QWidget;
class QButtonGroup;

namespace varn::app {

class QtControls : public Controls {
public:
    explicit QtControls(QWidget& window)
        : window_(window)
    {
    }

    // Registers the widget that stands for control `id`.
    void attach(int id, QWidget* widget);
    QWidget* widget(int id) const;

    void clear(int id) override;
    void append(int id, const std::string& text) override;
    void select(int id, int index) override;
    int selection(int id) const override;
    void enable(int id, bool enabled) override;
    void check(int id, bool checked) override;
    void setCaption(const std::string& text) override;
    void setEditText(int id, const std::string& text) override;
    std::string editText(int id) const override;
    // Red text and the tooltip.
    void setWarning(int id, const std::string& tooltip) override;

    static constexpr QRgb WarningColour = 0xD00000;

private:
    QWidget& window_;
    std::map<int, QWidget*> widgets_;
    // The bytes last written to each edit. Names with bytes that are not valid code page 932
    // show replacement characters, which have no way back; reading such an unchanged edit
    // returns the bytes it was given.
    std::map<int, std::string> editBytes_;
    // The palette each marked control had before its first mark, to go back to.
    std::map<int, QPalette> unmarkedPalettes_;
};

} // namespace varn::app

#pragma once

// The only operations the window logic performs on controls. The Qt layer implements them over
// real widgets; HeadlessControls keeps them in memory for tests and the command-line tool.
// Selecting an item from the program never raises a notification: only a user's choice does.

#include <string>

namespace varn {

class Controls {
public:
    virtual ~Controls() = default;

    // Combo boxes and list boxes.
    virtual void clear(int id) = 0;
    virtual void append(int id, const std::string& text) = 0;
    // An index that does not exist leaves no item selected.
    virtual void select(int id, int index) = 0;
    // -1 when no item is selected.
    virtual int selection(int id) const = 0;

    virtual void enable(int id, bool enabled) = 0;
    virtual void check(int id, bool checked) = 0; // radio buttons
    // The window title is UTF-8: it carries a file system path.
    virtual void setCaption(const std::string& text) = 0;

    // A warning mark on a control, its tooltip in UTF-8; an empty text takes the mark away.
    virtual void setWarning(int id, const std::string& tooltip) = 0;

    // Edit boxes.
    virtual void setEditText(int id, const std::string& text) = 0;
    virtual std::string editText(int id) const = 0;
};

} // namespace varn

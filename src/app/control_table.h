#pragma once

// The main window as a fixed table of controls: id, kind, text and place in dialog units. The
// window builds its widgets from this table in one loop; the tests walk the same table.

#include <span>

namespace varn::app {

enum class ControlKind {
    Label,
    GroupBox,
    PushButton,
    RadioButton, // looks like a push button; checked within its group
    Combo, // drop-down list; the height is the dropped height
    ListBox,
    TextEdit, // read-only, left-aligned
    NumberEdit, // read-only, centred
};

enum ControlFlag : unsigned {
    NoFlags = 0,
    Hidden = 1u << 0,
    DefaultButton = 1u << 1,
    GroupStart = 1u << 2, // first radio button of a group
    CentredText = 1u << 3,
};

inline constexpr int NoId = -1; // labels and the group box

struct ControlEntry {
    int id = NoId;
    ControlKind kind = ControlKind::Label;
    const char* text = ""; // UTF-8
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned flags = NoFlags;

    bool has(ControlFlag flag) const { return (flags & flag) != 0; }
};

struct DialogSize {
    int width;
    int height;
};

inline constexpr DialogSize MainClientSize = { 410, 445 };

// Every control and label of the main window, in creation order (the group box comes before
// the edits it frames, so that they stay on top of it).
std::span<const ControlEntry> mainWindowControls();

// The ids of the tab stops, in keyboard order.
std::span<const int> mainWindowTabOrder();

} // namespace varn::app

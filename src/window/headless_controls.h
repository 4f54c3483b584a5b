#pragma once

// In-memory controls: per id the items, the selection, the enabled and checked state and the edit
// text. Used by the tests and by varn-cli, which run the window logic without a display.

#include <map>
#include <string>
#include <vector>

#include "window/controls.h"

namespace varn {

class HeadlessControls : public Controls {
public:
    void clear(int id) override;
    void append(int id, const std::string& text) override;
    void select(int id, int index) override;
    int selection(int id) const override;
    void enable(int id, bool enabled) override;
    void check(int id, bool checked) override;
    void setCaption(const std::string& text) override { caption_ = text; }
    void setEditText(int id, const std::string& text) override;
    std::string editText(int id) const override;
    void setWarning(int id, const std::string& tooltip) override;

    std::vector<std::string> items(int id) const;
    int itemCount(int id) const;
    bool isEnabled(int id) const;
    bool isChecked(int id) const;
    // The tooltip of the control's warning mark; empty when it has none.
    std::string warning(int id) const;
    const std::string& caption() const { return caption_; }

private:
    struct State {
        // Items 0..count-1 are in use; the strings past them are kept so that refilling a combo
        // reuses their storage.
        std::vector<std::string> items;
        size_t count = 0;
        int selection = -1;
        bool enabled = true;
        bool checked = false;
        bool used = false;
        std::string text;
        std::string warning;
    };
    State& state(int id);
    const State* find(int id) const;

    // The window's ids are small numbers: they index a table directly; others go to the map.
    static constexpr int DirectIds = 2048;
    std::vector<State> direct_ = std::vector<State>(DirectIds);
    std::map<int, State> others_;
    std::string caption_;
};

} // namespace varn

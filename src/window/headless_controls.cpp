/*
 * Keeps the state of the window's controls in memory so that the window logic can run and be
 * inspected without widgets. Changes to a control go through state(), which creates or marks its
 * entry, and queries go through find(), which creates nothing. Asking about a control that was
 * never touched therefore gives defaults and leaves no trace.
 */
#include "window/headless_controls.h"

namespace varn {

// Id 1096 indexes the table, while 5000 or a negative id goes to the map, which adds an entry on
// first use.
HeadlessControls::State& HeadlessControls::state(int id)
{
    State& s = (id >= 0 && id < DirectIds) ? direct_[static_cast<size_t>(id)] : others_[id];
    s.used = true;
    return s;
}

const HeadlessControls::State* HeadlessControls::find(int id) const
{
    // Table entries exist from the start, so `used` is what tells a touched control from an
    // untouched one. A map entry exists only once state() has made it.
    if (id >= 0 && id < DirectIds)
        return direct_[static_cast<size_t>(id)].used ? &direct_[static_cast<size_t>(id)] : nullptr;
    auto it = others_.find(id);
    return it == others_.end() ? nullptr : &it->second;
}

void HeadlessControls::clear(int id)
{
    State& s = state(id);
    // Only the count drops; the strings stay for reuse. Enabled and checked state and the edit
    // text are untouched.
    s.count = 0;
    s.selection = -1;
}

void HeadlessControls::append(int id, const std::string& text)
{
    State& s = state(id);
    // After five items are cleared, the next five overwrite the old strings and the sixth is
    // pushed.
    if (s.count < s.items.size())
        s.items[s.count] = text;
    else
        s.items.push_back(text);
    ++s.count;
}

void HeadlessControls::select(int id, int index)
{
    State& s = state(id);
    // Compare with `count`, not items.size(): strings past the count are leftovers of an earlier
    // filling and must not be selectable.
    s.selection = (index >= 0 && static_cast<size_t>(index) < s.count) ? index : -1;
}

int HeadlessControls::selection(int id) const
{
    const State* s = find(id);
    return s ? s->selection : -1;
}

void HeadlessControls::enable(int id, bool enabled)
{
    state(id).enabled = enabled;
}

void HeadlessControls::check(int id, bool checked)
{
    // Radio buttons are independent here: checking one does not uncheck the others of its group.
    state(id).checked = checked;
}

void HeadlessControls::setEditText(int id, const std::string& text)
{
    state(id).text = text;
}

std::string HeadlessControls::editText(int id) const
{
    const State* s = find(id);
    return s ? s->text : std::string();
}

void HeadlessControls::setWarning(int id, const std::string& tooltip)
{
    state(id).warning = tooltip;
}

std::string HeadlessControls::warning(int id) const
{
    const State* s = find(id);
    return s ? s->warning : std::string();
}

std::vector<std::string> HeadlessControls::items(int id) const
{
    const State* s = find(id);
    if (!s)
        return {};
    // Copies just the part in use, so leftovers past the count stay hidden.
    return std::vector<std::string>(
        s->items.begin(), s->items.begin() + static_cast<std::ptrdiff_t>(s->count));
}

int HeadlessControls::itemCount(int id) const
{
    const State* s = find(id);
    return s ? static_cast<int>(s->count) : 0;
}

bool HeadlessControls::isEnabled(int id) const
{
    const State* s = find(id);
    // Matches the default in State: a control counts as enabled until it is disabled.
    return s ? s->enabled : true;
}

bool HeadlessControls::isChecked(int id) const
{
    const State* s = find(id);
    return s && s->checked;
}

} // namespace varn

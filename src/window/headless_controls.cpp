#include "window/headless_controls.h"

namespace varn {

const HeadlessControls::State* HeadlessControls::find(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

void HeadlessControls::clear(int id)
{
    State& s = state(id);
    s.items.clear();
    s.selection = -1;
}

void HeadlessControls::append(int id, const std::string& text) { state(id).items.push_back(text); }

void HeadlessControls::select(int id, int index)
{
    State& s = state(id);
    s.selection = (index >= 0 && static_cast<size_t>(index) < s.items.size()) ? index : -1;
}

int HeadlessControls::selection(int id) const
{
    const State* s = find(id);
    return s ? s->selection : -1;
}

void HeadlessControls::enable(int id, bool enabled) { state(id).enabled = enabled; }

void HeadlessControls::check(int id, bool checked) { state(id).checked = checked; }

void HeadlessControls::setEditText(int id, const std::string& text) { state(id).text = text; }

std::string HeadlessControls::editText(int id) const
{
    const State* s = find(id);
    return s ? s->text : std::string();
}

const std::vector<std::string>& HeadlessControls::items(int id) const
{
    static const std::vector<std::string> none;
    const State* s = find(id);
    return s ? s->items : none;
}

bool HeadlessControls::isEnabled(int id) const
{
    const State* s = find(id);
    return s ? s->enabled : true;
}

bool HeadlessControls::isChecked(int id) const
{
    const State* s = find(id);
    return s && s->checked;
}

}  // namespace varn

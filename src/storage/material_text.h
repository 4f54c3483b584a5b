#pragma once

// The material list as text: one material a line, "NAME<TAB>COUNT<TAB>USERS" with the users joined
// by "、", then "合計<TAB>PRICE". Tabs keep the columns apart when the text is pasted into a
// spreadsheet.

#include <string>

#include "evaluation/material_list.h"

namespace varn {

enum class TextEncoding { Cp932, Utf8 };

// Code page 932, every line ended by a line feed.
std::string materialListText(const MaterialList& list);

// The bytes of a saved material list: CR LF line ends like the report, in the chosen encoding.
std::string materialListFile(const MaterialList& list, TextEncoding encoding);

} // namespace varn

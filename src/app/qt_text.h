#pragma once

// Texts at the edge where Qt shows them: the program's code page 932 bytes as a QString.

#include <string>

#include <QString>

#include "text/cp932.h"

namespace varn::app {

// Throws std::runtime_error, as text::toUtf8 does, on bytes that are not code page 932.
inline QString fromCp932(const std::string& bytes)
{
    return QString::fromStdString(text::toUtf8(bytes));
}

} // namespace varn::app

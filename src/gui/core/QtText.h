#pragma once
// The program's texts are UTF-8 std::strings; Qt wants QString.
#include <QString>

#include <string>

namespace zs::gui {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace zs::gui

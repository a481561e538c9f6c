#pragma once
// Paths between the windows and the core. Qt's texts are UTF-16 and write
// "/" on every system; the core takes std::filesystem::path. FilePath makes
// a path of a text in full (not through the ANSI code page of the Windows
// C++ library), with the system's separators, so that a path the core puts
// into a message is written one way; ShownPath gives the text a user reads
// (C:\Users\... on Windows).

#include <QString>
#include <filesystem>

namespace ntb::ui {

std::filesystem::path FilePath(const QString& text);
QString ShownPath(const std::filesystem::path& path);

}  // namespace ntb::ui

#pragma once
// The file and folder questions of the windows: Qt's file dialog in its
// detailed view, opened large enough to show its columns (name, size, type,
// date) whole, at most nine tenths of the screen. Where the platform has a
// dialog of its own (Windows), that one opens. Each gives the chosen path, or
// an empty text when the user cancelled.

#include <QString>

class QWidget;

namespace ntb::ui {

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
// `chosenFilter`, when given, receives the filter the user left chosen.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* chosenFilter = nullptr);
QString AskFolder(QWidget* parent, const QString& title, const QString& folder);

}  // namespace ntb::ui

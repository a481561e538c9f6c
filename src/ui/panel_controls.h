#pragma once
// Small helpers the main window's panels share for building their controls.

class QLineEdit;
class QWidget;

namespace ntb::ui {

// Keeps a control's place in its layout while it is hidden, so the window
// does not jump as the panel changes.
void KeepPlaceWhenHidden(QWidget* widget);

// A read-only text box with its object name.
QLineEdit* ReadOnlyBox(const char* objectName, QWidget* parent);

}  // namespace ntb::ui

#pragma once
// Small helpers the main window's panels share for building their controls.

class QLineEdit;
class QString;
class QWidget;

namespace ntb::ui {

// Keeps a control's place in its layout while it is hidden, so the window
// does not jump as the panel changes.
void KeepPlaceWhenHidden(QWidget* widget);

// A read-only text box with its object name; it looks read-only (ShowReadOnly).
QLineEdit* ReadOnlyBox(const char* objectName, QWidget* parent);

// A read-only box on the window's colour instead of the editable boxes' base
// colour; it keeps its focus and its text for the keyboard and screen readers.
void ShowReadOnly(QLineEdit& box);

// Says what a control does where its caption does not: the same text as its
// tooltip for the pointer and as its accessible description for screen readers.
void Describe(QWidget& control, const QString& text);

// Every layout inside `area` with margins and spacing of at most `pixels`:
// the main window's nested frames then give a laptop screen their room.
void CompactLayouts(QWidget& area, int pixels);

}  // namespace ntb::ui

#pragma once
// The serial port list of the main window: the ports the system reports,
// each shown with what the system says about it ("/dev/ttyUSB0 — FT232R USB
// UART (FTDI, A12345)") and holding its path, plus any path the user typed or
// passed with --port (pseudo-terminals are not enumerated but open like any
// port).

#include <QString>
#include <QStringList>

class QComboBox;

namespace ntb::ui {

// Refills `box`: the last used port first (found by the scan or typed), the
// system's other ports, then `extraPaths` not among them. Each entry shows what the system says about the
// port and holds its path. The entry that was selected stays selected when it
// is still there; otherwise the first entry is, or none when there is none.
void FillPortList(QComboBox& box, const QStringList& extraPaths = {}, const QString& lastUsedPath = {});

// The path of the chosen port: the selected entry's path, or the text typed
// into the box; empty when there is none.
QString SelectedPortPath(const QComboBox& box);

// Adds `path` (when missing) and selects it.
void SelectPortPath(QComboBox& box, const QString& path);

}  // namespace ntb::ui

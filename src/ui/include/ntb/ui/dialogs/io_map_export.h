#pragma once
// "Export I/O Map...", from the File menu and the PDO viewer: asks where to
// write the node's I/O map (a CSV file, or an HTML page that prints) and
// writes the core's text of it there, replacing a file only by a whole one.

#include <QString>

#include "ntb/canopen/io_map.h"

class QWidget;

namespace ntb::ui {

class MessageBoxes;

// The file name offered: "COPn<node>-io-map.csv" in `folder`.
QString ProposedIoMapFile(const IoMap& map, const QString& folder);

// Asks for the file (CSV or HTML by its extension), writes it and returns
// its path; a failure is shown in a message box. Empty when the user
// cancelled or the file could not be written.
QString ExportIoMap(QWidget* parent, MessageBoxes& messages, const IoMap& map, const QString& folder);

}  // namespace ntb::ui

/*
 * Proposes a file name for a node's I/O map and writes the map as CSV or HTML to the file the user
 * picks, reporting a failed write in a critical message box. ExportIoMap asks for the name through
 * MessageBoxes, picks the format from the chosen name's suffix, and returns the written path, or
 * an empty string when the user cancels or the write fails.
 */
#include "ntb/ui/dialogs/io_map_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/platform/file_paths.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ntb/util/replace_file.h"

namespace ntb::ui {
QString ProposedIoMapFile(const IoMap& map, const QString& folder) {
  const QString name = QStringLiteral("COPn%1-io-map.csv").arg(map.nodeId);
  return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

QString ExportIoMap(QWidget* parent, MessageBoxes& messages, const IoMap& map, const QString& folder) {
  const QString path =
      messages.AskExportFileName(parent, QCoreApplication::translate("ntb::ui::IoMapExport", "Export I/O Map"), ProposedIoMapFile(map, folder),
                                 QCoreApplication::translate("ntb::ui::IoMapExport", "CSV files (*.csv);;HTML pages (*.html)"));
  if (path.isEmpty()) return {};
  const QString suffix = QFileInfo(path).suffix().toLower();
  // "html" or "htm", in any letter case, gives HTML; any other suffix, or none, gives CSV.
  const bool html = suffix == QStringLiteral("html") || suffix == QStringLiteral("htm");
  const std::string text = html ? IoMapHtml(map) : IoMapCsv(map);
  if (auto written = ReplaceFile(FilePath(path), text); !written) {
    messages.Show(parent, MessageKind::Critical, ToQString(kProgramTitle),
                  QCoreApplication::translate("ntb::ui::IoMapExport", "Cannot write the I/O map %1: %2").arg(QDir::toNativeSeparators(path), ToQString(written.error())));
    return {};
  }
  return path;
}

}  // namespace ntb::ui

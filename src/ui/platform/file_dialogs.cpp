/*
 * Opens Qt's file dialogs for opening a file, saving one or picking a folder. Each dialog uses the
 * detailed view and is sized to fit kColumns by kLines of text.
 */
#include "ntb/ui/platform/file_dialogs.h"

#include <QFileDialog>

#include "ntb/ui/platform/window_placement.h"

namespace ntb::ui {
namespace {

// Room for the columns of the detailed view: a long file name, its size,
// type and date, with the places beside them.
constexpr int kColumns = 110;
constexpr int kLines = 26;

QString Ask(QFileDialog& dialog, QString* chosenFilter = nullptr) {
  dialog.setViewMode(QFileDialog::Detail);
  SizeForText(dialog, dialog.font(), kColumns, kLines);
  // Cancelling, or accepting with nothing selected, returns an empty string and leaves
  // chosenFilter untouched.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
  // Only the first selected file is returned.
  return dialog.selectedFiles().front();
}

}  // namespace

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Ask(dialog);
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* chosenFilter) {
  QFileDialog dialog(parent, title, proposed, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile lets the user type a name that does not exist yet.
  dialog.setFileMode(QFileDialog::AnyFile);
  return Ask(dialog, chosenFilter);
}

QString AskFolder(QWidget* parent, const QString& title, const QString& folder) {
  QFileDialog dialog(parent, title, folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  // ShowDirsOnly hides files, so only folders can be picked.
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return Ask(dialog);
}

}  // namespace ntb::ui

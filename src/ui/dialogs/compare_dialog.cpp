/*
 * Shows the result of comparing the device with a file: a selectable summary and, when there are
 * differences, a two-column list that splits each line into its place and what differs. The dialog
 * is window-modal and deletes itself on close. summary and lines give back the shown texts, and
 * lines joins each row again into the form it was given in.
 */
#include "ntb/ui/dialogs/compare_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ntb::ui {
namespace {

// A line's place ("slot 1 channel 0") and what differs there; a line
// without a place keeps it whole as what differs.
std::pair<QString, QString> Split(const std::string& line) {
  const QString text = QString::fromStdString(line);
  const qsizetype colon = text.indexOf(QStringLiteral(": "));
  // Only the first ": " splits, so "slot 1 channel 0: range: 0 to 10" gives "slot 1 channel 0" and
  // "range: 0 to 10".
  if (colon < 0) return {QString(), text};
  return {text.left(colon), text.mid(colon + 2)};
}

}  // namespace

CompareDialog::CompareDialog(const QString& summary, const std::vector<std::string>& differences, QWidget* parent)
    : QDialog(parent) {
  setObjectName("CompareDevice");
  setWindowTitle(tr("Compare Device with File"));
  setWindowModality(Qt::WindowModal);
  setAttribute(Qt::WA_DeleteOnClose);

  summary_ = new QLabel(summary, this);
  summary_->setObjectName("CompareSummary");
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  list_ = new QTreeWidget(this);
  list_->setObjectName("CompareDifferences");
  list_->setRootIsDecorated(false);
  list_->setColumnCount(2);
  list_->setHeaderLabels({tr("Where"), tr("Difference")});
  list_->setAccessibleName(tr("Differences"));
  summary_->setBuddy(list_);
  for (const std::string& line : differences) {
    const auto [where, what] = Split(line);
    auto* row = new QTreeWidgetItem(list_, {where, what});
    // The tooltip shows the whole difference when its column is too narrow.
    row->setToolTip(1, what);
  }
  list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list_->header()->setStretchLastSection(true);
  // With no differences the list is hidden and the dialog opens 120 rather than 360 pixels high.
  list_->setVisible(!differences.empty());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->setObjectName("CompareButtons");
  buttons->button(QDialogButtonBox::Close)->setText(tr("&Close"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(list_, 1);
  layout->addWidget(buttons);
  resize(640, differences.empty() ? 120 : 360);
}

QString CompareDialog::summary() const { return summary_->text(); }

QStringList CompareDialog::lines() const {
  QStringList lines;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = list_->topLevelItem(i);
    // A row with an empty place column comes back as its difference alone, with no ": ".
    lines << (row->text(0).isEmpty() ? row->text(1) : row->text(0) + QStringLiteral(": ") + row->text(1));
  }
  return lines;
}

}  // namespace ntb::ui

#include "ntb/ui/viewers/console_view.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ntb/ui/platform/file_paths.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ntb/ui/platform/window_placement.h"
#include "ntb/util/replace_file.h"
#include "ntb/ui/platform/file_dialogs.h"

namespace ntb::ui {

ConsoleView::ConsoleView(MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), messages_(messages), text_(new QPlainTextEdit(this)) {
  setObjectName("ConsoleView");
  setWindowTitle(tr("Console"));
  setModal(false);
  auto* caption = new QLabel(tr("Console &exchanges of this session (sent ->, received <-, ms since the port opened):"), this);
  caption->setBuddy(text_);
  text_->setObjectName("ConsoleText");
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setMaximumBlockCount(kMaxLines);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* save = buttons->addButton(tr("&Save..."), QDialogButtonBox::ActionRole);
  save->setObjectName("SaveConsole");
  save->setToolTip(tr("Writes these lines to a text file, e.g. for a support request"));
  QPushButton* clear = buttons->addButton(tr("C&lear"), QDialogButtonBox::ResetRole);
  clear->setObjectName("ClearConsole");
  buttons->addButton(QDialogButtonBox::Close);
  // Enter presses nothing here by accident: Clear and Save take an explicit press.
  for (QPushButton* button : {save, clear}) button->setAutoDefault(false);
  // The lines have the focus when the view opens: arrows and Page keys scroll them.
  setFocusProxy(text_);
  connect(save, &QPushButton::clicked, this, &ConsoleView::Save);
  connect(clear, &QPushButton::clicked, text_, &QPlainTextEdit::clear);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addWidget(text_, 1);
  layout->addWidget(buttons);
  // Room for a typical line (the time and a reply of about 60 characters).
  SizeForText(*this, text_->font(), 100, 30);
}

void ConsoleView::Append(const QString& line) { text_->appendPlainText(line); }

std::optional<QString> ConsoleView::SaveTo(const QString& path) const {
  // The system's line ends, so that its own editors show the lines (Notepad
  // before Windows 10 1809 shows a file of LF ends as one line).
#ifdef _WIN32
  const QString lineEnd = QStringLiteral("\r\n");
#else
  const QString lineEnd = QStringLiteral("\n");
#endif
  QString lines = text_->toPlainText() + QLatin1Char('\n');
  const QByteArray text = lines.replace(QLatin1Char('\n'), lineEnd).toUtf8();
  // The whole name (FilePath), not one read in the ANSI code page on Windows.
  const std::filesystem::path file = FilePath(path);
  if (auto written = ReplaceFile(file, std::string_view(text.constData(), static_cast<std::size_t>(text.size()))); !written)
    return tr("Cannot write %1: %2").arg(ShownPath(file), QString::fromStdString(written.error()));
  return std::nullopt;
}

void ConsoleView::Save() {
  const QString path = AskSaveFileName(this, tr("Save Console"), "ntbconfig-console.txt",
                                       tr("Text files (*.txt);;All files (*)"));
  if (path.isEmpty()) return;
  if (const auto problem = SaveTo(path))
    messages_.Show(this, MessageKind::Critical, ToQString(kProgramTitle), *problem);
}

}  // namespace ntb::ui

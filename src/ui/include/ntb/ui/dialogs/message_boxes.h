#pragma once
// Every message box and question of the windows goes through this interface,
// so the window tests can answer questions and read what was shown. One box
// at a time: a message that comes while another box is open (a link job's
// result while the exit query waits) is shown once that box has been
// answered, and so is anything that waits with WhenNoneOpen.

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "ntb/link/link_outcome.h"

class QMessageBox;
class QWidget;

namespace ntb::ui {

enum class QuestionButtons { OkCancel, YesNo };

// The answers to choices in the channel panel not Set yet: "Set" them,
// "Discard" them, or "Cancel" and stay with them.
enum class PendingEditsAnswer { Set, Discard, Cancel };

// The answers before changes are dropped: "Save" them first, "Discard"
// them, or "Cancel" and keep them.
enum class SaveAnswer { Save, Discard, Cancel };

// What a message tells, shown by its icon: a notice, a warning (an entry
// refused, a "Warning" from the device) or a failure.
enum class MessageKind { Information, Warning, Critical };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A message of `kind` with an OK button; after the open box, if one is.
  void Show(QWidget* parent, MessageKind kind, const QString& title, const QString& text);
  // A question; true when the user chose OK or Yes.
  bool Ask(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons);
  // The question about the channel panel's choices not Set: "Set" (the
  // default), "Discard" or "Cancel" (also Escape and the close box).
  PendingEditsAnswer AskAboutPendingEdits(QWidget* parent, const QString& title, const QString& text);
  // The question before changes are dropped: "Save" (the default), "Discard"
  // or "Cancel" (also Escape and the close box).
  SaveAnswer AskToSave(QWidget* parent, const QString& title, const QString& text);
  // The name to save a configuration file under, `proposed` offered; empty
  // when the user cancelled.
  QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed);
  // The name to export a file under (`filters` as a file dialog takes them,
  // "CSV files (*.csv);;HTML pages (*.html)"), `proposed` offered; empty
  // when the user cancelled.
  QString AskExportFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filters);
  // Runs `step` now when no box is open, otherwise right after the last open
  // box has been answered (steps in the order they came).
  void WhenNoneOpen(std::function<void()> step);
  bool anyOpen() const { return openBoxes_ > 0; }

 protected:
  // The box itself; it is open until the call returns.
  virtual void ShowBox(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
  virtual bool AskBox(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) = 0;
  virtual PendingEditsAnswer AskPendingEditsBox(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual SaveAnswer AskSaveBox(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual QString SaveFileNameBox(QWidget* parent, const QString& title, const QString& proposed) = 0;
  virtual QString ExportFileNameBox(QWidget* parent, const QString& title, const QString& proposed,
                                    const QString& filters) = 0;

 private:
  void Closed();

  int openBoxes_ = 0;
  std::deque<std::function<void()>> waiting_;
};

// Modal QMessageBox dialogs.
class QtMessageBoxes final : public MessageBoxes {
 protected:
  void ShowBox(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
  bool AskBox(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) override;
  PendingEditsAnswer AskPendingEditsBox(QWidget* parent, const QString& title, const QString& text) override;
  SaveAnswer AskSaveBox(QWidget* parent, const QString& title, const QString& text) override;
  // A file dialog for *.json files; a name without an extension gets ".json".
  QString SaveFileNameBox(QWidget* parent, const QString& title, const QString& proposed) override;
  // A file dialog with the filters; a name without an extension gets the
  // chosen filter's.
  QString ExportFileNameBox(QWidget* parent, const QString& title, const QString& proposed,
                            const QString& filters) override;
};

// The box QtMessageBoxes shows for a message, not yet shown: as wide as its
// whole title needs, its icon drawn at the screen's pixel ratio.
std::unique_ptr<QMessageBox> NewMessageBox(QWidget* parent, MessageKind kind, const QString& title,
                                          const QString& text);

// The box of a failed link operation: the failure's message, under it what
// to check where the failure says nothing of it (a port that would not open,
// a device that did not answer), with the failure's title and icon.
void ShowLinkFailure(MessageBoxes& messages, QWidget* parent, const LinkFailure& failure);
// The text of that box.
QString LinkFailureText(const LinkFailure& failure);

}  // namespace ntb::ui

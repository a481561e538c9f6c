#pragma once
// The main window's "Communication" frame: the serial port with "Rescan" and
// "Connect", the status text of the link operations with the running
// operation's progress, and the buttons "Build EDS File" and "Exit Program".
// It shows what the main window tells it and reports what the user asks for.

#include <QGroupBox>
#include <vector>

#include "ntb/ui/main_window/session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace ntb::ui {

class CommunicationPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit CommunicationPanel(QWidget* parent = nullptr);

  // The port list; a path typed in it takes effect at the connect.
  QComboBox* portBox() const { return comPort_; }
  void SetStatus(const QString& text);
  QString status() const;
  // The progress of the running link operation: shown at 0, moved, hidden.
  void StartProgress();
  void SetProgress(const QString& phase, int percent);
  void HideProgress();
  // "Cancel" beside the progress, while a connect that may be cancelled runs;
  // shown, it takes the keyboard focus.
  void ShowCancel(bool shown);
  QPushButton* cancelButton() const { return cancel_; }
  // The port and connect controls only on-line, every button only while idle.
  void Render(const SessionState& session);
  std::vector<QWidget*> TabOrder() const;
  // The keyboard focus to the port box, or to "Build EDS File" when the port
  // is out of reach (off-line).
  void TakeFocus();

 Q_SIGNALS:
  // A port was chosen from the list.
  void portChosen();
  void rescanRequested();
  void connectRequested();
  void buildEdsRequested();
  void exitRequested();
  void cancelRequested();

 private:
  QComboBox* comPort_ = nullptr;
  QToolButton* rescan_ = nullptr;
  QPushButton* connect_ = nullptr;
  QLineEdit* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* phase_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* writeEds_ = nullptr;
  QPushButton* exitButton_ = nullptr;
};

}  // namespace ntb::ui

#pragma once
// The main window's "Setting States" frame: the switch between "On-line
// Setting" and "Off-line Setting". It shows the session's mode and reports the
// user's choice.

#include <QGroupBox>
#include <array>
#include <vector>

#include "ntb/ui/main_window/session.h"

class QButtonGroup;
class QRadioButton;

namespace ntb::ui {

class ModePanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit ModePanel(QWidget* parent = nullptr);

  // The option of the session's mode, enabled while no link operation runs.
  void Render(const SessionState& session);
  // Chooses `mode` as the user does (modeChosen follows when it changes).
  void Choose(SessionMode mode);
  std::vector<QWidget*> TabOrder() const;

 Q_SIGNALS:
  void modeChosen(ntb::SessionMode mode);

 private:
  QButtonGroup* modeGroup_ = nullptr;
  std::array<QRadioButton*, 2> modeOptions_{};
};

}  // namespace ntb::ui

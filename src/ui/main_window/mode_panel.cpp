/*
 * Shows the on-line and off-line setting states as two exclusive radio buttons and reports a
 * user's pick through modeChosen as a SessionMode. Render mirrors a SessionState without emitting
 * and greys the buttons while the session is busy. Choose checks a button with signals on, so
 * listeners hear it like a click.
 */
#include "ntb/ui/main_window/mode_panel.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ntb::ui {
namespace {

// These are the button ids in modeGroup_ and the indexes into modeOptions_, matching the caption
// order in the constructor.
constexpr int kOnline = 0;
constexpr int kOffline = 1;

}  // namespace

ModePanel::ModePanel(QWidget* parent) : QGroupBox(tr("Setting States"), parent) {
  setObjectName("SettingStates");
  modeGroup_ = new QButtonGroup(this);
  auto* layout = new QVBoxLayout(this);
  const std::array<const char*, 2> modeCaptions = {QT_TR_NOOP("O&n-line Setting"), QT_TR_NOOP("Off-l&ine Setting")};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(tr(modeCaptions[static_cast<std::size_t>(i)]), this);
    option->setObjectName(QStringLiteral("OnOffline_%1").arg(i));
    modeGroup_->addButton(option, i);
    modeOptions_[static_cast<std::size_t>(i)] = option;
    layout->addWidget(option);
  }
  layout->addStretch();
  connect(modeGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // idToggled also fires for the button losing its check; reporting only the checked one makes a
    // switch emit once.
    if (checked) Q_EMIT modeChosen(id == kOnline ? SessionMode::Online : SessionMode::Offline);
  });
}

void ModePanel::Render(const SessionState& session) {
  {
    // Without the blocker, mirroring the session would emit modeChosen back as if the user had
    // chosen.
    const QSignalBlocker block(modeGroup_);
    modeOptions_[session.online() ? kOnline : kOffline]->setChecked(true);
  }
  for (QRadioButton* option : modeOptions_) option->setEnabled(!session.busy());
}

void ModePanel::Choose(SessionMode mode) {
  modeOptions_[mode == SessionMode::Online ? kOnline : kOffline]->setChecked(true);
}

std::vector<QWidget*> ModePanel::TabOrder() const { return {modeOptions_[kOnline], modeOptions_[kOffline]}; }

}  // namespace ntb::ui

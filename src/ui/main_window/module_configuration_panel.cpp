/*
 * Shows the selected slot's module: its kinds and channel count, an optional
 * differential/single-ended choice, and one drop-down per channel. Each list's items and selection
 * come from the ChannelPanel that ntb::ShowChannelSettings builds. ShowSettingsOf loads panel_ and
 * lays the lists out, RenderSlots then decides from panel_ and the session which lists, pair
 * captions and Set button are visible, and Choose feeds a user's pick back through panel_. User
 * actions leave as signals, while the show and render calls block signals so mirroring state never
 * echoes. The constructor measures every module's list width once so the panel keeps one width
 * across modules.
 */
#include "ntb/ui/main_window/module_configuration_panel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ntb/config/offline_setup.h"
#include "ntb/ui/texts/ui_texts.h"
#include "controls/panel_controls.h"

namespace ntb::ui {
namespace {

// Up to this many channel lists stand in one column; more go in two.
constexpr int kOneColumnLists = 10;

// "CH 0" to "CH 9", then "CH10" to "CH15".
QString ChannelCaption(int channel) {
  return channel < 10 ? QStringLiteral("CH %1").arg(channel) : QStringLiteral("CH%1").arg(channel);
}

}  // namespace

// Points into session.model.slots, so it is only good while that model is unchanged; it is null
// when the selected slot is not selectable.
const SlotRecord* SelectedRecord(const SessionState& session) {
  const int slot = session.selection.selected();
  if (!SlotSelectable(session.model, slot)) return nullptr;
  return &session.model.slots[static_cast<std::size_t>(slot)];
}

ModuleConfigurationPanel::ModuleConfigurationPanel(QWidget* parent) : QGroupBox(tr("Module Configuration"), parent) {
  setObjectName("ConfigurationRegion");

  moduleInfo_ = new QGroupBox(tr("Module Information"), this);
  moduleInfo_->setObjectName("ModuleInfo");
  KeepPlaceWhenHidden(moduleInfo_);
  moduleTypeText_ = ReadOnlyBox("ModuleTypeText", moduleInfo_);
  channelNumberText_ = ReadOnlyBox("ChannelNumberText", moduleInfo_);
  auto* infoLayout = new QFormLayout(moduleInfo_);
  auto* typeLabel = new QLabel(tr("ModuleType"), moduleInfo_);
  typeLabel->setObjectName("ModuleTypeLab");
  typeLabel->setBuddy(moduleTypeText_);
  auto* numberLabel = new QLabel(tr("Channel numbers"), moduleInfo_);
  numberLabel->setObjectName("ChannelNumberLab");
  numberLabel->setBuddy(channelNumberText_);
  infoLayout->addRow(typeLabel, moduleTypeText_);
  infoLayout->addRow(numberLabel, channelNumberText_);

  channelModeFrame_ = new QGroupBox(tr("Channel Mode"), this);
  channelModeFrame_->setObjectName("ChannelMode");
  KeepPlaceWhenHidden(channelModeFrame_);
  // Ids 0 and 1 are the byte channelModeChosen sends: 0 for differential, 1 for single-ended.
  channelModeGroup_ = new QButtonGroup(this);
  auto* modeLayout = new QHBoxLayout(channelModeFrame_);
  const std::array<const char*, 2> captions = {QT_TR_NOOP("&Differential"), QT_TR_NOOP("Sin&gle-ended")};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(tr(captions[static_cast<std::size_t>(i)]), channelModeFrame_);
    option->setObjectName(QStringLiteral("SingleEnded_%1").arg(i));
    channelModeGroup_->addButton(option, i);
    modeLayout->addWidget(option);
  }
  modeLayout->addStretch();
  connect(channelModeGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) Q_EMIT channelModeChosen(static_cast<std::uint8_t>(id));
  });

  // The lists take the width the shown module's longest items need, never
  // more; the area keeps the width the widest module needs, so the window
  // stays within a laptop screen and keeps its size whichever module is shown.
  auto* channelArea = new QWidget(this);
  channelArea->setObjectName("ChannelLists");
  auto* channelRow = new QHBoxLayout(channelArea);
  channelRow->setContentsMargins(0, 0, 0, 0);
  channelGrid_ = new QGridLayout;
  channelRow->addLayout(channelGrid_);
  channelRow->addStretch(1);
  for (int ch = 0; ch < static_cast<int>(kPanelChannels); ++ch) {
    auto* list = new QComboBox(channelArea);
    list->setObjectName(QStringLiteral("ChannelValue_%1").arg(ch));
    // Four characters keep an empty list from shrinking to nothing.
    list->setMinimumContentsLength(4);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Watched only for focus, which eventFilter turns into channelListFocused.
    list->installEventFilter(this);
    auto* label = new QLabel(ChannelCaption(ch), channelArea);
    label->setObjectName(QStringLiteral("SettingChannel_%1").arg(ch));
    label->setBuddy(list);
    channelLists_[static_cast<std::size_t>(ch)] = list;
    channelLabels_[static_cast<std::size_t>(ch)] = label;
    // activated fires only on user picks, so refilling or re-selecting a list in code never emits
    // channelChosen.
    connect(list, &QComboBox::activated, this, [this, ch](int position) { Q_EMIT channelChosen(ch, position); });
  }

  // A counter pair reads as one: a bracket with its channels beside the two lists.
  for (std::size_t pair = 0; pair < pairLabels_.size(); ++pair) {
    auto* bracket = new QFrame(channelArea);
    bracket->setObjectName(QStringLiteral("CounterPairBracket_%1").arg(pair));
    bracket->setFrameStyle(QFrame::VLine | QFrame::Plain);
    bracket->setLineWidth(2);
    bracket->hide();
    pairBrackets_[pair] = bracket;
    // Pair p captions channels 2p and 2p+1, so pair 1 reads Channels 2/3.
    auto* label = new QLabel(tr("Channels %1/%2").arg(2 * pair).arg(2 * pair + 1), channelArea);
    label->setObjectName(QStringLiteral("CounterPair_%1").arg(pair));
    label->hide();
    pairLabels_[pair] = label;
  }

  // Its grid cell is set by PlaceChannelLists on each layout.
  setButton_ = new QPushButton(tr("&Set"), channelArea);
  setButton_->setObjectName("SettingParameter");
  Describe(*setButton_, tr("Keep the channel settings shown for this slot; the next download and EDS file use them"));
  connect(setButton_, &QPushButton::clicked, this, &ModuleConfigurationPanel::setRequested);

  // The width each module's longest item needs, as a list of this style draws it.
  QComboBox probe(channelArea);
  probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const ModelOptions& options : AllModelOptions()) {
    // An empty SlotRecord gives the module's default lists; only list 0's items are measured.
    const ChannelPanel panel = ntb::ShowChannelSettings(options.family, options.modelName, SlotRecord{});
    probe.clear();
    for (const std::string_view item : panel.lists[0].items) probe.addItem(CoreText(item));
    // A module whose channels run past kOneColumnLists (for example lastChannel 15, giving 16
    // lists) counts toward the two-column width, and the rest toward the one-column width.
    int& width = options.lastChannel + 1 > kOneColumnLists ? twoColumnListWidth_ : oneColumnListWidth_;
    width = std::max(width, probe.sizeHint().width());
  }
  // The area is as wide as the wider of the two arrangements, so the window
  // keeps its width whichever module is shown.
  PlaceChannelLists(static_cast<int>(kPanelChannels), false, true);
  int areaWidth = channelGrid_->minimumSize().width();
  // Hidden widgets take no room in a layout, so once this loop hides the lists past
  // kOneColumnLists the second measurement sees one column only.
  for (std::size_t ch = kOneColumnLists; ch < kPanelChannels; ++ch) {
    channelLabels_[ch]->hide();
    channelLists_[ch]->hide();
  }
  PlaceChannelLists(kOneColumnLists, false, true);
  areaWidth = std::max(areaWidth, channelGrid_->minimumSize().width());
  // With widest off the minimum widths drop back to zero, so from here on the lists size to their
  // own items.
  PlaceChannelLists(kOneColumnLists);
  channelArea->setMinimumWidth(areaWidth);

  auto* top = new QHBoxLayout;
  top->addWidget(moduleInfo_, 1);
  top->addWidget(channelModeFrame_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(channelArea);
  layout->addStretch();

  // Starts hidden with differential checked, so ShownChannelMode answers nothing until
  // ShowChannelMode runs.
  channelModeFrame_->hide();
  channelModeGroup_->button(0)->setChecked(true);
}

// The shown count is split over one or two columns and the row count is rounded up: 16 shown gives
// 2 columns of 8, while 10 shown gives 1 column of 10. Every widget is taken out and put back, so
// the call can be repeated for any module. Channel ch goes to row ch % rows, with its label in
// grid column (ch / rows) * 2 and its list just right of it, so lists past the shown count fall
// into later columns.
void ModuleConfigurationPanel::PlaceChannelLists(int shown, bool pairs, bool widest) {
  if (shown <= 0) return;  // nothing to show: the lists keep their places
  const int columns = shown > kOneColumnLists ? 2 : 1;
  const int rows = std::max(1, (shown + columns - 1) / columns);
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    channelGrid_->removeWidget(channelLabels_[ch]);
    channelGrid_->removeWidget(channelLists_[ch]);
  }
  for (std::size_t pair = 0; pair < pairLabels_.size(); ++pair) {
    channelGrid_->removeWidget(pairBrackets_[pair]);
    channelGrid_->removeWidget(pairLabels_[pair]);
  }
  channelGrid_->removeWidget(setButton_);
  // Pairs stand in one column (the counter modules have 8 channels): each
  // caption spans its two rows, right of the lists.
  if (pairs && columns == 1) {
    for (int pair = 0; pair < static_cast<int>(pairLabels_.size()) && 2 * pair < shown; ++pair) {
      channelGrid_->addWidget(pairBrackets_[static_cast<std::size_t>(pair)], 2 * pair, 2, 2, 1);
      channelGrid_->addWidget(pairLabels_[static_cast<std::size_t>(pair)], 2 * pair, 3, 2, 1);
    }
  }
  for (int ch = 0; ch < static_cast<int>(kPanelChannels); ++ch) {
    const int column = ch / rows * 2;
    channelGrid_->addWidget(channelLabels_[static_cast<std::size_t>(ch)], ch % rows, column);
    channelGrid_->addWidget(channelLists_[static_cast<std::size_t>(ch)], ch % rows, column + 1);
  }
  // The lists are as wide as their items need (`widest`: as the widest
  // module's need, to measure the area); columns past the used ones hold
  // only hidden lists and take no room.
  const int listWidth = !widest ? 0 : columns == 1 ? oneColumnListWidth_ : twoColumnListWidth_;
  // These are the columns the lists fill at this row count; with 10 rows, 16 lists need 2. Looping
  // also over the grid's older columns clears minimums that a wider earlier layout left behind.
  const int columnCount = (static_cast<int>(kPanelChannels) + rows - 1) / rows;
  for (int c = 0; c < std::max(columnCount, channelGrid_->columnCount() / 2); ++c)
    channelGrid_->setColumnMinimumWidth(c * 2 + 1, c < columns ? listWidth : 0);
  // The Set button sits in the row below the lists, right-aligned under the last used list column.
  channelGrid_->addWidget(setButton_, rows, columns * 2 - 1, Qt::AlignRight);
}

void ModuleConfigurationPanel::ShowSettingsOf(const SlotRecord& record) {
  // panel_ keeps this result, and SyncLists, Choose and RenderSlots all read it later.
  panel_ = ntb::ShowChannelSettings(record.family, record.modelName, record);
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    QComboBox* list = channelLists_[ch];
    // Blocked so that clearing and refilling emit no index changes.
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string_view item : panel_.lists[ch].items) list->addItem(CoreText(item));
    // The open list may be wider than the closed one: its items read in full there too.
    list->view()->setMinimumWidth(list->count() > 0 ? list->view()->sizeHintForColumn(0) +
                                                          2 * list->view()->frameWidth()
                                                    : 0);
  }
  // Lays out only as many rows as there are visible lists; a count of zero leaves the previous
  // layout, since PlaceChannelLists returns early.
  PlaceChannelLists(static_cast<int>(std::count_if(panel_.lists.begin(), panel_.lists.end(),
                                                   [](const ChannelList& l) { return l.visible(); })),
                    HasCounterPairs(panel_.modelName));
  // Selections are set after the items, because an index only means something once the list is
  // filled.
  SyncLists();
}

// Takes every list's selection from panel_ with signals blocked, so the shown state matches panel_
// without echoing a choice.
void ModuleConfigurationPanel::SyncLists() {
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    const QSignalBlocker block(channelLists_[ch]);
    channelLists_[ch]->setCurrentIndex(panel_.lists[ch].selected);
  }
}

void ModuleConfigurationPanel::Choose(int channel, int position) {
  // All lists are re-read rather than just this one, so what shows is whatever panel_.Choose
  // settled on.
  panel_.Choose(static_cast<std::size_t>(channel), position);
  SyncLists();
}

void ModuleConfigurationPanel::ShowChannelMode(std::uint8_t mode) {
  const QSignalBlocker block(channelModeGroup_);
  // Blocked so that showing a stored mode does not emit channelModeChosen; only 1 selects
  // single-ended, and any other value shows differential.
  channelModeGroup_->button(mode == 1 ? 1 : 0)->setChecked(true);
  channelModeFrame_->show();
}

void ModuleConfigurationPanel::HideChannelMode() { channelModeFrame_->hide(); }

std::optional<std::uint8_t> ModuleConfigurationPanel::ShownChannelMode() const {
  if (channelModeFrame_->isHidden()) return std::nullopt;
  // With no checked button the id is -1, which is reported as 0 like differential.
  return static_cast<std::uint8_t>(channelModeGroup_->checkedId() == 1 ? 1 : 0);
}

void ModuleConfigurationPanel::ClearModule() {
  channelModeFrame_->hide();
  moduleTypeText_->clear();
  channelNumberText_->clear();
}

void ModuleConfigurationPanel::RenderDevice(const SessionState& session) {
  // Module information shows only when the session is idle with a configuration loaded; when it
  // hides, the channel mode hides with it.
  const bool shown = !session.busy() && session.configurationLoaded();
  moduleInfo_->setVisible(shown);
  if (!shown) channelModeFrame_->hide();
}

void ModuleConfigurationPanel::RenderSlots(const SessionState& session) {
  const DeviceModel& model = session.model;
  const bool shown = !session.busy() && session.configurationLoaded();
  const int described = session.selection.described();
  if (shown && SlotSelectable(model, described)) {
    ShowModuleKinds(model.slots.at(static_cast<std::size_t>(described)));
  } else if (!shown || described >= kNoSlotSelected) {
    moduleTypeText_->clear();
    channelNumberText_->clear();
  }
  const SlotRecord* rec = SelectedRecord(session);
  const bool panelShown = shown && rec && rec->hasChannelPanel();
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    // Visibility comes from panel_, which only ShowSettingsOf and Choose change, so ShowSettingsOf
    // needs to have run for the selected record first.
    const bool visible = panelShown && panel_.lists[ch].visible();
    channelLists_[ch]->setVisible(visible);
    channelLabels_[ch]->setVisible(visible);
  }
  setButton_->setVisible(panelShown && panel_.setButtonShown);
  const bool pairsShown = panelShown && HasCounterPairs(panel_.modelName);
  for (std::size_t pair = 0; pair < pairLabels_.size(); ++pair) {
    // Pair p shows when its second list, 2p+1, is visible: pair 1 follows list 3.
    const bool pairShown = pairsShown && panel_.lists[2 * pair + 1].visible();
    pairBrackets_[pair]->setVisible(pairShown);
    pairLabels_[pair]->setVisible(pairShown);
  }
}

void ModuleConfigurationPanel::ShowModuleKinds(const SlotRecord& record) {
  QStringList kinds;
  // Each set bit adds its kind name, and the names are joined by '/'; flags 0b101 give names 0 and
  // 2. Bits past kModuleKindNames are ignored.
  for (std::size_t bit = 0; bit < kModuleKindNames.size(); ++bit)
    if (record.functionFlags & (1u << bit)) kinds << ToQString(kModuleKindNames[bit]);
  moduleTypeText_->setText(kinds.join('/'));
  channelNumberText_->setText(QString::number(record.channelCount));
}

void ModuleConfigurationPanel::SetIdle(bool idle) {
  // Disabling the mode frame as a whole also disables its two buttons.
  for (QWidget* control : std::initializer_list<QWidget*>{setButton_, channelModeFrame_}) control->setEnabled(idle);
  for (QComboBox* list : channelLists_) list->setEnabled(idle);
}

std::vector<QWidget*> ModuleConfigurationPanel::TabOrder() const {
  // The order is the two info boxes, the two mode buttons, every channel list, then Set.
  std::vector<QWidget*> order = {moduleTypeText_, channelNumberText_};
  for (int i = 0; i < 2; ++i) order.push_back(channelModeGroup_->button(i));
  for (QComboBox* list : channelLists_) order.push_back(list);
  order.push_back(setButton_);
  return order;
}

bool ModuleConfigurationPanel::eventFilter(QObject* watched, QEvent* event) {
  // Only focus entering a channel list is reported; the event always goes on to QGroupBox, so
  // nothing is swallowed.
  if (event->type() == QEvent::FocusIn &&
      std::find(channelLists_.begin(), channelLists_.end(), watched) != channelLists_.end())
    Q_EMIT channelListFocused();
  return QGroupBox::eventFilter(watched, event);
}

}  // namespace ntb::ui

/*
 * Runs a window-modal dialog that builds an offline device setting: a slot count, a CAN node ID
 * and baud rate, and a module model for each slot, chosen on a DeviceView drawing. Pressing a slot
 * with the left button starts editing it; Apply or Enter checks the text against OfflineModuleList
 * and writes it into both slotNames_ and the matching record of draft_. editing_, editSlot_ and
 * hoverSlot_ track the slot being edited and the slot being previewed; each is set to 8 when it is
 * cleared, and the guards compare it with kSlotButtons. Save Setting checks the node ID and baud
 * rate, stores draft_, emits settingSaved and closes. Closing without saving asks first.
 */
#include "ntb/ui/dialogs/offline_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ntb/config/offline_setup.h"
#include "ntb/ui/drawing/device_view.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ntb/ui/platform/window_placement.h"
#include "controls/panel_controls.h"

namespace ntb::ui {
namespace {

// Slot counts of the choices "1  Slot ", "2  Slot ", "4  Slot ".
constexpr std::array<int, 3> kSlotCounts = {1, 2, 4};

// The typed text goes into the message quoted, through %1.
QString NotAModelMessage(const QString& text) {
  return OfflineWindow::tr("\"%1\" is not a module model. Choose one from the list.").arg(text);
}

}  // namespace

OfflineWindow::OfflineWindow(MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), messages_(messages) {
  setObjectName("OfflineSetting");
  setWindowModality(Qt::WindowModal);
  setWindowTitle(tr("Off-line Setting"));
  // The dialog is deleted once a close is accepted, so closeEvent is its last chance to refuse.
  setAttribute(Qt::WA_DeleteOnClose);

  auto* slotSelect = new QGroupBox(tr("Slot Number"), this);
  slotSelect->setObjectName("SlotSelect");
  slotCountGroup_ = new QButtonGroup(this);
  auto* slotLayout = new QVBoxLayout(slotSelect);
  const std::array<const char*, 4> captions = {QT_TR_NOOP("&1  Slot "), QT_TR_NOOP("&2  Slot "), QT_TR_NOOP("&4  Slot "), QT_TR_NOOP("&8  Slot ")};
  for (int i = 0; i < 4; ++i) {
    auto* option = new QRadioButton(tr(captions[static_cast<std::size_t>(i)]), slotSelect);
    option->setObjectName(QStringLiteral("SlotNum_%1").arg(i));
    // The button id is the index into kSlotCounts; id 3 has no entry there, so ChooseSlotCount
    // would ignore it even if it were enabled.
    slotCountGroup_->addButton(option, i);
    slotLayout->addWidget(option);
  }
  // The device has at most four slots.
  slotCountGroup_->button(3)->setEnabled(false);
  slotCountGroup_->button(3)->setToolTip(tr("NTB-3x60 devices have at most four slots"));
  // idToggled fires for the button turned off as well as the one turned on; only the checked one
  // changes the count.
  connect(slotCountGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) ChooseSlotCount(id);
  });

  auto* state = new QGroupBox(tr("Hardware State"), this);
  state->setObjectName("CANParameterRegion");
  nodeId_ = new QLineEdit(state);
  nodeId_->setObjectName("CANNodeId");
  baudRate_ = new QComboBox(state);
  baudRate_->setObjectName("CANBaudrate");
  for (const std::string_view text : kBaudRateTexts) baudRate_->addItem(ToQString(text));
  // Index -1 leaves no baud rate chosen, and CheckOfflineSave receives -1 until the user picks
  // one.
  baudRate_->setCurrentIndex(-1);
  firmware_ = new QLineEdit(ToQString(kOfflineFirmwareText), state);
  firmware_->setObjectName("FirmwareVer");
  firmware_->setReadOnly(true);
  ShowReadOnly(*firmware_);
  auto* form = new QFormLayout(state);
  const std::array<std::pair<const char*, QWidget*>, 3> rows = {
      {{QT_TR_NOOP("&NODE ID "), nodeId_}, {QT_TR_NOOP("CAN &Baud rate"), baudRate_}, {QT_TR_NOOP("Firmware Version "), firmware_}}};
  for (const auto& [caption, field] : rows) {
    auto* label = new QLabel(tr(caption), state);
    label->setBuddy(field);
    form->addRow(label, field);
  }

  situation_ = new QGroupBox(tr("CANopen Device Situation"), this);
  situation_->setObjectName("Frame2");
  situation_->setMouseTracking(true);
  // Lets a pointer over the group box, outside the drawing, clear the slot preview (see
  // eventFilter).
  situation_->installEventFilter(this);
  view_ = new DeviceView(situation_);
  for (int slot = 0; slot < kSlotButtons; ++slot)
    Describe(*view_->slotButton(slot), tr("Choose the module for this slot; it shows the module chosen"));
  connect(view_, &DeviceView::slotPressed, this, &OfflineWindow::OnSlotPressed);
  connect(view_, &DeviceView::slotHovered, this, &OfflineWindow::OnSlotHovered);
  connect(view_, &DeviceView::backgroundHovered, this, &OfflineWindow::OnBackgroundHovered);
  moduleSelect_ = new QComboBox(situation_);
  moduleSelect_->setObjectName("ModuleSelect");
  moduleSelect_->setEditable(true);
  // Typed text is never added to the list; OnApplyModule decides whether it is a model.
  moduleSelect_->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string_view name : OfflineModuleList()) moduleSelect_->addItem(ToQString(name));
  moduleSelect_->setMinimumContentsLength(10);
  moduleSelect_->setAccessibleName(tr("Module"));
  // Keeping the size while hidden stops the row from shifting when ShowModuleChoice hides the list
  // and its caption.
  QSizePolicy keep = moduleSelect_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  moduleSelect_->setSizePolicy(keep);
  // Not Alt+A: that is About in the main window.
  apply_ = new QPushButton(tr("App&ly Module"), situation_);
  apply_->setObjectName("SettingParameter");
  connect(apply_, &QPushButton::clicked, this, &OfflineWindow::OnApplyModule);
  // Enter in the Module box applies what was typed to the slot.
  connect(moduleSelect_->lineEdit(), &QLineEdit::returnPressed, this, &OfflineWindow::OnApplyModule);
  auto* moduleRow = new QHBoxLayout;
  moduleLabel_ = new QLabel(tr("&Module:"), situation_);
  moduleLabel_->setObjectName("ModuleLabel");
  moduleLabel_->setBuddy(moduleSelect_);
  QSizePolicy keepLabel = moduleLabel_->sizePolicy();
  keepLabel.setRetainSizeWhenHidden(true);
  moduleLabel_->setSizePolicy(keepLabel);
  moduleRow->addWidget(moduleLabel_);
  moduleRow->addWidget(moduleSelect_, 1);
  moduleRow->addWidget(apply_);
  auto* situationLayout = new QVBoxLayout(situation_);
  situationLayout->addWidget(view_, 1);
  situationLayout->addLayout(moduleRow);

  save_ = new QPushButton(tr("&Save Setting"), this);
  save_->setObjectName("SetExit");
  connect(save_, &QPushButton::clicked, this, &OfflineWindow::OnSaveSetting);
  // "Save Setting" replaces the loaded configuration and closes the window: it
  // takes an explicit press. Enter in a box presses no button.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    // QDialog makes push buttons auto-default, which would turn the focused button into the Enter
    // target; both flags are cleared. This runs after apply_ and save_ exist, so it reaches every
    // push button.
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  auto* left = new QVBoxLayout;
  left->addWidget(slotSelect);
  left->addWidget(state);
  left->addStretch();
  left->addWidget(save_);
  auto* layout = new QHBoxLayout(ScrollingContent(*this));
  layout->addLayout(left);
  layout->addWidget(situation_, 1);

  // The window's load: one slot, nothing assigned.
  draft_.ResetSlots(0);
  ShowModuleChoice(false);
  // Checking button 0 fires idToggled, which runs ChooseSlotCount(0). The direct call that follows
  // returns early once the view reports one slot.
  slotCountGroup_->button(0)->setChecked(true);
  ChooseSlotCount(0);
  // This overrides the 8 that ChooseSlotCount set. No slot button is checked and editing_ is
  // false, so OnApplyModule and ModuleTypedNotApplied still do nothing.
  editSlot_ = 0;
}

void OfflineWindow::ChooseSlotCount(int index) {
  if (index < 0 || index >= static_cast<int>(kSlotCounts.size())) return;
  const int count = kSlotCounts[static_cast<std::size_t>(index)];
  // Choosing the count already shown keeps every assigned module. Any other count clears them all.
  if (view_->pictureSlotCount() == count) return;
  ShowModuleChoice(false);
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    // Every name is reset, even for hidden slots. For example, "2  Slot " (index 1) gives count 2,
    // so buttons 0 and 1 show "None" and the rest are hidden.
    slotNames_[static_cast<std::size_t>(slot)] = "None";
    QToolButton* button = view_->slotButton(slot);
    button->setChecked(false);
    view_->SetHighlighted(slot, false);
    button->setVisible(slot < count);
    view_->modelLabel(slot)->hide();
  }
  view_->marker()->hide();
  view_->ShowPicture(count);
  draft_.ResetSlots(static_cast<std::uint8_t>(count));
  RenderModuleNames();
  // A new slot count ends the editing of a slot.
  editing_ = false;
  editSlot_ = 8;
  hoverSlot_ = 8;
}

void OfflineWindow::RenderModuleNames() {
  // A filled slot shows its module on its face; an empty one shows nothing.
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    // Slots past the end of draft_.slots get an empty name on their face.
    view_->SetModuleName(slot, i < draft_.slots.size() ? QString::fromStdString(draft_.slots[i].modelName) : QString());
  }
}

void OfflineWindow::ShowModuleChoice(bool shown) {
  // The caption goes with its list: no "Module:" beside an empty place.
  moduleSelect_->setVisible(shown);
  moduleLabel_->setVisible(shown);
}

void OfflineWindow::ShowSlotName(int slot) {
  QLabel* label = view_->modelLabel(slot);
  // Shows the slot's name in the band above it and moves the marker under it.
  label->setText(QString::fromStdString(slotNames_[static_cast<std::size_t>(slot)]));
  label->show();
  view_->MoveMarkerTo(slot);
  view_->marker()->show();
}

void OfflineWindow::StopEditing() {
  editing_ = false;
  ShowModuleChoice(false);
  // Unchecks and unhighlights the edited slot; any text typed for it is dropped.
  if (editSlot_ < kSlotButtons) {
    view_->slotButton(editSlot_)->setChecked(false);
    view_->SetHighlighted(editSlot_, false);
  }
  editSlot_ = 8;
}

void OfflineWindow::OnSlotPressed(int slot, int button) {
  // Presses on slots beyond the current count are ignored.
  if (slot >= draft_.slotCount) return;
  // Leaving the slot being edited applies the module typed for it first.
  if (ModuleTypedNotApplied() && !OnApplyModule()) return;
  // DeviceView reports the left button as 1. Any other button ends editing.
  if (button != 1) {
    StopEditing();
    return;
  }
  // The list shows the slot's module ("None" when empty): Apply at once keeps it.
  // A model the list does not offer (typed) stands as typed.
  const QString module = QString::fromStdString(slotNames_[static_cast<std::size_t>(slot)]);
  if (const int position = moduleSelect_->findText(module); position >= 0)
    moduleSelect_->setCurrentIndex(position);
  else
    moduleSelect_->setEditText(module);
  editing_ = true;
  // The slot edited before loses its check, highlight and name label.
  if (editSlot_ < kSlotButtons && editSlot_ != slot) {
    view_->slotButton(editSlot_)->setChecked(false);
    view_->SetHighlighted(editSlot_, false);
    view_->modelLabel(editSlot_)->hide();
  }
  if (hoverSlot_ < kSlotButtons && hoverSlot_ != slot) view_->modelLabel(hoverSlot_)->hide();
  ShowSlotName(slot);
  view_->slotButton(slot)->setChecked(true);
  view_->SetHighlighted(slot, true);
  editSlot_ = slot;
  hoverSlot_ = slot;
  ShowModuleChoice(true);
  // The list's text is selected: what the user types next replaces "None".
  moduleSelect_->setFocus();
  moduleSelect_->lineEdit()->selectAll();
}

void OfflineWindow::OnSlotHovered(int slot) {
  // A preview only: the keyboard focus stays where the user is typing.
  if (editing_ || slot >= draft_.slotCount) return;
  view_->marker()->show();
  // Over the same slot, only the marker is shown again.
  if (slot == hoverSlot_) return;
  if (hoverSlot_ < kSlotButtons) {
    view_->SetHighlighted(hoverSlot_, false);
    view_->modelLabel(hoverSlot_)->hide();
  }
  ShowSlotName(slot);
  hoverSlot_ = slot;
}

void OfflineWindow::OnBackgroundHovered() {
  // Nothing is done while editing or when no slot is previewed. Otherwise the preview label is
  // hidden and every slot is unhighlighted.
  if (editing_ || hoverSlot_ >= kSlotButtons) return;
  view_->modelLabel(hoverSlot_)->hide();
  for (int slot = 0; slot < kSlotButtons; ++slot) view_->SetHighlighted(slot, false);
  hoverSlot_ = 8;
}

bool OfflineWindow::OnApplyModule() {
  // Returns false without a message when no slot is being edited, for example on a second Enter
  // after an apply.
  if (editSlot_ >= kSlotButtons || !view_->slotButton(editSlot_)->isChecked()) return false;
  const QString text = moduleSelect_->currentText().trimmed();
  // "None" is accepted and empties the slot; "  None " counts, because the text is trimmed first.
  if (!IsOfflineModel(text.toStdString()) && text != "None") {
    // A typed text that is not a model changes nothing.
    messages_.Show(this, MessageKind::Warning, ToQString(kProgramTitle), NotAModelMessage(text));
    return false;
  }
  for (int slot = 0; slot < kSlotButtons; ++slot) view_->slotButton(slot)->setChecked(false);
  view_->SetHighlighted(editSlot_, false);
  slotNames_[static_cast<std::size_t>(editSlot_)] = text.toStdString();
  ShowModuleChoice(false);
  // Fills the draft record of the slot from the model name, so draft_ and slotNames_ agree.
  SetUpRecordFromModelName(draft_.slots[static_cast<std::size_t>(editSlot_)], text.toStdString());
  RenderModuleNames();
  // The name label and marker stay on the applied slot after editing ends.
  ShowSlotName(editSlot_);
  editing_ = false;
  return true;
}

bool OfflineWindow::ModuleTypedNotApplied() const {
  if (!editing_ || editSlot_ >= kSlotButtons) return false;
  // Compares the trimmed text with the slot's stored name. A list left showing the slot's own
  // module gives false.
  return moduleSelect_->currentText().trimmed().toStdString() != slotNames_[static_cast<std::size_t>(editSlot_)];
}

void OfflineWindow::OnSaveSetting() {
  // A module typed for the slot being edited is applied, not lost; a text
  // that is no model is told and nothing is saved.
  if (ModuleTypedNotApplied() && !OnApplyModule()) return;
  // Gets the node ID on success, or an error code that CoreText turns into the warning.
  const auto nodeId = CheckOfflineSave(nodeId_->text().toStdString(), baudRate_->currentIndex());
  if (!nodeId) {
    messages_.Show(this, MessageKind::Warning, UiText(kWarningTitle), CoreText(nodeId.error()));
    return;
  }
  // The baud index has passed CheckOfflineSave, so it is cast only after that check.
  SaveOfflineSetting(draft_, *nodeId, static_cast<std::uint8_t>(baudRate_->currentIndex()));
  // Set before close() so that closeEvent does not ask.
  saved_ = true;
  Q_EMIT settingSaved(draft_);
  close();
}

// Escape goes through close(), so closeEvent's question applies rather than QDialog's plain hide.
void OfflineWindow::reject() { close(); }

// Closes without the question; closedUnsaved is not emitted on this path.
void OfflineWindow::CloseWithoutAsking() {
  closeWithoutAsking_ = true;
  close();
}

void OfflineWindow::closeEvent(QCloseEvent* event) {
  if (!saved_ && !closeWithoutAsking_) {
    // Cancel ignores the event: the window stays open with its draft.
    if (!messages_.Ask(this, UiText(kOfflineCloseTitle), UiText(kOfflineCloseQuestion),
                       QuestionButtons::OkCancel)) {
      event->ignore();
      return;
    }
    // closedUnsaved is emitted only after the user has confirmed.
    closeWithoutAsking_ = true;  // asked once: going back on-line closes nothing twice
    Q_EMIT closedUnsaved();
  }
  event->accept();
}

bool OfflineWindow::eventFilter(QObject* watched, QEvent* event) {
  // The drawing takes moves over itself, so these events come from the group box margin around it.
  if (watched == situation_ && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
    if (!editing_ && hoverSlot_ < kSlotButtons) OnBackgroundHovered();
  }
  // The event always goes on to QDialog; the filter never consumes it.
  return QDialog::eventFilter(watched, event);
}

}  // namespace ntb::ui

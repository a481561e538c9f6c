#pragma once
// The device drawn as a picture with one button per slot over it, each filled
// slot's face showing its module name, the name label of the slot pointed at
// above its button and the marker (Shape1) under the
// slot being pointed at or clicked. The main window and the off-line window
// both use it. Pictures T4000_1, T4000_2 and T4000_3 show the devices with 4,
// 2 and 1 slots; at most one is visible. The view only draws and reports the
// pointer; what a hover or a click means is the window's business.

#include <QWidget>
#include <array>

class QLabel;
class QToolButton;
class QFrame;

namespace ntb::ui {

class ChangeMark;

inline constexpr int kSlotButtons = 4;

// The font one point smaller than `font`: the drawing's texts are never smaller.
QFont SmallFont(const QFont& font);

// One of the device pictures: an outline of the controller with its numbered
// slot bays.
class DevicePicture : public QWidget {
  Q_OBJECT

 public:
  // Where the parts of the drawing and its texts go at the widget's size, in
  // its coordinates; the text rectangles are the boxes the texts take.
  struct Layout {
    double unit = 0;  // the width of a slot bay's face
    QRectF body;
    QRectF controller;
    QRectF productText;
    QRectF canConnector;
    QRectF canText;
    std::array<QRectF, 4> faces{};      // the slot buttons' places
    std::array<QRectF, 4> bays{};
    std::array<QRectF, 4> markers{};    // the marker under each slot
    std::array<QRectF, 4> slotTexts{};  // "Slot N"
    std::array<QRectF, 4> names{};      // the band for the module name over each slot
    QFont textFont;                     // "Slot N", "CAN"
    QFont nameFont;                     // the product and module names
  };

  DevicePicture(int slotCount, QWidget* parent);
  int slotCount() const { return slotCount_; }
  Layout ComputeLayout() const;
  // Where slot `slot`'s module face sits, in this widget's coordinates.
  QRect SlotRect(int slot) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The module names a slot may show.
  static QStringList ModuleNames();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The bay width at which every text fits its place in the small font.
  double MinimumUnit() const;
  int slotCount_;
};

class DeviceView : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceView(QWidget* parent = nullptr);

  // Shows the picture for 4, 2 or 1 slots; any other count hides all three.
  void ShowPicture(int slotCount);
  // The slot count of the picture shown, 0 for none.
  int pictureSlotCount() const { return shownSlots_; }

  QToolButton* slotButton(int slot) const { return buttons_.at(static_cast<std::size_t>(slot)); }
  QLabel* modelLabel(int slot) const { return labels_.at(static_cast<std::size_t>(slot)); }
  QFrame* marker() const { return marker_; }
  // The picture shown, or the 4-slot one the controls stand on while none is.
  DevicePicture* shownPicture() const { return ShownPicture(); }

  // The module name slot `slot`'s face shows (empty: none), in the name font
  // of the drawing, smaller or elided where the face is narrow.
  void SetModuleName(int slot, const QString& name);
  QString moduleName(int slot) const { return moduleNames_.at(static_cast<std::size_t>(slot)); }

  // A light grey face, or the highlighted one of the slot in use.
  void SetHighlighted(int slot, bool highlighted);
  // The mark of a change not downloaded or saved on slot `slot`'s face.
  void SetChangeMarked(int slot, bool marked);
  QWidget* changeMark(int slot) const;
  // Moves the marker under `slot` (it keeps its visibility).
  void MoveMarkerTo(int slot);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  // The pointer moved over slot button `slot`.
  void slotHovered(int slot);
  // A mouse button was pressed on slot button `slot`: 1 for the left button,
  // 2 for any other; the space key counts as the left button.
  void slotPressed(int slot, int button);
  // The second press of a double-click on slot button `slot` (the first one
  // came as slotPressed).
  void slotDoubleClicked(int slot, int button);
  // The pointer moved over the picture or the space around it.
  void backgroundHovered();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void PlaceSlotControls();
  DevicePicture* ShownPicture() const;
  // Writes slot `slot`'s module name on its face as it fits there.
  void FitModuleName(int slot, const QFont& font);

  std::array<DevicePicture*, 3> pictures_{};  // for 4, 2 and 1 slots
  std::array<QToolButton*, kSlotButtons> buttons_{};
  std::array<QLabel*, kSlotButtons> labels_{};
  std::array<ChangeMark*, kSlotButtons> changeMarks_{};
  std::array<QString, kSlotButtons> moduleNames_{};  // as the window rendered them
  QFrame* marker_ = nullptr;
  int markerSlot_ = 0;
  int shownSlots_ = 0;
  // The last mouse press on a slot button, to know the second one of a double-click.
  struct Press {
    int slot = -1;
    int button = 0;
    quint64 timestamp = 0;
  } lastPress_;
};

}  // namespace ntb::ui

#pragma once
// The mark on a slot of the device drawing whose record holds a change that
// is neither downloaded nor saved: a small orange disc with a white star at
// the top right corner of the slot's face.

#include <QWidget>

namespace ntb::ui {

class ChangeMark : public QWidget {
  Q_OBJECT

 public:
  explicit ChangeMark(QWidget* parent);
  // Puts the mark on the corner of `face`, sized for the drawing's `unit`.
  void PlaceOn(const QRectF& face, double unit);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ntb::ui

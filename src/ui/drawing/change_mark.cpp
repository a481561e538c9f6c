#include "drawing/change_mark.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ntb::ui {

ChangeMark::ChangeMark(QWidget* parent) : QWidget(parent) {
  // The slot under it takes every click.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void ChangeMark::PlaceOn(const QRectF& face, double unit) {
  // Over the corner, half outside the face: it never hides the face's text.
  const double size = std::max(10.0, unit * 0.3);
  setGeometry(QRectF(face.right() - size * 0.6, face.top() - size * 0.4, size, size).toRect());
  raise();
}

void ChangeMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Fixed colours: the drawing keeps its own in a dark palette too.
  const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(Qt::white, std::max(1.0, disc.width() * 0.08)));
  p.setBrush(QColor(0xE0, 0x6A, 0x00));
  p.drawEllipse(disc);
  // A six-pointed star of three strokes.
  p.setPen(QPen(Qt::white, std::max(1.5, disc.width() * 0.12), Qt::SolidLine, Qt::RoundCap));
  const QPointF centre = disc.center();
  const double arm = disc.width() * 0.28;
  for (int i = 0; i < 3; ++i) {
    const double angle = std::numbers::pi / 2 + i * std::numbers::pi / 3;
    const QPointF d(std::cos(angle) * arm, std::sin(angle) * arm);
    p.drawLine(centre - d, centre + d);
  }
}

}  // namespace ntb::ui

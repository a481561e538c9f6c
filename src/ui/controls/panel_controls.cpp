/*
 * Small shared helpers for panel controls: they keep a hidden control's room in its layout, make
 * and style read-only line edits, give one text as both tooltip and accessible description, and
 * tighten nested layouts. ReadOnlyBox calls ShowReadOnly, so a box made there both refuses edits
 * and looks it.
 */
#include "controls/panel_controls.h"

#include <QLayout>
#include <QLineEdit>
#include <QSizePolicy>
#include <QString>
#include <QWidget>
#include <algorithm>

namespace ntb::ui {

void KeepPlaceWhenHidden(QWidget* widget) {
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget->setSizePolicy(policy);
}

QLineEdit* ReadOnlyBox(const char* objectName, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(objectName);
  box->setReadOnly(true);
  ShowReadOnly(*box);
  return box;
}

void ShowReadOnly(QLineEdit& box) {
  QPalette palette = box.palette();
  // Painting the edit area with the window brush is the whole read-only look; the box stays
  // focusable and its text readable.
  palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
  box.setPalette(palette);
}

void Describe(QWidget& control, const QString& text) {
  control.setToolTip(text);
  control.setAccessibleDescription(text);
}

void CompactLayouts(QWidget& area, int pixels) {
  for (QLayout* layout : area.findChildren<QLayout*>()) {
    const QMargins margins = layout->contentsMargins();
    // A margin is only ever lowered: with pixels 4, margins 9, 9, 9, 0 become 4, 4, 4, 0.
    layout->setContentsMargins(std::min(margins.left(), pixels), std::min(margins.top(), pixels),
                               std::min(margins.right(), pixels), std::min(margins.bottom(), pixels));
    if (layout->spacing() > pixels) layout->setSpacing(pixels);
  }
}

}  // namespace ntb::ui

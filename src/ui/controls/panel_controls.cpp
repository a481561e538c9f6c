#include "controls/panel_controls.h"

#include <QLineEdit>
#include <QSizePolicy>
#include <QString>
#include <QWidget>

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
  palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
  box.setPalette(palette);
}

void Describe(QWidget& control, const QString& text) {
  control.setToolTip(text);
  control.setAccessibleDescription(text);
}

}  // namespace ntb::ui

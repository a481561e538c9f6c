#pragma once
// The user guide shipped with the program (docs/user-guide.md, built into it
// with its pictures), shown in a dialog beside the main window.

#include <QDialog>

class QTextBrowser;

namespace ntb::ui {

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent);

  // Shows the guide from its start, or at the section with `heading`.
  void ShowSection(const QString& heading = {});
  QTextBrowser* browser() const { return browser_; }

 protected:
  // Fits the pictures to the text's width whenever the view changes size.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTextBrowser* browser_;
};

// The heading of the guide's keyboard section.
inline constexpr const char* kKeyboardSection = "Keyboard shortcuts";

}  // namespace ntb::ui

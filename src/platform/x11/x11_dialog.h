// The version dialog: a QDialog laid out from the program's model, created hidden so that the
// program can read its outer size (window manager frame included) and centre it.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace wisplet::platform::x11 {

class X11Platform;

// The dialog window itself: Enter presses the default button, Esc does nothing, the title
// bar's close button closes it when the model allows it. Each control's widget carries the
// control's name ("Label2(0)") as its object name.
class ModelDialog : public QDialog {
 public:
  ModelDialog(const DialogModel& model, double twipsPerPixel);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Line {
    QLine line;
    QColor colour;
    int thickness;
  };
  std::vector<Line> lines_;
  bool closeButton_;
};

class X11Dialog : public Dialog {
 public:
  X11Dialog(X11Platform& platform, const DialogModel& model);
  ~X11Dialog() override;
  float OuterWidth() override;
  float OuterHeight() override;
  void SetLeft(float twips) override { left_ = twips; }
  void SetTop(float twips) override { top_ = twips; }
  void ShowModal() override;

  QDialog& Widget() { return *dialog_; }

 private:
  X11Platform& platform_;
  std::unique_ptr<ModelDialog> dialog_;
  std::array<int, 4> frame_{};  // left, right, top, bottom pixels
  float left_ = 0, top_ = 0;
};

}  // namespace wisplet::platform::x11

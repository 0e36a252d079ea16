#pragma once
// The window surface the globe's frames are copied onto: a native OpenGL window inside the 3D view,
// so a frame reaches the screen without a trip through main memory. Mouse and key events go on to
// the view that hosts it; a newly exposed surface asks the view for a frame.

#include <QPointer>
#include <QWindow>

#include <functional>

class QWidget;

namespace zm {

class GlobeSurface : public QWindow {
 public:
  GlobeSurface(QWidget* eventTarget, std::function<void()> exposed);

 protected:
  bool event(QEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;

 private:
  QPointer<QWidget> target_;
  std::function<void()> exposed_;
};

}  // namespace zm

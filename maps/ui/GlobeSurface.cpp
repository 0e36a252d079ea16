/*
 * Passes mouse, wheel and key events on to the hosting view and asks for a frame when the native
 * window is exposed; other events keep QWindow's own handling.
 */
#include "maps/ui/GlobeSurface.h"

#include "maps/globe/SceneLibrary.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSurfaceFormat>
#include <QWidget>

namespace zm {

GlobeSurface::GlobeSurface(QWidget* eventTarget, std::function<void()> exposed)
    : target_(eventTarget), exposed_(std::move(exposed)) {
  setSurfaceType(QSurface::OpenGLSurface);
  setFormat(q3SurfaceFormat());
}

bool GlobeSurface::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
      // The surface fills the view, so window positions are the view's own.
      if (target_) return QCoreApplication::sendEvent(target_, event);
      return false;
    default:
      return QWindow::event(event);
  }
}

void GlobeSurface::exposeEvent(QExposeEvent*) {
  // An expose event also arrives when the window stops being visible, so isExposed decides whether
  // a frame is worth asking for.
  if (isExposed() && exposed_) exposed_();
}

}  // namespace zm

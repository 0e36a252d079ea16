/*
 * Moves one map view at a time out of its tab page into a frameless top-level window and back
 * again. Going full screen builds a fresh window, remembers the moved view in shown_ and switches
 * the two menu items over; going back hides the window first, returns the view to the page it came
 * from and selects its tab. Whether the map is full screen is read from the window's visibility,
 * not from a flag, so a request to go back does nothing once the window is hidden.
 */
#include "maps/ui/FullScreenMap.h"

#include "platform/dispatch.h"
#include "platform/log.h"

#include <QAction>
#include <QKeyEvent>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zm {

FullScreenWindow::FullScreenWindow(std::function<void()> escape)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), escape_(std::move(escape)) {
  setObjectName("fullScreenWindow");
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The map views take Escape for themselves; the window's shortcut sees it first.
  auto* escapeItem = new QAction(this);
  escapeItem->setShortcut(QKeySequence(Qt::Key_Escape));
  escapeItem->setShortcutContext(Qt::WindowShortcut);
  connect(escapeItem, &QAction::triggered, this, [this] {
    if (escape_) escape_();
  });
  addAction(escapeItem);
}

void FullScreenWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (escape_) escape_();
    return;
  }
  QWidget::keyPressEvent(event);
}

FullScreenMap::FullScreenMap(QWidget* mainWindow, QTabWidget* tabs, MapPage page2D, MapPage page3D)
    : mainWindow_(mainWindow), tabs_(tabs), page2D_(std::move(page2D)), page3D_(std::move(page3D)) {}

FullScreenMap::~FullScreenMap() {
  if (window_ && shown_) wantsNormalScreen();
  delete window_;
}

void FullScreenMap::setActions(QAction* fullScreenItem, QAction* normalScreenItem) {
  fullScreenItem_ = fullScreenItem;
  normalScreenItem_ = normalScreenItem;
  if (fullScreenItem_) fullScreenItem_->setEnabled(!fullScreenWindowVisible());
  if (normalScreenItem_) normalScreenItem_->setEnabled(fullScreenWindowVisible());
}

bool FullScreenMap::fullScreenWindowVisible() const { return window_ && window_->isVisible(); }

QScreen* FullScreenMap::mapScreen() const {
  if (fullScreenWindowVisible()) return window_->screen();
  return mainWindow_ ? mainWindow_->screen() : nullptr;
}

// Index 0 and the stretch of 1 put the view above whatever else the page's layout holds, such as
// an options strip, so a returned map takes its old place and the spare height. The explicit show
// is needed because setParent hides a widget.
void FullScreenMap::moveInto(QWidget* view, QWidget* container) {
  if (!view || !container) return;
  if (QWidget* old = view->parentWidget())
    if (old->layout()) old->layout()->removeWidget(view);
  view->setParent(container);
  if (auto* box = qobject_cast<QBoxLayout*>(container->layout())) box->insertWidget(0, view, 1);
  else if (container->layout()) container->layout()->addWidget(view);
  view->show();
}

void FullScreenMap::wantsFullScreen() {
  if (!mainWindow_) return;
  QScreen* screen = mainWindow_->screen();
  if (captureDisplay && !captureDisplay(screen)) return;  // refused: everything stays as it was
  // The view now shown goes back to its page first, since deleting the window below would delete
  // its child view with it.
  if (fullScreenWindowVisible()) wantsNormalScreen();

  delete window_;
  window_ = new FullScreenWindow([this] {
    // Queued: the view that took the key is moved out of the window.
    mainQueue().post([w = QPointer<FullScreenWindow>(window_), this] {
      // By the time this runs another full-screen request may have replaced the window; a key
      // press from the earlier one is then dropped.
      if (w && w == window_) wantsNormalScreen();
    });
  });
  if (screen) {
    window_->setScreen(screen);
    window_->setGeometry(screen->geometry());
  }
  const bool dark = darkWindows && darkWindows();
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
  window_->setPalette(palette);
  window_->setAutoFillBackground(true);

  const long tab = mapTab ? mapTab() : 0;
  shown_ = tab != 0 ? page3D_.view : page2D_.view;
  moveInto(shown_, window_);
  window_->showFullScreen();
  window_->raise();
  window_->activateWindow();
  if (shown_) shown_->setFocus();
  if (fullScreenItem_) fullScreenItem_->setEnabled(false);
  if (normalScreenItem_) normalScreenItem_->setEnabled(true);
}

void FullScreenMap::wantsNormalScreen() {
  if (!fullScreenWindowVisible()) return;
  window_->hide();
  if (releaseDisplays && !releaseDisplays()) logLine("Couldn't release the display(s)!");
  // Back into its own tab, whichever tab is selected now.
  if (shown_) moveInto(shown_, shown_ == page3D_.view ? page3D_.page : page2D_.page);
  shown_ = nullptr;
  if (tabs_ && tabs_->count() > 1) {
    const long tab = mapTab ? mapTab() : tabs_->currentIndex();
    const int current = tab == 0 ? 0 : 1;
    // Going to the other tab and back makes currentChanged fire even when the map's tab is already
    // selected. A mapTab of 0 ends on 0 by way of 1, another value ends on 1 by way of 0.
    tabs_->setCurrentIndex(current == 0 ? 1 : 0);
    tabs_->setCurrentIndex(current);
  }
  if (fullScreenItem_) fullScreenItem_->setEnabled(true);
  if (normalScreenItem_) normalScreenItem_->setEnabled(false);
}

}  // namespace zm

#pragma once
// What the shell's services show in the preferences window: the gateway's and the speech switches,
// the voice menu, and the site pane's saved locations and site fields. The composition's host
// provides it and forwards to the pages once they are placed; before that, and once they are gone,
// there is nothing to show.

namespace zm {

class ServiceViewsPort {
 public:
  virtual ~ServiceViewsPort() = default;

  // The gateway was switched on or off elsewhere (an announcement found its port closed): both
  // gateway switches show it. From any queue; the views follow on the main queue.
  virtual void showGatewaySwitch(bool on) = 0;
  // The Speech menu item changed the speech setting: the preferences' speech switch shows it. From
  // any queue; the views follow on the main queue.
  virtual void showSpeechSwitch(bool on) = 0;
  // The synthesizer was set up with the stored voice: the voice menu shows the voices and selects it.
  virtual void showVoices() = 0;
  // A saved location became the site, before the settings are saved: the site fields show it, so
  // that the save keeps it.
  virtual void siteChosen() = 0;
  // The location list or its selection changed: the pop-up refills, and once start-up is complete
  // the site fields show the site.
  virtual void locationsChanged() = 0;
};

}  // namespace zm

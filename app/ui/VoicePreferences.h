#pragma once
// The voice page of the preferences: the voice the announcements are spoken with. The menu lists
// the display names of the voices present; choosing one stores its identifier under
// "selected_voice", creates the synthesizer with it and speaks a sample.

#include "platform/speech.h"

#include <QList>
#include <QWidget>

#include <functional>

class QComboBox;

namespace zm {

class ShellServices;

class VoicePreferences : public QWidget {
 public:
  using VoiceList = std::function<QList<VoiceInfo>()>;
  // voices: the voices present (the platform's when empty).
  explicit VoicePreferences(ShellServices& services, VoiceList voices = {}, QWidget* parent = nullptr);

  // setUpSpeech's menu part: the display names, with the stored voice (else the default one) selected.
  void fillVoicesPopUp();
  // voicesPopUpChanged:
  void voicesPopUpChanged();

  QComboBox* voicesPopUp() const { return voicesPopUp_; }

 private:
  ShellServices& services_;
  VoiceList voices_;
  QComboBox* voicesPopUp_;
};

}  // namespace zm

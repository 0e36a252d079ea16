/*
 * Shows a one-row form whose combo box mirrors the voices returned by a callable, and hands the
 * user's choice to ShellServices. The constructor fills the box, and a later refill runs the
 * callable and reads the stored setting afresh, so no copy of either is kept here.
 */
#include "app/ui/VoicePreferences.h"

#include "shell/SettingsLimits.h"
#include "shell/AppShell.h"
#include "shell/ShellServices.h"
#include "platform/defaults.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

namespace zm {

VoicePreferences::VoicePreferences(ShellServices& services, VoiceList voices, QWidget* parent)
    : QWidget(parent), services_(services), voices_(std::move(voices)) {
  setObjectName("voicePreferences");
  if (!voices_) voices_ = [] { return Speech::availableVoices(); };
  auto* form = new QFormLayout(this);
  voicesPopUp_ = new QComboBox(this);
  voicesPopUp_->setObjectName("voicesPopUp");
  form->addRow(tr("Voice:"), voicesPopUp_);
  connect(voicesPopUp_, &QComboBox::activated, this, [this] { voicesPopUpChanged(); });
  fillVoicesPopUp();
}

void VoicePreferences::fillVoicesPopUp() {
  // The connected signal, activated, fires for user choices only; the blocker keeps the index
  // changes of clearing and refilling from other listeners.
  const QSignalBlocker block(voicesPopUp_);
  voicesPopUp_->clear();
  QString selected = textSetting(services_.core.defaults, "selected_voice");
  if (selected.isEmpty()) selected = Speech::defaultVoiceIdentifier();
  int selectedIndex = -1;
  for (const VoiceInfo& voice : voices_()) {
    if (voice.identifier.isEmpty() || voice.name.isEmpty()) continue;
    voicesPopUp_->addItem(voice.name, voice.identifier);
    // The index counts added items, so skipped voices do not shift it, and the first of duplicate
    // identifiers wins.
    if (voice.identifier == selected && selectedIndex < 0) selectedIndex = voicesPopUp_->count() - 1;
  }
  // Adding to an empty box selects its first item; -1 undoes that when the wanted voice is absent.
  voicesPopUp_->setCurrentIndex(selectedIndex);
}

void VoicePreferences::voicesPopUpChanged() {
  // Looks the title up among the voices present, stores the identifier and speaks a sample.
  services_.voicesPopUpChanged(voicesPopUp_->currentText());
}

}  // namespace zm

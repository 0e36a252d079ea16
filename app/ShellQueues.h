#pragma once
// The shell's serial queues, created in the order and with the labels the program has always used.

#include "platform/dispatch/SerialQueue.h"

namespace zm {

struct ShellQueues {
  SerialQueue speech{"com.brambleworks.zmfc_speech_queue"};
  SerialQueue throb{"com.brambleworks.zmfc_throb_queue"};
  SerialQueue sunCalculations{"com.brambleworks.zmfc_sun_calculations_queue"};
  SerialQueue satCalculations{"com.brambleworks.zmfc_sat_calculations_queue"};
  SerialQueue tuneRadio{"com.brambleworks.zmfc_tune_radio_queue"};
  SerialQueue moveRotors{"com.brambleworks.zmfc_move_rotors_queue"};
  SerialQueue shutdown{"com.brambleworks.zmfc_shutdown_queue"};
  SerialQueue download{"com.brambleworks.zmfc_download_queue"};
  SerialQueue gateway{"com.brambleworks.zm_gatedway_queue"};
  SerialQueue heartBeat{"com.brambleworks.zm_heart_beat_queue"};
  SerialQueue sun{"com.brambleworks.zm_sun_queue"};
  SerialQueue rotor{"com.brambleworks.zm_rotor_queue"};
  SerialQueue sat{"com.brambleworks.zm_sat_queue"};
  SerialQueue map{"com.brambleworks.zm_map_queue"};
  SerialQueue predictions{"com.brambleworks.zm_predictions_queue"};
  SerialQueue maintenance{"com.brambleworks.zm_maintenance_queue"};

  // Waits until everything posted to the queues so far has run.
  void drainAll() {
    for (SerialQueue* q : {&speech, &throb, &sunCalculations, &satCalculations, &tuneRadio, &moveRotors, &shutdown,
                           &download, &gateway, &heartBeat, &sun, &rotor, &sat, &map, &predictions, &maintenance})
      q->drain();
  }
};

}  // namespace zm

#pragma once
// One capability record per radio model, indexed by the radio driver number (the index of the
// radio model menu). The generic tuning layer branches on these records, never on model numbers.

#include <QString>

#include <cstdint>

namespace zm {

enum class RadioFamily {
  YaesuBinary,   // five-byte binary CAT
  YaesuText,     // two-letter commands ended by ';'
  IcomCiv,
  KenwoodText,
  ReceiverText,  // the receivers' own text commands
  Udp,           // UDP report, not a serial radio
  Sdr,           // the SDR program, not a serial radio
};

enum class ToneTable { None, Tones50, Kenwood };

struct RadioModel {
  int driver;
  const char* title;       // the radio model menu's title
  RadioFamily family;
  bool tenHzRounding;      // truncate to Hz, then round to a multiple of 10 Hz
  bool comparesUplink;     // send-on-change compares (and stores) the uplink too
  bool tunesUplink;        // the body sends the uplink (receivers do not)
  long long maxHz;         // largest frequency the model's command format can carry
  ToneTable tones;
  float sMeterScale;       // raw S-meter units to 0..20; 0 when the model has no squelch read
  double dialThresholdMHz; // smallest dial move taken over; 0 when the dial cannot be read
};

inline constexpr int kRadioDriverCount = 24;
inline constexpr int kRadioDriverUdp = 22;
inline constexpr int kRadioDriverSdr = 23;

// The model of a driver number, nullptr outside 0..23.
const RadioModel* radioModel(int driver);
QString radioModelTitle(int driver);
// The driver number of a menu title, -1 when unknown.
int radioDriverForTitle(const QString& title);
// Serial radios are every driver but the UDP radio and the SDR program.
bool radioIsSerial(int driver);

// The three capability tables of the preferences and the poll; an index outside a table is "no".
bool radioCanReadSMeter(int driver);
bool radioCanReadTuningDial(int driver);
bool radioCanFilterUplink(int driver);

// The S-meter value 0..20 of a raw reading (the product truncated toward zero).
int radioScaledSMeter(int driver, int32_t raw);

// Bands shared by the band checks of the drivers: 0 up to 30 MHz, 1 from 144 to below 430,
// 2 from 430 to below 500, 3 above 500 MHz; -1 for anything else.
int radioBand(double mhz);

}  // namespace zm

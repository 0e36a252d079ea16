#pragma once
// Report datagrams of the station programs: the received text, the key lookup and the field
// updates per report type, over a plain record of what the window shows.

#include <QString>

#include <cstddef>

namespace zm {

// The port the station programs broadcast their reports to.
inline constexpr int kReportPort = 9932;
// Longer datagrams are cut to this many bytes.
inline constexpr std::size_t kReceiveBufferBytes = 1024;

// The window's sixteen fields, the transmit field's colour and the report part of the last text.
struct ReportFields {
  QString machine;
  QString packet_type;
  QString msg_number;
  QString rx_frequency;
  QString tx_frequency;
  QString az_degrees;
  QString el_degrees;
  QString band;
  QString mode;
  QString upmode;
  QString power;
  QString logged;
  QString dxcc;
  QString call;
  QString comment;
  QString statusField;

  bool txFrequencyGrey = false;  // black otherwise
  QString theMessage;            // from the "[" to the end
};

// "<address>:<port> msg:<bytes>": the bytes up to the first NUL (at most `length`), read as UTF-8.
QString receivedText(const QString& senderAddress, int port, const char* bytes, std::size_t length);

// The value after the first occurrence of `key` in `theMessage`, up to the next "," (else the next
// "]", else the end); empty for an empty or absent key. Blanks are kept.
QString parseForToken(const QString& theMessage, const QString& key);

// The leading decimal number of a text (leading blanks skipped); 0 when there is none.
double numericValue(const QString& text);

// Shows one received text: status, number, machine, type and the fields of the report's type.
void messsageReceived(ReportFields& fields, const QString& text);

// One line naming every field with its value quoted (control characters escaped), for the log.
QString describeFields(const ReportFields& fields);

}  // namespace zm

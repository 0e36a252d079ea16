#pragma once
// The station's UDP broadcast reports, on port 9932 unless the setting "udp_report_port" names
// another: one datagram per report, "%08lld %@ [%@]" with the packet number, the computer's name and
// the report text.

#include <QString>

#include <cstdint>

namespace zm {

inline constexpr int kReportPortUdp = 9932;
inline constexpr const char* kReportPortKey = "udp_report_port";

// The port reports go to: the setting when it holds a port number (1-65535), else 9932 (a bad value
// is logged).
int reportPort();

// Sends one report; failures are logged and the report dropped (the next one retries).
// Returns whether the datagram went out.
bool sendBroadcastPacket(const QString& report, bool verbose);

// Closes the socket; the next datagram is number 1 again.
void closeUdpPort();

// A numeric IPv4 or IPv6 address.
bool isValidIpAddress(const QString& text);

// Chooses the interface for the broadcasts (first running, broadcast-capable, non-loopback IPv4
// interface; the setting "broadcast_ip_address" overrides its broadcast address) and sets the address
// that reports go to.
bool getNetInterface(QString* address, QString* mask, QString* broadcast, bool verbose);

// The broadcast address in use (empty until an interface was found), and a way to set it directly.
QString broadcastIp();
void setBroadcastIp(const QString& address);

// Packets sent since the socket was last opened.
int64_t broadcastPacketCount();

// The computer's name as it goes into the datagrams.
QString computerName();

// Report texts.
QString newSatelliteStatusReport(const QString& satName, const QString& channelName);
QString azElRotorReport(double azimuth, double elevation, const QString& satName);
QString azElRotorStatusReport(const QString& status);
QString satRadioReport(double downlinkMhz, const QString& downlinkMode, double uplinkMhz, const QString& uplinkMode,
                       const QString& satName, const QString& tone, const QString& ctone, bool showHz);

// The last rotor position reported, for the movement filter of the rotor report.
struct RotorReportState {
  double lastRequestedAzimuth = -1;
  double lastRequestedElevation = -1;
};

// Sends the rotor report when the filter lets it through (or ignoreFilter); true when it was sent,
// so that the caller flashes the rotor light.
bool udpAzElRotorFiltered(RotorReportState& state, double azimuth, double elevation, double filter, bool ignoreFilter,
                          const QString& satName, bool verbose);

}  // namespace zm

#pragma once
// Serial port discovery: the list of serial devices (from udev's view of sysfs), stable links with
// fixed names ("/bw_sym_ic_9700") for known radios and USB serial adapters, and hot-plug
// notifications. Everything here runs on the main thread.

#include "platform/dispatch/ReadSource.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct udev;
struct udev_monitor;

namespace zm {

// One USB device with a serial interface.
struct USBSerialDevice {
  QString serialNumber;
  QString deviceName;  // product name
  QString bsdName;     // the tty's name ("ttyUSB0")
  QString vendorName;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t releaseId = 0;
  QString devicePath;  // "/dev/ttyUSB0": the link target
};

// One entry of a port pop-up.
struct SerialPortItem {
  QString title;
  bool styled = false;  // a stable link or a virtual port: drawn small, italic, truncated at the head
};

// Prefix of every stable link name.
inline constexpr const char* kSymlinkPrefix = "/bw_sym_";

// The folder of the stable links, private to the user: for an administrator (the one test of
// hasAdminPrivileges) the runtime folder "$XDG_RUNTIME_DIR/zelmora" when there is one, else "~/tmp".
QString symlinkPath();
// Makes the links folder when it is missing; false (logged) when it is not a private folder of the
// user's, a link to a folder included. No link is made in such a folder.
bool ensureSymlinkFolder();
// The link name for a device ("/bw_sym_ic_9700"), or nothing (unknown chips and vendors are logged).
std::optional<QString> symlinkNameFor(const USBSerialDevice& device);

// Creates folder + name -> destination, replacing what was there. True when the link exists after.
bool createSymlinkFor(const QString& destinationPath, const QString& linkName);
// Removes a path containing "/bw_sym_" (anything else is left alone).
void removeSymLink(const QString& path);
// Removes every stable link of the link folder.
void cleanUpSymlinks();
// Rebuilds the links from scratch for the USB serial devices present now, in the links folder (made
// when missing). Returns the links made.
QStringList updateSymLinks();

// The serial devices present now ("/dev/ttyUSB0", ...), logged when `log` is set.
QStringList serialDevicePaths(bool log = false);
// The USB devices with a serial interface present now.
std::vector<USBSerialDevice> scanUSBSerialDevices();
// True when path is a stable link whose target is a present serial device.
bool validSerialSymlink(const QString& path);

// Items of a port pop-up: serial devices, then live stable links, then the virtual ports of the
// setting "bw_virtual_serial_port" (comma separated, trimmed, empties skipped). With `log` set each
// is also logged.
std::vector<SerialPortItem> findPorts(const QString& virtualPortSetting, bool log);
// The title to select in a refilled pop-up: the saved one when still present, else the first.
QString selectSavedTitle(const std::vector<SerialPortItem>& items, const QString& savedTitle);

// Text of a device-framework return code for log lines (kept for the stored logs' format).
QString getIOReturnText(uint32_t code);

// Hot-plug: follows serial devices coming and going (udev monitor on the main queue).
class SerialDeviceNotification {
 public:
  // added is true for a new device; path is its device node.
  using Handler = std::function<void(bool added, const QString& path)>;
  SerialDeviceNotification() = default;
  ~SerialDeviceNotification();
  SerialDeviceNotification(const SerialDeviceNotification&) = delete;
  SerialDeviceNotification& operator=(const SerialDeviceNotification&) = delete;

  // False (logged) when the notifications cannot be set up.
  bool startSerialDeviceNotification(Handler handler);
  void stopSerialDeviceNotification();
  bool running() const { return source_ != nullptr; }

 private:
  void deviceEvent();

  struct udev* udev_ = nullptr;
  struct udev_monitor* monitor_ = nullptr;
  std::shared_ptr<ReadSource> source_;
  Handler handler_;
};

}  // namespace zm

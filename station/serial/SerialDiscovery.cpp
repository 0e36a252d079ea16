/*
 * Finds serial ports through udev and gives known USB radios and adapters fixed link names.
 * updateSymLinks clears the old links, scans the USB devices, derives a name from vendor, product
 * and serial number, and makes the new links. findPorts offers the device nodes, then the links
 * that still lead to a device, then the configured virtual ports, so its links are only as fresh
 * as the last updateSymLinks run. The folder on disk is the state these two share, and both use it
 * only while it is private. SerialDeviceNotification reports ttys that come and go on the main
 * queue and leaves any rescan to its handler.
 */
#include "station/serial/SerialDiscovery.h"

#include "platform/PrivateFolder.h"
#include "platform/account.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QDir>

#include <libudev.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace zm {

namespace {

// The bytes are a temporary: constData() of the result is valid only until the end of the
// statement that calls this.
QByteArray u8(const QString& s) { return s.toUtf8(); }

// A null device and a missing attribute both give an empty string, so callers cannot tell them
// from a blank value.
QString attr(struct udev_device* d, const char* name) {
  const char* v = d ? udev_device_get_sysattr_value(d, name) : nullptr;
  return v ? QString::fromUtf8(v).trimmed() : QString();
}

// Sysfs writes the ids as bare hex digits: "10c4" gives 0x10C4. Text that does not parse gives 0.
uint16_t hexAttr(struct udev_device* d, const char* name) {
  bool ok = false;
  const uint v = attr(d, name).toUInt(&ok, 16);
  return ok ? static_cast<uint16_t>(v) : 0;
}

// A tty that stands for a real serial port: it has a device node and hardware behind it. The legacy
// 8250 ports the kernel always lists are skipped unless a UART was found at them.
bool isSerialPort(struct udev_device* tty) {
  if (!udev_device_get_devnode(tty)) return false;
  // The parent belongs to the tty device and is not unreferenced here. Virtual consoles have no
  // parent, which is what drops them.
  struct udev_device* parent = udev_device_get_parent(tty);
  if (!parent) return false;
  const char* driver = udev_device_get_driver(parent);
  if (driver && std::strcmp(driver, "serial8250") == 0) {
    // Type 0 is the kernel's value for a port without a detected UART; a missing type is treated
    // the same way.
    const QString type = attr(tty, "type");
    return !type.isEmpty() && type != QLatin1String("0");
  }
  return true;
}

// Calls fn for every serial tty present.
template <typename Fn>
void forEachSerialTty(Fn fn) {
  struct udev* u = udev_new();
  if (!u) {
    logLine("findPorts:udev_new failed");
    return;
  }
  struct udev_enumerate* e = udev_enumerate_new(u);
  udev_enumerate_add_match_subsystem(e, "tty");
  udev_enumerate_scan_devices(e);
  struct udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
    // The entry's name is a sysfs path. The device can be gone since the scan, and then this is
    // null.
    struct udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
    if (!d) continue;
    // fn only borrows the device: its reference is dropped on the next line, so fn has to copy the
    // strings it keeps.
    if (isSerialPort(d)) fn(d);
    udev_device_unref(d);
  }
  udev_enumerate_unref(e);
  udev_unref(u);
}

// Text longer than the width stays whole; a caller that needs a strict column shortens it first.
QString padded(const QString& s, int width) { return s.leftJustified(width, ' ', false); }

}  // namespace

QString symlinkPath() {
  // The machine's shared temporary folder would let any account plant or swap a link there under one
  // of our fixed names: an administrator's links go to the private runtime folder instead.
  if (hasAdminPrivileges()) {
    const QString runtime = paths::runtimeFolder();
    // Without a runtime folder an administrator also ends up with the tmp folder under home.
    if (!runtime.isEmpty()) return runtime;
  }
  return paths::home() + QStringLiteral("/tmp");
}

bool ensureSymlinkFolder() { return paths::ensurePrivateFolder(symlinkPath()); }

// No value means that the device gets no link, either because it is known and not wanted or
// because its ids are unknown, which is logged. Model names in the serial number are tested before
// the general rule, so a serial containing "IC-7300" gives the suffix "ic_7300", while "0001"
// becomes the suffix itself.
std::optional<QString> symlinkNameFor(const USBSerialDevice& d) {
  const QString& s = d.serialNumber;
  // The suffix is decoded as UTF-8, which is why serial numbers are passed through u8.
  const auto name = [](const char* suffix) { return std::optional<QString>(QString::fromLatin1(kSymlinkPrefix) + suffix); };
  switch (d.vendorId) {
    case 0x10C4:
    case 0x0424:
    case 0x0451:
      if (d.productId == 0xEA60) {
        // The other port must get no name: both would claim the same link, and createSymlinkFor
        // lets the last one win.
        if (s.contains(QLatin1String("IC-7610"))) return s.endsWith('A') ? name("ic_7610") : std::nullopt;
        if (s.contains(QLatin1String("IC-7600"))) return name("ic_7600");
        if (s.contains(QLatin1String("IC-7300"))) return name("ic_7300");
        // These radios have two ports; the one whose serial number ends in A is the CAT port.
        if (s.contains(QLatin1String("IC-7100"))) return s.endsWith('A') ? name("ic_7100") : std::nullopt;
        if (s.contains(QLatin1String("IC-9100"))) return s.endsWith('A') ? name("ic_9100") : std::nullopt;
        if (s.contains(QLatin1String("IC-9700"))) return s.endsWith('A') ? name("ic_9700") : std::nullopt;
        // Adapters without a serial number share this one name, so with two of them attached the
        // link leads to the one handled last.
        if (s.isEmpty()) return name("cp_2102");
        return name(u8(s).constData());
      }
      if (d.productId == 0xEA70) return s.isEmpty() ? name("cp_2105") : name(u8(s).constData());
      // These products are passed over without the log line for unknown chips.
      if (d.productId == 0x2512 || d.productId == 0x2422 || d.productId == 0x2046) return std::nullopt;
      logf("Unknown Silicon Labs manufactured chip, productid:%04x", d.productId);
      return std::nullopt;
    case 0x0C26:
      if (d.productId == 0x0036) return s.contains(QLatin1String("IC-705")) ? name("ic_705") : std::nullopt;
      if (d.productId == 0x004A) return s.contains(QLatin1String("IC-7760")) ? name("ic_7760") : std::nullopt;
      // This model shares its link name with the IC-7300 above; with both attached, the later one
      // takes the link.
      if (d.productId == 0x0052) return s.contains(QLatin1String("IC-7300MK2")) ? name("ic_7300") : std::nullopt;
      logf("Unknown Icom manufactured chip, productid:%04x", d.productId);
      return std::nullopt;
    // These vendors get no link, as in the default case; they are listed to keep them out of the
    // unknown vendor log.
    case 0x2109:
    case 0x2192:
    case 0x0403:
    case 0x2886:
    case 0x043E:
    case 0x05AC:
    case 0x05E3:
    case 0x1A86:
    case 0x26AA:
      return std::nullopt;
    default:
      logf("Unknown Vendor vId:%04x", d.vendorId);
      return std::nullopt;
  }
}

// linkName is appended to the folder as it stands, so it has to bring its own leading slash; the
// check skips that first character and refuses any further one. A serial number such as "a/b"
// therefore gets no link. An existing link of the same name is replaced.
bool createSymlinkFor(const QString& destinationPath, const QString& linkName) {
  // A serial number is outside input: it names a file in the link folder and nothing else.
  if (linkName.mid(1).contains('/') || linkName.contains(QLatin1String("..")) || linkName.contains(QChar(0))) {
    logf("createNewSymlinkFor:failed for %s, error: %s", u8(destinationPath).constData(), "invalid link name");
    return false;
  }
  if (!ensureSymlinkFolder()) {
    logf("createNewSymlinkFor:failed for %s, error: %s", u8(destinationPath).constData(), "the links folder is not private");
    return false;
  }
  const QString path = symlinkPath() + linkName;
  const QByteArray p = path.toLocal8Bit();
  struct stat st {};
  // symlink fails when the name exists, so an old link has to go first. Something other than a
  // link is left in place by removeSymLink, and the call below then fails and logs the reason.
  if (::lstat(p.constData(), &st) == 0) removeSymLink(path);
  if (::symlink(destinationPath.toLocal8Bit().constData(), p.constData()) != 0) {
    logf("createNewSymlinkFor:failed for %s, error: %s", u8(destinationPath).constData(), std::strerror(errno));
    return false;
  }
  logf("createNewSymlinkFor: %s linked to %s", u8(destinationPath).constData(), p.constData());
  return true;
}

// Paths without the link prefix are ignored silently, which lets cleanUpSymlinks pass in every
// entry of the folder.
void removeSymLink(const QString& path) {
  if (path.isEmpty() || !path.contains(QLatin1String(kSymlinkPrefix))) return;
  const QByteArray p = path.toLocal8Bit();
  // Only links are ours to remove; unlink never follows them.
  struct stat st {};
  // A missing file passes this test on purpose of the order: unlink then fails too and supplies
  // the error text for the log.
  if (::lstat(p.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    logf("removeSymLink: %s not removed", p.constData());
    logf("removeSymLink:Error: %s", "not a symbolic link");
    return;
  }
  if (::unlink(p.constData()) == 0) {
    logf("removeSymLink:removed: %s", p.constData());
  } else {
    logf("removeSymLink: %s not removed", p.constData());
    logf("removeSymLink:Error: %s", std::strerror(errno));
  }
}

void cleanUpSymlinks() {
  const QString folder = symlinkPath();
  struct stat st {};
  if (::lstat(folder.toLocal8Bit().constData(), &st) != 0) {
    logf("cleanUpSymlinks:pathTo_Folder:[%s] Error: %s", u8(folder).constData(), "no such folder");
    return;
  }
  // Nothing is removed through a link or in a folder that others may write into.
  if (!paths::isPrivateFolder(folder)) {
    logf("cleanUpSymlinks:pathTo_Folder:[%s] Error: %s", u8(folder).constData(), "not a private folder");
    return;
  }
  // QDir::System is needed because links to device nodes and broken links count as system entries;
  // without it the list would leave out the very links to be removed.
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& e : entries) removeSymLink(folder + QLatin1Char('/') + e);
}

// The result is sorted as text, so /dev/ttyUSB10 comes before /dev/ttyUSB2; the log lines appear
// in udev's order.
QStringList serialDevicePaths(bool log) {
  QStringList paths;
  forEachSerialTty([&](struct udev_device* d) {
    const QString node = QString::fromUtf8(udev_device_get_devnode(d));
    paths.append(node);
    if (log) logf("findPorts: %s: %s", "IOCalloutDevice", u8(node).constData());
  });
  paths.sort();
  return paths;
}

std::vector<USBSerialDevice> scanUSBSerialDevices() {
  // One entry per USB device: a later port of the same device replaces an earlier one.
  std::map<QString, USBSerialDevice> byDevice;
  std::map<QString, int> cp2105Count;
  std::map<QString, int> cp2102nCount;
  forEachSerialTty([&](struct udev_device* tty) {
    // The ids and the serial number sit on the USB device, not on its interfaces, hence the search
    // up to "usb_device". Built-in ports have no such ancestor and are skipped. The result belongs
    // to tty and needs no unref.
    struct udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
    if (!usb) return;
    USBSerialDevice d;
    d.serialNumber = attr(usb, "serial");
    d.deviceName = attr(usb, "product");
    d.vendorName = attr(usb, "manufacturer");
    d.vendorId = hexAttr(usb, "idVendor");
    d.productId = hexAttr(usb, "idProduct");
    d.releaseId = hexAttr(usb, "bcdDevice");
    d.bsdName = QString::fromUtf8(udev_device_get_sysname(tty));
    d.devicePath = QString::fromUtf8(udev_device_get_devnode(tty));
    // The sysfs path tells apart two adapters that carry the same or no serial number, and it is
    // the same for all ports of one device.
    const QString key = QString::fromUtf8(udev_device_get_syspath(usb));
    const auto note = [&](std::map<QString, int>& counts, const char* kind) {
      // Logs when the count reaches exactly 2, so once per device even if more ports follow.
      if (++counts[key] == 2) {
        logf("createSessionDictionary:%s is a %s second port sn:%s vendor:%s productName:%s productID:%04x",
             u8(d.bsdName).constData(), kind, u8(d.serialNumber).constData(), u8(d.vendorName).constData(),
             u8(d.deviceName).constData(), d.productId);
      }
    };
    if (d.deviceName.contains(QLatin1String("CP2105"))) note(cp2105Count, "CP2105");
    if (d.deviceName.contains(QLatin1String("CP2102N"))) note(cp2102nCount, "CP2102N");
    auto it = byDevice.find(key);
    // The greater name wins whatever order udev lists the ports in: ttyUSB1 replaces ttyUSB0, and
    // ttyUSB0 does not replace ttyUSB1. The names are compared as text.
    if (it == byDevice.end() || d.bsdName > it->second.bsdName) byDevice[key] = d;
  });
  std::vector<USBSerialDevice> out;
  for (auto& [key, d] : byDevice)
    if (!d.bsdName.isEmpty()) out.push_back(d);
  return out;
}

// Rebuilds the links from nothing, so an unplugged device leaves none behind. The cleaning has to
// come before the creation, or it would remove the new links. Returns the full paths of the links
// made.
QStringList updateSymLinks() {
  // The result can be ignored: createSymlinkFor checks the folder again and refuses to link when
  // it is not private.
  ensureSymlinkFolder();
  cleanUpSymlinks();
  logLine("-------------------------------------------------------------------------");
  const std::vector<USBSerialDevice> devices = scanUSBSerialDevices();
  QStringList made;
  for (const USBSerialDevice& d : devices) {
    logf("updateSymLinks: bsdName:%s vId:%04x %s pId:%04x relId:%04x sn:%s dName:%s",
         u8(padded(d.bsdName, 22)).constData(), d.vendorId, u8(padded(d.vendorName.left(16), 16)).constData(),
         d.productId, d.releaseId, u8(padded(d.serialNumber, 14)).constData(), u8(d.deviceName).constData());
    const auto link = symlinkNameFor(d);
    // A device without a name or with a failed link is still in the log above; it is just not in
    // the returned list.
    if (link && createSymlinkFor(d.devicePath, *link)) made.append(symlinkPath() + *link);
  }
  logf("updateSymLinks:new method:%s", "YES");
  logf(devices.size() == 1 ? "updateSymLinks:%d USB Serial Device with bsdName/kIOTTYDevice"
                           : "updateSymLinks:%d USB Serial Devices with bsdName/kIOTTYDevice",
       static_cast<int>(devices.size()));
  return made;
}

// True only for a symbolic link whose target has a serial device name and exists now. A plain file
// or a device node at the path gives false.
bool validSerialSymlink(const QString& path) {
  const QByteArray p = path.toLocal8Bit();
  struct stat st {};
  if (::lstat(p.constData(), &st) != 0) {
    logf("validSerialSymlink:attributesOfItemAtPath: error: %s", std::strerror(errno));
    return false;
  }
  if (!S_ISLNK(st.st_mode)) return false;
  char target[4096];
  // readlink adds no terminator, so one byte is held back for the one written below.
  const ssize_t n = ::readlink(p.constData(), target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  // /dev/ttyUSB0 passes, a target under /dev/serial does not. The prefixes also ensure an absolute
  // target, so the stat below does not depend on the working directory.
  const bool serialTarget = std::strncmp(target, "/dev/cu", 7) == 0 || std::strncmp(target, "/dev/tty", 8) == 0;
  // A link whose device was unplugged leads nowhere (the target is looked at by its own name).
  struct stat dev {};
  return serialTarget && ::stat(target, &dev) == 0;
}

// The order of the three groups matters: selectSavedTitle falls back to the first item, which is a
// device node whenever one is present. The flag is false for device nodes and true for links and
// virtual ports.
std::vector<SerialPortItem> findPorts(const QString& virtualPortSetting, bool log) {
  std::vector<SerialPortItem> items;
  for (const QString& path : serialDevicePaths(log)) items.push_back({path, false});

  const QString folder = symlinkPath();
  // Links are offered only from the private folder they were made in.
  const QStringList entries =
      paths::isPrivateFolder(folder)
          ? QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
          : QStringList();
  for (const QString& e : entries) {
    const QString path = folder + QLatin1Char('/') + e;
    // The folder can hold other files, so the prefix is checked before the link is read.
    if (!path.contains(QLatin1String(kSymlinkPrefix)) || !validSerialSymlink(path)) continue;
    items.push_back({path, true});
    if (log) {
      char target[4096];
      const ssize_t n = ::readlink(path.toLocal8Bit().constData(), target, sizeof target - 1);
      // A failed readlink gives an empty text here instead of leftover bytes.
      target[n > 0 ? n : 0] = '\0';
      logf("findPorts: %s: %s symlink:%s", "IOCalloutDevice", target, u8(path).constData());
    }
  }

  // The setting is a comma-separated list; blanks around a name and empty parts are dropped, so
  // "a, ,b" gives two items. The names are not checked for existence.
  for (const QString& raw : virtualPortSetting.split(',')) {
    const QString name = raw.trimmed();
    if (name.isEmpty()) continue;
    items.push_back({name, true});
    if (log) logf("findPorts: %s: %s", "bw_virtual_serial_port", u8(name).constData());
  }
  return items;
}

// Titles are compared exactly. A saved port that is not present is replaced by the first item, and
// an empty list gives an empty string.
QString selectSavedTitle(const std::vector<SerialPortItem>& items, const QString& savedTitle) {
  for (const SerialPortItem& i : items)
    if (i.title == savedTitle) return savedTitle;
  return items.empty() ? QString() : items.front().title;
}

// Splits the code into 6 bits of system, 12 of subsystem and 14 of error. 0xE00002BC gives 0x38, 0
// and 0x2BC, which reads "IOKit Common: general error".
QString getIOReturnText(uint32_t code) {
  if (code == 0) return QStringLiteral("OK");
  const uint32_t sys = (code >> 26) & 0x3F;
  const uint32_t sub = (code >> 14) & 0xFFF;
  const uint32_t err = code & 0x3FFF;
  // Values missing from the tables stay readable as hex with at least four digits: 0x2cb gives
  // "unknown(0x02cb)".
  const auto unknown = [](uint32_t v) { return QStringLiteral("unknown(0x%1)").arg(v, 4, 16, QLatin1Char('0')); };
  const QString system = sys == 0x38 ? QStringLiteral("IOKit") : unknown(sys);
  static const std::map<uint32_t, const char*> subsystems = {
      {0, "Common"},     {1, "USB"},        {2, "Firewire"},         {4, "Storage"},     {5, "Graphics"},
      {6, "Networking"}, {8, "Bluetooth"},  {9, "PMU"},              {10, "ACPI"},       {11, "SMBUS"},
      {12, "AHCI"},      {13, "Power Management"}, {14, "HID System"}, {16, "SCSI"},   {29, "Thunderbolt"},
      {69, "Audio/Video"}, {327, "HSIC"},   {372, "SDIO"},           {520, "WLAN"},      {4094, "Vendor-specific"},
      {4095, "Reserved"}};
  static const std::map<uint32_t, const char*> codes = {
      {1, "invalid"},
      {0x2bc, "general error"}, {0x2bd, "can't allocate memory"}, {0x2be, "resource shortage"},
      {0x2bf, "error during IPC"}, {0x2c0, "no such device"}, {0x2c1, "privilege violation"},
      {0x2c2, "invalid argument"}, {0x2c3, "device read locked"}, {0x2c4, "device write locked"},
      {0x2c5, "exclusive access and device already open"}, {0x2c6, "sent/received messages had different msg_id"},
      {0x2c7, "unsupported function"}, {0x2c8, "misc. VM failure"}, {0x2c9, "internal error"},
      {0x2ca, "general I/O error"}, {0x2cc, "can't acquire lock"}, {0x2cd, "device not open"},
      {0x2ce, "read not supported"}, {0x2cf, "write not supported"}, {0x2d0, "alignment error"},
      {0x2d1, "media error"}, {0x2d2, "device(s) still open"}, {0x2d3, "rld failure"}, {0x2d4, "DMA failure"},
      {0x2d5, "device busy"}, {0x2d6, "I/O Timeout"}, {0x2d7, "device offline"}, {0x2d8, "not ready"},
      {0x2d9, "device not attached"}, {0x2da, "no DMA channels left"}, {0x2db, "no space for data "},
      {0x2dd, "port already exists"}, {0x2de, "can't wire down physical memory"}, {0x2df, "no interrupt attached"},
      {0x2e0, "no DMA frames enqueued"}, {0x2e1, "oversized msg received on interrupt port"},
      {0x2e2, "not permitted"}, {0x2e3, "no power to device"}, {0x2e4, "media not present"},
      {0x2e5, "edia not formatted"}, {0x2e6, "no such mode"}, {0x2e7, "data underrun"}, {0x2e8, "data overrun"},
      {0x2e9, "the device is not working properly"}, {0x2ea, "a completion routine is required"},
      {0x2eb, "operation aborted"}, {0x2ec, "bus bandwidth would be exceeded"}, {0x2ed, "device not responding"},
      {0x2ee, "isochronous I/O request for distant past"}, {0x2ef, "isochronous I/O request for distant future"},
      {0x2f0, "data was not found"}};
  const auto s = subsystems.find(sub);
  const auto c = codes.find(err);
  return QStringLiteral("%1 %2: %3")
      .arg(system, s != subsystems.end() ? QString::fromLatin1(s->second) : unknown(sub),
           c != codes.end() ? QString::fromLatin1(c->second) : unknown(err));
}

// The read source's callback holds a bare this, so it has to be cancelled before the object goes.
SerialDeviceNotification::~SerialDeviceNotification() { stopSerialDeviceNotification(); }

// A second call ends the running watch first and replaces the handler. After a failure nothing
// stays open, because each error path goes through the stop method or has nothing to release.
bool SerialDeviceNotification::startSerialDeviceNotification(Handler handler) {
  stopSerialDeviceNotification();
  udev_ = udev_new();
  if (!udev_) {
    logLine("startSerialDeviceNotification:udev_new failed");
    return false;
  }
  // "udev" delivers events after the udev rules have run, when the node has its final name and
  // permissions; the kernel's own events come earlier.
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  // The filter has to be set before receiving is enabled, or events of other subsystems could
  // already be queued.
  if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    logLine("startSerialDeviceNotification:udev monitor failed");
    stopSerialDeviceNotification();
    return false;
  }
  handler_ = std::move(handler);
  // The descriptor remains the monitor's property; the source only watches it.
  source_ = ReadSource::create(udev_monitor_get_fd(monitor_), mainQueue(), [this] { deviceEvent(); });
  if (!source_) {
    logLine("startSerialDeviceNotification:read source failed");
    stopSerialDeviceNotification();
    return false;
  }
  return true;
}

// The source is cancelled before the monitor is released, because that release closes the
// descriptor being watched. Null members are skipped and the pointers are cleared, so this also
// serves a half-finished start and repeated calls.
void SerialDeviceNotification::stopSerialDeviceNotification() {
  if (source_) {
    source_->cancel();
    source_.reset();
  }
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
  monitor_ = nullptr;
  udev_ = nullptr;
}

void SerialDeviceNotification::deviceEvent() {
  // Covers a callback that runs after the watch has been stopped.
  if (!monitor_) return;
  struct udev_device* d;
  // One wake-up can stand for several devices, so the queue is read until it is empty.
  while ((d = udev_monitor_receive_device(monitor_)) != nullptr) {
    const char* action = udev_device_get_action(d);
    const char* node = udev_device_get_devnode(d);
    const bool added = action && std::strcmp(action, "add") == 0;
    const bool removed = action && std::strcmp(action, "remove") == 0;
    // Other actions, such as "change", are ignored. isSerialPort is not asked here, so a tty that
    // serialDevicePaths leaves out can still be reported.
    if ((added || removed) && node) {
      // The node text belongs to d, so it is copied before the device is released.
      const QString path = QString::fromUtf8(node);
      logf("portsChanged: %s %s", u8(path).constData(), added ? "Added." : "Removed.");
      if (handler_) handler_(added, path);
    }
    udev_device_unref(d);
  }
}

}  // namespace zm

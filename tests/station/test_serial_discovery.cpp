// Serial port discovery: the stable link rules, link creation and clean-up in the link folder, the
// port list (live links only, virtual ports trimmed), and, under an umockdev testbed of USB serial
// adapters, the device scan, the links made for them and the hot-plug notification.

#include "station/serial/SerialDiscovery.h"

#include "app/Composition.h"
#include "platform/account.h"
#include "platform/defaults.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPreferences.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/process.h"

#include "../support/LogCapture.h"
#include "../support/SelfProcess.h"
#include "../support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QComboBox>
#include <QFile>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace zm {
namespace {

bool isLink(const QString& path) {
  struct stat st {};
  return ::lstat(path.toLocal8Bit().constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString linkTarget(const QString& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.toLocal8Bit().constData(), buf, sizeof buf - 1);
  return n > 0 ? QString::fromLocal8Bit(buf, static_cast<int>(n)) : QString();
}

bool hasTitle(const std::vector<SerialPortItem>& items, const QString& title) {
  return std::any_of(items.begin(), items.end(), [&](const SerialPortItem& i) { return i.title == title; });
}

TEST(SerialLinks, NamesFollowVendorProductAndSerialNumber) {
  struct Case {
    uint16_t vendor, product;
    const char* serial;
    const char* link;  // nullptr: none
  };
  const Case cases[] = {
      {0x10C4, 0xEA60, "IC-9700 12345678 A", "/bw_sym_ic_9700"},
      {0x10C4, 0xEA60, "IC-9700 12345678 B", nullptr},
      {0x10C4, 0xEA60, "IC-7610 1 A", "/bw_sym_ic_7610"},
      {0x10C4, 0xEA60, "IC-7610 1 B", nullptr},
      {0x0424, 0xEA60, "IC-7600 02", "/bw_sym_ic_7600"},
      {0x0451, 0xEA60, "IC-7300 03", "/bw_sym_ic_7300"},
      {0x10C4, 0xEA60, "IC-7100 x A", "/bw_sym_ic_7100"},
      {0x10C4, 0xEA60, "IC-9100 x", nullptr},
      {0x10C4, 0xEA60, "ic-9700 lower A", "/bw_sym_ic-9700 lower A"},  // the tests are case-sensitive
      {0x10C4, 0xEA60, "", "/bw_sym_cp_2102"},
      {0x10C4, 0xEA60, "0001", "/bw_sym_0001"},
      {0x10C4, 0xEA70, "", "/bw_sym_cp_2105"},
      {0x10C4, 0xEA70, "AB12", "/bw_sym_AB12"},
      {0x10C4, 0x2512, "x", nullptr},
      {0x10C4, 0x1234, "x", nullptr},
      {0x0C26, 0x0036, "IC-705 1", "/bw_sym_ic_705"},
      {0x0C26, 0x004A, "IC-7760 1", "/bw_sym_ic_7760"},
      {0x0C26, 0x0052, "IC-7300MK2 1", "/bw_sym_ic_7300"},
      {0x0C26, 0x0052, "IC-7300 1", nullptr},
      {0x0C26, 0x0099, "x", nullptr},
      {0x0403, 0x6001, "FT1", nullptr},
      {0xABCD, 0x0001, "x", nullptr},
  };
  test::LogCapture log;
  for (const Case& c : cases) {
    USBSerialDevice d;
    d.vendorId = c.vendor;
    d.productId = c.product;
    d.serialNumber = QString::fromUtf8(c.serial);
    const auto link = symlinkNameFor(d);
    if (c.link) {
      ASSERT_TRUE(link.has_value()) << c.serial;
      EXPECT_EQ(*link, QString::fromUtf8(c.link)) << c.serial;
    } else {
      EXPECT_FALSE(link.has_value()) << c.serial;
    }
  }
  EXPECT_EQ(log.count("Unknown Silicon Labs manufactured chip, productid:1234"), 1);
  EXPECT_EQ(log.count("Unknown Icom manufactured chip, productid:0099"), 1);
  EXPECT_EQ(log.count("Unknown Vendor vId:abcd"), 1);
  EXPECT_EQ(log.count("Unknown"), 3);  // the known quiet vendors and chips say nothing
}

TEST(SerialLinks, TheLinksFolderIsMadeWhenMissingAndUsedOnlyWhenPrivate) {
  // What the operator may find at "~/tmp": the folder is used only when nobody else can write into it
  // and it is not a link to somewhere else.
  struct Case {
    const char* name;
    std::function<void(const QString& folder, const QString& elsewhere)> prepare;
    bool used;
    const char* refusal;  // the logged reason when not
  };
  const Case cases[] = {
      {"missing", [](const QString&, const QString&) {}, true, nullptr},
      {"the user's own", [](const QString& f, const QString&) { ASSERT_TRUE(QDir().mkpath(f)); }, true, nullptr},
      {"a link to another folder",
       [](const QString& f, const QString& elsewhere) { ASSERT_EQ(::symlink(elsewhere.toLocal8Bit().constData(), f.toLocal8Bit().constData()), 0); },
       false, "a link, not a folder"},
      {"writable by others",
       [](const QString& f, const QString&) {
         ASSERT_TRUE(QDir().mkpath(f));
         ASSERT_EQ(::chmod(f.toLocal8Bit().constData(), 0777), 0);
       },
       false, "writable by other users"},
      {"a plain file",
       [](const QString& f, const QString&) {
         QFile file(f);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       },
       false, "not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    const QString folder = symlinkPath();
    ASSERT_EQ(folder, home.file("tmp"));  // no runtime folder here
    const QString elsewhere = home.file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // A link of ours left in the other folder: reached through a link, it is neither offered nor removed.
    ASSERT_EQ(::symlink("/dev/tty", (elsewhere + "/bw_sym_cp_2102").toLocal8Bit().constData()), 0);
    c.prepare(folder, elsewhere);
    test::LogCapture log;

    EXPECT_EQ(ensureSymlinkFolder(), c.used);
    EXPECT_EQ(createSymlinkFor("/dev/tty", "/bw_sym_ic_9700"), c.used);
    EXPECT_EQ(isLink(folder + "/bw_sym_ic_9700"), c.used);
    EXPECT_FALSE(QFile::exists(elsewhere + "/bw_sym_ic_9700"));
    EXPECT_FALSE(hasTitle(findPorts({}, false), folder + "/bw_sym_cp_2102"));
    updateSymLinks();
    EXPECT_TRUE(isLink(elsewhere + "/bw_sym_cp_2102"));
    EXPECT_FALSE(log.contains("no such folder"));
    if (c.used) {
      struct stat st {};
      ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 022, 0u);
      // Made by the program: for the user alone; the user's own folder is left as the user made it.
      if (std::string(c.name) == "missing") {
        EXPECT_EQ(st.st_mode & 0777, 0700u);
      }
    } else {
      EXPECT_TRUE(log.contains(std::string("refused: ") + c.refusal)) << c.name;
      EXPECT_TRUE(log.contains("createNewSymlinkFor:failed for /dev/tty, error: the links folder is not private"));
    }
  }
}

TEST(SerialLinks, AnAdministratorsLinksGoToThePrivateRuntimeFolder) {
  // The one administrator test decides, as it does for the start-up's "User is admin" line.
  test::TempHome home;
  const QString runtime = home.file("run");
  ASSERT_TRUE(QDir().mkpath(runtime));
  ::chmod(runtime.toLocal8Bit().constData(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
  const QString expected = hasAdminPrivileges() ? runtime + "/zelmora" : home.file("tmp");
  EXPECT_EQ(symlinkPath(), expected);
  ASSERT_TRUE(createSymlinkFor("/dev/tty", "/bw_sym_ic_705"));
  EXPECT_TRUE(isLink(expected + "/bw_sym_ic_705"));
  cleanUpSymlinks();
  EXPECT_FALSE(isLink(expected + "/bw_sym_ic_705"));
}

TEST(SerialLinks, LinkFolderHoldsOnlyWhatWeMadeAndListsOnlyLiveLinks) {
  test::TempHome home;
  ASSERT_TRUE(QDir().mkpath(home.file("tmp")));
  const QString folder = symlinkPath();
  ASSERT_EQ(folder, home.file("tmp"));  // not an administrator here

  // A target that exists stands in for the device node.
  const QString device = "/dev/tty";
  test::LogCapture log;
  ASSERT_TRUE(createSymlinkFor(device, "/bw_sym_ic_9700"));
  EXPECT_EQ(linkTarget(folder + "/bw_sym_ic_9700"), device);
  // Made again, it replaces the old link.
  ASSERT_TRUE(createSymlinkFor(device, "/bw_sym_ic_9700"));
  ASSERT_TRUE(createSymlinkFor("/dev/ttyUSB97", "/bw_sym_cp_2102"));  // unplugged: dangling
  // A serial number never reaches outside the folder.
  EXPECT_FALSE(createSymlinkFor(device, "/bw_sym_../../escape"));
  EXPECT_FALSE(createSymlinkFor(device, "/bw_sym_a/b"));
  EXPECT_FALSE(QFile::exists(home.file("escape")));

  const auto items = findPorts(" /dev/pts/77 ,/tmp/zm-vport, ,", false);
  EXPECT_TRUE(hasTitle(items, folder + "/bw_sym_ic_9700"));
  EXPECT_FALSE(hasTitle(items, folder + "/bw_sym_cp_2102"));
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[items.size() - 2].title, "/dev/pts/77");
  EXPECT_EQ(items.back().title, "/tmp/zm-vport");
  EXPECT_TRUE(items.back().styled);
  EXPECT_EQ(selectSavedTitle(items, "/dev/pts/77"), "/dev/pts/77");
  EXPECT_EQ(selectSavedTitle(items, "/dev/gone"), items.front().title);

  // Clean-up removes only our links: other files and a plain file with our prefix stay.
  QFile other(folder + "/notes.txt");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  QFile plain(folder + "/bw_sym_plain");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  cleanUpSymlinks();
  EXPECT_FALSE(isLink(folder + "/bw_sym_ic_9700"));
  EXPECT_FALSE(isLink(folder + "/bw_sym_cp_2102"));
  EXPECT_TRUE(QFile::exists(folder + "/notes.txt"));
  EXPECT_TRUE(QFile::exists(folder + "/bw_sym_plain"));
  EXPECT_TRUE(log.contains("removeSymLink:removed: " + (folder + "/bw_sym_ic_9700").toStdString()));
  removeSymLink(folder + "/notes.txt");
  EXPECT_TRUE(QFile::exists(folder + "/notes.txt"));
}

TEST(SerialLinks, ReturnCodeTexts) {
  EXPECT_EQ(getIOReturnText(0), "OK");
  EXPECT_EQ(getIOReturnText(0xE00002C0), "IOKit Common: no such device");
  EXPECT_EQ(getIOReturnText(0xE00042D6), "IOKit USB: I/O Timeout");
  EXPECT_EQ(getIOReturnText(0xE00002CB), "IOKit Common: unknown(0x02cb)");
  EXPECT_EQ(getIOReturnText(0x0000C001), "unknown(0x0000) unknown(0x0003): invalid");
}

// The few testbed calls of libumockdev (a GObject library), looked up at run time.
struct Testbed {
  void* lib = dlopen("libumockdev.so.0", RTLD_NOW);
  using New = void* (*)();
  using AddFromFile = int (*)(void*, const char*, void**);
  using Uevent = void (*)(void*, const char*, const char*);
  using Remove = void (*)(void*, const char*);
  using AddFromString = int (*)(void*, const char*, void**);
  New create = lib ? reinterpret_cast<New>(dlsym(lib, "umockdev_testbed_new")) : nullptr;
  AddFromFile addFromFile = lib ? reinterpret_cast<AddFromFile>(dlsym(lib, "umockdev_testbed_add_from_file")) : nullptr;
  Uevent uevent = lib ? reinterpret_cast<Uevent>(dlsym(lib, "umockdev_testbed_uevent")) : nullptr;
  Remove remove = lib ? reinterpret_cast<Remove>(dlsym(lib, "umockdev_testbed_remove_device")) : nullptr;
  AddFromString addFromString =
      lib ? reinterpret_cast<AddFromString>(dlsym(lib, "umockdev_testbed_add_from_string")) : nullptr;
  bool ok() const { return create && addFromFile && uevent && remove && addFromString; }
};

constexpr const char* kRadioTty = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0";

// Runs under umockdev-wrapper, started by the test below (skipped when run directly).
TEST(SerialDiscoveryMock, Inner) {
  if (!std::getenv("ZM_UMOCKDEV_INNER")) GTEST_SKIP() << "runs under umockdev-wrapper";
  Testbed bed;
  ASSERT_TRUE(bed.ok());
  void* tb = bed.create();
  ASSERT_NE(tb, nullptr);
  ASSERT_TRUE(bed.addFromFile(tb, ZM_FIXTURES_DIR "/station/usb_serial_adapters.umockdev", nullptr));
  test::TempHome home;
  ASSERT_TRUE(QDir().mkpath(home.file("tmp")));
  test::LogCapture log;

  std::vector<USBSerialDevice> devices = scanUSBSerialDevices();
  ASSERT_EQ(devices.size(), 5u);  // the dual-port CP2105 counts once
  const auto find = [&](const QString& tty) {
    return std::find_if(devices.begin(), devices.end(), [&](const USBSerialDevice& d) { return d.bsdName == tty; });
  };
  const auto radio = find("ttyUSB0");
  ASSERT_NE(radio, devices.end());
  EXPECT_EQ(radio->serialNumber, "IC-9700 12345678 A");
  EXPECT_EQ(radio->vendorName, "Silicon Labs");
  EXPECT_EQ(radio->deviceName, "CP2102 USB to UART Bridge Controller");
  EXPECT_EQ(radio->vendorId, 0x10C4);
  EXPECT_EQ(radio->productId, 0xEA60);
  EXPECT_EQ(radio->releaseId, 0x0100);
  EXPECT_EQ(radio->devicePath, "/dev/ttyUSB0");
  EXPECT_NE(find("ttyUSB4"), devices.end());  // the later port of the dual adapter

  const QStringList made = updateSymLinks();
  const QString folder = home.file("tmp");
  EXPECT_EQ(made, (QStringList{folder + "/bw_sym_ic_9700", folder + "/bw_sym_cp_2102", folder + "/bw_sym_cp_2105"}));
  EXPECT_EQ(linkTarget(folder + "/bw_sym_ic_9700"), "/dev/ttyUSB0");
  EXPECT_EQ(linkTarget(folder + "/bw_sym_cp_2102"), "/dev/ttyUSB1");
  EXPECT_TRUE(log.contains("Unknown Vendor vId:1234"));
  EXPECT_TRUE(log.contains("updateSymLinks:5 USB Serial Devices with bsdName/kIOTTYDevice"));

  const QStringList ports = serialDevicePaths(true);
  EXPECT_EQ(ports, (QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3",
                                "/dev/ttyUSB4"}));
  const auto items = findPorts({}, false);
  EXPECT_TRUE(hasTitle(items, folder + "/bw_sym_ic_9700"));

  // Unplugging a device arrives as a removal on the main queue.
  SerialDeviceNotification notification;
  bool removed = false;
  QString removedPath;
  ASSERT_TRUE(notification.startSerialDeviceNotification([&](bool added, const QString& path) {
    removed = !added;
    removedPath = path;
  }));
  bed.uevent(tb, kRadioTty, "remove");
  bed.remove(tb, kRadioTty);
  EXPECT_TRUE(mainQueue().pumpUntil([&] { return removed; }, 5));
  EXPECT_EQ(removedPath, "/dev/ttyUSB0");
  EXPECT_TRUE(log.contains("portsChanged: /dev/ttyUSB0 Removed."));
  // The refilled list no longer offers the device and keeps the saved choice of another.
  const auto after = findPorts({}, false);
  EXPECT_FALSE(hasTitle(after, "/dev/ttyUSB0"));
  EXPECT_TRUE(hasTitle(after, folder + "/bw_sym_cp_2102"));
  EXPECT_EQ(selectSavedTitle(after, folder + "/bw_sym_cp_2102"), folder + "/bw_sym_cp_2102");
  notification.stopSerialDeviceNotification();
  cleanUpSymlinks();
}

// The program under the testbed: the radio is unplugged and plugged in again, and the stored ports
// are what the menus show and what the quit writes.
TEST(SerialDiscoveryMock, ProgramInner) {
  if (!std::getenv("ZM_UMOCKDEV_INNER")) GTEST_SKIP() << "runs under umockdev-wrapper";
  Testbed bed;
  ASSERT_TRUE(bed.ok());
  void* tb = bed.create();
  ASSERT_TRUE(bed.addFromFile(tb, ZM_FIXTURES_DIR "/station/usb_serial_adapters.umockdev", nullptr));
  test::TempHome home;
  ASSERT_TRUE(QDir().mkpath(home.file("tmp")));
  Composition program;
  Defaults& d = program.shell().app.defaults();
  d.setValue("radioport_name", "/dev/ttyUSB0");
  d.setValue("rotorport_name", "/dev/ttyUSB1");
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  RadioPreferences* radio = program.stationPreferences().radio;
  RotorPreferences* rotor = program.stationPreferences().rotor;
  ASSERT_EQ(radio->radioPortPopUp()->currentText(), "/dev/ttyUSB0");
  ASSERT_EQ(rotor->rotorPortPopUp()->currentText(), "/dev/ttyUSB1");
  test::LogCapture log;

  bed.uevent(tb, kRadioTty, "remove");
  bed.remove(tb, kRadioTty);
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return log.contains("portsChanged: Radio Port:"); }, 5));
  EXPECT_EQ(log.count("portsChanged: /dev/ttyUSB0 Removed."), 1);
  // The radio's device is gone: nothing else is chosen in its place, the rotor keeps its port.
  EXPECT_EQ(radio->radioPortPopUp()->currentIndex(), -1);
  EXPECT_EQ(program.station().radioPortName(), "/dev/ttyUSB0");
  EXPECT_EQ(rotor->rotorPortPopUp()->currentText(), "/dev/ttyUSB1");
  radio->savePrefs();
  EXPECT_EQ(d.stringForKey("radioport_name"), "/dev/ttyUSB0");

  log.clear();
  // The device node stays in the testbed; the sysfs entry comes back.
  ASSERT_TRUE(bed.addFromString(tb,
                                "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0\n"
                                "E: DEVNAME=/dev/ttyUSB0\nE: SUBSYSTEM=tty\nE: MAJOR=188\nE: MINOR=0\n",
                                nullptr));
  bed.uevent(tb, kRadioTty, "add");
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return log.contains("portsChanged: Radio Port:"); }, 5));
  EXPECT_EQ(radio->radioPortPopUp()->currentText(), "/dev/ttyUSB0");
  EXPECT_EQ(rotor->rotorPortPopUp()->currentText(), "/dev/ttyUSB1");
  EXPECT_TRUE(log.contains("portsChanged: Gateway Port:"));

  program.shutDown();
  EXPECT_EQ(d.stringForKey("radioport_name"), "/dev/ttyUSB0");
  EXPECT_EQ(d.stringForKey("rotorport_name"), "/dev/ttyUSB1");
  // The quit stopped the hot-plug watch: a device that goes now reaches nothing.
  log.clear();
  bed.uevent(tb, kRadioTty, "remove");
  mainQueue().pumpUntil([] { return false; }, 1);
  EXPECT_FALSE(log.contains("portsChanged")) << "the watch still runs after the quit";
  cleanUpSymlinks();
}

TEST(SerialDiscoveryMock, ProgramKeepsTheStoredPortsAcrossAnUnplug) {
  setenv("ZM_UMOCKDEV_INNER", "1", 1);
  const ProcessResult r = runProcess(
      {"umockdev-wrapper", test::selfPath(), "--gtest_filter=SerialDiscoveryMock.ProgramInner"}, 120, {}, true);
  unsetenv("ZM_UMOCKDEV_INNER");
  if (!r.started) GTEST_SKIP() << "umockdev-wrapper not available";
  EXPECT_TRUE(r.succeeded()) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}

TEST(SerialDiscoveryMock, UsbAdaptersUnderATestbed) {
  setenv("ZM_UMOCKDEV_INNER", "1", 1);
  const ProcessResult r = runProcess(
      {"umockdev-wrapper", test::selfPath(), "--gtest_filter=SerialDiscoveryMock.Inner"}, 60, {}, true);
  unsetenv("ZM_UMOCKDEV_INNER");
  if (!r.started) GTEST_SKIP() << "umockdev-wrapper not available";
  EXPECT_TRUE(r.succeeded()) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}

}  // namespace
}  // namespace zm

// Replies of a network rotor server: the received text cut into lines, grouped into reports and
// interpreted as the client's tick does (names, limits, positions, error statuses). A value that is
// not a finite number never becomes a position.

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"
#include "station/rotor/RotorServerClient.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

using namespace zm;

namespace {

struct Client {
  Client() : rotorQueue("com.brambleworks.zm_rotor_queue"), client(mainQueue(), rotorQueue, hooks()) {}
  static RotorServerClient::Hooks hooks() {
    RotorServerClient::Hooks h;
    h.azimuthRead = [](double az) { ZM_FUZZ_CHECK(std::isfinite(az)); };
    h.elevationRead = [](double el) { ZM_FUZZ_CHECK(std::isfinite(el)); };
    h.rotorError = [](const QString&, int) {};
    h.rotorName = [](const QString&) {};
    return h;
  }
  SerialQueue rotorQueue;
  RotorServerClient client;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Client* c = [] {
    mainQueue().bindToCurrentThread();
    return new Client;  // lives for the process: its queue thread outlasts every input
  }();
  const QStringList lines = QString::fromUtf8(fuzz::bytesOf(data, size)).split(QLatin1Char('\n'));

  std::vector<HamlibReport> reports;
  groupRotctlLines(lines, reports);
  for (const HamlibReport& r : reports) hamlibErrorText(r.status.mid(5).toInt());

  c->client.composeRotReports(lines);
  c->client.interpretationTick();
  mainQueue().pump();
  const RotorServerLimits& limits = c->client.limits();
  ZM_FUZZ_CHECK(std::isfinite(limits.minAz.load()) && std::isfinite(limits.maxAz.load()) &&
                std::isfinite(limits.minEl.load()) && std::isfinite(limits.maxEl.load()));
  c->client.resetLimits();
  return 0;
}

// Callbook replies (network and the reply caches): the XML reader on its own and the five parsers,
// each handed the same bytes.

#include "contacts/callbook/CallbookParsers.h"
#include "contacts/qso/QSOObject.h"
#include "foundation/XMLReaderSAX.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

using namespace zm;

namespace {

// A parsed position is one the log and the maps can use.
void checkPosition(const QSOObject& qso) {
  ZM_FUZZ_CHECK(std::isfinite(qso.latitude()) && std::isfinite(qso.longitude()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray reply = fuzz::bytesOf(data, size);

  XMLReaderSAX reader;
  reader.setModelObjectDictionary({{QStringLiteral("Callsign"), QStringLiteral("QRZCallsign")},
                                   {QStringLiteral("Session"), QStringLiteral("QRZSession")}});
  reader.parseXMLData(reply);

  CallbookLookupState state;
  state.logWindowCall = QStringLiteral("K1ABC");
  for (bool portable : {false, true}) {
    state.lookupPortable = portable;
    {
      QSOObject qso;
      qrzSentData(qso, reply, state);
      checkPosition(qso);
    }
    {
      QSOObject qso;
      hamQTHSentXMLData(qso, reply, state);
      checkPosition(qso);
    }
    {
      QSOObject qso;
      qrzCQSentData(qso, reply, state);
      checkPosition(qso);
    }
    {
      QSOObject qso;
      qk2qSentData(qso, reply, state);
      checkPosition(qso);
    }
  }
  QSOObject qso;
  hamCallSentData(qso, reply, QStringLiteral("K1ABC"));
  checkPosition(qso);
  isZipCode(QString::fromUtf8(reply.left(64)));
  return 0;
}

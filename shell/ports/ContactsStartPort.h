#pragma once
// What the contacts offer the start-up: the rejected call-sign prefixes and the reference data (the
// DXCC and geolocation loads, with the log window's controllers). Main queue.

namespace zm {

class ContactsStartPort {
 public:
  virtual ~ContactsStartPort() = default;

  virtual void loadRejectedPrefixes() = 0;
  virtual void startReferenceData() = 0;
};

}  // namespace zm

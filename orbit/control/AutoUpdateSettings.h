#pragma once
// What the automatic element update asks of the shell: its switch stored with the other settings
// (the program saves them all together), and the midnight update armed.

namespace zm {

class AutoUpdateSettings {
 public:
  virtual ~AutoUpdateSettings() = default;

  virtual void storeAutoUpdateKeps(bool on) = 0;
  virtual void scheduleMidnightAction() = 0;
};

}  // namespace zm

#pragma once
// The predictions window's date picker, which follows a run: called on the main queue after each
// slice with the date the run has reached.

#include <QDateTime>

namespace zm {

class PredictionsClock {
 public:
  virtual ~PredictionsClock() = default;

  virtual void clockShown(const QDateTime& loopDate) = 0;
};

}  // namespace zm

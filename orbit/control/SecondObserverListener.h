#pragma once
// Where the second observer shows besides the predictions: the maps' marker of the other station.
// show: a saved location is in use; index: its place among the saved locations.

namespace zm {

class SecondObserverListener {
 public:
  virtual ~SecondObserverListener() = default;

  virtual void secondaryObserverChanged(bool show, int index) = 0;
};

}  // namespace zm

#pragma once
// The outline that shows the modes editor's tree: the rows are about to be replaced, were replaced,
// or a row's values changed; and the beep at an edit that is refused. Main thread.

namespace zm {

namespace modes {
class Node;
}

class ModesTreeView {
 public:
  virtual ~ModesTreeView() = default;

  virtual void treeAboutToChange() = 0;
  virtual void treeChanged() = 0;
  virtual void rowChanged(modes::Node* node) = 0;
  virtual void beep() = 0;
};

}  // namespace zm

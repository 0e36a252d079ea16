#pragma once
// A temporary HOME with its own XDG folders, restored when the object goes.

#include <QString>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace zm::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  QString path() const { return dir_.path(); }
  QString file(const QString& relative) const { return dir_.path() + "/" + relative; }

 private:
  QTemporaryDir dir_;
  std::map<std::string, std::string> saved_;
  std::map<std::string, bool> wasSet_;
};

}  // namespace zm::test

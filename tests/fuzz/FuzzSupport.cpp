#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace zm::fuzz {

namespace {

// Never destroyed: the exit handler that removes the folder runs after static destructors.
const std::string& scratchFolder() {
  static const std::string* folder = [] {
    // Memory-backed where there is one: the writers under test sync their files to disk.
    const std::filesystem::path base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto* pattern = new std::string((base / "zm-fuzz-XXXXXX").string());
    if (!mkdtemp(pattern->data())) {
      std::perror("zm fuzz: mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchFolder(), ignored);
    });
    return pattern;
  }();
  return *folder;
}

}  // namespace

QString scratchPath(const char* fileName) {
  return QString::fromStdString(scratchFolder()) + QLatin1Char('/') + QString::fromUtf8(fileName);
}

bool writeScratch(const QString& path, const uint8_t* data, size_t size) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

void fail(const char* what) {
  std::fprintf(stderr, "zm fuzz: broken promise: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace zm::fuzz

// The programs run in the C numeric locale; so do the readers here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_NUMERIC, "C");
  return 0;
}

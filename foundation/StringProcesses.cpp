// The text utilities: child processes whose output comes back as text.
// (The declarations are in StringAdditions.h, section by section.)

#include "foundation/StringAdditions.h"

#include "foundation/StringTextDetail.h"
#include "platform/LogEscape.h"
#include "platform/log.h"
#include "platform/process.h"

#include <chrono>
#include <string>
#include <vector>

namespace zm {

using namespace text_detail;

// ---------------------------------------------------------------------------------------------
// Child processes

namespace {

// Runs a child process and returns its output as text, with error output mixed in. Both public run
// functions end here, one through the shell and one with a ready argument list, and
// decodeStringData then guesses the encoding of the bytes.
QString runWithTimeout(const std::vector<std::string>& argv, double seconds, const QString& shown) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = runProcess(argv, seconds, {}, /*mergeErrorIntoOutput=*/true);
  if (result.timedOut) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // On a timeout the output collected so far is dropped, and this message is returned in its
    // place as ordinary text.
    return QString::asprintf("runAsCommand timed out after %0.1f seconds. [", elapsed) + shown + "]";
  }
  if (result.out.isEmpty()) return QString("");
  return decodeStringData(result.out);
}

}  // namespace

// The shell interprets the line, so pipes, quotes and variables work and need quoting by the
// caller.
QString runAsCommand(const QString& commandLine, double seconds) {
  return runWithTimeout({"/bin/sh", "-c", commandLine.toStdString()}, seconds, commandLine);
}

// No shell is added here: the first element is the program and each argument arrives unsplit. The
// joined form serves only the timeout message.
QString runAsCommandWithArguments(const QStringList& arguments, double seconds) {
  if (arguments.isEmpty()) return QString("");
  std::vector<std::string> argv;
  argv.reserve(static_cast<size_t>(arguments.size()));
  for (const QString& a : arguments) argv.push_back(a.toStdString());
  return runWithTimeout(argv, seconds, arguments.join(u' '));
}

QString decodeStringData(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QString("");
  // UTF-8 must come first because it rejects malformed bytes, whereas ISO Latin 1 gives every byte
  // a character. C3 A9 thus reads as "é" and not as "Ã©".
  std::vector<StringEncoding> order = {UTF8StringEncoding,          ASCIIStringEncoding,         ISOLatin1StringEncoding,
                                       ISOLatin2StringEncoding,     WindowsCP1251StringEncoding, WindowsCP1252StringEncoding,
                                       WindowsCP1253StringEncoding, WindowsCP1250StringEncoding};
  // Numbers without a converter are passed over, since decodeText gives std::nullopt for them.
  for (StringEncoding e = 30; e >= 1; --e) order.push_back(e);
  for (StringEncoding e : order) {
    const std::optional<QString> text = decodeText(bytes, e);
    if (text && !text->isEmpty()) return *text;
  }
  logf("decodeStringData:unable to decode c string:[%s]", escapedBytesForLog(bytes.constData(), bytes.size()).c_str());
  return QString("");
}

}  // namespace zm

/*
 * Steps a clock through future or past time and writes the moon's place at each step to a text
 * file. start opens the file, sets the clock and creates a timer on the predictions queue; each
 * tick runs predictionsTask, which asks the tracker for a result and appends what stepText makes
 * of it. The file and its path are changed on that queue, while the timer pointer has its own
 * mutex and also tells whether a run exists. stop takes the timer away first and then closes the
 * file behind the last step.
 */
#include "selenar/MoonPredictions.h"

#include "foundation/TimedLock.h"
#include "platform/log.h"
#include "selenar/MoonTracker.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace zm {

MoonPredictions::MoonPredictions(MoonTracker& tracker, ClockShown clockShown)
    : tracker_(tracker), clockShown_(std::move(clockShown)) {}

MoonPredictions::~MoonPredictions() { stop(); }

QByteArray MoonPredictions::header() { return QByteArrayLiteral("time                 elevation azimuth\n\n"); }

QString MoonPredictions::timeText(double unixSeconds, bool utc) {
  // floor rounds towards the past on both sides of 1970: -0.0005 s becomes -1 ms, where the cast
  // alone would give 0.
  const qint64 ms = static_cast<qint64>(std::floor(unixSeconds * 1000.0));
  const QDateTime t = utc ? QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                          : QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
  return QLocale::c().toString(t, QStringLiteral("yyyy/MM/dd HH:mm:ss t"));
}

QByteArray MoonPredictions::stepText(double previousElevation, double elevation, double azimuth,
                                     const QString& time) {
  QByteArray out;
  // The negated test turns away NaN as well as 0 and below.
  if (!(elevation > 0.0)) return out;
  // Going from -1.2 to 0.8 starts a new block; going from 0.8 to 2.1 continues the current one.
  if (previousElevation < 0.0) out += '\n';
  // Qt's formatting ignores the user's locale: a point, never a comma.
  out += QString::asprintf("%s\t%6.2f\t%6.2f\n", time.toUtf8().constData(), elevation, azimuth).toUtf8();
  return out;
}

bool MoonPredictions::isRunning() const {
  std::lock_guard<std::mutex> lock(timerMutex_);
  return zm_predictions_timer != nullptr;
}

bool MoonPredictions::start(const QString& path, double startUnixSeconds) {
  if (isRunning()) return false;
  // The e in the mode keeps programs started later from inheriting the open file.
  std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "w+e");
  if (!f) {
    logLine(QStringLiteral("predictWin_calculate:cannot create %1:%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }
  const QByteArray head = header();
  std::fwrite(head.constData(), 1, static_cast<size_t>(head.size()), f);
  zm_predictions_queue.sync([&] {
    path_ = path;
    file_ = f;
    writeFailureLogged_ = false;
  });
  *loopDate_ = startUnixSeconds;
  tracker_.setPredictionsRunning(true);  // the live loop pauses from here
  // The file, the clock and the pause of the live loop are in place before the timer exists,
  // because its first step relies on them.
  auto timer = bw_create_dispatch_timer(100'000'000ULL, 10'000'000ULL, zm_predictions_queue,
                                        [this] { predictionsTask(); });
  if (!timer) {
    logLine("predictWin_calculate:timer not created");
    // Undoes the preparations above, so that a later start finds no open file and the live loop
    // can go on.
    zm_predictions_queue.sync([&] {
      std::fclose(file_);
      file_ = nullptr;
    });
    tracker_.setPredictionsRunning(false);
    return false;
  }
  std::lock_guard<std::mutex> lock(timerMutex_);
  zm_predictions_timer = std::move(timer);
  return true;
}

void MoonPredictions::predictionsTask() {
  // One reading serves the whole step. With the default interval of 10 the clock moves 600 s per
  // step, so ten steps cover 100 minutes.
  const double stepDate = *loopDate_;
  // When the calculation gives nothing, the line is skipped but the clock still moves on below, so
  // a bad instant is not tried again and again.
  if (const auto rec = tracker_.calculate(stepDate, true); rec && file_) {
    const QByteArray bytes = stepText(lastElevation_, rec->elevation, rec->azimuth, timeText(stepDate, utc_));
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file_) !=
                                static_cast<size_t>(bytes.size())) {
      // The flag limits the log to one line per run, since a full disk would otherwise log ten
      // times a second.
      if (!writeFailureLogged_)
        logLine(QStringLiteral("predictionsTask:write failed:%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
      writeFailureLogged_ = true;
    }
    // Stored for steps below the horizon too; that negative value is what lets stepText notice the
    // next rise.
    lastElevation_ = rec->elevation;
  }
  if (clockShown_) {
    // The picker shows the clock as it stands when the main queue gets to it.
    auto shown = clockShown_;
    // The posted task holds its own references, so it can still run after this object is gone.
    auto clock = loopDate_;
    mainQueue().post([shown, clock] { shown(*clock); });
  }
  *loopDate_ = stepDate + static_cast<double>(intervalMinutes_) * 60.0;
}

QString MoonPredictions::stop() {
  std::shared_ptr<RepeatingTimer> timer;
  {
    std::lock_guard<std::mutex> lock(timerMutex_);
    // The exchange gives the timer to one caller; a second stop finds null and returns an empty
    // path.
    timer = std::exchange(zm_predictions_timer, nullptr);
  }
  if (!timer) return {};
  timer->cancel();
  QString path;
  // After the step that may be running: close and forget the file on its own queue.
  zm_predictions_queue.sync([&] {
    // Written bytes may still sit in the stream's buffer, so a write error can first appear when
    // fclose flushes them.
    if (file_ && std::fclose(file_) != 0)
      logLine(QStringLiteral("predictWin_stop:closing %1 failed:%2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
    file_ = nullptr;
    path = path_;
  });
  tracker_.setPredictionsRunning(false);
  return path;
}

}  // namespace zm

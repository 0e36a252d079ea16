// HamCall reply cleaning on crafted input, as the log window's cache lookup meets it on the main
// thread: a line of the format's longest length made of markup spans (argument 0: in a row, 1:
// nested), cleaned in one pass and by the repeated passes (one span each) that it replaced; and a
// whole cache file at the read cap (1 MiB) of nested lines through the HamCall parser.

#include "contacts/callbook/CallbookParsers.h"
#include "contacts/callbook/HamCallRecord.h"
#include "contacts/lookup/CacheFile.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

namespace {

using namespace zm;

// The repeated passes it replaced: per pass one markup pair, one entity pair and one brace step.
bool removeFirstPair(QByteArray& line, char open, char close) {
  const qsizetype end = line.indexOf(close);
  if (end < 0) return false;
  const qsizetype start = line.lastIndexOf(open, end);
  if (start < 0) return false;
  line.remove(start, end - start + 1);
  return true;
}

QByteArray repeatedPasses(QByteArray line) {
  while (!line.isEmpty()) {
    bool changed = removeFirstPair(line, '<', '>');
    changed = removeFirstPair(line, '&', ';') || changed;
    const qsizetype close = line.indexOf('}');
    if (close < 0) {
      if (const qsizetype open = line.lastIndexOf('{'); open >= 0) line.truncate(open);
    } else {
      const qsizetype open = line.lastIndexOf('{', close);
      line.remove(open < 0 ? 0 : open, open < 0 ? close + 1 : close - open + 1);
      changed = true;
    }
    if (!changed) break;
  }
  return line;
}

// Spans in a row ("<b><b>...") and nested ("<<<...>>>").
QByteArray crafted(bool nested) {
  const int n = HamCallRecord::kMaxLineLength;
  return nested ? QByteArray(n / 2, '<') + QByteArray(n / 2, '>') : QByteArray("<b>").repeated(n / 3);
}

void BM_OnePassLine(benchmark::State& state) {
  const QByteArray line = crafted(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(cleanHamCallLine(line));
  state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_OnePassLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RepeatedPassesLine(benchmark::State& state) {
  const QByteArray line = crafted(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(repeatedPasses(line));
  state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_RepeatedPassesLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CappedCacheFile(benchmark::State& state) {
  QByteArray reply;
  const QByteArray line = crafted(true) + "\n";
  while (reply.size() + line.size() <= kMaxCallbookReplyBytes) reply += line;
  for (auto _ : state) {
    QSOObject qso;
    benchmark::DoNotOptimize(hamCallSentData(qso, reply, "K1ABC"));
  }
  state.SetBytesProcessed(state.iterations() * reply.size());
}
BENCHMARK(BM_CappedCacheFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

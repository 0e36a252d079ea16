/*
 * Takes compound callsigns apart by comparing the lengths of their parts, using a word set to
 * settle ties and to choose between two extra parts. That set, gWords, is the only state that
 * changes: it is guarded by a mutex and replaced by swapping a pointer, so a reader keeps a stable
 * set after releasing the lock. The remaining functions are independent text filters and tests
 * that keep nothing between calls.
 */
#include "foundation/Callsign.h"

#include "foundation/StringAdditions.h"
#include "platform/log.h"

#include <mutex>

namespace zm {
namespace {

// Entries must be in capitals, because both tests upper-case the part before looking it up.
const char* const kBuiltInWords[] = {"B",   "R",   "P",    "AG",    "PM",    "BB",     "M",      "ASIA",   "DEL",
                                     "LID", "LIDS", "L1D", "L1DS", "PIRAT", "P1RAT", "P1RATE", "P1RATS", "P1RATES"};

QSet<QString> builtInWords() {
  QSet<QString> words;
  for (const char* w : kBuiltInWords) words.insert(QString::fromLatin1(w));
  return words;
}

// The word set is replaced whole; readers take the pointer under the lock and read without it.
std::mutex gWordsMutex;
// Starts empty but never null; code under the lock dereferences it without a check.
std::shared_ptr<const QSet<QString>> gWords = std::make_shared<const QSet<QString>>();

bool nonIdentifyingByForm(const QString& part) {
  return part.isEmpty() || part.contains(u'?') || part.startsWith(u'Q', Qt::CaseInsensitive);
}

struct Split {
  QString base;
  QString other;
};

// The longer part is the base: W1AW/P gives W1AW and P. Beyond three parts, the rest is ignored.
Split splitCall(const QString& call) {
  if (!hasPrefixOrSuffix(call)) return {call, QString("")};
  const QStringList parts = dashToSlash(call).split(u'/');
  if (parts.size() == 2) {
    const QString& a = parts.at(0);
    const QString& b = parts.at(1);
    if (a.size() > b.size()) return {a, b};
    if (b.size() > a.size()) return {b, a};
    // With equal lengths the word set decides: W1A/LID and LID/W1A both give base W1A. If both
    // parts or neither are non-identifying, the second is taken as the base.
    const bool na = nonIdentifyingPrefix(a);
    const bool nb = nonIdentifyingPrefix(b);
    if (nb && !na) return {a, b};
    return {b, a};
  }
  const QString& p1 = parts.at(0);
  const QString& p2 = parts.at(1);
  const QString& p3 = parts.at(2);
  const qsizetype l1 = p1.size(), l2 = p2.size(), l3 = p3.size();
  QString base, first, second;
  // An outer part is the base only when strictly longer than both others; every tie falls to the
  // middle one. DL/W1AW/P has lengths 2, 4 and 1, so the middle wins.
  if (l1 > l2 && l1 > l3) {
    base = p1, first = p2, second = p3;
  } else if (l3 > l1 && l3 > l2) {
    base = p3, first = p1, second = p2;
  } else {
    base = p2, first = p1, second = p3;
  }
  // The first remaining part is preferred unless only it is non-identifying: P/W1AW/DL yields DL,
  // not P.
  const QString other = (nonIdentifyingPrefix(first) && !nonIdentifyingPrefix(second)) ? second : first;
  return {base, other};
}

}  // namespace

bool hasPrefixOrSuffix(const QString& call) {
  return !call.isEmpty() && (call.contains(u'/') || call.contains(u'-'));
}

QString getBaseCall(const QString& call) { return splitCall(call).base; }
QString getPrefixOrSuffixCall(const QString& call) { return splitCall(call).other; }

std::shared_ptr<const QSet<QString>> nonIdentifyingPrefixes() {
  std::lock_guard<std::mutex> lock(gWordsMutex);
  return gWords;
}

// The copy is made before locking, so the lock covers just the pointer swap. Words need to be in
// capitals, or no lookup will match them.
void setNonIdentifyingPrefixes(const QSet<QString>& words) {
  auto fresh = std::make_shared<const QSet<QString>>(words);
  std::lock_guard<std::mutex> lock(gWordsMutex);
  gWords = std::move(fresh);
}

bool nonIdentifyingPrefix(const QString& part) {
  if (nonIdentifyingByForm(part)) return true;
  std::shared_ptr<const QSet<QString>> words;
  // Remembered so that the log call runs after the mutex is released and other threads do not wait
  // for it.
  bool installed = false;
  {
    std::lock_guard<std::mutex> lock(gWordsMutex);
    if (gWords->isEmpty()) {
      // An empty set is never used for the test: the built-in words stand in, installed once.
      gWords = std::make_shared<const QSet<QString>>(builtInWords());
      installed = true;
    }
    words = gWords;
  }
  if (installed) logf("nonIdentifyingPrefix:loaded %d default prefixes", static_cast<int>(words->size()));
  return words->contains(part.toUpper());
}

// Unlike nonIdentifyingPrefix, this also accepts parts made of digits alone, and it uses the
// built-in words whatever set is installed.
bool nonIdentifyingPrefixOld(const QString& part) {
  if (nonIdentifyingByForm(part) || isAllDigits(part)) return true;
  static const QSet<QString> privateWords = builtInWords();
  return privateWords.contains(part.toUpper());
}

// The prefix needs only to begin with a rule's text, in matching case, while the suffix may be in
// either case: "a" after "SV9" passes. No rule's prefix begins another's, so their order does not
// matter.
bool legalCountrySuffixFor(const QString& suffix, const QString& prefix) {
  if (suffix.size() != 1) return false;
  const QString s = suffix.toUpper();
  struct Rule {
    const char* prefix;
    const char* suffixes;
  };
  static const Rule rules[] = {{"SV", "A"}, {"FR", "GJET"}, {"FT", "WXZ"}, {"ZK1", "NS"}};
  for (const Rule& r : rules) {
    if (prefix.startsWith(QLatin1String(r.prefix), Qt::CaseSensitive))
      return QString::fromLatin1(r.suffixes).contains(s.at(0));
  }
  return false;
}

// Compares code values, so accented letters are dropped too. Case is kept: "W1AW (p)" becomes
// "W1AWp".
QString cleanCombinedCallSign(const QString& call) {
  if (call.isEmpty()) return call;
  QString out;
  out.reserve(call.size());
  for (QChar c : call) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '/' || u == '-' ||
        u == '#')
      out.append(c);
  }
  return out;
}

bool legalBWCallSignString(const QString& call) {
  if (call.size() < 3 || call.size() > 32) return false;
  if (call.startsWith(u'Q')) return false;
  const CharSet alnum = CharSet::alphanumerics();
  for (QChar c : call) {
    if (alnum.contains(c)) continue;
    if (c == u' ' || c == u'-' || c == u'/' || c == u'@' || c == u'.') continue;
    return false;
  }
  return true;
}

// Compares the whole part, so "mm" matches but "MM1" does not.
bool voidPrefix(const QString& part) {
  return part.compare(QLatin1String("MM"), Qt::CaseInsensitive) == 0 ||
         part.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0;
}

bool legalZoneModifierFor(const QString& digit, const QString& prefix) {
  if (digit.size() != 1 || digit.at(0) < u'1' || digit.at(0) > u'9') return false;
  static const char* const prefixes[] = {"R2", "RA", "RD", "RM", "RT", "RU", "RV", "RW", "RX", "RZ", "UA"};
  for (const char* p : prefixes)
    if (prefix.startsWith(QLatin1String(p))) return true;
  return false;
}

// Whole items are compared, so K1AB is not found in a list holding K1ABC. An empty call is refused
// first, since it would match the gap in "A,,B".
bool containsCallSignComma(const QString& list, const QString& call) {
  if (call.isEmpty()) return false;
  const QStringList items = list.split(u',');
  for (const QString& item : items) {
    const QString trimmed = stripLeadingAndTrailingBlanks(item);
    if (trimmed.compare(call, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Trims only the ends and leaves inner characters alone: "(dl/w1aw)" becomes "DL/W1AW". Text
// without letters or digits ends up empty.
QString cleanUpCall(const QString& call) {
  if (call.isEmpty()) return call;
  const CharSet alnum = CharSet::alphanumerics();
  qsizetype start = 0, end = call.size();
  while (start < end && !alnum.contains(call.at(start))) ++start;
  while (end > start && !alnum.contains(call.at(end - 1))) --end;
  return call.mid(start, end - start).toUpper();
}

// Strips only "-" and "#" from the ends and keeps the case; "W1AW-2-#" becomes "W1AW-2".
QString cleanUpSkimmer(const QString& call) {
  if (call.isEmpty()) return call;
  qsizetype start = 0, end = call.size();
  const auto strip = [](QChar c) { return c == u'-' || c == u'#'; };
  while (start < end && strip(call.at(start))) ++start;
  while (end > start && strip(call.at(end - 1))) --end;
  return call.mid(start, end - start);
}

}  // namespace zm

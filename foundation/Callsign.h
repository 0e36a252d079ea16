#pragma once
// Callsign rules: splitting a compound callsign (DL/W1AW/P) into its base callsign and its prefix or
// suffix part, the test whether such a part names a location, and cleaning and checking callsign texts.

#include <QSet>
#include <QString>

#include <memory>

namespace zm {

// YES when the text is not empty and contains "/" or "-".
bool hasPrefixOrSuffix(const QString& call);
// The base callsign of a compound callsign; the text itself without a separator.
QString getBaseCall(const QString& call);
// The prefix or suffix part that goes with the base callsign; empty without a separator.
QString getPrefixOrSuffixCall(const QString& call);

// YES when the part names no location: empty, holding "?", beginning with "Q" in either case, or (upper
// cased) one of the current word set. While the set is empty the 18 built-in words are installed at the
// first test that needs them (logged once per installation).
bool nonIdentifyingPrefix(const QString& part);
// Replaces the word set whole. Readers on other threads keep the set they started with. The caller logs
// the count. An empty set brings back the built-in words at the next test.
void setNonIdentifyingPrefixes(const QSet<QString>& words);
// The word set in force now (empty until the first test or replacement).
std::shared_ptr<const QSet<QString>> nonIdentifyingPrefixes();

// Sent to a suffix: YES when it is one letter that makes a separate country after the prefix.
bool legalCountrySuffixFor(const QString& suffix, const QString& prefix);
// Only ASCII letters, digits, "/", "-" and "#" kept.
QString cleanCombinedCallSign(const QString& call);
// 3 to 32 characters, not beginning with "Q", only letters, digits, blank, "-", "/", "@" and ".".
bool legalBWCallSignString(const QString& call);

bool nonIdentifyingPrefixOld(const QString& part);
bool voidPrefix(const QString& part);
bool legalZoneModifierFor(const QString& digit, const QString& prefix);
bool containsCallSignComma(const QString& list, const QString& call);
QString cleanUpCall(const QString& call);
QString cleanUpSkimmer(const QString& call);

}  // namespace zm

/*
 * Pins down the text helpers: comparison, searching, cutting, cleaning, number parsing, ranges,
 * encodings, URL escaping and file appending. Most checks pass a literal and compare the result,
 * with tables where many cases share one shape. Empty, missing and malformed input gets particular
 * attention, since the helpers differ in whether they return empty text, the input unchanged or no
 * value. Where a refusal is also logged, a LogCapture is created before the call and its lines are
 * checked afterwards.
 */
#include "foundation/StringAdditions.h"

#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>

using namespace zm;

TEST(TextUtilities, ComparingAndSearching) {
  EXPECT_TRUE(isEqualToString("Y", "y", true));
  EXPECT_FALSE(isEqualToString("Y", "y", false));
  EXPECT_FALSE(isEqualToString("YY", "Y", true));
  // Two empty strings don't count as equal, so this can't replace a plain equality test.
  EXPECT_FALSE(isEqualToString("", "", true));
  EXPECT_FALSE(isEqualToString("Y", "", true));
  EXPECT_TRUE(containsString("Hello", "ELL", true));
  // With the third argument left out, the search is case-sensitive. occurencesOfSubstring has the
  // opposite default, which is why it finds three matches below.
  EXPECT_FALSE(containsString("Hello", "ELL"));
  EXPECT_FALSE(containsString("Hello", ""));
  EXPECT_TRUE(hasPrefixCaseInsensitive("Callsign", "CALL"));
  EXPECT_FALSE(hasPrefixCaseInsensitive("", ""));
  EXPECT_TRUE(beginsWithString("abc", "AB", true));
  EXPECT_FALSE(beginsWithString("abc", "AB", false));
  EXPECT_TRUE(hasSuffixCaseInsensitive("file.TXT", ".txt"));
  EXPECT_FALSE(hasSuffixCaseInsensitive("a.txt.bak", ".txt"));
  // The pattern only has to match a leading part: AO*9 covers "AO-9" and the final 1 is left over.
  EXPECT_TRUE(hasPrefixWildCard("AO-91", "AO*9"));
  EXPECT_FALSE(hasPrefixWildCard("AO", "AO-*"));
  EXPECT_EQ(occurencesOfSubstring("abABab", "ab"), 3);
  EXPECT_EQ(occurencesOfSubstring("abABab", "ab", Qt::CaseSensitive), 2);
  EXPECT_EQ(occurencesOfSubstring("aaaa", "aa"), 2);  // non-overlapping
  EXPECT_TRUE(containsCharacterFromSet("abc1", CharSet::decimalDigits()));
  EXPECT_FALSE(containsCharacterFromSet("abc", CharSet::decimalDigits()));
}

TEST(TextUtilities, Wildcards) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  // The pattern must cover the whole text, so "*b" fails on "abc". A star takes zero or more
  // characters, a question mark exactly one, and a backslash makes a star literal. In
  // "mississippi" the first star takes "missis", then "sip" matches, the second star takes "p" and
  // the last i matches.
  const Case cases[] = {
      {"ISS", "ISS", true},     {"ISS (ZARYA)", "ISS*", true}, {"AO-91", "AO-??", true}, {"AO-9", "AO-??", false},
      {"abc", "*", true},       {"", "*", true},              {"abc", "a*c*", true},    {"abc", "*b", false},
      {"a*c", "a\\*c", true},   {"abc", "a\\*c", false},      {"abc", "", false},       {"mississippi", "*sip*i", true},
  };
  for (const Case& c : cases) EXPECT_EQ(matchesWildcard(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(TextUtilities, CuttingAroundMarkers) {
  EXPECT_EQ(subStringBetweenString("a(b)c", "(", ")"), "b");
  // The closing marker only counts after the opening one; here nothing follows "(" that could
  // close it.
  EXPECT_EQ(subStringBetweenString("a)b(c", "(", ")"), "");
  EXPECT_EQ(subStringBetweenString("abc", "", ")"), "");
  EXPECT_EQ(stringToTerminator("VU, more"), "VU");
  EXPECT_EQ(stringToTerminator("VU\nmore"), "VU");
  EXPECT_EQ(cleanTextAfterColon("Freq:  145.800 \t"), "145.800");
  EXPECT_EQ(cleanTextAfterColon("no colon"), "");
  // Only the first space divides the text, so later ones stay in the result.
  EXPECT_EQ(cleanTextAfterSpace("RPRT 180.0 45.0"), "180.0 45.0");
  EXPECT_EQ(cleanTextAfterEqualSign("key = value "), "value");
  // Ranges are start and length: {1, 2} covers "bc", so the remainder starts at index 3.
  EXPECT_EQ(substringAfterRange("abcdef", {1, 2}), "def");
  EXPECT_EQ(substringAfterRange("abc", {}), "");
  EXPECT_EQ(substringBeforeRange("abcdef", {2, 2}), "ab");
  // The marker itself is kept here, whereas removeCharsAfter drops it along with what follows.
  EXPECT_EQ(removeCharsBefore("key=value", "="), "=value");
  EXPECT_EQ(removeCharsAfter("key=value", "="), "key");
  EXPECT_EQ(removeCharsAfter("keyvalue", "="), "keyvalue");
  EXPECT_EQ(removeCharsBetween("a<b>c", "<", ">"), "ac");
  EXPECT_EQ(removeCharsBetween("a>b<c", "<", ">"), "a>b<c");
  EXPECT_EQ(splitByToken("key=value", "="), QStringList({"key", "value"}));
  EXPECT_EQ(splitByToken("a::b", "::"), QStringList({"a", ":b"}));
  // A missing token gives an empty list, not a list holding the whole text.
  EXPECT_TRUE(splitByToken("abc", "=").isEmpty());
}

TEST(TextUtilities, ExtractTag) {
  const QString tag = "SAT_MODE:";
  EXPECT_EQ(extractTag("QSO via AO-7 SAT_MODE:VU, more text", tag), "VU");
  EXPECT_EQ(extractTag("SAT_MODE:UV", tag), "UV");
  EXPECT_EQ(extractTag("sat_mode:UV\nnext", tag), "UV");
  // The tag must stand at the start or after a separator such as a blank or comma; the X directly
  // before it prevents a match.
  EXPECT_EQ(extractTag("XSAT_MODE:UV", tag), "");
  EXPECT_EQ(extractTag("a,SAT_MODE:VU", tag), "VU");
  EXPECT_EQ(extractTag("SAT_MODE: VU", tag), " VU");  // not trimmed
  EXPECT_EQ(extractTag("note SAT_MODE:", tag), "");
  EXPECT_EQ(extractTag("anything", ""), "");
}

TEST(TextUtilities, JoiningAndPadding) {
  EXPECT_EQ(padTo("satArray", 12), "satArray    ");
  EXPECT_EQ(padTo("thirteen char", 12), "thirteen char");
  // The separator appears only when both sides have text, so lists can be built up from an empty
  // string.
  EXPECT_EQ(addWithOptionalComma("", "DL"), "DL");
  EXPECT_EQ(addWithOptionalComma("W1AW", ""), "W1AW");
  EXPECT_EQ(addWithOptionalComma("W1AW", "DL"), "W1AW, DL");
  EXPECT_EQ(addWithOptionalSpace("John", "Smith"), "John Smith");
  EXPECT_EQ(addWithOptionalBarNoSpace("a", "b"), "a|b");
  EXPECT_EQ(addWithOptionalCommaNoSpace("a", "b"), "a,b");
  EXPECT_EQ(addWithOptionalCommaIfNotRedundant("W1AW, dl1abc", "DL1ABC"), "W1AW, dl1abc");
  EXPECT_EQ(addWithOptionalCommaIfNotRedundant("W1AW", "DL1ABC"), "W1AW, DL1ABC");
  EXPECT_EQ(insertWithCommaIfNotRedundant("b", "a"), "a, b");
  // Redundancy is a case-insensitive substring test, not a comparison of list items: "a" is
  // already found inside "xAy".
  EXPECT_EQ(insertWithCommaIfNotRedundant("xAy", "a"), "xAy");
  EXPECT_EQ(insertWithSpaceIfNotRedundant("", "a"), "a");
  EXPECT_EQ(stringByPrependingString("b", "a"), "ab");
  EXPECT_EQ(splitToSize("abcdefg", 3), QStringList({"abc", "def", "g"}));
  // A length that is an exact multiple of the size leaves an empty last piece, which callers must
  // expect.
  EXPECT_EQ(splitToSize("abcdef", 3), QStringList({"abc", "def", ""}));
  EXPECT_EQ(componentsSeparatedByCaseInsensitiveString("aXbxc", "x"), QStringList({"a", "b", "c"}));
  EXPECT_EQ(componentsSeparatedByCaseInsensitiveString("abX", "x"), QStringList({"ab", ""}));
  // Even empty text yields one item, so the result has a first element here.
  EXPECT_EQ(componentsSeparatedByCaseInsensitiveString("", "x"), QStringList({""}));
  EXPECT_EQ(componentsSeparatedByCaseInsensitiveString("ab", ""), QStringList({"ab"}));
}

TEST(TextUtilities, TrimsAndRemovals) {
  // Only helpers taking a single string and returning one fit this pointer type; those with more
  // parameters are checked after the loop.
  struct Case {
    QString (*fn)(const QString&);
    const char* in;
    const char* out;
  };
  // Some rows show limits that are easy to miss. stripLeadingAndTrailingBlanks removes blanks and
  // tabs but stops at a newline, and removeOutsideBraces leaves "<a" alone because it has no
  // closing bracket. In removeBracketedText, "<<d>" goes as one piece, leaving the second ">"
  // behind, and the empty pair "<>" stays. The literal after \x01 is split because the following b
  // would otherwise be read as another hex digit.
  const Case cases[] = {
      {stripLeadingAndTrailingBlanks, " \tW1AW \n\t ", "W1AW \n"},
      {stripTrailingSpaces, " a \t", " a"},
      {trimWhiteSpace, "\n a b \r\n", "a b"},
      {stripLeadingAndTrailingNewLines, "\n a \r\n", " a "},
      {stripLeadingAndTrailingQuotes, "\"\"a\"b\"", "a\"b"},
      {sanitize, "(*W1AW/P.-)", "W1AW/P.-"},
      {stripTrailingNumbers, "NOAA 19", "NOAA "},
      {stripTrailingComma, "a,b,", "a,b"},
      {stripAsterisk, "*a*b*", "ab"},
      {notJustWhiteSpace, " \t ", ""},
      {dashToSlash, "DL-W1AW-P", "DL/W1AW/P"},
      {removeAllQuotes, "\"it's\"", "its"},
      {removeQuotes, "\"it's\"", "it's"},
      {removeTabsAndReturns, "a\tb\rc\nd", "abcd"},
      {removeLineControls, "a\tb\r\nc", "a\tbc"},
      {removeBadControls, "a\x01" "b\tc\x7f", "ab\tc"},
      {removeNonAscii, "W1AW! 1.5, ok?", "W1AW 1.5, ok"},
      {removeNonDecimal, "145.800 MHz", "145.800"},
      {removeNonDigits, "+1 (555) 12", "155512"},
      {removeNonHex, "0xFEG1", "0FE1"},
      {removeNonAPIKeyChars, "ab-12_zz", "ab-12"},
      {removeOutsideBraces, "<a<b>>", "ab"},
      {removeOutsideBraces, "<a", "<a"},
      {removeAllSpaces, "a b  c", "abc"},
      {newlineToCR, "a\nb", "a\rb"},
      {unixToWindowsLineEndings, "a\nb", "a\r\nb"},
      {windowsToUnixLineEndings, "a\r\nb", "a\nb"},
      {fixAmpersand, "R&D", "RAndD"},
      {escapedFileName, "a/b", "a_b"},
      {cutNumbers, "9A0", "NAT"},
      {stringByTCIEncoding, "a:b,c;d", "a^b~c*d"},
      {stringSafeForXML, "<a & 'b'>\"", "&lt;a &amp; &apos;b&apos;&gt;&quot;"},
      {squashSpaces, "  a   b  \n", "a b"},
      {collapseSpace, "a     b", "a b"},
      {removeBracketedText, "a<b>c<<d>>e<>", "ac>e<>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  EXPECT_EQ(maxLength("abcdef", 4), "abc");
  EXPECT_EQ(maxLength("abcd", 4), "abcd");
  // Each control character is replaced separately, so one Windows line ending becomes two bars.
  EXPECT_EQ(replaceLineControlsWith("a\r\nb", "|"), "a||b");
  EXPECT_EQ(removeString("a--b--c", "--"), "abc");
  EXPECT_EQ(removeCharactersInSet("a1b2", CharSet::decimalDigits()), "ab");
  EXPECT_EQ(replaceCharactersInSet("a1b2", CharSet::decimalDigits(), "#"), "a#b#");
  EXPECT_EQ(stringWithSubstitute("a b", "_", CharSet::whitespace()), "a_b");
}

TEST(TextUtilities, CharacterTests) {
  // Empty text passes, so a caller that needs at least one digit must check for that itself.
  EXPECT_TRUE(isAllDigits(""));
  EXPECT_TRUE(isAllDigits("0123"));
  EXPECT_FALSE(isAllDigits(QString::fromUtf8("١٢")));  // other scripts' digits are not ASCII digits
  EXPECT_TRUE(isAllLetters("abcXYZ"));
  EXPECT_FALSE(isAllLetters(QString::fromUtf8("é")));
  // This looks only at which characters occur, not at their order: signs and dots pass anywhere,
  // even in text that is no number.
  EXPECT_TRUE(isAllDecimalDigits("-1.5+"));
  EXPECT_TRUE(isAllDigitsOrDot("1.5"));
  EXPECT_FALSE(isAllDigitsOrDot("-1.5"));
  EXPECT_TRUE(isAllAlphaNumeric("W1AW"));
  EXPECT_FALSE(isAllAlphaNumeric("W1AW/P"));
  // The accepted set is hexadecimal digits of either case and the dash, so G is the first letter
  // refused.
  EXPECT_FALSE(containsNonAPIKeyChars("0a-F"));
  EXPECT_TRUE(containsNonAPIKeyChars("0a-G"));
}

TEST(TextUtilities, NumbersAtTheStart) {
  // Leading blanks are skipped and parsing stops at the first character that can't belong to the
  // number. Text without a leading number gives 0, which can't be told apart from a real zero.
  EXPECT_EQ(intValue("  42abc"), 42);
  EXPECT_EQ(intValue("-17"), -17);
  EXPECT_EQ(intValue("abc"), 0);
  // Values out of range stick at the nearest limit instead of wrapping round.
  EXPECT_EQ(intValue("99999999999999999999"), INT_MAX);
  EXPECT_EQ(intValue("-99999999999999999999"), INT_MIN);
  EXPECT_DOUBLE_EQ(doubleValue(" 145.825 MHz"), 145.825);
  EXPECT_DOUBLE_EQ(doubleValue("-1e3x"), -1000.0);
  EXPECT_EQ(doubleValue("."), 0.0);
  EXPECT_EQ(hexValue("0x1F"), 31u);
  EXPECT_EQ(hexValue("fFz"), 255u);
  EXPECT_EQ(hexValue("zz"), 0u);
  EXPECT_EQ(hexValue("FFFFFFFFFFFF"), UINT_MAX);
  // The values are compared, not the characters; as plain text "10" would sort before "9".
  EXPECT_EQ(compareNumeric("10", "9"), OrderedDescending);
  EXPECT_EQ(compareLength("bb", "a"), OrderedDescending);
  // Equal lengths fall back to comparing the text, so different strings of the same length still
  // have a definite order.
  EXPECT_EQ(compareLength("a", "b"), OrderedAscending);
  // The number of commas decides: one against none, although "a" sorts before "c".
  EXPECT_EQ(compareNumberCommas("a,b", "c"), OrderedDescending);
}

TEST(TextUtilities, NumbersIgnoreACommaLocale) {
  // The locale is process-wide. If it isn't installed, setlocale returns null and changes nothing,
  // so skipping leaves no state behind.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  const double comma = doubleValue("145,825");
  const double point = doubleValue("145.825");
  const ComparisonResult order = compareNumeric("1.5", "1.25");
  // The results are already stored, so the locale is put back before any check and later tests
  // don't inherit the comma setting.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_DOUBLE_EQ(point, 145.825);
  EXPECT_DOUBLE_EQ(comma, 145.0);
  // A parser following the locale would stop at each dot, read 1 twice and report equality.
  EXPECT_EQ(order, OrderedDescending);
}

TEST(TextUtilities, RangesAndLines) {
  // The range includes both quotation marks: it starts at index 4 and covers four characters.
  EXPECT_EQ(rangeOfQuoteInString("say \"hi\" now"), TextRange({4, 4}));
  EXPECT_FALSE(rangeOfQuoteInString("say \"hi").found());
  // Lines count from 0 and the range includes the newline: "bc" plus its line end is three
  // characters from index 2.
  EXPECT_EQ(rangeOfLine("a\nbc\nd", 1), TextRange({2, 3}));
  EXPECT_FALSE(rangeOfLine("a\nbc\nd", 2).found());  // runs to the end of the text
  // The range grows in both directions to the surrounding blanks: index 5 is the w of "two", which
  // spans 4 to 6.
  EXPECT_EQ(whitespaceRangeForRange("one two three", {5, 1}), TextRange({4, 3}));
  EXPECT_EQ(whitespaceRangeForRange("one", {1, 1}), TextRange({0, 3}));
  EXPECT_EQ(lineCount(""), 0);
  EXPECT_EQ(lineCount("a\nb"), 2);
  // A final newline ends the last line and doesn't start another.
  EXPECT_EQ(lineCount("a\nb\n"), 2);
  EXPECT_EQ(linesSortedByLength("ccc\na\nbb"), QStringList({"a", "bb", "ccc"}));
  EXPECT_EQ(lastChar("abc"), QChar('c'));
  EXPECT_TRUE(lastChar("").isNull());
  EXPECT_TRUE(equalPrefix("abcd", "abXX", 2));
  // Both texts must be at least as long as the requested prefix, even when they are identical.
  EXPECT_FALSE(equalPrefix("a", "a", 2));
  // Runs of separators, and those at either end, produce no empty tokens.
  EXPECT_EQ(tokensSeparatedByCharactersFromSet(" a  b ", CharSet::whitespace()), QStringList({"a", "b"}));
  // Brackets, blanks, quotes, the at sign and the semicolon divide tokens, while a colon stays
  // with its text.
  EXPECT_EQ(objCTokens("[self setValue:x forKey:@\"k\"];"),
            QStringList({"self", "setValue:x", "forKey:", "k"}));
  // Tokens made of digits are dropped, while a hyphen inside a word is kept.
  EXPECT_EQ(words("well-known words, 42 times"), QStringList({"well-known", "words", "times"}));
}

TEST(TextUtilities, SafeSubstringsLogTheirRefusals) {
  test::LogCapture log;
  // Characters 2 to 5 are two blanks and "cd"; the blanks are trimmed after the cut.
  EXPECT_EQ(substringWithRangeAndTrim("ab  cd  ", {2, 4}), "cd");
  EXPECT_EQ(log.lines().size(), 0u);
  // This form refuses a range that runs past the end (2 + 5 is more than 3), where
  // substringWithRangeSafe may shorten it.
  EXPECT_EQ(substringWithRangeAndTrim("abc", {2, 5}), "");
  EXPECT_TRUE(log.contains("substringWithRangeAndTrim:length:[3] location:[2] length:[5]"));
  log.clear();
  EXPECT_EQ(substringWithRangeSafe("abcdef", {1, 3}), "bcd");
  EXPECT_EQ(log.lines().size(), 0u);
  EXPECT_EQ(substringWithRangeSafe("abcdef", {4, 5}), "ef");  // cut at the end
  EXPECT_EQ(substringWithRangeSafe("abcdef", {6, 1}), "");
  // A length greater than the whole text is refused even from index 0, whereas {4, 5} above is
  // merely cut.
  EXPECT_EQ(substringWithRangeSafe("abcdef", {0, 7}), "");
  EXPECT_EQ(substringWithRangeSafe("abcdef", {NotFound, 1}), "");
  EXPECT_EQ(substringWithRangeSafe("abcdef", {1, 0}), "");
  // One line comes from each of the five calls after the first, including the one that returned
  // shortened text.
  EXPECT_EQ(log.count("substringWithRangeSafe:stringlength:[6]"), 5);
}

TEST(TextUtilities, RegularExpressions) {
  const auto m = findRegularExpression("FREQ 145.800 MHz", "([0-9]+)\\.([0-9]+)( kHz)?", false);
  ASSERT_TRUE(m.has_value());
  // Entry 0 is the whole match and the three groups follow. A group that took no part keeps its
  // place, so the numbering stays fixed.
  ASSERT_EQ(m->size(), 4);
  EXPECT_EQ(m->at(0), "145.800");
  EXPECT_EQ(m->at(1), "145");
  EXPECT_TRUE(m->at(3).isNull());  // the group took no part
  EXPECT_FALSE(findRegularExpression("abc", "x+", false).has_value());
  EXPECT_TRUE(findRegularExpression("ABC", "b", true).has_value());
  // Offsets are in bytes of the UTF-8 form: a match after non-ASCII text still comes out whole.
  const auto u = findRegularExpression(QString::fromUtf8("Zürich: JN47"), "[A-Z]{2}[0-9]{2}", false);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->at(0), "JN47");
  test::LogCapture log;
  // A malformed pattern returns the same empty result as no match; only the log tells them apart.
  EXPECT_FALSE(findRegularExpression("abc", "(", false).has_value());
  EXPECT_TRUE(log.contains("regcomp: "));
}

TEST(TextUtilities, CStringFunctions) {
  const char* hay = "Callsign: W1AW";
  EXPECT_EQ(stristr(hay, "CALLSIGN"), hay);
  // The result points into the searched text, so pointers are compared here: "Callsign: " is ten
  // characters long.
  EXPECT_EQ(stristr(hay, "w1aw"), hay + 10);
  EXPECT_EQ(stristr(hay, ""), hay);
  EXPECT_EQ(stristr("", "a"), nullptr);
  EXPECT_EQ(stristr(nullptr, "a"), nullptr);
  EXPECT_EQ(stristr(hay, "W1AX"), nullptr);

  // This has to be a writable array, because the function shortens the text in place and returns
  // the new length.
  char a[] = "abc \r\n";
  EXPECT_EQ(stripBlanksLen(a), 3u);
  EXPECT_STREQ(a, "abc");
  char b[] = "   ";
  EXPECT_EQ(stripBlanksLen(b), 0u);
  EXPECT_STREQ(b, "");
  char c[] = "";
  EXPECT_EQ(stripBlanksLen(c), 0u);

  // The first byte is the length, so only "042" is read and the two nines are ignored. The leading
  // zero doesn't make it octal.
  const unsigned char pascal[] = {3, '0', '4', '2', '9', '9'};
  int n = -1;
  stringToNum(pascal, &n);
  EXPECT_EQ(n, 42);
  // A null source leaves the number as it was.
  stringToNum(nullptr, &n);
  EXPECT_EQ(n, 42);

  EXPECT_EQ(encodingString(4), "NSUTF8StringEncoding");
  EXPECT_EQ(encodingString(30), "NSMacOSRomanStringEncoding");
  EXPECT_EQ(encodingString(16), "Unknown:16");
}

TEST(TextUtilities, EncodingsAndPascalStrings) {
  EXPECT_EQ(decodeText(QByteArray("\xE9t\xE9"), ISOLatin1StringEncoding).value(), QString::fromUtf8("été"));
  EXPECT_FALSE(decodeText(QByteArray("\xE9t\xE9"), UTF8StringEncoding).has_value());
  // Byte 0x81 has no character in Windows-1252, so decoding gives no value instead of a
  // substitute.
  EXPECT_FALSE(decodeText(QByteArray("\x81"), WindowsCP1252StringEncoding).has_value());
  EXPECT_FALSE(encodeText(QString::fromUtf8("€"), ISOLatin1StringEncoding).has_value());
  EXPECT_EQ(encodeText(QString::fromUtf8("€"), WindowsCP1252StringEncoding).value(), QByteArray("\x80"));
  EXPECT_EQ(decodeStringData(QByteArray("plain")), "plain");
  EXPECT_EQ(decodeStringData(QByteArray("\xE9t\xE9")), QString::fromUtf8("été"));

  test::LogCapture log;
  // The two characters become bytes C3 A9 in Windows-1252, which form one é when read as UTF-8.
  EXPECT_EQ(translateStringFromEncoding(QString::fromUtf8("Ã©"), WindowsCP1252StringEncoding, UTF8StringEncoding),
            QString::fromUtf8("é"));
  EXPECT_TRUE(log.contains("translateStringFromEncoding:Transcoded string: [é] NSUTF8StringEncoding"));
  // Failure to encode returns the original text, but failure to decode, as with é below, returns
  // an empty string.
  EXPECT_EQ(translateStringFromEncoding(QString::fromUtf8("€"), ISOLatin1StringEncoding, UTF8StringEncoding),
            QString::fromUtf8("€"));
  EXPECT_TRUE(log.contains("Error converting string to data with NSISOLatin1StringEncoding source encoding"));
  EXPECT_EQ(translateStringFromEncoding(QString::fromUtf8("é"), ISOLatin1StringEncoding, UTF8StringEncoding), "");
  EXPECT_TRUE(log.contains("Error converting data to string with NSUTF8StringEncoding"));

  unsigned char buffer[8];
  // The returned size counts the length byte: three Latin-1 characters plus one make 4.
  EXPECT_EQ(convertToPascalStringInBuffer(QString::fromUtf8("été"), buffer, sizeof buffer, ISOLatin1StringEncoding), 4u);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(stringWithPascalString(buffer, ISOLatin1StringEncoding), QString::fromUtf8("été"));
  // Eight characters and the length byte need nine bytes, one more than the buffer has.
  EXPECT_EQ(convertToPascalStringInBuffer("12345678", buffer, sizeof buffer, ASCIIStringEncoding), 0u);  // no room
  // One length byte can count no further than 255, so 256 characters are refused whatever the
  // buffer.
  EXPECT_EQ(convertToPascalStringInBuffer(QString(256, 'a'), nullptr, 0, ASCIIStringEncoding), 0u);
}

TEST(TextUtilities, UrlEncoding) {
  // Slash and question mark stay as they are, the equals sign is escaped, and é becomes its two
  // UTF-8 bytes.
  EXPECT_EQ(stringByUrlEncoding("a b/c?d=é~"), "a%20b/c?d%3D%C3%A9~");
  EXPECT_EQ(stringByUrlEncodingPassword("p@ss&"), "p%40ss%26");
  EXPECT_EQ(stringByAddingPercentEncodingForFormData("a b*~", false), "a%20b*%7E");
  // The flag affects only blanks, which become plus signs instead of %20.
  EXPECT_EQ(stringByAddingPercentEncodingForFormData("a b*~", true), "a+b*%7E");
  EXPECT_TRUE(isValidURL("https://example.org/a?b=c"));
  EXPECT_FALSE(isValidURL(""));
  EXPECT_FALSE(isValidURL("http://exa mple.org"));
}

TEST(TextUtilities, FilesAndDictionaries) {
  QTemporaryDir dir;
  const QString path = dir.filePath("log.txt");
  EXPECT_EQ(safeFilePath(path), path);
  EXPECT_TRUE(appendToFile("one\n", path, UTF8StringEncoding));  // a new file
  // Each call encodes only the text it adds, so one file can hold text in different encodings; the
  // raw bytes are checked for that reason.
  EXPECT_TRUE(appendToFile(QString::fromUtf8("été\n"), path, ISOLatin1StringEncoding));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("one\n\xE9t\xE9\n"));
  EXPECT_FALSE(appendToFile(QString::fromUtf8("€"), path, ISOLatin1StringEncoding));
  EXPECT_EQ(safeFilePath(path), dir.filePath("log 1.txt"));
  // Creating the first alternative makes the next call move on to number 2.
  QFile(dir.filePath("log 1.txt")).open(QIODevice::WriteOnly);
  EXPECT_EQ(safeFilePath(path), dir.filePath("log 2.txt"));

  // A file that cannot be opened for writing is left alone, never replaced by a new one.
  QFile::setPermissions(path, QFile::ReadOwner);
  if (!QFile(path).open(QIODevice::WriteOnly | QIODevice::Append)) {  // root may write anyway
    EXPECT_FALSE(appendToFile("two\n", path, UTF8StringEncoding));
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The bytes also show that the earlier refused append of € left nothing behind.
    EXPECT_EQ(again.readAll(), QByteArray("one\n\xE9t\xE9\n"));
  }
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

  QMap<QString, QString> map;
  test::LogCapture log;
  EXPECT_TRUE(addPairtoDictionary("key=value", map, "="));
  EXPECT_EQ(map.value("key"), "value");
  // A second separator makes the pair ambiguous, so the text is refused and logged.
  EXPECT_FALSE(addPairtoDictionary("a=b=c", map, "="));
  EXPECT_TRUE(log.contains("addPairtoDictionary:error:[a=b=c]"));
}

/*
 * Tests of the date and time helpers: packing dates and times into DOS words, counting seconds
 * from a settable epoch year, rendering dates through format strings and cutting them to fixed
 * widths, and parsing "dd Mon yyyy" text. The fixture fixes the epoch year, short-year expansion,
 * the formats and the cut mode before each test, because the functions read these shared settings
 * rather than taking them as arguments. Tests that change the epoch use EpochYearScope, and those
 * that need a known "now" fix the local clock with FixLocalTime.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

#include <ctime>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/clock.h"
#include "platform/locale.h"

namespace jf {
namespace {

// Every test starts from the start state dates.h names, with fixed formats, and leaves it so.
class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEpochYear(1970);
    SetExpandShortYears(true);
    SetDateTimeFormats("dd-MM-yyyy", "HH:mm:ss");
    SetCutsCountUtf8(false);
  }
  // TearDown resets only the epoch and the fixed clock; the formats and the cut mode are set again
  // by the next SetUp.
  void TearDown() override {
    SetEpochYear(1970);
    ClearFixedLocalTime();
  }
};

TEST_F(DatesTest, DosPackingAndUnpacking) {
  // A zero word unpacks without checks to day 0, month 0 and year 1980, since the year field holds
  // an offset from 1980.
  const DateParts zero = DosDateParts(0);
  EXPECT_EQ(zero.day, 0);
  EXPECT_EQ(zero.month, 0);
  EXPECT_EQ(zero.year, 1980);

  // Short years are expanded before packing: 3 becomes 2003 and 99 becomes 1999.
  EXPECT_EQ(MakeDosDate(31, 12, 2003), MakeDosDate(31, 12, 3));
  EXPECT_EQ(DosDateParts(MakeDosDate(31, 12, 99)).year, 1999);
  EXPECT_EQ(DosDateParts(MakeDosDate(1, 1, 1980)).year, 1980);
  // Day 1 in the low five bits plus month 1 shifted left by 5 (0x20), with year offset 0, gives
  // 0x21.
  EXPECT_EQ(MakeDosDate(1, 1, 1980), 0x21);
  const DateParts d = DosDateParts(MakeDosDate(29, 2, 2004));
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.year, 2004);

  // Seconds are stored halved: 59 is packed as 29, so unpacking gives 58, not 59.
  EXPECT_EQ(MakeDosTime(59, 59, 23) & 31, 29);
  const TimeParts t = DosTimeParts(MakeDosTime(59, 59, 23));
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 58);

  // The date word fills the high 16 bits and the time the low 16: second 4 is stored as 2, minute
  // 3 sits at bit 5 and hour 2 at bit 11.
  EXPECT_EQ(MakeDosDateTime(4, 3, 2, 1, 1, 1980), (0x21u << 16) | (2u << 11) | (3u << 5) | 2u);
  // An out-of-range day stays in its own bits.
  EXPECT_EQ(DosDateParts(MakeDosDate(33, 5, 2000)).month, 5);
}

TEST_F(DatesTest, CalendarChecks) {
  struct Leap {
    int year;
    bool leap;
  };
  for (const Leap& c : std::vector<Leap>{{2000, true}, {1900, false}, {2100, false}, {1800, true}, {2004, true},
                                         {2003, false}, {1904, true}}) {
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
  }
  EXPECT_EQ(DaysInMonth(2, 2004), 29);
  EXPECT_EQ(DaysInMonth(2, 2003), 28);
  EXPECT_EQ(DaysInMonth(4, 2003), 30);
  EXPECT_EQ(DaysInMonth(12, 2003), 31);
  // A month outside 1 to 12 has 0 days rather than raising.
  EXPECT_EQ(DaysInMonth(13, 2003), 0);

  struct Date {
    int year, month, day;
    bool valid;
  };
  // Two-digit years are expanded before checking (3 is 2003, 99 is 1999); expanded years before
  // 1500 and negative years fail.
  for (const Date& c : std::vector<Date>{{2003, 2, 29, false}, {2004, 2, 29, true}, {3, 2, 28, true},
                                         {1499, 1, 1, false}, {1500, 1, 1, true}, {99, 12, 31, true},
                                         {2003, 0, 1, false}, {2003, 13, 1, false}, {2003, 1, 0, false},
                                         {2003, 4, 31, false}, {-1, 1, 1, false}}) {
    EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.valid) << c.year << "-" << c.month << "-" << c.day;
  }

  struct DateTime {
    int year, month, day, hour, minute, second;
    bool valid;
  };
  // IsValidDateTime also limits the expanded year to 1980 through 2079: 79 means 2079 and 80 means
  // 1980.
  for (const DateTime& c : std::vector<DateTime>{{2080, 1, 1, 0, 0, 0, false},
                                                 {1979, 12, 31, 0, 0, 0, false},
                                                 {79, 12, 31, 0, 0, 0, true},
                                                 {80, 1, 1, 0, 0, 0, true},
                                                 {2079, 12, 31, 23, 59, 59, true},
                                                 {2000, 1, 1, 24, 0, 0, false},
                                                 {2000, 1, 1, 0, 60, 0, false},
                                                 {2000, 1, 1, 0, 0, 60, false},
                                                 {2000, 2, 30, 0, 0, 0, false},
                                                 {2000, 0, 1, 0, 0, 0, false}}) {
    EXPECT_EQ(IsValidDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second), c.valid) << c.year;
  }
}

TEST_F(DatesTest, SecondCountsFromTheEpochYear) {
  EXPECT_EQ(SecondsSinceEpoch(1970, 1, 1, 0, 0, 0), 0u);
  // 1970 to 1980 is 3652 days (leap years 1972 and 1976), and 3652 × 86400 = 315532800.
  EXPECT_EQ(SecondsSinceEpoch(1980, 1, 1, 0, 0, 0), 315532800u);
  EXPECT_EQ(SecondsSinceEpoch(80, 1, 1, 0, 0, 0), 315532800u);  // short year expanded
  // 2000-03-01 is 11017 days after 1970 (10957 to 2000, then 31 + 29), which is 951868800 seconds,
  // plus 3723 for 01:02:03.
  EXPECT_EQ(SecondsSinceEpoch(2000, 3, 1, 1, 2, 3), 951872523u);
  {
    // EpochYearScope sets the epoch year for its lifetime and puts back the previous one
    // afterwards, as the check after the block shows.
    EpochYearScope palm(1904);
    EXPECT_EQ(EpochYear(), 1904);
    // 1904 to 1970 is 24107 days (17 leap years from 1904 to 1968), or 2082844800 seconds.
    EXPECT_EQ(SecondsSinceEpoch(1970, 1, 1, 0, 0, 0), 2082844800u);
    // The largest unsigned 32-bit count, 4294967295 seconds after 1904, falls on 2040-02-06
    // 06:28:15.
    const DateTimeParts last = SecondsToParts(4294967295u);
    EXPECT_EQ(last.year, 2040);
    EXPECT_EQ(last.month, 2);
    EXPECT_EQ(last.day, 6);
    EXPECT_EQ(last.hour, 6);
    EXPECT_EQ(last.minute, 28);
    EXPECT_EQ(last.second, 15);
  }
  EXPECT_EQ(EpochYear(), 1970);

  // Only two-digit years are expanded: a year before 1900 counted from an earlier epoch stays itself.
  {
    EpochYearScope early(1800);
    EXPECT_EQ(SecondsToParts(SecondsSinceEpoch(1850, 6, 1, 0, 0, 0)).year, 1850);
  }

  // Wraps at 2^32 rather than failing.
  EXPECT_EQ(SecondsSinceEpoch(2106, 2, 7, 6, 28, 16), 0u);
}

TEST_F(DatesTest, SecondsToPartsInvertsSecondsSinceEpoch) {
  for (int epoch : {1904, 1970}) {
    EpochYearScope scope(epoch);
    // Years step by 7 across 136 years, about the 2^32-second range, so the last year tried (epoch
    // + 133) still fits: 2103 from 1970 and 2037 from 1904.
    for (int year = epoch; year < epoch + 136; year += 7) {
      for (int month = 1; month <= 12; ++month) {
        // Days 1, 15 and the month's last day, at 23:59:58, cover both ends of every month and a
        // time late in the day.
        for (int day : {1, 15, DaysInMonth(month, year)}) {
          const uint32_t s = SecondsSinceEpoch(year, month, day, 23, 59, 58);
          const DateTimeParts p = SecondsToParts(s);
          ASSERT_EQ(p.year, year) << epoch;
          ASSERT_EQ(p.month, month) << year;
          ASSERT_EQ(p.day, day) << year << "-" << month;
          ASSERT_EQ(p.hour, 23);
          ASSERT_EQ(p.minute, 59);
          ASSERT_EQ(p.second, 58);
        }
      }
    }
  }
}

// The exception leaves the block by unwinding, and the scope's destructor still restores 1970.
TEST_F(DatesTest, EpochYearScopeRestoresOnException) {
  try {
    EpochYearScope scope(1904);
    throw std::runtime_error("conversion failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(EpochYear(), 1970);
}

TEST_F(DatesTest, DosAndSecondConversions) {
  // Invalid DOS words convert to 0 instead of raising: month 0, a year past 2079, or hour 24.
  EXPECT_EQ(DosToSeconds(MakeDosDateTime(0, 0, 0, 1, 1, 1980)), 315532800u);
  EXPECT_EQ(DosToSeconds(MakeDosDate(1, 0, 2000) << 16), 0u);            // month 0
  EXPECT_EQ(DosToSeconds(MakeDosDateTime(0, 0, 0, 1, 1, 2080)), 0u);     // beyond 2079
  EXPECT_EQ(DosToSeconds(MakeDosDateTime(0, 0, 24, 1, 1, 2000)), 0u);    // hour 24
  const uint32_t dos = MakeDosDateTime(58, 30, 12, 15, 6, 2001);
  // The round trip is exact only because second 58 is even; an odd second would come back one
  // lower.
  EXPECT_EQ(SecondsToDos(DosToSeconds(dos)), dos);
}

TEST_F(DatesTest, NowDosAndPalmTimeReadTheClock) {
  // FixLocalTime makes the clock read the given local time until ClearFixedLocalTime.
  FixLocalTime(LocalTime{2003, 12, 31, 23, 59, 59});
  EXPECT_EQ(NowDos(), MakeDosDateTime(59, 59, 23, 31, 12, 2003));
  // PalmTimeNow counts from 1904 without changing the current epoch year, and its second is 58
  // rather than the clock's 59, matching DOS's two-second step.
  const uint32_t palm = PalmTimeNow();
  EXPECT_EQ(EpochYear(), 1970);
  {
    EpochYearScope scope(1904);
    EXPECT_EQ(palm, SecondsSinceEpoch(2003, 12, 31, 23, 59, 58));
  }
  // PalmTimeText renders a 1904-based count through the date and time formats, cut the same way as
  // SecondsText.
  EXPECT_EQ(PalmTimeText(palm), "31-12-03 23:59:58");

  FixLocalTime(LocalTime{1979, 12, 31, 0, 0, 0});
  // A clock before 1980 makes NowDos 0, 2099 still packs, and 2100 gives 0 again.
  EXPECT_EQ(NowDos(), 0u);
  FixLocalTime(LocalTime{2099, 1, 1, 0, 0, 0});
  EXPECT_NE(NowDos(), 0u);
  EXPECT_EQ(PalmTimeNow(), 0u);  // past 2079
  FixLocalTime(LocalTime{2100, 1, 1, 0, 0, 0});
  EXPECT_EQ(NowDos(), 0u);

  ClearFixedLocalTime();
  // With the real clock only a loose lower bound on the year can be checked.
  const DateParts today = DosDateParts(static_cast<uint16_t>(NowDos() >> 16));
  EXPECT_GE(today.year, 2020);
}

TEST_F(DatesTest, DateAndTimeTextShortenTheYearAndCut) {
  // DateText writes yyyy as two digits and cuts the date to 8 characters, TimeText cuts to 9, and
  // SecondsText joins both with a space (8 + 1 + 9 = 18, checked below). ShortDateRendering uses
  // the full format without shortening or cutting.
  EXPECT_EQ(DateText(31, 12, 2003), "31-12-03");
  EXPECT_EQ(TimeText(9, 5, 7), "09:05:07");
  EXPECT_EQ(DosDateTimeText(MakeDosDateTime(8, 7, 6, 5, 4, 2003)), "05-04-03 06:07:08");
  EXPECT_EQ(SecondsText(SecondsSinceEpoch(2003, 12, 31, 23, 59, 59)), "31-12-03 23:59:59");
  EXPECT_EQ(ShortDateRendering(31, 12, 2001), "31-12-2001");

  SetDateTimeFormats("dd MMMM yyyy", "hh:mm:ss AM/PM");
  // The rendered date cut to its first 8 characters leaves "01 Septe".
  EXPECT_EQ(DateText(1, 9, 2003), "01 Septe");
  EXPECT_EQ(ShortDateRendering(1, 9, 2003), "01 September 2003");
  // 13:05 on the 12-hour clock renders as "01:05:00 PM"; the cut to 9 characters drops "PM".
  EXPECT_EQ(TimeText(13, 5, 0), "01:05:00 ");
  EXPECT_EQ(SecondsText(SecondsSinceEpoch(2003, 9, 1, 0, 0, 0)), "01 Septe 12:00:00 ");
  EXPECT_EQ(SecondsText(0).size(), 18u);

  SetDateTimeFormats("MM/dd/yyyy", "HH:mm:ss");
  EXPECT_EQ(ShortDateFormat(), "MM/dd/yyyy");
  EXPECT_EQ(LongTimeFormat(), "HH:mm:ss");
  EXPECT_EQ(DateText(7, 3, 2002), "03/07/02");
  EXPECT_EQ(ShortDateRendering(31, 12, 2001), "12/31/2001");
}

// ja_JP formats hold non-ASCII text (UTF-8 here): on a UTF-8 console the cuts count characters and never split
// one; on any other console they count bytes.
TEST_F(DatesTest, CutsCountCharactersOnAUtf8Console) {
  const std::string year = "\xE5\xB9\xB4", month = "\xE6\x9C\x88", day = "\xE6\x97\xA5";
  const std::string hour = "\xE6\x99\x82", minute = "\xE5\x88\x86", second = "\xE7\xA7\x92";
  SetDateTimeFormats("yyyy" + year + "MM" + month + "dd" + day, "HH" + hour + "mm" + minute + "ss" + second);
  SetCutsCountUtf8(true);
  // "03年12月31" is 8 characters but 12 bytes.
  EXPECT_EQ(DateText(31, 12, 2003), "03" + year + "12" + month + "31");
  // "13時58分38秒" is exactly 9 characters.
  EXPECT_EQ(TimeText(13, 58, 38), "13" + hour + "58" + minute + "38" + second);
  EXPECT_EQ(SecondsText(SecondsSinceEpoch(2003, 12, 31, 13, 58, 38)),
            "03" + year + "12" + month + "31 13" + hour + "58" + minute + "38" + second);
  // Bytes that start no sequence, or a sequence cut short, count one character each.
  SetDateTimeFormats("dd\xE5\xE6MM\x80\x80yyyy", "HH:mm:ss\xE5\xB9");
  // Each of the four stray bytes counts as one character, so "01", two bytes, "02" and two bytes
  // make the 8 characters and the year is cut off.
  EXPECT_EQ(DateText(1, 2, 2003), "01\xE5\xE6" "02\x80\x80");
  EXPECT_EQ(TimeText(1, 2, 3), "01:02:03\xE5\xB9");

  SetDateTimeFormats("yyyy" + year + "MM" + month + "dd" + day, "HH" + hour + "mm" + minute + "ss" + second);
  SetCutsCountUtf8(false);
  // Counting bytes, the cut at 8 falls inside 月: 2 + 3 + 2 + 1 bytes.
  EXPECT_EQ(DateText(31, 12, 2003), "03" + year + "12" + month.substr(0, 1));
  // At 9 bytes the time keeps two of 分's three bytes: 2 + 3 + 2 + 2.
  EXPECT_EQ(TimeText(13, 58, 38), "13" + hour + "58" + minute.substr(0, 2));
}

TEST_F(DatesTest, ImpossibleDatesAndTimesRaise) {
  // The helper fails the test when call returns normally and checks the exact message when it
  // raises EConvertError; any other exception escapes and fails the test.
  auto expect_error = [](auto call, const std::string& message) {
    try {
      call();
      ADD_FAILURE() << "no error for " << message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  };
  const std::string date_error = "Invalid argument to date encode";
  const std::string time_error = "Invalid argument to time encode";
  expect_error([] { DateText(0, 1, 2003); }, date_error);
  expect_error([] { DateText(1, 13, 2003); }, date_error);
  expect_error([] { DateText(29, 2, 2003); }, date_error);
  expect_error([] { DateText(1, 1, 0); }, date_error);
  expect_error([] { ShortDateRendering(32, 1, 2003); }, date_error);
  expect_error([] { TimeText(24, 0, 0); }, time_error);
  expect_error([] { TimeText(0, 60, 0); }, time_error);
  expect_error([] { TimeText(0, 0, -1); }, time_error);
  // A zero DOS word has day 0 and month 0, so the date error is raised.
  expect_error([] { DosDateTimeText(0); }, date_error);
  // Hour 25 on a valid date raises the time error.
  expect_error([] { DosDateTimeText(MakeDosDateTime(0, 0, 25, 1, 1, 2000)); }, time_error);
}

TEST_F(DatesTest, FormatLetters) {
  const DateTimeParts p{2003, 3, 7, 14, 5, 9};  // a Friday
  const DateTimeParts midnight{2003, 3, 7, 0, 0, 0};
  struct Case {
    std::string format;
    DateTimeParts parts;
    std::string expected;
  };
  // "m" means minutes right after an hour letter and the month elsewhere; "h" stays on the 24-hour
  // clock unless AM/PM or am/pm is present, then midnight shows as 12, while "H" stays 24-hour
  // even with a marker. Text in single or double quotes is copied without its quotes, and an
  // unclosed quote runs to the end.
  const std::vector<Case> cases = {
      {"d/M/yy", p, "7/3/03"},
      {"dd.MM.yyyy", p, "07.03.2003"},
      {"ddd dddd", p, "Fri Friday"},
      {"MMM MMMM", p, "Mar March"},
      {"m/d/yyyy", p, "3/7/2003"},             // m is the month away from an hour
      {"h:mm:ss", p, "14:05:09"},              // ...and the minutes after one; 24-hour without a marker
      {"hh:m", p, "14:5"},
      {"HH:nn", p, "14:05"},
      {"h:mm AM/PM", p, "2:05 PM"},
      {"hh:mm am/pm", midnight, "12:00 am"},
      {"HH:mm AM/PM", p, "14:05 PM"},          // H keeps the 24-hour clock
      {"h 'h' mm", p, "14 h 05"},              // quoted literal letters
      {"\"Date:\" yyyy-MM-dd", p, "Date: 2003-03-07"},
      {"H.mm", p, "14.05"},
      {"yyyy\xE5r", p, "2003\xE5r"},           // bytes that are not letters pass
      {"\"unclosed", p, "unclosed"},
      {"dd/MM/yyyy", DateTimeParts{2003, 13, 0, 0, 0, 0}, "00/13/2003"},  // not checked, never out of bounds
      {"ddd MMM", DateTimeParts{2003, 13, 40, 0, 0, 0}, " 13"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.parts), c.expected) << c.format;
}

// The locale's formats, once translated, print what the C library's strftime prints for them (C locale).
TEST_F(DatesTest, TranslatedLocaleFormatsRenderLikeStrftime) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C library's strftime knows no %r, %T or %F; Windows dates come from its own formats";
#endif
  // std::tm counts months from 0 (2 is March) and years from 1900; tm_wday is set by hand because
  // strftime reads it for %a and %A rather than working it out.
  std::tm tm{};
  tm.tm_year = 2003 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 7;
  tm.tm_hour = 14;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  tm.tm_wday = 5;
  const DateTimeParts p{2003, 3, 7, 14, 5, 9};
  for (const char* f : {"%d/%m/%Y", "%d.%m.%Y", "%m/%d/%Y", "%H:%M:%S", "%I:%M:%S %p", "%r", "%T", "%F",
                        "%a %d %b %Y", "%A, %B %d", "%H h %M"}) {
    char expected[64];
    // strftime returns 0 when the result does not fit the buffer, so a positive count shows
    // expected holds the whole text.
    ASSERT_GT(std::strftime(expected, sizeof expected, f, &tm), 0u);
    EXPECT_EQ(FormatDateTime(TranslateStrftimeFormat(f), p), expected) << f;
  }
}

TEST_F(DatesTest, ParseDayMonthYear) {
  struct Case {
    std::string text;
    bool ok;
    int day, month, year;  // expected variables (start values 9, 9, 1999)
  };
  // The day must be two digits, the month a three-letter abbreviation in any case ("Maj" and "okt"
  // are taken too) and the year four digits, separated by spaces with nothing after. Empty text
  // succeeds without touching the variables, and every failure leaves them at 9, 9, 1999. The date
  // must exist ("31 Feb 2003" fails), and years before 1500 fail as in IsValidDate.
  const std::vector<Case> cases = {
      {"05 Maj 2003", true, 5, 5, 2003},
      {"31 okt 2003", true, 31, 10, 2003},
      {"07 MAR 2002", true, 7, 3, 2002},
      {"29 Feb 2004", true, 29, 2, 2004},
      {"", true, 9, 9, 1999},
      {"5 May 2003", false, 9, 9, 1999},
      {"31 Feb 2003", false, 9, 9, 1999},
      {"05 Xyz 2003", false, 9, 9, 1999},
      {"05-May-2003", false, 9, 9, 1999},
      {"05 May 03 x", false, 9, 9, 1999},
      {"0a May 2003", false, 9, 9, 1999},
      {"01 Jan 1499", false, 9, 9, 1999},
      {"05 May 20031", false, 9, 9, 1999},
  };
  for (const Case& c : cases) {
    int day = 9, month = 9, year = 1999;
    EXPECT_EQ(ParseDayMonthYear(c.text, day, month, year), c.ok) << "[" << c.text << "]";
    EXPECT_EQ(day, c.day) << "[" << c.text << "]";
    EXPECT_EQ(month, c.month) << "[" << c.text << "]";
    EXPECT_EQ(year, c.year) << "[" << c.text << "]";
  }
}

}  // namespace
}  // namespace jf

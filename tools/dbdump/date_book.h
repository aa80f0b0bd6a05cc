// A record of the Palm date book (type DATA, creator date) read in its own layout: start and end time, the date,
// the flags, then the alarm, repeat and exception blocks the flags name, the description and the note.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jf {

namespace date_book {
constexpr size_t kFixedSize = 8;        // times, date, flags and an unused byte
constexpr uint8_t kNoTime = 0xFF;       // start (and end) hour and minute of an event without a time
constexpr uint8_t kAlarmFlag = 0x40;    // 2 bytes: advance (signed), unit
constexpr uint8_t kRepeatFlag = 0x20;   // 8 bytes
constexpr uint8_t kNoteFlag = 0x10;
constexpr uint8_t kExceptionsFlag = 0x08;  // a 2-byte count, then 2 bytes per date
constexpr uint8_t kDescriptionFlag = 0x04;
constexpr uint16_t kNoEndDate = 0xFFFF;
}  // namespace date_book

// A date packed into a word: year since 1904 in bits 15-9, month in 8-5, day in 4-0.
struct PackedDate {
  int year = 0;  // the full year
  int month = 0;
  int day = 0;
};
PackedDate UnpackDate(uint16_t word);

struct DateBookAlarm {
  int8_t advance = 0;
  uint8_t unit = 0;
};

struct DateBookRepeat {
  uint8_t type = 0;
  uint16_t end_date = date_book::kNoEndDate;  // packed; kNoEndDate: repeats for ever
  uint8_t frequency = 0;
  uint8_t repeat_on = 0;
  uint8_t start_of_week = 0;
  uint8_t last_byte = 0;  // unused by the date book
};

struct DateBookRecord {
  uint8_t start_hour = 0;
  uint8_t start_minute = 0;
  uint8_t end_hour = 0;
  uint8_t end_minute = 0;
  PackedDate date;
  uint8_t flags = 0;
  std::optional<DateBookAlarm> alarm;
  std::optional<DateBookRepeat> repeat;
  std::vector<uint16_t> exceptions;  // packed dates
  std::string description;
  std::string note;
  // The flags name a block or text the record does not hold; what follows the missing part is left empty.
  bool cut_short = false;

  bool HasTime() const { return !(start_hour == date_book::kNoTime && start_minute == date_book::kNoTime); }
};

// The record read from data, never past its end; none when data is shorter than the fixed part.
std::optional<DateBookRecord> ReadDateBookRecord(std::string_view data);

}  // namespace jf

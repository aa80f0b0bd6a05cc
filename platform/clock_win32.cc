/*
 * Reads the local time into LocalTime and caps the second at 59, so a leap second of 60 stays in
 * range.
 */
#include <windows.h>

#include "platform/clock.h"

namespace jf {

LocalTime SystemLocalNow() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  LocalTime t;
  t.year = now.wYear;
  t.month = now.wMonth;
  t.day = now.wDay;
  t.hour = now.wHour;
  t.minute = now.wMinute;
  t.second = now.wSecond > 59 ? 59 : now.wSecond;
  return t;
}

}  // namespace jf

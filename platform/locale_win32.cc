#include <windows.h>

#include <string>

#include "platform/locale.h"
#include "platform/win32_files.h"

namespace jf {
namespace {

constexpr UINT kUtf8CodePage = 65001;

// One item of the user's locale, as the Control Panel sets it; empty when Windows cannot tell.
std::string UserLocaleInfo(LCTYPE item) {
  wchar_t buffer[128];
  const int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, buffer, static_cast<int>(std::size(buffer)));
  return n > 1 ? win32::Narrow(std::wstring(buffer, static_cast<size_t>(n - 1))) : std::string();
}

}  // namespace

std::string LocaleShortDateFormat() {
  const std::string f = TranslateWindowsFormat(UserLocaleInfo(LOCALE_SSHORTDATE));
  return f.empty() ? "MM/dd/yyyy" : f;
}

std::string LocaleLongTimeFormat() {
  const std::string f = TranslateWindowsFormat(UserLocaleInfo(LOCALE_STIMEFORMAT), HourClock::k24Hour);
  return f.empty() ? "HH:mm:ss" : f;
}

// The console's output code page decides: UTF-8 for code page 65001, code page 850 rules for every other one
// (and when the run has no console).
bool ConsoleIsUtf8() { return ::GetConsoleOutputCP() == kUtf8CodePage; }

}  // namespace jf

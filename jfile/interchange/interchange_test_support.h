// Helpers for the interchange tests: a database that records its progress reports, a scope with a chosen short
// date format, and the outcome of an import as one comparable text.
#pragma once

#include <string>
#include <vector>

#include "common/dates.h"
#include "base/errors.h"
#include "jfile/model/jfile.h"

namespace jf::interchange_test {

// Records the progress reports instead of printing them.
class RecordingJFILE : public TJFILE {
 public:
  void Report(const std::string& format, const std::vector<std::string>& args) override {
    std::string line = format;
    for (const std::string& a : args) line += "|" + a;
    reports.push_back(line);
  }
  std::vector<std::string> reports;
};

// Sets the short date format for one test and puts the usual one back afterwards.
class DateFormatScope {
 public:
  explicit DateFormatScope(const std::string& format) : previous_(ShortDateFormat()) {
    SetDateTimeFormats(format, "HH:mm:ss");
  }
  ~DateFormatScope() { SetDateTimeFormats(previous_, "HH:mm:ss"); }

 private:
  std::string previous_;
};

// What f raised: the error's category and message, or "ok".
template <typename F>
std::string Outcome(F&& f) {
  try {
    f();
  } catch (const EFormatError& e) {
    return std::string("EFormatError: ") + e.what();
  } catch (const EFOpenError& e) {
    return std::string("EFOpenError: ") + e.what();
  } catch (const EInOutError& e) {
    return std::string("EInOutError: ") + e.what();
  } catch (const ERangeError& e) {
    return std::string("ERangeError: ") + e.what();
  }
  return "ok";
}

}  // namespace jf::interchange_test

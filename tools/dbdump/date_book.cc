#include "tools/dbdump/date_book.h"

#include "common/coding.h"

namespace jf {

namespace {

constexpr int kFirstYear = 1904;
constexpr size_t kAlarmSize = 2;
constexpr size_t kRepeatSize = 8;
constexpr size_t kCountSize = 2;
constexpr size_t kDateSize = 2;

// Reads forward through a record; a read that would pass the end takes nothing and returns false.
class RecordReader {
 public:
  explicit RecordReader(std::string_view data) : data_(data) {}
  bool Take(size_t n, const uint8_t** out) {
    if (data_.size() - at_ < n) return false;
    *out = reinterpret_cast<const uint8_t*>(data_.data()) + at_;
    at_ += n;
    return true;
  }
  // A text up to its NUL, or up to the end of the record when it has none; false when no byte is left.
  bool Text(std::string* out) {
    if (at_ >= data_.size()) return false;
    const size_t nul = data_.find('\0', at_);
    const size_t end = nul == std::string_view::npos ? data_.size() : nul;
    *out = std::string(data_.substr(at_, end - at_));
    at_ = nul == std::string_view::npos ? end : end + 1;
    return true;
  }

 private:
  std::string_view data_;
  size_t at_ = 0;
};

}  // namespace

PackedDate UnpackDate(uint16_t word) {
  return {kFirstYear + (word >> 9), (word >> 5) & 0x0F, word & 0x1F};
}

std::optional<DateBookRecord> ReadDateBookRecord(std::string_view data) {
  using namespace date_book;
  RecordReader in(data);
  const uint8_t* p = nullptr;
  if (!in.Take(kFixedSize, &p)) return std::nullopt;
  DateBookRecord r;
  r.start_hour = p[0];
  r.start_minute = p[1];
  r.end_hour = p[2];
  r.end_minute = p[3];
  r.date = UnpackDate(GetBig16(p + 4));
  r.flags = p[6];

  // Each block the flags name, in order; the first that the record cannot hold ends the reading.
  const auto cut_short = [&r] {
    r.cut_short = true;
    return r;
  };
  if (r.flags & kAlarmFlag) {
    if (!in.Take(kAlarmSize, &p)) return cut_short();
    r.alarm = DateBookAlarm{static_cast<int8_t>(p[0]), p[1]};
  }
  if (r.flags & kRepeatFlag) {
    if (!in.Take(kRepeatSize, &p)) return cut_short();
    r.repeat = DateBookRepeat{p[0], GetBig16(p + 2), p[4], p[5], p[6], p[7]};
  }
  if (r.flags & kExceptionsFlag) {
    if (!in.Take(kCountSize, &p)) return cut_short();
    const size_t count = GetBig16(p);
    if (!in.Take(count * kDateSize, &p)) return cut_short();
    for (size_t i = 0; i < count; ++i) r.exceptions.push_back(GetBig16(p + i * kDateSize));
  }
  if ((r.flags & kDescriptionFlag) && !in.Text(&r.description)) return cut_short();
  if ((r.flags & kNoteFlag) && !in.Text(&r.note)) return cut_short();
  return r;
}

}  // namespace jf

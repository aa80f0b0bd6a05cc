/*
 * Holds one application-info block as a byte image and moves its text slots between two forms: in
 * memory a field name or the find or filter text is a length byte then the characters, in the file
 * the characters then a NUL. Getters and setters work on the image at the BlockLayout's offsets,
 * numbers as big-endian words, and subclasses override only where their block differs. Reading
 * lays new bytes over the current file form and converts back; writing keeps the converted written
 * bytes as the new image.
 */
#include "jfile/model/app_info.h"

#include <algorithm>

#include "common/coding.h"
#include "jfile/model/field_types.h"

namespace jf {

using namespace app_info_layout;

namespace {

// Strides for Entry: a type, width or sort entry is one big-endian word, an option entry four
// bytes.
constexpr size_t kWordSize = 2;
constexpr size_t kOptionSize = 4;

// Offset of entry i (from 1) of a table of entries of the given width.
size_t Entry(size_t table, int i, size_t width) { return table + static_cast<size_t>(i - 1) * width; }

const uint8_t* At(const std::string& bytes, size_t offset) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
}
uint8_t* At(std::string& bytes, size_t offset) { return reinterpret_cast<uint8_t*>(bytes.data()) + offset; }

// A NUL-terminated text of at most max characters in a slot becomes length-prefixed; the slot's bytes after the
// text stay as they were.
void TextSlotToMemory(std::string& bytes, size_t offset, size_t max) {
  // Example: "Qty" 00 "junk" becomes 03 "Qty" "junk", the text moving one byte right over its NUL.
  // A 20-character name with no NUL stops at max and writes over the slot's 21st byte.
  size_t length = 0;
  while (length < max && bytes[offset + length] != '\0') ++length;
  std::string text = bytes.substr(offset, length);
  bytes[offset] = static_cast<char>(length);
  bytes.replace(offset + 1, length, text);
}

// A length-prefixed text becomes NUL-terminated; the slot's bytes after the NUL stay as they were.
void TextSlotToFile(std::string& bytes, size_t offset, size_t max) {
  // The reverse shift: 03 "Qty" "junk" becomes "Qty" 00 "junk". Clamping the length byte to max
  // keeps the NUL inside the slot, at most at byte 15 of 16.
  size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[offset]), max);
  std::string text = bytes.substr(offset + 1, length);
  bytes.replace(offset, length, text);
  bytes[offset + length] = '\0';
}

// A field name becomes its stored form: at most 20 characters, then zero bytes to the end of the slot.
void NameSlotToFile(std::string& bytes, size_t offset) {
  // Unlike the text slots, bytes after the name are not kept: "Qty" 00 "junk" is written back as
  // "Qty" and 18 zero bytes.
  size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[offset]), kMaxNameLength);
  std::string slot = bytes.substr(offset + 1, length);
  slot.resize(kNameSlotSize, '\0');
  bytes.replace(offset, kNameSlotSize, slot);
}

// The password slot is not converted, so it is length-prefixed in both forms and SlotText reads it
// as stored.
std::string MemoryForm(std::string bytes, const BlockLayout& layout) {
  for (int i = 1; i <= layout.max_fields; ++i) {
    TextSlotToMemory(bytes, Entry(layout.names, i, kNameSlotSize), kMaxNameLength);
  }
  TextSlotToMemory(bytes, layout.find_string, kMaxTextLength);
  TextSlotToMemory(bytes, layout.filter_string, kMaxTextLength);
  return bytes;
}

}  // namespace

TAppInfo::TAppInfo(const BlockLayout& layout) : layout_(layout), image_(layout.size, '\0') {}
TAppInfo::~TAppInfo() = default;

// Keeps the low 16 bits, big-endian, so a negative value is stored as two's complement: -20 as FF
// EC.
void TAppInfo::SetWord(size_t offset, int v) { PutBig16(At(image_, offset), static_cast<uint16_t>(v)); }

std::string TAppInfo::SlotText(size_t offset, size_t max) const {
  size_t length = std::min<size_t>(static_cast<uint8_t>(image_[offset]), max);
  return image_.substr(offset + 1, length);
}

// The slot's bytes after the new text keep their old values; TextSlotToFile carries them into the
// file after the NUL.
void TAppInfo::SetSlotText(size_t offset, size_t max, const std::string& s) {
  size_t length = std::min(s.size(), max);
  image_[offset] = static_cast<char>(length);
  image_.replace(offset + 1, length, s, 0, length);
}

int TAppInfo::GetCategory() const { return (GetFlags() >> kCategoryShift) & kCategoryMask; }

// Example: flags 0x0ABC and value 5 give 0x5ABC; value 0x13 stores 3. Through the virtual GetFlags
// and SetFlags this reads 0 and changes nothing in the JFile 5 blocks.
void TAppInfo::SetCategory(int value) {
  SetFlags((GetFlags() & kLowTwelveBits) | ((value & kCategoryMask) << kCategoryShift));
}

std::string TAppInfo::GetFieldName(int i) const {
  if (!ValidField(i)) return std::string();
  return SlotText(Entry(layout_.names, i, kNameSlotSize), kMaxNameLength);
}

void TAppInfo::SetFieldName(const std::string& name, int i) {
  if (!ValidField(i)) return;
  size_t offset = Entry(layout_.names, i, kNameSlotSize);
  // Zeroing the slot first leaves no byte of a longer earlier name behind in the image.
  image_.replace(offset, kNameSlotSize, kNameSlotSize, '\0');
  SetSlotText(offset, kMaxNameLength, name);
}

uint16_t TAppInfo::GetFieldType(int i) const {
  return ValidField(i) ? Word(Entry(layout_.types, i, kWordSize)) : 0;
}

void TAppInfo::SetFieldType(uint16_t code, int i) {
  if (!ValidField(i)) return;
  // INT.DATE has no stored code of its own; TAppInfo6 records it as a mark in option table 1 and
  // reaches this setter through TAppInfo5.
  if (code == field_type::kIntDate) code = field_type::kDate;
  SetWord(Entry(layout_.types, i, kWordSize), code);
}

int TAppInfo::GetFieldCount() const { return Word(layout_.field_count); }
void TAppInfo::SetFieldCount(int n) { SetWord(layout_.field_count, n); }
int TAppInfo::GetAppInfoStamp() const { return Word(layout_.stamp); }
void TAppInfo::SetAppInfoStamp(int v) { SetWord(layout_.stamp, v); }

int TAppInfo::GetFieldWidth(int i) const {
  // Read signed: a stored 0xFFEC reads as -20, and 0x9C40 (40000) as -25536.
  return ValidField(i) ? static_cast<int16_t>(Word(Entry(layout_.widths, i, kWordSize))) : 0;
}

void TAppInfo::SetFieldWidth(int w, int i) {
  if (ValidField(i)) SetWord(Entry(layout_.widths, i, kWordSize), w);
}

int TAppInfo::ClampedWidth(int i) const {
  if (!ValidField(i)) return 0;
  // Read unsigned here, so a stored 0xFFEC is 65516 and reads as 32767.
  return std::min<int>(Word(Entry(layout_.widths, i, kWordSize)), kMaxProWidth);
}

void TAppInfo::SetClampedWidth(int w, int i) {
  if (!ValidField(i)) return;
  // Cut to 16 bits unsigned, then raised to at least 20: 5 and 0 store 20, 300 stays 300, and -20
  // stores 0xFFEC.
  SetWord(Entry(layout_.widths, i, kWordSize), std::max<int>(kMinProWidth, static_cast<uint16_t>(w)));
}

int TAppInfo::GetViewWidth() const { return Word(layout_.view_width); }
void TAppInfo::SetViewWidth(int v) { SetWord(layout_.view_width, v); }

int TAppInfo::GetSortField(int k) const {
  if (k < 1 || k > kSortFieldCount) return 0;
  return Word(Entry(layout_.sort_fields, k, kWordSize));
}

void TAppInfo::SetSortField(int v, int k) {
  if (k >= 1 && k <= kSortFieldCount) SetWord(Entry(layout_.sort_fields, k, kWordSize), v);
}

int TAppInfo::GetFindField() const { return Word(layout_.find_field); }
void TAppInfo::SetFindField(int v) { SetWord(layout_.find_field, v); }
int TAppInfo::GetFilterField() const { return Word(layout_.filter_field); }
void TAppInfo::SetFilterField(int v) { SetWord(layout_.filter_field, v); }

std::string TAppInfo::GetFindString() const { return SlotText(layout_.find_string, kMaxTextLength); }
void TAppInfo::SetFindString(const std::string& s) { SetSlotText(layout_.find_string, kMaxTextLength, s); }
std::string TAppInfo::GetFilterString() const { return SlotText(layout_.filter_string, kMaxTextLength); }
void TAppInfo::SetFilterString(const std::string& s) { SetSlotText(layout_.filter_string, kMaxTextLength, s); }

int TAppInfo::GetFlags() const { return Word(layout_.flags); }
void TAppInfo::SetFlags(int v) { SetWord(layout_.flags, v); }
int TAppInfo::GetFirstColumn() const { return Word(layout_.first_column); }
void TAppInfo::SetFirstColumn(int v) { SetWord(layout_.first_column, v); }

std::string TAppInfo::GetPassword() const { return std::string(); }
void TAppInfo::SetPassword(const std::string&) {}

uint32_t TAppInfo::GetFieldOption(int i, int t) const {
  if (!ValidField(i) || (t != 1 && t != 2)) return 0;
  // Entry i of a table is four big-endian bytes, so field 50 of table 1 sits at 1302 + 49 * 4 =
  // 1498.
  size_t table = t == 1 ? layout_.options1 : layout_.options2;
  return GetBig32(At(image_, Entry(table, i, kOptionSize)));
}

void TAppInfo::SetFieldOption(uint32_t v, int i, int t) {
  if (!ValidField(i) || (t != 1 && t != 2)) return;
  size_t table = t == 1 ? layout_.options1 : layout_.options2;
  PutBig32(At(image_, Entry(table, i, kOptionSize)), v);
}

std::string TAppInfo::ToFileForm() const {
  std::string bytes = image_;
  // Converts a copy, so the image stays in memory form; every one of the max_fields name slots is
  // converted, used or not.
  for (int i = 1; i <= layout_.max_fields; ++i) {
    NameSlotToFile(bytes, Entry(layout_.names, i, kNameSlotSize));
  }
  TextSlotToFile(bytes, layout_.find_string, kMaxTextLength);
  TextSlotToFile(bytes, layout_.filter_string, kMaxTextLength);
  return bytes;
}

void TAppInfo::FromFileForm(const std::string& bytes) {
  // Starting from the current file form means bytes past a shorter input keep their old values
  // after the overlay.
  std::string file = ToFileForm();
  file.replace(0, std::min(bytes.size(), file.size()), bytes, 0, std::min(bytes.size(), file.size()));
  image_ = MemoryForm(std::move(file), layout_);
}

void TAppInfo::ReadBlock(Stream& stream) {
  std::string file = ToFileForm();
  stream.Read(file.data(), file.size());  // a short read leaves the rest of the block as it was
  image_ = MemoryForm(std::move(file), layout_);
}

void TAppInfo::WriteBlock(Stream& stream) {
  std::string file = ToFileForm();
  stream.Write(file.data(), file.size());
  // The image becomes the converted written bytes, so it matches what reading them back gives:
  // name slots lose any bytes after the name, and writing again gives the same bytes.
  image_ = MemoryForm(std::move(file), layout_);
}

TAppInfo3::TAppInfo3() : TAppInfo(kBlock3) {}

std::string TAppInfo3::GetPassword() const { return SlotText(layout_.password, kMaxPasswordLength); }

void TAppInfo3::SetPassword(const std::string& s) {
  // Zeroing the slot first leaves nothing of a longer earlier password.
  image_.replace(layout_.password, kPasswordSize, kPasswordSize, '\0');
  SetSlotText(layout_.password, kMaxPasswordLength, s);
}

TAppInfo4UP::TAppInfo4UP() : TAppInfo(kBlock4) {}

uint16_t TAppInfo6::GetFieldType(int i) const {
  uint16_t code = TAppInfo5::GetFieldType(i);
  // Only the exact mark counts; any other value in that entry leaves the field a DATE.
  if (code == field_type::kDate && GetFieldOption(i, kIntDateTable) == kIntDateMark) return field_type::kIntDate;
  return code;
}

void TAppInfo6::SetFieldType(uint16_t code, int i) {
  // Any other type takes the mark away, so a later DATE is a plain DATE and no other type carries it.
  if (code == field_type::kIntDate) {
    SetFieldOption(kIntDateMark, i, kIntDateTable);
  } else if (GetFieldOption(i, kIntDateTable) == kIntDateMark) {
    SetFieldOption(0, i, kIntDateTable);
  }
  // The base setter stores INT.DATE as DATE.
  TAppInfo5::SetFieldType(code, i);
}

std::unique_ptr<TAppInfo> NewAppInfo(DataBaseMode mode) {
  switch (mode) {
    case DataBaseMode::STD:
      return std::make_unique<TAppInfo3>();
    case DataBaseMode::PRO:
      return std::make_unique<TAppInfo4>();
    case DataBaseMode::JF5:
      return std::make_unique<TAppInfo5>();
    default:
      return std::make_unique<TAppInfo6>();
  }
}

}  // namespace jf

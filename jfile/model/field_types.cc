/*
 * Names field type codes and maps database layouts to and from their Palm type and creator ids.
 * FieldTypeName scans a fixed table and falls back to the code in hex. The layout lookups scan
 * kLayoutIds, with ForGeneration turning JF6 into JF5 for the earlier library generation and IdsOf
 * sending layouts missing from the table to the last entry.
 */
#include "jfile/model/field_types.h"

#include <iterator>

#include "base/errors.h"
#include "common/strings.h"

namespace jf {

namespace {

struct TypeName {
  uint16_t code;
  const char* name;
};

// kUnset and kString both name STRING; kIntDate is handled outside the table because its name
// depends on the generation.
constexpr TypeName kTypeNames[] = {
    {field_type::kUnset, "STRING"},     {field_type::kString, "STRING"},     {field_type::kBoolean, "BOOLEAN"},
    {field_type::kDate, "DATE"},        {field_type::kInteger, "INTEGER"},   {field_type::kFloat, "FLOAT"},
    {field_type::kTime, "TIME"},        {field_type::kList, "LIST"},         {field_type::kAutoDate, "AUTODATE"},
    {field_type::kAutoTime, "AUTOTIME"}, {field_type::kAutoInc, "AUTOINC"},  {field_type::kBinary, "BINARY"},
    {field_type::kRelList, "RELLIST"},  {field_type::kCalc, "CALC"},         {field_type::kCalcV1, "CALC_V1"},
    {field_type::kCalcV2, "CALC_V2"},   {field_type::kModDate, "MODDATE"},   {field_type::kModTime, "MODTIME"},
    {field_type::kMultList, "MULTLIST"},
};

}  // namespace

std::string FieldTypeName(uint16_t code, LibraryGeneration generation) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.code == code) return entry.name;
  }
  // For the earlier generation kIntDate, like any unknown code, is shown as its hex word in
  // brackets.
  if (code == field_type::kIntDate && generation != LibraryGeneration::kEarlier) return "INT.DATE";
  return "[" + HexWord(code) + "]";
}

namespace {

// The Palm type and creator of each layout's databases (JF5 shares JF6's).
struct LayoutIds {
  DataBaseMode mode;
  char type[5];
  char creator[5];
};

constexpr LayoutIds kLayoutIds[] = {
    {DataBaseMode::STD, "JfDb", "JBas"},
    {DataBaseMode::PRO, "JfDb", "JFil"},
    {DataBaseMode::JF6, "JfD5", "JFi5"},
};

// JFile 5's ids name JF6 for every generation but the earlier one, which has no JF6.
DataBaseMode ForGeneration(DataBaseMode mode, LibraryGeneration generation) {
  return mode == DataBaseMode::JF6 && generation == LibraryGeneration::kEarlier ? DataBaseMode::JF5 : mode;
}

const LayoutIds& IdsOf(DataBaseMode mode) {
  for (const LayoutIds& ids : kLayoutIds) {
    if (ids.mode == mode) return ids;
  }
  return kLayoutIds[std::size(kLayoutIds) - 1];  // JF5 carries JF6's ids
}

}  // namespace

DataBaseMode ModeFromCreator(const FourBytes& creator, LibraryGeneration generation) {
  for (const LayoutIds& ids : kLayoutIds) {
    // Only the creator is compared here, not the type; no match raises EInOutError.
    if (creator == IdBytes(ids.creator)) return ForGeneration(ids.mode, generation);
  }
  throw EInOutError("Not a JFile/JFile Pro database!");
}

std::optional<DataBaseMode> LayoutOfTypeAndCreator(const FourBytes& type, const FourBytes& creator,
                                                   LibraryGeneration generation) {
  for (const LayoutIds& ids : kLayoutIds) {
    // Both ids must match one entry; no match yields nullopt rather than an error.
    if (type == IdBytes(ids.type) && creator == IdBytes(ids.creator)) return ForGeneration(ids.mode, generation);
  }
  return std::nullopt;
}

FourBytes ModeType(DataBaseMode mode) { return IdBytes(IdsOf(mode).type); }

FourBytes ModeCreator(DataBaseMode mode) { return IdBytes(IdsOf(mode).creator); }

// STD has its own field limit; every other layout gets kMaxFields.
int MaxFieldCount(DataBaseMode mode) { return mode == DataBaseMode::STD ? kMaxFieldsStd : kMaxFields; }

std::optional<DataBaseMode> LayoutOfVersionOption(int version) {
  switch (version) {
    case 3: return DataBaseMode::STD;
    case 4: return DataBaseMode::PRO;
    case 5: return DataBaseMode::JF5;
    default: return std::nullopt;
  }
}

}  // namespace jf

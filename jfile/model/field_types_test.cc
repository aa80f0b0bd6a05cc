/*
 * Tests the type-code names and the mapping between JFile layouts and their Palm type and creator
 * ids. Each test walks a table of cases and compares the library's answers with the expected ones.
 * The earlier generation is checked wherever its answers differ: it reads a JFi5 creator as JF5
 * and has no name for 0xFFFF. A creator outside the known ones must raise EInOutError with a fixed
 * message.
 */
#include "jfile/model/field_types.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace jf {
namespace {

TEST(FieldTypeNameTest, NamesOfEveryCode) {
  struct Case {
    uint16_t code;
    const char* name;
  };
  // Code 0 (unset) names as STRING, the same as code 1. A code without a name prints as four
  // uppercase hex digits in brackets, so 74 gives "[004A]".
  const Case cases[] = {
      {0, "STRING"},      {1, "STRING"},     {2, "BOOLEAN"},   {4, "DATE"},       {0xFFFF, "INT.DATE"},
      {8, "INTEGER"},     {16, "FLOAT"},     {32, "TIME"},     {64, "LIST"},      {65, "AUTODATE"},
      {66, "AUTOTIME"},   {67, "AUTOINC"},   {68, "BINARY"},   {69, "RELLIST"},   {70, "CALC"},
      {71, "CALC_V1"},    {72, "CALC_V2"},   {73, "MODDATE"},  {80, "MODTIME"},   {81, "MULTLIST"},
      {3, "[0003]"},      {0x1234, "[1234]"}, {0xABCD, "[ABCD]"}, {74, "[004A]"},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldTypeName(c.code), c.name) << c.code;
}

// Only the earlier generation loses INT.DATE; the merger keeps it, and plain DATE keeps its name
// in both.
TEST(FieldTypeNameTest, EarlierGenerationHasNoIntDate) {
  EXPECT_EQ(FieldTypeName(0xFFFF, LibraryGeneration::kEarlier), "[FFFF]");
  EXPECT_EQ(FieldTypeName(0xFFFF, LibraryGeneration::kMerger), "INT.DATE");
  EXPECT_EQ(FieldTypeName(4, LibraryGeneration::kEarlier), "DATE");
}

// No type is passed, and only the JFi5 creator gives a different layout depending on the
// generation.
TEST(ModeFromCreatorTest, OnlyTheCreatorCounts) {
  struct Case {
    const char* creator;
    LibraryGeneration generation;
    DataBaseMode mode;
  };
  const Case cases[] = {
      {"JFil", LibraryGeneration::kCurrent, DataBaseMode::PRO},
      {"JBas", LibraryGeneration::kCurrent, DataBaseMode::STD},
      {"JFi5", LibraryGeneration::kCurrent, DataBaseMode::JF6},
      {"JFi5", LibraryGeneration::kMerger, DataBaseMode::JF6},
      {"JFi5", LibraryGeneration::kEarlier, DataBaseMode::JF5},
      {"JFil", LibraryGeneration::kEarlier, DataBaseMode::PRO},
      {"JBas", LibraryGeneration::kEarlier, DataBaseMode::STD},
  };
  for (const Case& c : cases) {
    // Takes the first four characters of the creator text, so each creator in the table needs at
    // least four.
    FourBytes creator{static_cast<uint8_t>(c.creator[0]), static_cast<uint8_t>(c.creator[1]),
                      static_cast<uint8_t>(c.creator[2]), static_cast<uint8_t>(c.creator[3])};
    EXPECT_EQ(ModeFromCreator(creator, c.generation), c.mode) << c.creator;
  }
}

TEST(ModeFromCreatorTest, UnknownCreatorIsRejected) {
  // "JfD5" is a type id, not a creator, and "jfi5" shows that case counts.
  for (const FourBytes& creator : {IdBytes("JfD5"), IdBytes("jfi5"), IdBytes("memo"), FourBytes{}}) {
    try {
      ModeFromCreator(creator, LibraryGeneration::kCurrent);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << IdText(creator);
    } catch (const EInOutError& e) {
      EXPECT_STREQ(e.what(), "Not a JFile/JFile Pro database!");
    }
  }
}

// A database is recognised only by a matching pair: a JfD5 type with JFil, or a JfDb type with
// JFi5, gives no layout.
TEST(ModeIdsTest, LayoutOfTypeAndCreatorPairs) {
  struct Case {
    FourBytes type;
    FourBytes creator;
    std::optional<DataBaseMode> current;
    std::optional<DataBaseMode> earlier;
  };
  const Case cases[] = {
      {IdBytes("JfDb"), IdBytes("JBas"), DataBaseMode::STD, DataBaseMode::STD},
      {IdBytes("JfDb"), IdBytes("JFil"), DataBaseMode::PRO, DataBaseMode::PRO},
      {IdBytes("JfD5"), IdBytes("JFi5"), DataBaseMode::JF6, DataBaseMode::JF5},
      {IdBytes("JfD5"), IdBytes("JFil"), std::nullopt, std::nullopt},
      {IdBytes("JfDb"), IdBytes("JFi5"), std::nullopt, std::nullopt},
      {IdBytes("DATA"), IdBytes("memo"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IdText(c.type) + IdText(c.creator));
    EXPECT_EQ(LayoutOfTypeAndCreator(c.type, c.creator), c.current);
    EXPECT_EQ(LayoutOfTypeAndCreator(c.type, c.creator, LibraryGeneration::kEarlier), c.earlier);
  }
}

// JF5 and JF6 carry the same ids, so ids alone cannot tell them apart; the generation decides.
TEST(ModeIdsTest, TypeCreatorAndFieldLimitPerLayout) {
  EXPECT_EQ(IdText(ModeType(DataBaseMode::STD)), "JfDb");
  EXPECT_EQ(IdText(ModeCreator(DataBaseMode::STD)), "JBas");
  EXPECT_EQ(IdText(ModeType(DataBaseMode::PRO)), "JfDb");
  EXPECT_EQ(IdText(ModeCreator(DataBaseMode::PRO)), "JFil");
  for (DataBaseMode mode : {DataBaseMode::JF5, DataBaseMode::JF6}) {
    EXPECT_EQ(IdText(ModeType(mode)), "JfD5");
    EXPECT_EQ(IdText(ModeCreator(mode)), "JFi5");
    EXPECT_EQ(MaxFieldCount(mode), 50);
  }
  EXPECT_EQ(MaxFieldCount(DataBaseMode::STD), 20);
  EXPECT_EQ(MaxFieldCount(DataBaseMode::PRO), 50);
}

}  // namespace
}  // namespace jf

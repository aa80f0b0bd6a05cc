/*
 * Tests the command-line readers by loading ParamText, either from a built argv through
 * StartCommandLine or directly with SetParamText, and then checking how arguments split and how
 * each option reader takes its options out. Many checks also compare ParamText afterwards, because
 * the readers leave blanks where their options stood. Each test loads the command line again
 * before reading, since every reader shrinks the one shared ParamText.
 */
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/path_rules.h"

namespace jf {
namespace {

// The program name is fixed in front of the words. The words must outlive the call, because argv
// holds only their c_str pointers.
void Start(const std::vector<std::string>& words) {
  std::vector<const char*> argv = {"/usr/bin/tool"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  StartCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Collects Arg(1) through Arg(ArgCount()), the arguments without their quotes, so that a case can
// compare them all in one check.
std::vector<std::string> Args() {
  std::vector<std::string> args;
  for (int i = 1; i <= ArgCount(); ++i) args.push_back(Arg(i));
  return args;
}

TEST(CommandLine, JoinsWordsSoThatArgSplitsThemBack) {
  Start({});
  EXPECT_EQ(ParamText(), "");
  EXPECT_EQ(ArgCount(), 0);
  EXPECT_EQ(Arg(1), "");

  Start({"in.csv", "My File", "out"});
  EXPECT_EQ(ParamText(), "in.csv \"My File\" out");
  EXPECT_EQ(Args(), (std::vector<std::string>{"in.csv", "My File", "out"}));

  // An empty word and a word holding a tab are both put in quotes, so each comes back as an
  // argument of its own.
  Start({"", "a\tb", "x"});
  EXPECT_EQ(ParamText(), "\"\" \"a\tb\" x");
  EXPECT_EQ(Args(), (std::vector<std::string>{"", "a\tb", "x"}));

  std::string long_name = "/tmp/" + std::string(400, 'n') + ".pdb";  // no cut at 255
  Start({long_name});
  EXPECT_EQ(Arg(1), long_name);
}

TEST(CommandLine, ProgramPathIsArgZero) {
  Start({"x"});
  EXPECT_FALSE(Arg(0).empty());
  // the running program's full path
  if (kDriveLetters) {
    // On a platform with drive letters the full path begins with a two-character drive; otherwise
    // it begins with "/".
    EXPECT_EQ(DriveLength(Arg(0)), 2u) << Arg(0);
  } else {
    EXPECT_EQ(Arg(0).front(), '/');
  }
  // Positions beyond ArgCount() and negative positions give the empty text rather than failing.
  EXPECT_EQ(Arg(2), "");
  EXPECT_EQ(Arg(-1), "");
}

TEST(CommandLine, ArgumentScan) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"  a   b  ", {"a", "b"}},
      {"a \"b c", {"a", "\"b c"}},     // an unclosed quote runs to the end and keeps its quote
      {"\"x\"y z", {"x", "y", "z"}},   // a closing quote followed by text starts a new argument
      {"\"\" b", {"", "b"}},
  };
  for (const Case& c : cases) {
    SetParamText(c.text);
    EXPECT_EQ(Args(), c.args) << c.text;
  }
}

TEST(CommandLine, SwitchNumber) {
  // The option and its value are removed but the blanks on either side stay, so two blanks remain
  // between the arguments.
  SetParamText("in.pdb /V3 out.pdb");
  EXPECT_EQ(SwitchNumber("V", 5), 3);
  EXPECT_EQ(ParamText(), "in.pdb  out.pdb");
  EXPECT_EQ(ArgCount(), 2);
  EXPECT_EQ(Arg(2), "out.pdb");

  // A bare /V, a value set apart by a blank, and no option at all each fall back to the default 5.
  for (const char* text : {"in.pdb /V", "in.pdb /V out.pdb", "in.pdb"}) {
    SetParamText(text);
    EXPECT_EQ(SwitchNumber("V", 5), 5) << text;
  }
  SetParamText("/v=4 /V:$10");  // any case, ":" or "=", last one wins
  // "$10" reads as hexadecimal here, giving 16. Both occurrences are removed, leaving only the
  // blank that stood between them.
  EXPECT_EQ(SwitchNumber("V", 5), 16);
  EXPECT_EQ(ParamText(), " ");

  SetParamText("in.pdb /V:x");
  // The error message carries the value in quotes. The FAIL line is reached only when nothing is
  // thrown.
  try {
    SwitchNumber("V", 5);
    FAIL() << "no error";
  } catch (const ECommandLineError& e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
  }
}

// The first word in option form that the program does not take is named; paths with a further "/", other words
// and the words the program takes pass.
TEST(CommandLine, RefuseUnknownOptions) {
  // Accepts only the word at the last argument position, standing for a program whose last
  // argument is a list.
  const OptionTaken last_is_list = [](int n, const std::string&) { return n == ArgCount(); };
  struct Case {
    std::string text;
    OptionTaken taken;
    std::string refused;  // empty: nothing is refused
  } cases[] = {
      {"in.pdb out.csv", nullptr, ""},
      {"/home/me/in.pdb //Q /./Q x/Q", nullptr, ""},
      {"in.pdb /Q", nullptr, "/Q"},
      {"/q in.pdb", nullptr, "/q"},
      {"in.pdb /", nullptr, "/"},
      {"in.pdb /Q /R", nullptr, "/Q"},
      {"in.pdb \"/Q R\"", nullptr, "/Q R"},
      {"in.pdb /+Name", last_is_list, ""},
      {"in.pdb /Q /+Name", last_is_list, "/Q"},
  };
  // "//Q" and "/./Q" pass because they hold a further "/", and "x/Q" passes because it does not
  // begin with one. The quoted "/Q R" is refused, so quotes do not hide option form from this
  // check.
  for (const Case& c : cases) {
    SetParamText(c.text);
    try {
      // A call that returns must have had nothing to refuse; a call that throws must name exactly
      // the expected word.
      RefuseUnknownOptions(c.taken);
      EXPECT_EQ(c.refused, "") << c.text;
    } catch (const ECommandLineError& e) {
      EXPECT_EQ(e.what(), "unknown option " + c.refused) << c.text;
    }
  }
}

TEST(CommandLine, SwitchValue) {
  SetParamText("a /N:\"two words\" b");
  EXPECT_EQ(SwitchValue("n"), "two words");
  EXPECT_EQ(ParamText(), "a  b");
  EXPECT_EQ(Args(), (std::vector<std::string>{"a", "b"}));

  // Both occurrences are removed and the last value counts.
  SetParamText("/Nfirst x /Nsecond");
  EXPECT_EQ(SwitchValue("N"), "second");
  EXPECT_EQ(ParamText(), " x ");

  SetParamText("/N x");  // a value must follow directly
  EXPECT_EQ(SwitchValue("N"), "");
  EXPECT_EQ(ParamText(), " x");
}

TEST(CommandLine, SwitchFlagAndLetter) {
  SetParamText("/auto");
  EXPECT_TRUE(SwitchFlag("AUTO"));
  SetParamText("/AUTO-");
  EXPECT_FALSE(SwitchFlag("AUTO"));
  EXPECT_EQ(ParamText(), "");
  SetParamText("/AUTO- x /Auto+");
  EXPECT_TRUE(SwitchFlag("AUTO"));
  EXPECT_EQ(ParamText(), " x ");
  // The prefix AUTO matches, and only the slash and those four letters are removed, so MATIC
  // remains as a word.
  SetParamText("/AUTOMATIC");
  EXPECT_TRUE(SwitchFlag("AUTO"));
  EXPECT_EQ(ParamText(), "MATIC");

  SetParamText("a /X+");
  EXPECT_TRUE(SwitchLetter('X'));
  SetParamText("a /x-");
  EXPECT_FALSE(SwitchLetter('X'));
  SetParamText("a");
  EXPECT_FALSE(SwitchLetter('X'));
  // Only the letter A is compared, so the rest of /AUTO stays behind as the bare word UTO.
  SetParamText("db.pdb /AUTO");
  EXPECT_TRUE(SwitchLetter('A'));
  EXPECT_EQ(ParamText(), "db.pdb UTO");
  SetParamText("/RAW /RAW-");
  EXPECT_FALSE(SwitchFlag("RAW"));
  EXPECT_EQ(ParamText(), " ");
}

// A "/" is an option only where a word begins, outside quotes, and only when its word holds no further "/".
TEST(CommandLine, PathsAreNeverOptions) {
  // The paths hold a further "/", so the v3, x and auto inside them are never read. Only /V4 is
  // taken, and once it is removed no /V is left for SwitchLetter.
  Start({"/var/v3/data.pdb", "/x/auto/out.pdb", "/V4"});
  EXPECT_EQ(SwitchNumber("V", 5), 4);
  EXPECT_FALSE(SwitchLetter('X'));
  EXPECT_FALSE(SwitchFlag("AUTO"));
  EXPECT_FALSE(SwitchLetter('V'));
  EXPECT_EQ(Args(), (std::vector<std::string>{"/var/v3/data.pdb", "/x/auto/out.pdb"}));

  // "/auto/" holds a second slash at its end, so it is no option.
  Start({"/v/x.pdb", "/auto/", "/x"});
  EXPECT_EQ(SwitchNumber("V", 5), 5);
  EXPECT_TRUE(SwitchLetter('X'));
  EXPECT_FALSE(SwitchFlag("AUTO"));
  EXPECT_EQ(Args(), (std::vector<std::string>{"/v/x.pdb", "/auto/"}));

  // The joiner quotes the words holding blanks, so in ParamText they begin with a quote. The other
  // words have their slash mid-word, so none of them is an option.
  Start({"my-list/V3.csv", "list-/V3", "a/b", "/My Dir/x.csv", "/V 3"});  // mid-word and quoted words
  EXPECT_EQ(SwitchNumber("V", 5), 5);
  EXPECT_EQ(Args(), (std::vector<std::string>{"my-list/V3.csv", "list-/V3", "a/b", "/My Dir/x.csv", "/V 3"}));

  // "-/X" keeps its slash mid-word and stays an argument. Of /X- and /X+, the last one counts.
  Start({"/X-", "-/X", "/X+"});
  EXPECT_TRUE(SwitchLetter('X'));
  EXPECT_EQ(Args(), (std::vector<std::string>{"-/X"}));
}

TEST(CommandLine, OptionWords) {
  for (const char* word : {"/+Name,Phone", "/-", "/", "/x", "/+My Field"}) EXPECT_TRUE(IsOptionWord(word)) << word;
  // A leading blank, a second slash anywhere in the word, or a slash that is not first each keep a
  // word from being an option.
  for (const char* word : {"", "+/x", "/home/me/x.htm", "/out/", "//", "a/b", " /x"}) {
    EXPECT_FALSE(IsOptionWord(word)) << word;
  }
}

}  // namespace
}  // namespace jf

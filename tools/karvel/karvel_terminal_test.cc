// karvel in a real terminal (tmux): the menu and the question on screen, editing a proposed name with the
// arrow keys, Home and End, and the terminal given back as it was after Esc, Ctrl+C and SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_util.h"
#include "testing/tmux.h"
#include "tools/karvel/karvel_test_databases.h"

namespace jf {
namespace {

using testing::FileExists;
using testing::ReadFileBytes;
using testing::ShellQuote;
using testing::TempDir;
using testing::TmuxTerminal;

constexpr int kWaitMs = 10000;

enum class Launch { kForeground, kBackground };

// The shell commands of a run: the terminal's settings before and after karvel, and its exit code; the window
// stays open afterwards so that its screen can be read.
std::string Script(const TempDir& dir, const std::string& args, Launch launch) {
  std::string karvel = ShellQuote(testing::ToolPath("karvel")) + " " + args;
  std::string run = launch == Launch::kForeground
                        ? karvel + "; echo $? > rc.tmp"
                        // Started in the background (its id known), still reading the terminal.
                        : karvel + " </dev/tty & echo $! > pid.txt; wait $!; echo $? > rc.tmp";
  return "export HOME=" + ShellQuote(dir.path()) + " XDG_CONFIG_HOME=" + ShellQuote(dir.File(".config")) +
         " LC_ALL=C.UTF-8; trap true INT; stty -a > before.txt; " + run +
         "; stty -a > after.txt; mv rc.tmp rc.txt; sleep 60";
}

// Waits for the run to end; its exit code (-1 when it did not end in time).
int WaitForExit(const TempDir& dir) {
  for (int waited = 0; waited < kWaitMs; waited += 50) {
    if (FileExists(dir.File("rc.txt"))) return std::stoi(ReadFileBytes(dir.File("rc.txt")));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

std::string ScreenText(TmuxTerminal& terminal) {
  std::string text;
  for (const std::string& line : terminal.Screen()) text += line + "\n";
  return text;
}

void ExpectTerminalRestored(const TempDir& dir) {
  ASSERT_TRUE(FileExists(dir.File("after.txt")));
  EXPECT_EQ(ReadFileBytes(dir.File("before.txt")), ReadFileBytes(dir.File("after.txt")));
}

class KarvelTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests are skipped";
    MakeStock(dir_.File("STOCK.PDB"));
  }

  // Runs karvel on STOCK in an 80 by 25 window up to the first name question (split by City).
  std::unique_ptr<TmuxTerminal> StartAtFirstName(Launch launch) {
    auto terminal = std::make_unique<TmuxTerminal>(dir_.path(), Script(dir_, "STOCK", launch), 80, 25);
    EXPECT_TRUE(terminal->WaitForText("Which field do you want", kWaitMs)) << ScreenText(*terminal);
    terminal->SendText("1");
    EXPECT_TRUE(terminal->WaitForText("Chicago   : Chicago", kWaitMs)) << ScreenText(*terminal);
    return terminal;
  }

  TempDir dir_;
};

TEST_F(KarvelTerminal, MenuQuestionAndEditingWithArrowKeys) {
  TmuxTerminal terminal(dir_.path(), Script(dir_, "STOCK", Launch::kForeground), 80, 25);
  ASSERT_TRUE(terminal.WaitForText("Which field do you want to split the database according to:", kWaitMs))
      << ScreenText(terminal);
  EXPECT_TRUE(terminal.WaitForText("1: City" + std::string(16, ' ') + "2: Kind", 100));
  terminal.SendText("1");
  ASSERT_TRUE(terminal.WaitForText("Chicago   : Chicago", kWaitMs));
  // End, X, Home, Y (over the C), Right, Del (the i): YhcagoX.
  terminal.SendKeys({"End"});
  terminal.SendText("X");
  terminal.SendKeys({"Home"});
  terminal.SendText("Y");
  terminal.SendKeys({"Right", "DC"});
  ASSERT_TRUE(terminal.WaitForText("Chicago   : YhcagoX", kWaitMs));
  terminal.SendKeys({"Enter"});
  ASSERT_TRUE(terminal.WaitForText("St. Louis : St. Louis", kWaitMs));
  // Ctrl+Left from the end to "Louis", Ins, then typing inserts.
  terminal.SendKeys({"End", "C-Left", "IC"});
  terminal.SendText("Big ");
  terminal.SendKeys({"Enter", "Enter"});
  ASSERT_TRUE(terminal.WaitForText("Z\xC3\xBCrich    : Z\xC3\xBCrich", kWaitMs));  // shown in UTF-8
  terminal.SendKeys({"Enter"});
  EXPECT_EQ(WaitForExit(dir_), 0);
  EXPECT_TRUE(terminal.WaitForText("St. Louis : St. Big Louis", 100));
  EXPECT_TRUE(FileExists(dir_.File("YhcagoX.PDB")));
  EXPECT_TRUE(FileExists(dir_.File("St. Big Louis.PDB")));
  EXPECT_TRUE(FileExists(dir_.File("Z\xC3\xBCrich.PDB")));  // the UTF-8 name of the file
  ExpectTerminalRestored(dir_);
}

TEST_F(KarvelTerminal, EscGivesTheTerminalBack) {
  std::unique_ptr<TmuxTerminal> terminal = StartAtFirstName(Launch::kForeground);
  terminal->SendKeys({"IC"});
  terminal->SendText("Q");
  terminal->SendKeys({"Escape"});
  EXPECT_EQ(WaitForExit(dir_), 27);
  ExpectTerminalRestored(dir_);
  EXPECT_FALSE(FileExists(dir_.File("QChicago.PDB")));
  EXPECT_FALSE(FileExists(dir_.File("Chicago.PDB")));
}

TEST_F(KarvelTerminal, CtrlCAndSigtermGiveTheTerminalBack) {
  {
    std::unique_ptr<TmuxTerminal> terminal = StartAtFirstName(Launch::kForeground);
    terminal->SendKeys({"C-c"});
    EXPECT_EQ(WaitForExit(dir_), 128 + SIGINT);
    ExpectTerminalRestored(dir_);
  }
  std::filesystem::remove(dir_.File("rc.txt"));
  std::filesystem::remove(dir_.File("after.txt"));
  {
    std::unique_ptr<TmuxTerminal> terminal = StartAtFirstName(Launch::kBackground);
    const pid_t karvel = std::stoi(ReadFileBytes(dir_.File("pid.txt")));
    ASSERT_GT(karvel, 0);
    ::kill(karvel, SIGTERM);
    EXPECT_EQ(WaitForExit(dir_), 128 + SIGTERM);
    ExpectTerminalRestored(dir_);
  }
  EXPECT_FALSE(FileExists(dir_.File("Chicago.PDB")));
}

TEST_F(KarvelTerminal, ANarrowWindowHoldsTwoMenuEntriesToALine) {
  MakeFive(dir_.File("FIVE.PDB"));
  TmuxTerminal terminal(dir_.path(), Script(dir_, "FIVE", Launch::kForeground), 60, 20);
  ASSERT_TRUE(terminal.WaitForText("Which field do you want", kWaitMs));
  const std::string pad(13, ' ');
  EXPECT_TRUE(terminal.WaitForText("1: Field 1" + pad + "2: Field 2", 100));
  EXPECT_TRUE(terminal.WaitForText("3: Field 3" + pad + "4: Field 4", 100));
  EXPECT_FALSE(terminal.WaitForText("2: Field 2" + pad + "3: Field 3", 0));
  terminal.SendKeys({"Escape"});
  EXPECT_EQ(WaitForExit(dir_), 27);
  ExpectTerminalRestored(dir_);
}

}  // namespace
}  // namespace jf

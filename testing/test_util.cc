/*
 * Implements the test helpers that work the same on every system: a hex notation for byte fixtures
 * and its reverse for failure messages, UTF-8 conversion of std::filesystem paths, whole-file
 * reading and writing, cleanup of temporary folders, finding sources and built tools through
 * environment variables, and splitting program output into lines. ReadWithPalmPdb writes a small
 * Perl script into a TempDir, runs it with RunProgram and parses the tagged hex lines it prints
 * back through Hex. A database file can thus be checked by a reader that does not share the
 * program's own code.
 */
#include "testing/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/path_rules.h"

namespace jf::testing {

namespace fs = std::filesystem;

// The bytes go unchanged into a u8string, so the path is built from UTF-8 rather than from the
// system's narrow encoding.
fs::path FsPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// pending holds the first digit of a pair, or -1 when there is none; "4a66 \"D5\"" gives 0x4A 'J',
// 0x66 'f', then the quoted "D5", for "JfD5".
std::string Hex(const std::string& text) {
  std::string out;
  int pending = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The comment is skipped up to its line feed, which the loop's own increment then steps past.
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    // Quoted text is copied byte for byte with no escapes, so it cannot hold a double quote
    // itself.
    if (c == '"') {
      size_t end = text.find('"', i + 1);
      if (end == std::string::npos) throw std::invalid_argument("Hex: unterminated quote");
      out += text.substr(i + 1, end - i - 1);
      i = end;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("Hex: bad character");
    // Upper- and lower-case digits are equal: 'F' and 'f' both give 15.
    int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<char>(pending * 16 + v));
      pending = -1;
    }
  }
  if (pending >= 0) throw std::invalid_argument("Hex: odd number of digits");
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    // Sixteen bytes per line with single spaces between them: the bytes 01 and AB give "01 AB",
    // and byte 16 starts a new line.
    if (i > 0) out += (i % 16 == 0) ? '\n' : ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders a test made unwritable are made writable again so they can be removed.
  for (auto it = fs::recursive_directory_iterator(FsPath(path_), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Only owner bits are added to the existing ones, and every error goes to ec instead of
    // throwing, so a folder that cannot be walked or changed still reaches remove_all.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(FsPath(path_), ec);
}

std::string TempDir::File(const std::string& name) const {
  std::string path = path_ + kPathSeparator + name;
  // Only the part after path_ is rewritten, so File("sub/a.pdb") gives path_, separator, "sub",
  // separator, "a.pdb", and path_ itself is left as it was made.
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(path_.size()), path.end(), '/', kPathSeparator);
  return path;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked after the write, so a failure to open and a failure to write both throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // Errors such as a refused lookup count as absent instead of throwing.
  return fs::exists(FsPath(path), ec);
}

std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  // Unlike the walk in TempDir, this iterator throws on errors. Generic names use "/" on every
  // system, so a file in a subfolder reads "sub/a.pdb" and the folder "sub/"; entries that are
  // neither folders nor regular files get empty contents.
  for (const auto& entry : fs::recursive_directory_iterator(FsPath(folder))) {
    const std::u8string relative = fs::relative(entry.path(), FsPath(folder)).generic_u8string();
    const std::string name(relative.begin(), relative.end());
    files[entry.is_directory() ? name + "/" : name] =
        entry.is_regular_file() ? ReadFileBytes(PathText(entry.path())) : "";
  }
  return files;
}

std::string SourcePath(const std::string& relative) {
  // Without the variable, names resolve against the current folder: SourcePath("x/y") is "./x/y"
  // before InTestFolder.
  const char* dir = std::getenv("JF_SOURCE_DIR");
  return InTestFolder(std::string(dir ? dir : ".") + "/" + relative);
}

std::string ToolPath(const std::string& name) {
  const char* dir = std::getenv("JF_BIN_DIR");
  // The suffix is added here, so callers pass the bare program name on every system.
  return InTestFolder(std::string(dir ? dir : ".") + "/" + name + kProgramSuffix);
}

std::vector<std::string> Lines(const std::string& text, bool strip_cr) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  // getline drops each line feed; a last line without one is kept, and text that ends in a line
  // feed yields no empty last line.
  while (std::getline(in, line)) {
    if (strip_cr && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> LinesAfterBanner(const RunResult& r, const std::string& banner) {
  std::vector<std::string> lines = Lines(r.out);
  // EXPECT rather than ASSERT lets the test go on, and the early empty return keeps the indexing
  // below within range.
  EXPECT_GE(lines.size(), 3u) << r.out;
  if (lines.size() < 3) return {};
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], banner);
  EXPECT_EQ(lines[2], "");
  return std::vector<std::string>(lines.begin() + 3, lines.end());
}

namespace {

// Prints each item as a length and its bytes in hex, one item per line: name, type, creator, appinfo, then
// "R <attributes>" and each record.
const char* kPalmPdbScript = R"PERL(
use Palm::PDB; use Palm::Raw;
my $p = Palm::PDB->new; $p->Load($ARGV[0]);
sub h { my $s = shift; $s = "" unless defined $s; return unpack("H*", $s); }
print "N ", h($p->{name}), "\n";
print "T ", h($p->{type}), "\n";
print "C ", h($p->{creator}), "\n";
print "A ", h($p->{appinfo}), "\n";
foreach my $r (@{$p->{records}}) { print "R ", ($r->{attributes}{dirty} ? 64 : 0) + ($r->{attributes}{deleted} ? 128 : 0), " ", h($r->{data}), "\n"; }
)PERL";

}  // namespace

PalmPdbView ReadWithPalmPdb(const std::string& path) {
  PalmPdbView view;
  TempDir dir;
  std::string script = dir.File("read.pl");
  WriteFileBytes(script, kPalmPdbScript);
  // perl is run by its fixed path; a nonzero exit leaves ok false with Perl's standard error in
  // error.
  RunResult r = RunProgram("/usr/bin/perl", {script, path});
  if (r.exit_code != 0) {
    view.error = r.err;
    return view;
  }
  for (const std::string& line : Lines(r.out)) {
    // Lines too short for a tag and its space are skipped; each payload starts after the tag and
    // one space.
    if (line.size() < 2) continue;
    char tag = line[0];
    std::string rest = line.substr(2);
    if (tag == 'R') {
      // An R line is "R <attributes> <hex>", the attributes being 64 for dirty plus 128 for
      // deleted: "R 192 0102" is a dirty, deleted record with bytes 01 02, and "R 0 " is an empty
      // record.
      size_t space = rest.find(' ');
      view.record_attributes.push_back(std::atoi(rest.substr(0, space).c_str()));
      view.records.push_back(space == std::string::npos ? std::string() : Hex(rest.substr(space + 1)));
      continue;
    }
    // Hex throws on anything but hex digits, so unexpected script output fails the test instead of
    // being taken as bytes.
    std::string bytes = Hex(rest);
    if (tag == 'N') view.name = bytes;
    if (tag == 'T') view.type = bytes;
    if (tag == 'C') view.creator = bytes;
    if (tag == 'A') view.appinfo = bytes;
  }
  view.ok = true;
  return view;
}

}  // namespace jf::testing

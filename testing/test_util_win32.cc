/*
 * Windows side of the test helpers: it runs a built tool as a child process with its standard
 * streams on pipes, makes unique temporary folders and turns names into absolute paths. RunProgram
 * builds a UTF-16 command line with Wide and Quoted, and an environment block with
 * EnvironmentBlock. It starts the child, then writes its input and drains its output and error on
 * three threads, so that no full pipe can stall the child while the parent waits. Checks for tools
 * that Windows lacks report false.
 */
#include "testing/test_util.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace jf::testing {

namespace fs = std::filesystem;

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call, with a null buffer, returns the count of UTF-16 units needed; the second call
  // fills exactly that many.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// One word of a command line, quoted so that the C runtime's parser gives it back unchanged.
std::wstring Quoted(const std::wstring& word) {
  // A word with no space, tab or quote passes bare; an empty word must still be quoted as "" or it
  // would vanish from the command line.
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes matter only before a quote: before a literal quote each is doubled and one more
    // escapes the quote. For example a\"b becomes "a\\\"b".
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// The environment block for the child: the test's own, with the variables of env set (names without regard to
// letter case, as Windows compares them).
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& env) {
  std::wstring block;
  wchar_t* current = ::GetEnvironmentStringsW();
  // The block is a run of NUL-terminated entries ended by an empty one; each step skips one string
  // and its NUL.
  for (const wchar_t* p = current; *p != L'\0'; p += wcslen(p) + 1) {
    const std::wstring entry = p;
    // The search for '=' starts at index 1, so an entry whose name itself begins with '=' keeps
    // that character in its name.
    const std::wstring name = entry.substr(0, entry.find(L'=', 1));
    bool replaced = false;
    // Inherited entries named by any key are dropped here and written again from env below, so env
    // wins over the test's own environment.
    for (const auto& [key, value] : env) replaced = replaced || _wcsicmp(Wide(key).c_str(), name.c_str()) == 0;
    if (!replaced) block += entry + L'\0';
  }
  ::FreeEnvironmentStringsW(current);
  for (const auto& [key, value] : env) block += Wide(key) + L'=' + Wide(value) + L'\0';
  // The extra NUL ends the block.
  return block + L'\0';
}

std::string ReadAll(HANDLE pipe, const std::function<void(const std::string&)>& on_bytes) {
  std::string out;
  char buffer[65536];
  DWORD n = 0;
  // The loop ends when ReadFile fails or reads zero bytes, which happens once every writer of the
  // pipe has closed it.
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    out.append(buffer, n);
    // The callback gets all output so far, not just the new chunk.
    if (on_bytes) on_bytes(out);
  }
  return out;
}

}  // namespace

std::string InTestFolder(const std::string& name) {
  std::error_code ec;
  fs::path full = fs::absolute(FsPath(name), ec);
  // If the path cannot be made absolute, the name comes back unchanged; make_preferred turns
  // slashes into backslashes.
  return ec ? name : PathText(full.make_preferred());
}

TempDir::TempDir() {
  // Process id, counter and tick count make the name; CreateDirectoryW fails on an existing name,
  // and the loop then tries the next counter.
  static int counter = 0;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const fs::path candidate = base / ("jftest." + std::to_string(::GetCurrentProcessId()) + "." +
                                       std::to_string(++counter) + "." + std::to_string(::GetTickCount64() % 100000));
    if (::CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
      path_ = PathText(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  // A negative limit means none; any other value is refused here.
  if (options.file_size_limit >= 0) throw std::runtime_error("Windows has no file size limit for a program");
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&in_read, &in_write, &inherit, 0) || !::CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  // The parent's ends are made non-inheritable. Otherwise the child would hold the write end of
  // its own input and never see end of input.
  for (HANDLE ours : {in_write, out_read, err_read}) ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  std::wstring command_line = Quoted(Wide(program));
  for (const std::string& a : args) command_line += L" " + Quoted(Wide(a));
  const std::string home = options.cwd.empty() ? PathText(fs::temp_directory_path()) : options.cwd;
  // These defaults come first; options.env overrides any of them on the next line.
  std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"},
                                            {"APPDATA", home + "\\.config"}};
  for (const auto& [key, value] : options.env) env[key] = value;
  std::wstring block = EnvironmentBlock(env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const std::wstring cwd = Wide(options.cwd);
  // Wine now and then refuses a start while other tests start programs; a few tries get past it.
  bool started = false;
  DWORD start_error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    // CREATE_UNICODE_ENVIRONMENT is required because the block is UTF-16. command_line is passed
    // as a writable buffer, as CreateProcessW requires.
    started = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                               block.data(), cwd.empty() ? nullptr : cwd.c_str(), &startup, &process) != 0;
    if (!started) start_error = ::GetLastError();
  }
  if (!started) throw std::runtime_error("CreateProcessW " + program + ": error " + std::to_string(start_error));
  // The parent closes the child's ends so that reads on out_read and err_read end once the child
  // exits.
  for (HANDLE theirs : {in_read, out_write, err_write}) ::CloseHandle(theirs);
  RunResult result;
  std::thread input([&] {
    DWORD written = 0;
    size_t done = 0;
    while (done < options.input.size() &&
           ::WriteFile(in_write, options.input.data() + done, static_cast<DWORD>(options.input.size() - done),
                       &written, nullptr)) {
      done += written;
    }
    ::CloseHandle(in_write);
  });
  std::thread error([&] { result.err = ReadAll(err_read, nullptr); });
  std::thread output([&] {
    bool called = false;
    result.out = ReadAll(out_read, [&](const std::string& so_far) {
      // on_output runs at most once, on the output thread, when at least on_output_after bytes
      // have arrived.
      if (!called && options.on_output && so_far.size() >= options.on_output_after) {
        called = true;
        options.on_output();
      }
    });
  });
  // timeout_seconds is turned into milliseconds. On a timeout the child is killed and exit_code
  // becomes -1.
  const bool ended = ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000) ==
                     WAIT_OBJECT_0;
  if (!ended) ::TerminateProcess(process.hProcess, 1);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  // The threads capture locals by reference, so all of them are joined before result is returned.
  output.join();
  error.join();
  input.join();
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  result.exit_code = ended ? static_cast<int>(code) : -1;
  for (HANDLE h : {out_read, err_read, process.hProcess, process.hThread}) ::CloseHandle(h);
  return result;
}

bool LinuxProgramAvailable(const std::string& /*path*/) { return false; }

// Perl's Palm::PDB is not part of a Windows system.
bool PalmPdbAvailable() { return false; }

// Windows has no localedef: the tests that build a locale skip.
std::string DayMonthYearLocaleDir() { return std::string(); }

}  // namespace jf::testing

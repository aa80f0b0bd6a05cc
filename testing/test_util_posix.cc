/*
 * Provides the POSIX side of the test helpers: temporary folders from mkdtemp, and RunProgram,
 * which forks, gives the child its pipes, working folder, file size limit and environment, and
 * execs the program. The parent feeds standard input and drains standard output and error in a
 * single poll loop, so neither side blocks on a full pipe. The loop runs until both outputs reach
 * end of file or the deadline passes; the parent then reaps the child for its exit status. The
 * checks for perl's Palm::PDB and for a built day-month-year locale keep their result for the rest
 * of the process.
 */
#include "testing/test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace jf::testing {

namespace fs = std::filesystem;

std::string InTestFolder(const std::string& name) { return name; }

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "jftest.XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp replaces the XXXXXX in place and creates the folder with owner-only access, which is
  // why the pattern is copied into a writable buffer that ends in a NUL.
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = buffer.data();
}

namespace {

void ReadInto(int fd, std::string* out) {
  char buffer[65536];
  // A single read of up to 64 KiB per ready stream; at end of file or on an error nothing is
  // appended, which RunProgram takes as that stream being closed.
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) out->append(buffer, static_cast<size_t>(n));
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // Every original pipe end is closed in the child, above all the write end of the input pipe,
    // which would otherwise keep the program's standard input from ever ending.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    // Exit code 127 marks a failed chdir or exec, as shells report a missing command.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(127);
    if (options.file_size_limit >= 0) {
      // Writes past the limit then fail with EFBIG, as on a full disk, instead of killing the program.
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Without cwd, HOME is /tmp; these defaults are set before options.env so that it can override
    // LC_ALL, HOME or XDG_CONFIG_HOME.
    std::string home = options.cwd.empty() ? std::string("/tmp") : options.cwd;
    ::setenv("LC_ALL", "C", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    for (const auto& [key, value] : options.env) ::setenv(key.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  // Empty input closes the pipe at once, so the program sees end of file on its first read; -1
  // marks the input closed for the loop.
  if (options.input.empty()) ::close(in_pipe[1]), in_pipe[1] = -1;
  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    std::vector<pollfd> fds;
    if (out_open) fds.push_back({out_pipe[0], POLLIN, 0});
    if (err_open) fds.push_back({err_pipe[0], POLLIN, 0});
    if (in_pipe[1] >= 0) fds.push_back({in_pipe[1], POLLOUT, 0});
    // The 100 ms poll timeout lets the deadline be checked even while the program is silent; on
    // timeout the child is killed and the output gathered so far is kept.
    int ready = ::poll(fds.data(), fds.size(), 100);
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
    if (ready <= 0) continue;
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in_pipe[1]) {
        // With SIGPIPE ignored, writing to a program that quit without reading everything fails
        // with an error instead of killing the test, and the input is then closed.
        ssize_t n = ::write(in_pipe[1], options.input.data() + written, options.input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 || written == options.input.size()) ::close(in_pipe[1]), in_pipe[1] = -1;
        continue;
      }
      std::string* target = p.fd == out_pipe[0] ? &result.out : &result.err;
      size_t before = target->size();
      ReadInto(p.fd, target);
      // A read that adds nothing means end of file or an error; a hung-up pipe also sets revents,
      // so its closing is noticed here.
      if (target->size() == before) (p.fd == out_pipe[0] ? out_open : err_open) = false;
      // The callback fires only on the read that crosses the threshold: with on_output_after 1, it
      // runs once, on the first bytes of standard output.
      if (target == &result.out && before < options.on_output_after && result.out.size() >= options.on_output_after &&
          options.on_output) {
        options.on_output();
      }
    }
  }
  if (in_pipe[1] >= 0) ::close(in_pipe[1]);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal, including the timeout's SIGKILL, reports -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool LinuxProgramAvailable(const std::string& path) { return FileExists(path); }

bool PalmPdbAvailable() {
  static int available = -1;
  // The check runs through the shell once per process; -1 means not yet checked.
  if (available < 0) available = std::system("perl -MPalm::PDB -e1 >/dev/null 2>&1") == 0 ? 1 : 0;
  return available == 1;
}

std::string DayMonthYearLocaleDir() {
  static std::string dir;
  static bool tried = false;
  if (tried) return dir;
  tried = true;
  std::string path = (fs::temp_directory_path() / "jftest-locales").string();
  std::string locale = path + "/en_GB.UTF-8";
  if (!FileExists(locale + "/LC_TIME")) {
    // Built aside and renamed into place, so tests running side by side never see a half-built locale.
    fs::create_directories(path);
    // The process id keeps parallel builds in separate staging folders; if the rename fails, for
    // example because another process already put the locale in place, remove_all discards this
    // staging copy.
    std::string staging = locale + ".build." + std::to_string(::getpid());
    std::string command = "localedef -i en_GB -f UTF-8 " + staging + " >/dev/null 2>&1";
    (void)std::system(command.c_str());
    std::error_code ec;
    fs::rename(staging, locale, ec);
    fs::remove_all(staging, ec);
  }
  // The answer comes from what is on disk, so a failed localedef leaves dir empty for the rest of
  // the run.
  if (FileExists(locale + "/LC_TIME")) dir = path;
  return dir;
}

}  // namespace jf::testing

// The order in which a tick or index file reaches the disk: the new file is flushed before it
// takes the name, and the directory after. This program defines `fsync` and `rename` itself,
// ahead of the C library's, records each call with the file it concerns and passes it on.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "kov/Trace/Kov/Mix.hpp"
#include "kov/Trace/Kov/Tix.hpp"
#include "tests/kov/TempDir.hpp"

namespace {

std::mutex eventsLock;
bool recording = false;
std::vector<std::string> events;

void record(std::string e) {
  std::lock_guard<std::mutex> lock(eventsLock);
  if (recording) events.push_back(std::move(e));
}

std::string fdPath(int fd) {
  std::string out(4096, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), out.data(), out.size());
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  struct stat st;
  const bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  record(std::string(dir ? "fsync dir " : "fsync file ") + fdPath(fd));
  static const auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  record(std::string("rename ") + from + " -> " + to);
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

namespace Mix = kov::Trace::Kov::Mix;
namespace Tix = kov::Trace::Kov::Tix;
namespace Util = kov::Trace::Kov::Util;

namespace {

std::vector<std::string> eventsOf(const std::function<void()>& f) {
  {
    std::lock_guard<std::mutex> lock(eventsLock);
    events.clear();
    recording = true;
  }
  f();
  std::lock_guard<std::mutex> lock(eventsLock);
  recording = false;
  return events;
}

}  // namespace

TEST(DurableWrite, FileFlushedBeforeRenameDirectoryAfter) {
  kovtest::TempDir tmp;
  const std::string dir = std::filesystem::canonical(tmp.path()).string();
  const Tix::Tix tix{Tix::TixModule("Main", Util::Hash(1), 1, {3})};
  struct Case {
    std::string target;
    std::function<void()> write;
  };
  const Case cases[] = {
      {dir + "/prog.tix", [&] { Tix::writeTix(dir + "/prog.tix", tix); }},
      {dir + "/prog.tix", [&] { Tix::writeTix(dir + "/prog.tix", tix); }},  // replacing
      {dir + "/sub/deep.tix", [&] { Tix::writeTix(dir + "/sub/deep.tix", tix); }},
      {dir + "/M.mix", [&] { Mix::mixCreate(dir, "M", Mix::Mix()); }},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> ev = eventsOf(c.write);
    ASSERT_EQ(ev.size(), 3u) << ::testing::PrintToString(ev);
    // The fresh file, flushed, then renamed over the target, then the directory flushed.
    const std::string fresh = ev[0].substr(std::string("fsync file ").size());
    EXPECT_EQ(ev[0].rfind("fsync file ", 0), 0u) << ev[0];
    EXPECT_EQ(std::filesystem::path(fresh).parent_path(), std::filesystem::path(c.target).parent_path());
    EXPECT_EQ(ev[1], "rename " + fresh + " -> " + c.target);
    EXPECT_EQ(ev[2], "fsync dir " + std::filesystem::path(c.target).parent_path().string());
  }
}

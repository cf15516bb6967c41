// Writing tick and index files on a full disk: a write that does not fit raises and leaves
// the earlier file as it was, whichever way the file is written (replaced under its name, or
// written where it is when its directory takes no new file or its name may not be replaced).
// Each case runs in a child process with a mount namespace of its own, on a small memory
// file system that the child mounts there; where mounting is not allowed the cases are
// skipped.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "kov/Trace/Kov/Util.hpp"
#include "tests/kov/Privileges.hpp"
#include "tests/kov/TempDir.hpp"

namespace Util = kov::Trace::Kov::Util;

// Named, not anonymous: the fixture's parameter type is a base of the test classes.
namespace kovtest::fulldisk {

// How the directory holding the file treats the writing process.
enum class FullDiskDir {
  Writable,  // the file is replaced under its name
  NoNewFiles,  // read-only directory: the file can only be written where it is
  ForeignSticky,  // another's file in a sticky directory: its name may not be replaced
};

struct FullDiskCase {
  const char* name;
  FullDiskDir dir;
  bool diskFull;  // the disk filled before the write
  std::size_t newSize;  // bytes of the new text
  bool expectWritten;  // the new text in place afterwards (else the old text and ENOSPC)
};

const std::size_t fullDiskOldSize = 5000;

// What the child saw: "skip <reason>", or the error code of the write and the file's bytes.
struct FullDiskOutcome {
  std::string skip;
  int code = 0;
  std::string contents;
  std::vector<std::string> entries;
};

// Fills the file system holding dir until it takes no byte more.
bool fillDisk(const std::string& dir) {
  const std::string filler = dir + "/filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const std::string chunk(4096, 'f');
  for (;;) {
    const ssize_t w = ::write(fd, chunk.data(), chunk.size());
    if (w > 0) continue;
    if (w < 0 && errno == EINTR) continue;
    break;
  }
  // Partial pages too: one byte at a time until refused.
  while (::write(fd, "f", 1) == 1) {
  }
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

// The child's part: returns the report written back to the parent.
std::string fullDiskChild(const std::string& mountPoint, const FullDiskCase& c) {
  if (::unshare(CLONE_NEWNS) != 0) return std::string("skip unshare: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("skip private mounts: ") + std::strerror(errno);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64,mode=0755") != 0)
    return std::string("skip mount: ") + std::strerror(errno);

  const std::string shared = mountPoint + "/shared";
  const std::string file = shared + "/prog.tix";
  if (::mkdir(shared.c_str(), 0755) != 0) return std::string("skip mkdir: ") + std::strerror(errno);
  kovtest::writeRaw(file, std::string(fullDiskOldSize, 'o'));
  ::chmod(file.c_str(), 0666);
  if (c.dir == FullDiskDir::ForeignSticky) {
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    if (::chown(file.c_str(), other, static_cast<gid_t>(-1)) != 0 ||
        ::chown(shared.c_str(), other, static_cast<gid_t>(-1)) != 0)
      return std::string("skip chown: ") + std::strerror(errno);
    ::chmod(file.c_str(), 0666);
    ::chmod(shared.c_str(), 01777);
  } else if (c.dir == FullDiskDir::NoNewFiles) {
    ::chmod(shared.c_str(), 0555);
  }
  if (c.diskFull && !fillDisk(mountPoint)) return "skip the disk could not be filled";

  int code = 0;
  {
    kovtest::WithoutFileOverrides unprivileged;
    // Whether the directory refuses what it should for this process.
    if (c.dir != FullDiskDir::Writable) {
      const std::string probe = shared + "/.probe";
      const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        ::close(fd);
        const bool renamed = ::rename(probe.c_str(), file.c_str()) == 0;
        ::unlink(probe.c_str());
        if (c.dir == FullDiskDir::NoNewFiles) return "skip directory permissions are not enforced";
        if (renamed) return "skip sticky directories are not enforced";
      } else if (c.dir == FullDiskDir::ForeignSticky && errno != ENOSPC) {
        return std::string("skip probe: ") + std::strerror(errno);
      }
    }
    try {
      Util::writeFileUtf8(file, std::string(c.newSize, 'n'));
    } catch (const Util::IOError& e) {
      code = e.code().value();
    }
  }
  std::string report = std::to_string(code) + "\n";
  for (const auto& name : kovtest::entries(shared)) report += name + "\n";
  report += "\n" + kovtest::contents(file);
  return report;
}

FullDiskOutcome runFullDiskCase(const FullDiskCase& c) {
  kovtest::TempDir tmp;
  const std::string mountPoint = tmp.path() + "/disk";
  std::filesystem::create_directory(mountPoint);
  int fds[2];
  FullDiskOutcome out;
  out.skip = "no child process";
  if (::pipe(fds) != 0) return out;
  const pid_t pid = ::fork();
  if (pid < 0) return out;
  out.skip.clear();
  if (pid == 0) {
    ::close(fds[0]);
    std::string report;
    try {
      report = fullDiskChild(mountPoint, c);
    } catch (const std::exception& e) {
      report = std::string("skip ") + e.what();
    }
    const char* p = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t w = ::write(fds[1], p, left);
      if (w <= 0) break;
      p += w;
      left -= static_cast<std::size_t>(w);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out.code = -1;
    return out;
  }
  if (report.rfind("skip ", 0) == 0) {
    out.skip = report.substr(5);
    return out;
  }
  // The code, the directory's names one a line, an empty line, the file's bytes.
  std::size_t pos = report.find('\n');
  out.code = std::stoi(report.substr(0, pos));
  for (++pos;;) {
    const std::size_t eol = report.find('\n', pos);
    if (eol == pos) {
      out.contents = report.substr(eol + 1);
      break;
    }
    out.entries.push_back(report.substr(pos, eol - pos));
    pos = eol + 1;
  }
  return out;
}

// The bytes described briefly: a run of one letter as "<n> x 'c'", anything else by its size.
std::string fullDiskSummary(const std::string& bytes) {
  if (!bytes.empty() && bytes.find_first_not_of(bytes[0]) == std::string::npos)
    return std::to_string(bytes.size()) + " x '" + bytes[0] + "'";
  return std::to_string(bytes.size()) + " mixed bytes";
}

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

}  // namespace kovtest::fulldisk

using kovtest::fulldisk::FullDisk;
using kovtest::fulldisk::FullDiskCase;
using kovtest::fulldisk::FullDiskDir;
using kovtest::fulldisk::fullDiskOldSize;
using kovtest::fulldisk::fullDiskSummary;
using kovtest::fulldisk::runFullDiskCase;

TEST_P(FullDisk, OldFileKeptWhenTheNewTextDoesNotFit) {
  const FullDiskCase& c = GetParam();
  const auto got = runFullDiskCase(c);
  if (!got.skip.empty()) GTEST_SKIP() << got.skip;
  if (c.expectWritten) {
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(fullDiskSummary(got.contents), fullDiskSummary(std::string(c.newSize, 'n')));
  } else {
    EXPECT_EQ(got.code, ENOSPC);
    // The old file byte for byte.
    EXPECT_EQ(fullDiskSummary(got.contents), fullDiskSummary(std::string(fullDiskOldSize, 'o')));
  }
  // No fresh file left beside it.
  EXPECT_EQ(got.entries, std::vector<std::string>{"prog.tix"});
}

// The disk holds 64 KiB; the old file 5000 bytes (two pages).
INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk,
    ::testing::Values(FullDiskCase{"ReplacedLonger", FullDiskDir::Writable, true, 20000, false},
                      FullDiskCase{"InPlaceLonger", FullDiskDir::NoNewFiles, true, 20000, false},
                      FullDiskCase{"InPlaceOnePageMore", FullDiskDir::NoNewFiles, true, 9000, false},
                      FullDiskCase{"NameKeptLonger", FullDiskDir::ForeignSticky, true, 20000, false},
                      // No more room needed than the old file has: written where it is.
                      FullDiskCase{"InPlaceShorter", FullDiskDir::NoNewFiles, true, 100, true},
                      FullDiskCase{"InPlaceSameSize", FullDiskDir::NoNewFiles, true, fullDiskOldSize, true},
                      // Room on the disk: written, the old bytes past the new end gone.
                      FullDiskCase{"InPlaceRoomLonger", FullDiskDir::NoNewFiles, false, 20000, true},
                      FullDiskCase{"InPlaceRoomShorter", FullDiskDir::NoNewFiles, false, 100, true},
                      FullDiskCase{"NameKeptRoomLonger", FullDiskDir::ForeignSticky, false, 20000, true}),
    [](const ::testing::TestParamInfo<FullDiskCase>& param) { return std::string(param.param.name); });

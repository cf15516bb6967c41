// Writing tick and index files where the path is no plain new name: symbolic links, a
// directory that takes no new files, names of the longest legal length.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "kov/Trace/Kov/Mix.hpp"
#include "kov/Trace/Kov/Tix.hpp"
#include "tests/kov/Privileges.hpp"
#include "tests/kov/TempDir.hpp"

namespace Mix = kov::Trace::Kov::Mix;
namespace Tix = kov::Trace::Kov::Tix;
namespace Util = kov::Trace::Kov::Util;
namespace fs = std::filesystem;
using Tix::TixModule;
using Util::Hash;

namespace {

const Tix::Tix newTix{TixModule("Main", Hash(421), 2, {5, 7})};
const std::string newTixText = "Tix [TixModule \"Main\" 421 2 [5,7]]";
const Mix::Mix newMix("src/Main", Util::utcTime(2024, 3, 5, 14, 7, 9), Hash(421), 8,
                      {Mix::MixEntry{Util::P(1, 1, 2, 5), Mix::ExpBox(true)}});

std::string errnoName(int e) { return std::error_code(e, std::generic_category()).message(); }

// The error code of the IOError that f raises (0 when none).
template <class F>
int ioErrorOf(F&& f) {
  try {
    f();
  } catch (const Util::IOError& e) {
    return e.code().value();
  }
  return 0;
}

ino_t inodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether a new file can be made in dir (the probe is removed again).
bool takesNewFiles(const std::string& dir) {
  const std::string probe = dir + "/.probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Sets a directory's mode for a scope, giving the owner full access back afterwards.
class DirMode {
public:
  DirMode(std::string dir, mode_t mode) : dir_(std::move(dir)) { ::chmod(dir_.c_str(), mode); }
  DirMode(const DirMode&) = delete;
  DirMode& operator=(const DirMode&) = delete;
  ~DirMode() { ::chmod(dir_.c_str(), 0755); }

private:
  std::string dir_;
};

}  // namespace

TEST(FileReplace, WritesThroughSymbolicLinks) {
  kovtest::TempDir tmp;
  const std::string d = tmp.path();
  for (const char* sub : {"/a", "/b", "/c", "/real"}) fs::create_directory(d + sub);

  // A relative link beside its target: the target gets the text, the link stays.
  kovtest::writeRaw(d + "/a/real.tix", "old");
  fs::create_symlink("real.tix", d + "/a/prog.tix");
  Tix::writeTix(d + "/a/prog.tix", newTix);
  EXPECT_TRUE(fs::is_symlink(d + "/a/prog.tix"));
  EXPECT_EQ(kovtest::contents(d + "/a/real.tix"), newTixText);
  EXPECT_EQ(kovtest::entries(d + "/a"), (std::vector<std::string>{"prog.tix", "real.tix"}));

  // A chain: relative into another directory, then absolute into a third; the new file is
  // made beside the last target, and no directory keeps anything else.
  kovtest::writeRaw(d + "/c/R.mix", "old");
  fs::create_symlink(d + "/c/R.mix", d + "/b/N.mix");
  fs::create_symlink("../b/N.mix", d + "/a/M.mix");
  Mix::mixCreate(d + "/a", "M", newMix);
  EXPECT_TRUE(fs::is_symlink(d + "/a/M.mix"));
  EXPECT_TRUE(fs::is_symlink(d + "/b/N.mix"));
  EXPECT_EQ(Mix::readMix({d + "/c"}, "R").force(), newMix);
  EXPECT_EQ(Mix::readMix({d + "/a"}, "M").force(), newMix);
  EXPECT_EQ(kovtest::entries(d + "/b"), std::vector<std::string>{"N.mix"});
  EXPECT_EQ(kovtest::entries(d + "/c"), std::vector<std::string>{"R.mix"});

  // A link to a file not there yet: the file is made where the link points.
  fs::create_symlink("../real/new.tix", d + "/b/dangling.tix");
  Tix::writeTix(d + "/b/dangling.tix", newTix);
  EXPECT_TRUE(fs::is_symlink(d + "/b/dangling.tix"));
  EXPECT_EQ(kovtest::contents(d + "/real/new.tix"), newTixText);

  // A linked directory on the way.
  fs::create_directory_symlink(d + "/real", d + "/c/linked");
  Tix::writeTix(d + "/c/linked/via.tix", newTix);
  EXPECT_EQ(kovtest::contents(d + "/real/via.tix"), newTixText);
  EXPECT_TRUE(fs::is_symlink(d + "/c/linked"));

  // A loop of links is refused, and nothing is made.
  fs::create_symlink("loop2.tix", d + "/c/loop1.tix");
  fs::create_symlink("loop1.tix", d + "/c/loop2.tix");
  EXPECT_EQ(ioErrorOf([&] { Tix::writeTix(d + "/c/loop1.tix", newTix); }), ELOOP);
  // A link to a directory is a directory in the way.
  fs::create_symlink(d + "/real", d + "/c/dir.tix");
  EXPECT_EQ(ioErrorOf([&] { Tix::writeTix(d + "/c/dir.tix", newTix); }), EISDIR);
  EXPECT_EQ(kovtest::entries(d + "/c"),
            (std::vector<std::string>{"R.mix", "dir.tix", "linked", "loop1.tix", "loop2.tix"}));
  EXPECT_EQ(kovtest::entries(d + "/real"), (std::vector<std::string>{"new.tix", "via.tix"}));
}

TEST(FileReplace, NamesOfTheLongestLegalLength) {
  kovtest::TempDir tmp;
  const std::string d = tmp.path();
  for (std::size_t len : {250u, 254u, 255u}) {
    const std::string tix = d + "/" + std::string(len - 4, 't') + ".tix";
    Tix::writeTix(tix, newTix);
    Tix::writeTix(tix, newTix);  // replacing it too
    EXPECT_EQ(kovtest::contents(tix), newTixText) << len;
    const std::string module(len - 4, 'm');
    Mix::mixCreate(d, module, newMix);
    EXPECT_EQ(Mix::readMix({d}, module).force(), newMix) << len;
    fs::remove(tix);
    fs::remove(d + "/" + module + ".mix");
    EXPECT_EQ(kovtest::entries(d), std::vector<std::string>{}) << len;
  }
  // One byte more is too long, and leaves nothing behind.
  EXPECT_EQ(ioErrorOf([&] { Tix::writeTix(d + "/" + std::string(252, 't') + ".tix", newTix); }), ENAMETOOLONG);
  EXPECT_EQ(kovtest::entries(d), std::vector<std::string>{});
}

TEST(FileReplace, DirectoryRefusingNewFiles) {
  kovtest::TempDir tmp;
  const std::string shared = tmp.path() + "/shared";
  fs::create_directory(shared);
  const std::string tix = shared + "/prog.tix";
  kovtest::writeRaw(tix, "old counts, longer than the new text");
  ::chmod(tix.c_str(), 0666);
  const ino_t before = inodeOf(tix);
  {
    DirMode readOnly(shared, 0555);
    kovtest::WithoutFileOverrides unprivileged;
    if (takesNewFiles(shared)) GTEST_SKIP() << "directory permissions are not enforced for this process";
    // The file is written where it is, truncated first.
    Tix::writeTix(tix, newTix);
    // A file that is not there cannot be made.
    EXPECT_EQ(ioErrorOf([&] { Tix::writeTix(shared + "/other.tix", newTix); }), EACCES);
  }
  EXPECT_EQ(kovtest::contents(tix), newTixText);
  EXPECT_EQ(inodeOf(tix), before);
  EXPECT_EQ(kovtest::entries(shared), std::vector<std::string>{"prog.tix"});
}

TEST(FileReplace, AnothersFileInStickyDirectory) {
  // A shared directory with the sticky bit, owned like the file by another user: a new name
  // can be made, but the file's name may not be replaced; the file itself is writable.
  kovtest::TempDir tmp;
  const std::string shared = tmp.path() + "/shared";
  fs::create_directory(shared);
  const std::string tix = shared + "/prog.tix";
  kovtest::writeRaw(tix, "old counts");
  ::chmod(tix.c_str(), 0666);
  const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
  if (::chown(tix.c_str(), other, static_cast<gid_t>(-1)) != 0 || ::chown(shared.c_str(), other, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "files of another user cannot be made here: " << errnoName(errno);
  ::chmod(tix.c_str(), 0666);
  const ino_t before = inodeOf(tix);
  {
    DirMode sticky(shared, 01777);
    kovtest::WithoutFileOverrides unprivileged;
    // Whether replacing another's name is refused here at all.
    const std::string probe = shared + "/.probe";
    kovtest::writeRaw(probe, "");
    const bool refused = ::rename(probe.c_str(), tix.c_str()) != 0;
    ::unlink(probe.c_str());
    if (!refused) GTEST_SKIP() << "sticky directories are not enforced for this process";
    Tix::writeTix(tix, newTix);
  }
  EXPECT_EQ(kovtest::contents(tix), newTixText);
  EXPECT_EQ(inodeOf(tix), before);
  EXPECT_EQ(kovtest::entries(shared), std::vector<std::string>{"prog.tix"});
}

TEST(FileReplace, PipesAreWrittenNotReplaced) {
  // A name that is no regular file (a pipe here, a device elsewhere) is opened and written,
  // as the file helpers always did, never replaced by a regular file.
  kovtest::TempDir tmp;
  const std::string pipe = tmp.path() + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fs::create_symlink("pipe", tmp.path() + "/prog.tix");
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Tix::writeTix(tmp.path() + "/prog.tix", newTix);
  std::string got(256, '\0');
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(got, newTixText);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_symlink(tmp.path() + "/prog.tix"));
  EXPECT_EQ(kovtest::entries(tmp.path()), (std::vector<std::string>{"pipe", "prog.tix"}));
}

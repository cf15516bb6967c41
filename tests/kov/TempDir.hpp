/*
 * Test helpers for files and directories. TempDir makes a uniquely named directory under the
 * system temporary directory and deletes it with all its contents when destroyed. CurrentDir
 * changes the process's working directory and puts the old one back when destroyed. The free
 * functions read a file's bytes, write bytes to a file, and list a directory's names. Neither
 * class can be copied, because each destructor undoes its change exactly once.
 */
#pragma once
// Test helpers: a fresh directory removed afterwards, and reading files back.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kovtest {

class TempDir {
public:
  TempDir() {
    // mkdtemp replaces the trailing six X's in place, so the template must be a writable buffer
    // ending in them. A std::string's data() is writable.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kovtest-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    // Owner permissions are added back first, since a test may have taken them away; without them
    // remove_all could fail. Errors go into ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  [[nodiscard]] const std::string& path() const noexcept { return path_; }

private:
  std::string path_;
};

// Changes the working directory for its lifetime.
class CurrentDir {
public:
  explicit CurrentDir(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;
  ~CurrentDir() { std::filesystem::current_path(old_); }

private:
  std::filesystem::path old_;
};

inline std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeRaw(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The names in a directory, sorted.
inline std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  // The order of directory_iterator is unspecified, so the names are sorted to give a stable
  // result that tests can compare.
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kovtest

#pragma once
// Test helper: a privileged test process made subject to file permissions for a scope.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kovtest {

// For the calling thread, while it lives: without the capabilities that let a privileged
// process pass over file permissions and sticky directories, so that a directory's
// permissions refuse a privileged test as they refuse anyone else.
class WithoutFileOverrides {
public:
  WithoutFileOverrides() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      reduced[cap / 32].effective &= ~(1u << (cap % 32));
    changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  WithoutFileOverrides(const WithoutFileOverrides&) = delete;
  WithoutFileOverrides& operator=(const WithoutFileOverrides&) = delete;
  ~WithoutFileOverrides() {
    if (changed_) (void)::syscall(SYS_capset, &header_, saved_);
  }

private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

}  // namespace kovtest

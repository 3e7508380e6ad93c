// A window shape as a GDI region, owned until a window takes it with SetWindowRgn.
#pragma once

#include "platform/win32/win32_api.h"

namespace wisplet::win32 {

class Win32Region : public platform::Region {
 public:
  explicit Win32Region(HRGN region) : region_(region) {}
  ~Win32Region() override {
    if (region_ != nullptr) DeleteObject(region_);
  }
  Win32Region(const Win32Region&) = delete;
  Win32Region& operator=(const Win32Region&) = delete;

  HRGN get() const { return region_; }
  // The window system owns the region from here on.
  HRGN Release() {
    HRGN region = region_;
    region_ = nullptr;
    return region;
  }

 private:
  HRGN region_;
};

}  // namespace wisplet::win32

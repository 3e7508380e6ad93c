// What the X server holds for a process, read from the X-Resource extension: its connections,
// and the windows and pixmaps they made, with the pixmaps' bytes.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

namespace wisplet::e2e {

struct ServerResources {
  int clients = 0;  // the process's connections
  std::int64_t windows = 0;
  std::int64_t pixmaps = 0;
  std::int64_t pixmapBytes = 0;
};

class XResources {
 public:
  explicit XResources(const std::string& display);
  ~XResources();
  XResources(const XResources&) = delete;
  XResources& operator=(const XResources&) = delete;
  // The server has X-Resource 1.2, which tells the process of a local connection.
  bool Ok() const { return ok_; }

  // Summed over every connection of the process; nothing when the server did not answer.
  std::optional<ServerResources> Of(pid_t pid) const;

 private:
  xcb_connection_t* c_ = nullptr;
  bool ok_ = false;
};

}  // namespace wisplet::e2e

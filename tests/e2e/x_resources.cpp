// The X-Resource queries: the process's connections by their process id, then each one's
// resource counts and pixmap bytes.
#include "x_resources.h"

#include <xcb/res.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace wisplet::e2e {
namespace {

// Opens a connection of its own to the X server, settles once whether X-Resource is new enough,
// and then answers queries by process id. A query first collects the connections whose reported
// process id matches, then adds up what each of them holds. Replies are allocated with malloc, so
// Own gives them a holder that calls free, and a missing reply tests as false.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

}  // namespace

XResources::XResources(const std::string& display) {
  c_ = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c_)) return;
  // This answer belongs to the connection, so it is not wrapped in Own and must not be freed.
  const xcb_query_extension_reply_t* res = xcb_get_extension_data(c_, &xcb_res_id);
  if (res == nullptr || !res->present) return;
  auto version = Own(xcb_res_query_version_reply(c_, xcb_res_query_version(c_, 1, 2), nullptr));
  ok_ = version && (version->server_major > 1 ||
                    (version->server_major == 1 && version->server_minor >= 2));
}

XResources::~XResources() {
  // A connection that failed to open is still an object to release, so this does not look at ok_.
  if (c_ != nullptr) xcb_disconnect(c_);
}

std::optional<ServerResources> XResources::Of(pid_t pid) const {
  if (!ok_) return std::nullopt;
  // Client 0 asks about all clients at once.
  const xcb_res_client_id_spec_t every{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  auto ids = Own(xcb_res_query_client_ids_reply(c_, xcb_res_query_client_ids(c_, 1, &every),
                                                nullptr));
  if (!ids) return std::nullopt;
  std::vector<std::uint32_t> clients;
  for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
       xcb_res_client_id_value_next(&it)) {
    if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
    // An answer is the client it is about, then its values: here the one process id.
    const auto& [about, valueLength] = *it.data;
    if (static_cast<pid_t>(*xcb_res_client_id_value_value(it.data)) == pid)
      clients.push_back(about.client);
  }
  // A process with no connection yields zeros; nullopt is kept for a failed query.
  ServerResources found;
  for (const std::uint32_t client : clients) {
    auto resources = Own(xcb_res_query_client_resources_reply(
        c_, xcb_res_query_client_resources(c_, client), nullptr));
    auto bytes = Own(xcb_res_query_client_pixmap_bytes_reply(
        c_, xcb_res_query_client_pixmap_bytes(c_, client), nullptr));
    // A connection that closed meanwhile has nothing left.
    if (!resources || !bytes) continue;
    ++found.clients;
    for (auto it = xcb_res_query_client_resources_types_iterator(resources.get()); it.rem > 0;
         xcb_res_type_next(&it)) {
      if (it.data->resource_type == XCB_ATOM_WINDOW) found.windows += it.data->count;
      if (it.data->resource_type == XCB_ATOM_PIXMAP) found.pixmaps += it.data->count;
    }
    // The total comes in two 32-bit halves: bytes 4096 with overflow 1 is 4096 + 4294967296 =
    // 4294971392.
    found.pixmapBytes += static_cast<std::int64_t>(bytes->bytes) +
                         (static_cast<std::int64_t>(bytes->bytes_overflow) << 32);
  }
  return found;
}

}  // namespace wisplet::e2e

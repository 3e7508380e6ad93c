// The shared-memory segment of the uploads and its fall-back, PutImage requests.
#include "platform/x11/x11_image_upload.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace wisplet::platform::x11 {
namespace {

// Each half of the segment holds the burst's first picture, within these bounds: one picture
// in flight while the next is written, and little memory of the program's taken for it.
constexpr std::size_t kMinHalfBytes = 64 * 1024;
constexpr std::size_t kMaxHalfBytes = 256 * 1024;
// Smaller pictures (the handle's) go in one PutImage each: shared memory would cost two round
// trips to set up for them, and more to grow for the larger pictures that follow.
constexpr std::size_t kSharedFromBytes = 16 * 1024;

std::size_t Aligned(std::size_t bytes) { return (bytes + 63) / 64 * 64; }

// Shared memory reaches only a server on this machine: the connection's socket is a local one.
bool LocalDisplay(xcb_connection_t* c) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getpeername(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address),
                     &length) == 0 &&
         address.ss_family == AF_UNIX;
}

}  // namespace

ImageUpload::ImageUpload(xcb_connection_t* c, std::size_t maxRequestBytes)
    : c_(c), maxRequestBytes_(maxRequestBytes) {}

ImageUpload::~ImageUpload() { Release(); }

void ImageUpload::StartShared(std::size_t pictureBytes) {
  state_ = Shm::Off;
  if (!LocalDisplay(c_)) return;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_shm_id);
  if (extension == nullptr || !extension->present) return;
  // A segment handed over as a file descriptor needs version 1.2.
  xcb_shm_query_version_reply_t* version =
      xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr);
  const bool fds = version != nullptr && (version->major_version > 1 ||
                                          (version->major_version == 1 && version->minor_version >= 2));
  std::free(version);
  if (!fds) return;
  const int fd = memfd_create("wisplet-upload", MFD_CLOEXEC);
  if (fd < 0) return;
  halfBytes_ = std::clamp<std::size_t>((pictureBytes + 4095) / 4096 * 4096, kMinHalfBytes, kMaxHalfBytes);
  void* memory = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(2 * halfBytes_)) == 0)
    memory = mmap(nullptr, 2 * halfBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return;
  }
  segment_ = xcb_generate_id(c_);
  // xcb sends the descriptor and closes it; the server maps the memory itself.
  xcb_generic_error_t* error =
      xcb_request_check(c_, xcb_shm_attach_fd_checked(c_, segment_, fd, 1));
  if (error != nullptr || xcb_connection_has_error(c_)) {
    std::free(error);
    munmap(memory, 2 * halfBytes_);
    segment_ = 0;
    return;
  }
  base_ = static_cast<std::uint8_t*>(memory);
  half_ = 0;
  used_ = 0;
  state_ = Shm::On;
}

bool ImageUpload::InShared(std::size_t bytes) const {
  return state_ == Shm::On && bytes <= halfBytes_;
}

int ImageUpload::BandRows(std::size_t bytesPerRow, int rows) {
  bytesPerRow = std::max<std::size_t>(bytesPerRow, 1);
  const std::size_t pictureBytes = bytesPerRow * static_cast<std::size_t>(std::max(rows, 1));
  // A burst that began with a smaller picture takes larger memory for a larger one, rather
  // than cutting every later picture into bands that each wait for the server.
  if (state_ == Shm::On && halfBytes_ < kMaxHalfBytes && pictureBytes > halfBytes_) Release();
  if (state_ == Shm::Unknown && pictureBytes >= kSharedFromBytes) StartShared(pictureBytes);
  // A PutImage request's own header is 24 bytes.
  const std::size_t budget =
      InShared(bytesPerRow) ? halfBytes_ : std::max<std::size_t>(maxRequestBytes_, 4096) - 64;
  return static_cast<int>(std::clamp<std::size_t>(budget / bytesPerRow, 1, 65535));
}

std::uint8_t* ImageUpload::Room(std::size_t bytesPerRow, int rows) {
  const std::size_t bytes = bytesPerRow * static_cast<std::size_t>(std::max(rows, 0));
  if (state_ == Shm::Unknown && bytes >= kSharedFromBytes) StartShared(bytes);
  roomBytes_ = bytes;
  roomRows_ = rows;
  roomShared_ = InShared(bytes);
  if (!roomShared_) {
    if (scratch_.size() < bytes) scratch_.resize(bytes);
    room_ = scratch_.data();
    return room_;
  }
  if (used_ + bytes > halfBytes_) {
    // This half goes to the server as it is (Put may have sent it already); the other is
    // written once the server has read what it held.
    if (!fences_[half_].pending) {
      fences_[half_] = {true, xcb_get_input_focus(c_)};
      xcb_flush(c_);
    }
    half_ ^= 1;
    used_ = 0;
    if (fences_[half_].pending) {
      std::free(xcb_get_input_focus_reply(c_, fences_[half_].cookie, nullptr));
      fences_[half_].pending = false;
    }
  }
  room_ = base_ + static_cast<std::size_t>(half_) * halfBytes_ + used_;
  return room_;
}

void ImageUpload::Put(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth, int width,
                      int x, int y) {
  if (room_ == nullptr) return;
  if (!roomShared_) {
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(roomRows_), static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y), 0, depth, static_cast<std::uint32_t>(roomBytes_),
                  room_);
    return;
  }
  // The server lays the rows out in the segment as PutImage does: padded as its format says.
  xcb_shm_put_image(c_, drawable, gc, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(roomRows_), 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(roomRows_), static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_,
                    static_cast<std::uint32_t>(room_ - base_));
  used_ += Aligned(roomBytes_);
  room_ = nullptr;
  // A half that takes no more rows of this size goes to the server at once, so that it reads
  // them while the next picture is decoded; nothing more is written into it until then.
  if (used_ + roomBytes_ > halfBytes_) {
    fences_[half_] = {true, xcb_get_input_focus(c_)};
    xcb_flush(c_);
    used_ = halfBytes_;
  }
}

void ImageUpload::PutRows(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth,
                          int width, int rows, std::size_t bytesPerRow, int x, int y,
                          const std::uint8_t* bytes) {
  const std::size_t size = bytesPerRow * static_cast<std::size_t>(rows);
  if (state_ == Shm::Unknown && size >= kSharedFromBytes) StartShared(size);
  if (!InShared(size)) {
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y), 0, depth, static_cast<std::uint32_t>(size), bytes);
    return;
  }
  std::memcpy(Room(bytesPerRow, rows), bytes, size);
  Put(drawable, gc, depth, width, x, y);
}

void ImageUpload::Release() {
  scratch_ = {};
  room_ = nullptr;
  if (state_ != Shm::On) return;  // a server without it stays without it
  for (Fence& fence : fences_) {
    if (fence.pending) xcb_discard_reply(c_, fence.cookie.sequence);
    fence.pending = false;
  }
  // The server keeps its own mapping until it has carried out the puts before the detach.
  xcb_shm_detach(c_, segment_);
  munmap(base_, 2 * halfBytes_);
  base_ = nullptr;
  segment_ = 0;
  state_ = Shm::Unknown;
}

}  // namespace wisplet::platform::x11

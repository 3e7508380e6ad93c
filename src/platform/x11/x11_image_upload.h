// Image rows on their way into the server's pixmaps: written into shared memory that the server
// reads (MIT-SHM) where the display is on this machine and offers it, else sent in PutImage
// requests. Either way the rows are written once, where the server takes them from.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wisplet::platform::x11 {

class ImageUpload {
 public:
  // maxRequestBytes: the largest request the server takes (PutImage bands are cut to fit).
  ImageUpload(xcb_connection_t* c, std::size_t maxRequestBytes);
  ~ImageUpload();
  ImageUpload(const ImageUpload&) = delete;
  ImageUpload& operator=(const ImageUpload&) = delete;

  // How many rows of bytesPerRow bytes one Put takes at most (at least 1); rows: how many the
  // picture has, which sizes the shared memory when a burst starts, or makes it larger for a
  // picture larger than the burst's first.
  int BandRows(std::size_t bytesPerRow, int rows);
  // Room for rows of bytesPerRow bytes (at most BandRows of them), to fill and then Put; it
  // stays valid until the next Room or Release.
  std::uint8_t* Room(std::size_t bytesPerRow, int rows);
  // Puts the rows written into the last Room at (x, y) of the drawable: width pixels a row, in
  // the depth's ZPixmap layout.
  void Put(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth, int width, int x,
           int y);
  // The same for rows laid out already elsewhere: sent from there, or copied into the shared
  // memory where there is some.
  void PutRows(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth, int width,
               int rows, std::size_t bytesPerRow, int x, int y, const std::uint8_t* bytes);
  // Gives back the memory the uploads held: the program's uploads come in bursts (a folder's
  // frames, a change of format), and between them it keeps nothing.
  void Release();
  // Whether the rows go through shared memory (after the first picture of 16 KB or more).
  bool Shared() const { return state_ == Shm::On; }

 private:
  enum class Shm { Unknown, On, Off };
  void StartShared(std::size_t pictureBytes);
  bool InShared(std::size_t bytes) const;

  xcb_connection_t* c_;
  std::size_t maxRequestBytes_;
  Shm state_ = Shm::Unknown;
  // The segment: two halves, filled in turn. When one is full a GetInputFocus goes out behind
  // its puts, and its reply says that the server has read them: the half is written again only
  // after that.
  std::uint32_t segment_ = 0;
  std::uint8_t* base_ = nullptr;
  std::size_t halfBytes_ = 0;
  int half_ = 0;
  std::size_t used_ = 0;  // bytes of the current half taken
  struct Fence {
    bool pending = false;
    xcb_get_input_focus_cookie_t cookie{};
  };
  Fence fences_[2];
  // The last Room: where it is, and its size.
  std::uint8_t* room_ = nullptr;
  std::size_t roomBytes_ = 0;
  int roomRows_ = 0;
  bool roomShared_ = false;
  std::vector<std::uint8_t> scratch_;  // the Room of PutImage requests
};

}  // namespace wisplet::platform::x11

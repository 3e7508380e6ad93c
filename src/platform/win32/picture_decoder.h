// Decodes BMP, ICO and GIF files (the first image of an ICO or GIF) with the Windows Imaging
// Component, composited over the button-face colour as a picture box shows them.
#pragma once

#include <string>

#include "platform/win32/win32_api.h"

struct IWICImagingFactory;

namespace wisplet::win32 {

class PictureDecoder {
 public:
  PictureDecoder() = default;
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // background is the colour transparent pixels show (0x00BBGGRR).
  platform::DecodedPicture Decode(const std::string& path, std::uint32_t background);

 private:
  IWICImagingFactory* Factory();
  IWICImagingFactory* factory_ = nullptr;  // made on first use, on the user-interface thread
};

}  // namespace wisplet::win32

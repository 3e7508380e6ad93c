// The drawn dialogs' parts in device pixels: the version dialog laid out from its model at
// the desktop's DPI, and a message box laid out around its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/builtin_pictures.h"
#include "platform/drawn/text.h"
#include "platform/monitors.h"
#include "platform/platform.h"

namespace wisplet::platform::drawn {

struct DialogPart {
  enum class Kind { Image, Label, Button, Line };
  Kind kind = Kind::Label;
  std::string name;  // the model's control name ("Label2(0)", "Command1")
  ScreenRect place;  // pixels within the client area
  std::string text;
  FontSpec font;
  // Images: the picture and how it grows at high DPI. Pixel art (the program icon) grows by
  // whole blocks at the top-left corner of its place; smooth artwork is scaled to fill it.
  assets::BuiltinImage picture{};
  bool pixelArt = true;
  bool isDefault = false;     // buttons: Enter presses it
  bool closesDialog = false;  // buttons: its click closes the dialog
  std::uint32_t colour = 0;   // lines: 0xRRGGBB
  int thickness = 1;          // lines: pixels
};

struct DialogLayout {
  int width = 1, height = 1;  // the client area, pixels
  std::uint32_t background = 0xF0F0F0;
  std::vector<DialogPart> parts;
};

// Device pixels of a length in twips at the DPI: nearest, ties to even.
int PixelsOfTwips(int twips, double dpi);

// The version dialog: every control at its model's place and in its model's face.
DialogLayout LayOutDialog(const DialogModel& model, const Text& text);
// A message box: the error icon where it has one, the text beside it (wrapped where long),
// and an OK button below at the right.
DialogLayout LayOutMessageBox(const std::string& message, MessageIcon icon, const Text& text);

}  // namespace wisplet::platform::drawn

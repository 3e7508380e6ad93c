// Laying out the version dialog from its model.
#include "platform/drawn/dialog_layout.h"

#include <algorithm>
#include <cmath>

namespace wisplet::platform::drawn {

// There are 1440 twips to an inch, so 15 twips make one pixel at 96 DPI, and 25 twips at 144 DPI
// give 2.5, which rounds to 2. Clamping comes before the cast because converting a double outside
// int's range is undefined.
int PixelsOfTwips(int twips, double dpi) {
  const double pixels = std::clamp(twips * dpi / 1440.0, -1.0e6, 1.0e6);
  return static_cast<int>(std::nearbyint(pixels));
}

// Each control becomes one part in the model's order. Position and size are rounded separately,
// and a negative size becomes 0. The client area is at least one pixel each way, since the view
// makes its image at that size.
DialogLayout LayOutDialog(const DialogModel& model, const Text& text) {
  const double dpi = text.Dpi();
  const auto px = [dpi](int twips) { return PixelsOfTwips(twips, dpi); };
  DialogLayout layout;
  layout.width = std::max(1, px(model.clientWidth));
  layout.height = std::max(1, px(model.clientHeight));
  for (const DialogControl& control : model.controls) {
    DialogPart part;
    part.name = control.name;
    part.place = {px(control.left), px(control.top), std::max(0, px(control.width)),
                  std::max(0, px(control.height))};
    part.text = control.text;
    part.font = DialogFont(control.font);
    switch (control.kind) {
      case DialogControl::Kind::Image:
        part.kind = DialogPart::Kind::Image;
        part.picture = assets::ProgramIcon();
        part.pixelArt = true;
        break;
      case DialogControl::Kind::Label:
        part.kind = DialogPart::Kind::Label;
        break;
      case DialogControl::Kind::Button:
        part.kind = DialogPart::Kind::Button;
        part.isDefault = control.isDefault;
        part.closesDialog = control.closesDialog;
        break;
      case DialogControl::Kind::Line:
        // The colour swap exchanges the outer bytes and keeps the middle one: 0x00112233 becomes
        // 0x332211.
        part.kind = DialogPart::Kind::Line;
        // The model's colours are 0x00BBGGRR.
        part.colour = ((control.colour & 0xff) << 16) | (control.colour & 0xff00) |
                      ((control.colour >> 16) & 0xff);
        // The model's thickness is in pixels of an ordinary screen.
        part.thickness = text.Px(std::max(1, control.thicknessPixels));
        break;
    }
    // DialogView pairs buttons with parts by this order, and draws later parts over earlier ones.
    layout.parts.push_back(std::move(part));
  }
  return layout;
}

}  // namespace wisplet::platform::drawn

// Laying out a message box around its text.
#include <algorithm>

#include "platform/drawn/dialog_layout.h"

namespace wisplet::platform::drawn {

// Measures the message and the OK caption first, then sizes the box around them and returns the
// parts with places counted from the box's own top left corner. The icon part is added just for
// MessageIcon::Error; otherwise its side and gap are zero, so the same sums serve both cases. At
// 96 DPI an error text 300 pixels wide gives 16 + 32 + 12 + 301 + 16 = 377 pixels of width.
DialogLayout LayOutMessageBox(const std::string& message, MessageIcon icon, const Text& text) {
  const FontSpec font = MenuFont();
  const int margin = text.Px(16);
  const int iconSide = icon == MessageIcon::Error ? text.Px(32) : 0;
  const int gap = icon == MessageIcon::Error ? text.Px(12) : 0;
  Layout measure(text, font);
  measure.SetText(message, false);
  // Long messages wrap at a width a reader takes in at a glance.
  measure.SetWidth(text.Px(380));
  // A pixel to spare, so that the text breaks where it was measured to.
  const int textWidth = std::max(measure.Width(), 1) + 1;
  const int textHeight = std::max(measure.Height(), 1);
  const int bodyHeight = std::max(iconSide, textHeight);

  Layout okText(text, font);
  okText.SetText("OK", true);
  const int buttonWidth = std::max(text.Px(80), okText.Width() + text.Px(24));
  const int buttonHeight = std::max(text.Px(26), okText.Height() + text.Px(10));

  DialogLayout layout;
  layout.width = std::max(margin + iconSide + gap + textWidth + margin,
                          margin + buttonWidth + margin);
  // A floor for short messages. It must come before the button is placed, since the button's left
  // edge is counted back from the final width.
  layout.width = std::max(layout.width, text.Px(220));
  layout.height = margin + bodyHeight + text.Px(18) + buttonHeight + text.Px(12);

  if (icon == MessageIcon::Error) {
    DialogPart picture;
    picture.kind = DialogPart::Kind::Image;
    picture.name = "Icon";
    // The smaller of icon and text is centred on the taller one: a 32 pixel icon beside 80 pixels
    // of text starts 24 below the margin.
    picture.place = {margin, margin + (bodyHeight - iconSide) / 2, iconSide, iconSide};
    // 32 scaled pixels pass 40 just above 120 DPI, so 144 DPI, with a side of 48, takes the large
    // picture.
    picture.picture = iconSide > 40 ? assets::ErrorIconLarge() : assets::ErrorIcon();
    picture.pixelArt = false;
    layout.parts.push_back(picture);
  }
  DialogPart label;
  label.kind = DialogPart::Kind::Label;
  label.name = "Text";
  label.text = message;
  label.font = font;
  label.place = {margin + iconSide + gap, margin + (bodyHeight - textHeight) / 2, textWidth,
                 textHeight};
  layout.parts.push_back(label);

  DialogPart ok;
  ok.kind = DialogPart::Kind::Button;
  ok.name = "OK";
  ok.text = "OK";
  ok.font = font;
  ok.isDefault = true;
  ok.closesDialog = true;
  ok.place = {layout.width - margin - buttonWidth, layout.height - text.Px(12) - buttonHeight,
              buttonWidth, buttonHeight};
  layout.parts.push_back(ok);
  return layout;
}

}  // namespace wisplet::platform::drawn

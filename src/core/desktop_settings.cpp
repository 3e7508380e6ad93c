// The desktop backends' start-up settings and the drawing scale.
#include "core/desktop_settings.h"

#include <cmath>

#include "core/settings.h"

namespace wisplet {

DesktopSettings ReadDesktopSettings(const std::string& programFolder) {
  DesktopSettings settings;
  settings.showOverFullScreen = ReadAppSetting(programFolder, "Setting", "FullScreen") == "Show";
  const std::string scale = ReadAppSetting(programFolder, "Setting", "Scale");
  // Only a single digit from 1 to 4 passes; "0", "5" or "12" leaves forcedScale at 0, so the DPI
  // decides.
  if (scale.size() == 1 && scale[0] >= '1' && scale[0] < '1' + kMaxDrawingScale)
    settings.forcedScale = scale[0] - '0';
  return settings;
}

int ScaleForDpi(double dpi) {
  if (!(dpi > 0)) return 1;  // NaN or nonsense: as a 96-DPI desktop
  // 120 DPI gives floor(1.75) = 1, and 168 DPI gives floor(2.25) = 2.
  const double nearest = std::floor(dpi / 96.0 + 0.5);
  if (nearest < 1) return 1;
  // Capped while still a double, since casting infinity or a value beyond int's range is
  // undefined.
  if (nearest > kMaxDrawingScale) return kMaxDrawingScale;
  return static_cast<int>(nearest);
}

int ChooseDrawingScale(const DesktopSettings& settings, double dpi) {
  return settings.forcedScale != 0 ? settings.forcedScale : ScaleForDpi(dpi);
}

}  // namespace wisplet

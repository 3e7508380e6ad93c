// The facts --diagnose prints on a compositor with the layer shell.
#include "platform/wayland/wayland_diagnose.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/linux_desktop/diagnose_facts.h"
#include "platform/monitors.h"
#include "platform/wayland/wayland_platform.h"

namespace wisplet::platform::wayland {
namespace {

using linux_desktop::Fact;
using linux_desktop::Place;

std::string OutputName(const Output& o) {
  return o.outputName.empty() ? "(no name)" : o.outputName;
}

// Why ChooseLayout took this primary, by the rule it follows.
std::string WhyPrimary(const DesktopReport& report, const ScreenRect& primary) {
  // A monitor flagged primary settles it before any position is looked at, so this test has to
  // stay first.
  if (std::any_of(report.monitors.begin(), report.monitors.end(),
                  [](const Monitor& m) { return m.primary; }))
    return "first in KDE's output order";
  // Measured against the root's own corner, not 0,0. Only the corner counts here, not the size.
  if (primary.x == report.root.x && primary.y == report.root.y)
    return "at the desktop's top-left corner";
  return "the first output: none is at the desktop's top-left corner";
}

// The tests run from the strongest reason to the weakest: a forced scale wins even with no output,
// and 0 means none is forced.
std::string WhyScale(const DesktopSettings& settings, bool fractional, const Output* output) {
  if (settings.forcedScale != 0)
    return "Scale=" + std::to_string(settings.forcedScale) + " in the settings";
  if (output == nullptr) return "no output yet";
  // Longer side against longer side, so that an output turned on its side still compares like with
  // like: a 2560x1440 mode shown as 1152x2048 gives 2560 / 2048 = 1.25.
  const std::int32_t mode = std::max(output->modeWidth, output->modeHeight);
  const std::int32_t logical = std::max(output->logical.width, output->logical.height);
  // A size still at zero would make the ratio meaningless or divide by zero; such an output is
  // explained by its integer scale instead.
  if (fractional && mode > 0 && logical > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "the output's fractional scale %.3g, rounded half up",
                  static_cast<double>(mode) / logical);
    return text;
  }
  return "the output's integer scale " + std::to_string(output->scale);
}

}  // namespace

void Diagnose(const Display& display, const DesktopSettings& settings) {
  const DesktopReport report = display.Report();
  const MonitorLayout layout = ChooseLayout(report);
  // Null when no output matches the layout's primary; the lines below and WhyScale each allow for
  // that.
  const Output* primary = display.OutputAt(layout.primary);
  for (const auto& o : display.Outputs())
    Fact("output", OutputName(*o) + " " + Place(o->Place()) + ", scale " +
                       std::to_string(o->scale) + (o.get() == primary ? ", primary" : ""));
  if (primary == nullptr) {
    Fact("primary", "none: the compositor describes no output");
  } else {
    Fact("primary", OutputName(*primary) + " " + Place(layout.primary) + " (" +
                        WhyPrimary(report, layout.primary) + ")");
  }
  Fact("work area", Place(layout.workArea));
  const bool fractional = display.OffersFractionalScale();
  // Both calls get the same three arguments, so the reason in brackets belongs to the number
  // before it.
  Fact("scale", std::to_string(ChooseOutputScale(settings, fractional, primary)) + " (" +
                    WhyScale(settings, fractional, primary) + ")");
  const bool subsurfaces = display.Characters() == CharacterSurfaces::Subsurfaces;
  // The viewporter decides the wording because CommitCharacterLayer sends the cores as input
  // region only when the layer has a viewport.
  Fact("characters", !subsurfaces ? "layer surfaces placed by their margins"
                     : display.Viewporter() != nullptr
                         ? "subsurfaces of one layer surface, which takes the presses on their cores (a wlroots compositor)"
                         : "subsurfaces of one layer surface (a wlroots compositor)");
  // The offered version is added only where it differs from the one in use.
  for (const Display::UsedGlobal& g : display.UsedGlobals())
    Fact("global", g.interface + " v" + std::to_string(g.version) +
                       (g.offered != g.version ? " (offered v" + std::to_string(g.offered) + ")"
                                               : ""));
}

}  // namespace wisplet::platform::wayland

// Which surfaces the characters are on a compositor, chosen from the globals it offers.
#include <gtest/gtest.h>

#include "platform/wayland/wayland_display.h"

namespace wisplet::platform::wayland {
namespace {

// Gives ChooseCharacterSurfaces tables of offered globals, name to version, and checks its choice.
// The sway tables differ by one step each, so a row shows what that step decides: subsurfaces are
// chosen at either wl_compositor version, and without wl_subcompositor version 4 expects new
// layers below and version 6 above.
TEST(CharacterSurfacesTest, SubsurfacesOnWlrootsElseLayerSurfacesStackedAsTheCompositorDoes) {
  using Offered = std::map<std::string, std::uint32_t>;
  struct Case {
    const char* what;
    Offered offered;
    CharacterSurfaces chosen;
  };
  const Offered sway17 = {{"wl_compositor", 4},        {"wl_subcompositor", 1},
                          {"zwlr_layer_shell_v1", 4},  {"zwlr_screencopy_manager_v1", 3},
                          {"wl_shm", 1}};
  Offered swayWithoutSubsurfaces = sway17;
  swayWithoutSubsurfaces.erase("wl_subcompositor");
  Offered sceneGraphWithoutSubsurfaces = swayWithoutSubsurfaces;
  sceneGraphWithoutSubsurfaces["wl_compositor"] = 6;
  Offered sceneGraph = sway17;
  sceneGraph["wl_compositor"] = 6;
  // Subsurfaces are offered here as on sway, yet layers are expected. Beside its versions, this
  // table differs in having KWin's fake input and no zwlr_screencopy_manager_v1.
  const Offered kwin = {{"wl_compositor", 5}, {"wl_subcompositor", 1}, {"zwlr_layer_shell_v1", 3},
                        {"org_kde_kwin_fake_input", 4}, {"wl_shm", 1}};
  const Case cases[] = {
      {"sway 1.7", sway17, CharacterSurfaces::Subsurfaces},
      {"a wlroots compositor with its scene graph", sceneGraph, CharacterSurfaces::Subsurfaces},
      {"wlroots before its scene graph, no subsurfaces", swayWithoutSubsurfaces,
       CharacterSurfaces::LayersNewBelow},
      {"wlroots with its scene graph, no subsurfaces", sceneGraphWithoutSubsurfaces,
       CharacterSurfaces::LayersNewAbove},
      {"KWin, subsurfaces offered", kwin, CharacterSurfaces::LayersNewAbove},
      {"a compositor offering little", {{"zwlr_layer_shell_v1", 1}}, CharacterSurfaces::LayersNewAbove},
  };
  // The row's text names the failing case, and the remaining rows still run.
  for (const Case& c : cases) EXPECT_EQ(ChooseCharacterSurfaces(c.offered), c.chosen) << c.what;
}

}  // namespace
}  // namespace wisplet::platform::wayland

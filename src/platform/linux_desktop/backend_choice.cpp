// Choosing between the Linux program's backends, and starting the mascot on the chosen one.
#include "platform/linux_desktop/backend_choice.h"

#include <cstdlib>
#include <memory>

#include "core/desktop_settings.h"
#include "core/program.h"
#include "platform/host/exit_status.h"
#include "platform/drawn/start_pages.h"
#include "platform/host/terminal.h"
#include "platform/linux_desktop/diagnose_facts.h"
#include "platform/x11/x11_diagnose.h"
#include "platform/x11/x11_display_check.h"
#include "platform/x11/x11_platform.h"
#if WISPLET_WITH_WAYLAND
#include <cstdarg>
#include <cstdio>

#include "platform/wayland/wayland_diagnose.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_platform.h"
#endif

namespace wisplet::platform::linux_desktop {
namespace {

using Backend = CommandLine::Backend;

struct Choice {
  Backend backend = Backend::X11;
  std::string why;      // for --diagnose
  std::string failure;  // set: the forced backend cannot run, the one line saying why
#if WISPLET_WITH_WAYLAND
  std::unique_ptr<wayland::Display> display;  // the compositor's connection, for wayland
#endif
};

#if WISPLET_WITH_WAYLAND
// libwayland's own lines (no XDG_RUNTIME_DIR, say) while the compositor is only being tried:
// the choice says in its own words what it found.
void Quiet(const char*, std::va_list) {}
void ToStderr(const char* format, std::va_list arguments) {
  std::vfprintf(stderr, format, arguments);
}
#endif

Choice Choose(const CommandLine& line) {
  Choice choice;
  const bool forced = line.backend == Backend::Wayland;
  // Not wayland: x11, for that reason; or, where wayland is forced, the failure.
  const auto notWayland = [&](std::string why) {
    if (forced) {
      choice.backend = Backend::Wayland;
      choice.failure = std::move(why);
    } else {
      choice.why = std::move(why);
    }
    return std::move(choice);
  };
  if (line.backend == Backend::X11) return notWayland("--backend x11");
#if !WISPLET_WITH_WAYLAND
  return notWayland("this copy is built without the wayland backend");
#else
  // -display names an X display: the one the user asks for.
  if (!forced && !line.display.empty()) return notWayland("-display names an X display");
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Unset, libwayland would try wayland-0: a compositor of another session, perhaps.
  if (name == nullptr || *name == '\0')
    return notWayland(forced
                          ? "cannot connect to the Wayland compositor: WAYLAND_DISPLAY is not set"
                          : "WAYLAND_DISPLAY is not set");
  const std::string shown = host::OneLine(name);
  wl_log_set_handler_client(Quiet);
  auto display = std::make_unique<wayland::Display>();
  wl_log_set_handler_client(ToStderr);
  if (!display->Ok())
    return notWayland(forced ? "cannot connect to the Wayland compositor " + shown
                             : "no Wayland compositor answers at WAYLAND_DISPLAY=" + shown);
  if (display->LayerShell() == nullptr)
    return notWayland(forced ? "the compositor offers no layer shell (zwlr_layer_shell_v1)"
                             : "the compositor offers no layer shell");
  if (display->Compositor() == nullptr || display->Shm() == nullptr)
    return notWayland("the compositor offers no wl_compositor or no wl_shm");
  choice.backend = Backend::Wayland;
  choice.why = std::string(forced ? "--backend wayland: " : "") + "WAYLAND_DISPLAY=" + shown +
               " offers zwlr_layer_shell_v1 v" + std::to_string(display->LayerShellVersion());
  choice.display = std::move(display);
  return choice;
#endif
}

}  // namespace

int RunOnChosenBackend(const CommandLine& line, const std::string& folder) {
  Choice choice = Choose(line);
  if (!choice.failure.empty()) {
    host::Complain(choice.failure);
    return host::kExitFailed;
  }
#if WISPLET_WITH_WAYLAND
  if (choice.backend == Backend::Wayland) {
    wayland::WaylandPlatform platform(std::move(choice.display), ReadDesktopSettings(folder),
                                      folder);
    Program program(platform);
    program.Start();
    return platform.RunEventLoop();
  }
#endif
  // Through XWayland in a Wayland session: DISPLAY.
  const x11::OpenedDisplay display = x11::CheckDisplay(line.display);
  if (display.connection == nullptr) return host::kExitFailed;
  x11::X11Platform platform(ReadDesktopSettings(folder), folder, display);
  Program program(platform);
  program.Start();
  // Once the characters run: what the start read and they do not need goes before any menu.
  constexpr int kStartDoneMs = 2000;
  platform.RunLater(kStartDoneMs, [] { drawn::GiveBackStartPages(); });
  return platform.RunEventLoop();
}

int DiagnoseChosenBackend(const CommandLine& line) {
  Choice choice = Choose(line);
  if (!choice.failure.empty()) {
    Fact("backend", "wayland, which cannot run: " + choice.failure);
    return host::kExitFailed;
  }
#if WISPLET_WITH_WAYLAND
  if (choice.backend == Backend::Wayland) {
    Fact("backend", "wayland (" + choice.why + ")");
    const DesktopSettings settings = SayProgramFolder(line);
    wayland::Diagnose(*choice.display, settings);
    return 0;
  }
#endif
  Fact("backend", "x11 (" + choice.why + ")");
  return x11::Diagnose(line);
}

}  // namespace wisplet::platform::linux_desktop

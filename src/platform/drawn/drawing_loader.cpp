// Loading the drawing module from the executable's place (drawing_loader.h).
#include "platform/drawn/drawing_loader.h"

#include <dlfcn.h>

#include "platform/host/host.h"
#include "platform/host/terminal.h"

namespace wisplet::platform::drawing {
namespace {

// When set, it takes the place of the loaded module in both Load() and LoadQuietly(), and no file
// is touched. The pointer is not owned, and setting it back to nullptr returns to loading.
const Library* provided = nullptr;

// Lets a caller measure, place and show a dialog as usual without testing for a null pointer.
class NoDialog final : public platform::Dialog {
 public:
  float OuterWidth() override { return 0; }
  float OuterHeight() override { return 0; }
  void SetLeft(float) override {}
  void SetTop(float) override {}
  void ShowModal() override {}
};

}  // namespace

// "/usr/bin" gives "/usr/bin/wisplet-drawing.so" first and "/usr/lib/wisplet/wisplet-drawing.so"
// last. Each result is absolute, so dlopen takes it as a path and does not search the library
// folders.
std::vector<std::string> ModuleCandidates(const std::string& executableFolder) {
  if (executableFolder.empty() || executableFolder.front() != '/') return {};
  // Trailing slashes must go before the parent is cut off: "/usr/bin/" would otherwise yield
  // "/usr/bin" as the prefix.
  std::string folder = executableFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  // The folder that holds the executable's folder: "/usr" for "/usr/bin".
  std::string prefix = folder.substr(0, slash);
  // The root is special only so that its path does not begin with two slashes.
  const std::string beside = (folder == "/" ? "" : folder) + "/";
  std::vector<std::string> candidates = {beside + kModuleFile};
#ifdef WISPLET_MULTIARCH
  candidates.push_back(prefix + "/lib/" WISPLET_MULTIARCH "/wisplet/" + kModuleFile);
#endif
  candidates.push_back(prefix + "/lib/wisplet/" + kModuleFile);
  return candidates;
}

Loaded LoadFirst(const std::vector<std::string>& candidates) {
  Loaded result;
  for (const std::string& path : candidates) {
    if (!result.error.empty()) result.error += "; ";
    // RTLD_NOW makes a missing symbol fail here, where the next candidate can be tried, and not in
    // the middle of drawing. RTLD_LOCAL keeps the module's symbols from resolving those of
    // libraries loaded later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();
      result.error += why != nullptr ? why : path + ": cannot be loaded";
      continue;
    }
    const auto entry = reinterpret_cast<EntryPoint>(dlsym(module, kEntryPoint));
    const Library* library =
        entry != nullptr ? entry(kInterfaceVersion, WISPLET_VERSION) : nullptr;
    if (library != nullptr) {
      // The handle is deliberately left open, as the Library lies inside the module. Errors of
      // earlier candidates are dropped, since one success is enough.
      result.library = library;
      result.error.clear();
      return result;
    }
    result.error += path + (entry == nullptr ? ": not a drawing module of this program"
                                             : ": a drawing module of another build");
    dlclose(module);  // nothing of it was used
  }
  if (candidates.empty()) result.error = "the program's own folder is not known";
  return result;
}

namespace {

// The static keeps a failure as well as a success, so the files are tried once in a run and a
// module installed later is not noticed.
const Loaded& LoadOnce() {
  static const Loaded loaded = LoadFirst(ModuleCandidates(host::ExecutableFolder()));
  return loaded;
}

}  // namespace

// Shares its result with Load(), so a failure passed over here is still reported when something is
// to be opened.
const Library* LoadQuietly() { return provided != nullptr ? provided : LoadOnce().library; }

const Library* Load(const char* what) {
  if (provided != nullptr) return provided;
  const Loaded& loaded = LoadOnce();
  if (loaded.library == nullptr) {
    // Said at every attempt, in one line: each menu that does not open is a click unanswered.
    host::Complain(std::string(what) + " cannot open: the drawing module " + kModuleFile +
                   " is missing or broken (" + host::OneLine(loaded.error) + ")");
  }
  return loaded.library;
}

void Provide(const Library* library) { provided = library; }

std::unique_ptr<platform::Dialog> UnavailableDialog() { return std::make_unique<NoDialog>(); }

}  // namespace wisplet::platform::drawing

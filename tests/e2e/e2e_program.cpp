// Program folders, the launcher and the settings files as bytes.
#include "e2e_program.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "e2e_process.h"

namespace wisplet::e2e {

namespace fs = std::filesystem;

// Sets up a throwaway folder for the program, starts the program in it and looks at the files
// there. The constructor makes the folder, the writing methods fill it by relative path, and the
// destructor removes it with its log, so a ProgramFolder should outlive the process started in it.
// Launcher picks the executable from the environment, copies it in and passes command and
// environment to Spawn. Settings stay code page 932 bytes on disk and in SettingValue; Cp932 and
// Utf8FromCp932 convert at the edges.
ProgramFolder::ProgramFolder() {
  std::string pattern = (fs::temp_directory_path() / "wisplet-e2e-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ProgramFolder::~ProgramFolder() {
  // WISPLET_E2E_KEEP leaves the folders behind for a look after a failure.
  if (std::getenv("WISPLET_E2E_KEEP") != nullptr) return;
  // The overloads taking an error code do not throw on a failed removal, which matters in a
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  fs::remove(LogPath(), ignored);
}

void ProgramFolder::AddFolder(const std::string& folder) const {
  fs::create_directories(path_ / folder);
}

void ProgramFolder::AddCharacter(const std::string& folder,
                                 const std::vector<FrameFile>& frames) const {
  AddFolder(folder);
  for (const FrameFile& f : frames) {
    const std::vector<std::uint8_t> bytes = Encode(f.format, f.picture);
    WriteFile(folder + "/" + f.name, std::string(bytes.begin(), bytes.end()));
  }
}

void ProgramFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
  const fs::path target = path_ / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

void ProgramFolder::WriteSettings(const std::string& relative,
                                  const std::vector<std::array<std::string, 3>>& entries) const {
  std::string text, section;
  for (const auto& [s, key, value] : entries) {
    // A heading is written only when the section changes, so a section's entries must stand
    // together: sections A, A, B give two headings, but A, B, A give three.
    if (s != section) {
      text += "[" + s + "]\r\n";
      section = s;
    }
    text += key + "=" + value + "\r\n";
  }
  WriteFile(relative, Cp932(text));
}

std::optional<std::string> ProgramFolder::ReadFile(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, FileState> ProgramFolder::Files() const {
  std::map<std::string, FileState> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(path_)) {
    if (!e.is_regular_file()) continue;
    struct stat st {};
    // A file that disappears between the listing and this call is skipped.
    if (stat(e.path().c_str(), &st) != 0) continue;
    const std::string relative = fs::relative(e.path(), path_).string();
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005. Two writes
    // within the same second can thus still differ.
    files[relative] = FileState{ReadFile(relative).value_or(""),
                                std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  }
  return files;
}

void ProgramFolder::CopyFolderFrom(const fs::path& source, const std::string& as) const {
  fs::copy(source, path_ / as, fs::copy_options::recursive);
}

Launcher Launcher::FromEnvironment() {
  Launcher l;
  const char* exe = std::getenv("WISPLET_E2E_EXE");
  const char* wine = std::getenv("WISPLET_E2E_WINE");
  if (exe != nullptr && *exe != 0) l.exe_ = exe;
  else l.exe_ = BuiltProgramFolder() / "wisplet";
  // The Wine command counts only for an .exe, so a native program runs directly even when the
  // variable is set. An empty variable is treated like an unset one.
  if (wine != nullptr && *wine != 0 && l.exe_.extension() == ".exe") l.wine_ = SplitWords(wine);
  return l;
}

std::chrono::milliseconds Launcher::StartLimit() const {
  return UnderWine() ? std::chrono::seconds(40) : std::chrono::seconds(10);
}

void CopyProgram(const fs::path& exe, const fs::path& folder, const std::string& as) {
  const fs::path copy = folder / (as.empty() ? exe.filename().string() : as);
  // Overwriting lets the same folder be used for a second start.
  fs::copy_file(exe, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
  const fs::path module = exe.parent_path() / "wisplet-drawing.so";
  // The module is optional: without one beside the executable, only the executable is copied.
  if (fs::is_regular_file(module))
    fs::copy_file(module, folder / module.filename(), fs::copy_options::overwrite_existing);
}

void Launcher::PlaceProgram(const fs::path& folder, const std::string& as) const {
  CopyProgram(exe_, folder, as);
}

pid_t Launcher::Start(const ProgramFolder& folder, const std::string& display,
                      const std::vector<std::string>& arguments) const {
  // The program folder is the executable's folder: the copy runs from the test's folder.
  // Under its own name, which Wine also gives its windows' WM_CLASS.
  const fs::path copy = folder.Path() / (UnderWine() ? "wisplet.exe" : "wisplet");
  PlaceProgram(folder.Path(), copy.filename().string());
  testsupport::SpawnOptions options;
  options.outputFile = folder.LogPath().string();
  // This assigns the whole list, so it must come before the entries appended below.
  if (!display.empty()) options.environment = {"DISPLAY=" + display};
  if (const std::string runtime = folder.Runtime().EnvironmentEntry(); !runtime.empty())
    options.environment.push_back(runtime);
  // The Wine words come first, then the copy, then the arguments, as in wine64, the path of
  // wisplet.exe, and its options. Natively wine_ is empty and the copy leads.
  std::vector<std::string> argv = wine_;
  // A WINEDEBUG set by the person running the tests is left in force.
  if (UnderWine() && std::getenv("WINEDEBUG") == nullptr)
    options.environment.push_back("WINEDEBUG=-all");
  argv.push_back(copy.string());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return testsupport::Spawn(argv, options);
}

// Compares raw bytes, so section and key must be in code page 932 as well. The first match wins.
std::optional<std::string> SettingValue(const std::string& file, const std::string& section,
                                        const std::string& key) {
  std::istringstream lines(file);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      continue;
    }
    // Splits at the first equals sign, so Key=a=b gives a=b. That byte is never the second half of
    // a code page 932 character, so the split cannot cut one in two.
    const auto eq = line.find('=');
    if (current == section && eq != std::string::npos && line.substr(0, eq) == key)
      return line.substr(eq + 1);
  }
  return std::nullopt;
}

namespace {

// Text from one encoding into another with the system's converter; nothing when it does not
// convert whole.
std::optional<std::string> Convert(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter to " + std::string(to));
  std::string in = text, out(text.size() * 2 + 8, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t srcLeft = in.size(), dstLeft = out.size();
  const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  // Closed before the result is checked, so that both ways out release the converter.
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  // Cuts off the unused tail: two ASCII letters get a buffer of 12 bytes, leave 10 and end as a
  // string of 2.
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace

// Throws where Utf8FromCp932 returns nothing, so text that cannot be stored stops the caller at
// once.
std::string Cp932(const std::string& utf8) {
  std::optional<std::string> converted = Convert(utf8, "UTF-8", "CP932");
  if (!converted) throw std::runtime_error("text not in CP932");
  return *converted;
}

std::optional<std::string> Utf8FromCp932(const std::string& cp932) {
  return Convert(cp932, "CP932", "UTF-8");
}

fs::path BuiltProgramFolder() { return WISPLET_E2E_PROGRAM_FOLDER; }

fs::path OutputFolder() { return WISPLET_E2E_OUTPUT_FOLDER; }

}  // namespace wisplet::e2e

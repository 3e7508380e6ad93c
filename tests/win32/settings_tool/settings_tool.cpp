// Writes, or reads back, a fixed set of settings files with the program's own settings code, so
// that a run on Windows and a run on Linux can be compared byte for byte by the test script:
//   wisplet_settings_tool write FOLDER   fills FOLDER (which must exist and be empty)
//   wisplet_settings_tool read FOLDER    prints every value of a written FOLDER
//   wisplet_settings_tool codepage FOLDER  writes every code page 932 conversion into FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/host/codepage.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace wisplet {
namespace {

// Character folders of the run: ASCII, Japanese (beyond any ANSI code page but 932), and one
// whose name code page 932 cannot hold.
const std::vector<std::string> kFolders = {"Neko", "\xe7\x8c\xab", "caf\xc3\xa9"};

struct Entry {
  const char* section;
  const char* key;
};
const Entry kEntries[] = {{"Char", "Count"},     {"Move", "Mode"},   {"Location", "Mode"},
                          {"Anim", "Mode"},      {"Char", "Name"},   {"Extra", "Note"},
                          {"Extra", "Emoji"},    {"Extra", "Spaces"}, {"Extra", "Quoted"}};

std::string Join(const std::string& folder, const std::string& name) {
  return folder + platform::kPathSeparator + name;
}

bool MakeFolder(const std::string& path) {
#ifdef _WIN32
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  return CreateDirectoryW(wide.c_str(), nullptr) != 0;
#else
  return mkdir(path.c_str(), 0755) == 0;
#endif
}

void WriteBytes(const std::string& path, const std::string& bytes) {
#ifdef _WIN32
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  std::ofstream out(wide.c_str(), std::ios::binary);
#else
  std::ofstream out(path, std::ios::binary);
#endif
  out << bytes;
}

int Write(const std::string& program) {
  for (const std::string& folder : kFolders) {
    if (!MakeFolder(Join(program, folder))) {
      std::fprintf(stderr, "cannot make %s\n", folder.c_str());
      return 1;
    }
  }
  // Files a user or an old version left: code page 932 with LF endings and a comment, a UTF-16
  // file with a byte-order mark, and a UTF-8 one without.
  WriteBytes(Join(Join(program, "Neko"), "WISPLET.ini"),
             "; \x94\x4c\n[Char]\nCount = 3\n\n[Move]\nMode=\x92\xbc\x90\xfc\n");
  WriteBytes(Join(Join(program, kFolders[1]), "WISPLET.ini"),
             std::string("\xff\xfe[\0C\0h\0a\0r\0]\0\r\0\n\0C\0o\0u\0n\0t\0=\0" "5\0\r\0\n\0", 36));

  WriteAppSetting(program, "Setting", "Folder", "Neko");
  WriteAppSetting(program, "Setting", "Folder", kFolders[1]);  // replaces the value
  WriteAppSetting(program, "Other", "Key", "value with  inner  spaces");
  for (const std::string& folder : kFolders) {
    WriteCharSetting(program, folder, "Char", "Count", "1");
    WriteCharSetting(program, folder, "Move", "Mode", "\xe9\x9d\x99\xe6\xad\xa2");      // 静止
    WriteCharSetting(program, folder, "Location", "Mode", "\xe4\xb8\xad\xe5\xbf\x83");  // 中心
    WriteCharSetting(program, folder, "Anim", "Mode", "\xe6\x99\xae\xe9\x80\x9a");      // 普通
    WriteCharSetting(program, folder, "Char", "Name", "\xef\xbe\x8a\xef\xbe\x9e\xef\xbd\xb0");  // ﾊﾞｰ
    WriteCharSetting(program, folder, "Extra", "Note", "\xe2\x91\xa0\xe3\x88\xb1");     // ①㈱
    WriteCharSetting(program, folder, "Extra", "Spaces", "  padded  ");
    WriteCharSetting(program, folder, "Extra", "Quoted", "\"q\"");
    WriteCharSetting(program, folder, "Char", "Count", "3");
  }
  // A value code page 932 cannot hold turns that one file into UTF-8.
  WriteCharSetting(program, "Neko", "Extra", "Emoji", "\xf0\x9f\x98\x80");
  // Writes that must fail leave the files as they are.
  WriteCharSetting(program, "Neko", "Extra", "Broken", "line\r\nbreak");
  WriteCharSetting(program, "Neko", "Bad=Key", "x", "y");
  return 0;
}

int Read(const std::string& program) {
  std::printf("Setting/Folder=%s\n", ReadAppSetting(program, "Setting", "Folder").c_str());
  std::printf("Other/Key=%s\n", ReadAppSetting(program, "Other", "Key").c_str());
  for (const std::string& folder : kFolders) {
    for (const Entry& e : kEntries) {
      std::printf("%s:%s/%s=%s\n", folder.c_str(), e.section, e.key,
                  ReadCharSetting(program, folder, e.section, e.key).c_str());
    }
  }
  return 0;
}

// Every one- and two-byte sequence decoded, and every code point below U+20000 encoded.
int CodePage(const std::string& folder) {
  std::string decoded, encoded;
  auto hex = [](const std::string& bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char c : bytes) {
      std::snprintf(buffer, sizeof buffer, "%02X", c);
      out += buffer;
    }
    return out;
  };
  auto decode = [&](const std::string& bytes) {
    auto utf8 = host::Cp932ToUtf8(bytes);
    decoded += hex(bytes) + " " + (utf8 ? hex(*utf8) : "-") + "\n";
  };
  for (int a = 0; a < 256; ++a) decode(std::string(1, static_cast<char>(a)));
  for (int a = 0x81; a < 256; ++a)
    for (int b = 0; b < 256; ++b) decode(std::string{static_cast<char>(a), static_cast<char>(b)});
  for (unsigned cp = 0; cp < 0x20000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    std::string utf8;
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
      utf8 += static_cast<char>(0xC0 | (cp >> 6));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (cp >> 12));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (cp >> 18));
      utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
    auto cp932 = host::Utf8ToCp932(utf8);
    encoded += hex(utf8) + " " + (cp932 ? hex(*cp932) : "-") + "\n";
  }
  WriteBytes(Join(folder, "cp932-decode.txt"), decoded);
  WriteBytes(Join(folder, "cp932-encode.txt"), encoded);
  return 0;
}

}  // namespace
}  // namespace wisplet

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s write|read|codepage FOLDER\n", argv[0]);
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the values' bytes as they are, LF line ends
#endif
  const std::string mode = argv[1], folder = argv[2];
  if (mode == "write") return wisplet::Write(folder);
  if (mode == "read") return wisplet::Read(folder);
  if (mode == "codepage") return wisplet::CodePage(folder);
  return 2;
}

// The version dialog as a real Windows dialog: a fixed dialog frame with the program's icon,
// the program's controls and fonts, and a modal loop of its own that keeps timers running.
#pragma once

#include <vector>

#include "platform/win32/win32_api.h"

namespace wisplet::win32 {

class Win32Platform;

class VersionDialog : public platform::Dialog {
 public:
  // Creates the window hidden, with every control, so that its outer size can be read.
  VersionDialog(Win32Platform& platform, const platform::DialogModel& model);
  ~VersionDialog() override;
  VersionDialog(const VersionDialog&) = delete;
  VersionDialog& operator=(const VersionDialog&) = delete;

  float OuterWidth() override;
  float OuterHeight() override;
  void SetLeft(float twips) override;
  void SetTop(float twips) override;
  void ShowModal() override;

  HWND Native() const { return hwnd_; }

 private:
  struct Line {
    POINT from, to;
    COLORREF colour;
    int thickness;
  };

  static void RegisterDialogClass(HINSTANCE instance);
  static LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void AddControl(const platform::DialogControl& control, int id);
  HFONT FontFor(const platform::DialogFont& font);
  void Close();

  Win32Platform& platform_;
  HWND hwnd_ = nullptr;
  HICON bigIcon_ = nullptr, smallIcon_ = nullptr;
  std::vector<HFONT> fonts_;
  std::vector<Line> lines_;
  std::vector<int> closingIds_;
  int defaultId_ = 0;
  bool open_ = false;
};

}  // namespace wisplet::win32

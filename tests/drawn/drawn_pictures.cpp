// Renders the drawn menu (a submenu open) and the version dialog at 96 and 192 DPI into PNG
// files on a desktop-like background, and times the first menu of a fresh process: fonts
// found, the program's menu laid out and drawn.
//
//   wisplet_drawn_pictures [--out FOLDER] [--dpi N] [--time-only] [--prepare]
//
// --dpi renders at that DPI instead of 96 and 192; --prepare readies the fonts first (Text::Prepare, as a backend may when idle) and times that
// apart from the menu.
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawn_fixture.h"
#include "platform/drawn/dialog_view.h"
#include "platform/drawn/menu.h"
#include "platform/drawn/title_strip.h"
#include "ui/menu_model.h"
#include "ui/version_dialog.h"

namespace {

using namespace wisplet;
using namespace wisplet::platform::drawn;

// The program's menu as a user with a few character folders sees it.
frmMenu ProgramMenu(int favourites) {
  const char* names[] = {"Wisp", "ねこ", "Hoshi", "ペンギン", "Robo", "こまち", "Luna", "さくら"};
  std::vector<std::string> folders = {"Pip"};
  for (int i = 1; i < favourites; ++i) {
    const std::string base = names[(i - 1) % 8];
    folders.push_back(i <= 8 ? base : base + " " + std::to_string(i / 8 + 1));
  }
  frmMenu menu = testing::ProgramMenu(folders);
  menu.mCountNum.SelectOneItem(1);
  menu.mMoving.SelectOneItem(2);
  menu.mDousaSpeed.SelectOneItem(1);
  return menu;
}

void Desk(cairo_t* cr, int width, int height) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, width, height);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.24, 0.42, 0.62);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.40, 0.58, 0.70);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
}

void Put(cairo_t* cr, const Image& image, double x, double y) {
  cairo_set_source_surface(cr, image.Surface(), x, y);
  cairo_paint(cr);
}

// Writes the picture and lets it go.
bool Write(cairo_surface_t* out, const std::string& path) {
  const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(out);
  return ok;
}

bool MenuPicture(double dpi, const std::string& path) {
  const double f = dpi / 96.0;
  const int width = static_cast<int>(460 * f), height = static_cast<int>(330 * f);
  Text text(dpi);
  testing::TestClock clock;
  const frmMenu program = ProgramMenu(5);
  Menu menu(program.PopupEntries(), text, clock, {0, 0, width, height},
            static_cast<int>(24 * f), static_cast<int>(20 * f));
  // Down, Right: 設定 open with 出現数 highlighted; Down twice and Right: 動き's submenu.
  for (Key key : {Key::Down, Key::Right, Key::Down, Key::Down, Key::Right, Key::Down})
    menu.KeyPress(key);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(out);
  Desk(cr, width, height);
  for (const PaneView& pane : menu.Panes()) Put(cr, *pane.picture, pane.place.x, pane.place.y);
  cairo_destroy(cr);
  return Write(out, path);
}

bool DialogPicture(double dpi, const std::string& path) {
  Text text(dpi);
  DialogView dialog(LayOutDialog(VersionDialogModel(), text), text);
  TitleStrip strip(VersionDialogModel().caption, dialog.Width(), text);
  const int margin = text.Px(24), edge = text.Px(1);
  const int width = dialog.Width() + 2 * margin + 2 * edge;
  const int height = dialog.Height() + strip.Height() + 2 * margin + 2 * edge;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(out);
  Desk(cr, width, height);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  cairo_rectangle(cr, margin, margin, dialog.Width() + 2 * edge,
                  dialog.Height() + strip.Height() + 2 * edge);
  cairo_fill(cr);
  Put(cr, strip.Picture(), margin + edge, margin + edge);
  Put(cr, dialog.Picture(), margin + edge, margin + edge + strip.Height());
  cairo_destroy(cr);
  return Write(out, path);
}

bool MessagePicture(double dpi, const std::string& path) {
  Text text(dpi);
  DialogView box(LayOutMessageBox("対象となるフォルダが存在しません。", platform::MessageIcon::Error, text),
                 text);
  cairo_surface_t* out =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, box.Width(), box.Height());
  cairo_t* cr = cairo_create(out);
  Put(cr, box.Picture(), 0, 0);
  cairo_destroy(cr);
  return Write(out, path);
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = ".";
  bool timeOnly = false, prepare = false;
  std::vector<double> dpis = {96.0, 192.0};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--time-only") == 0) {
      timeOnly = true;
    } else if (std::strcmp(argv[i], "--prepare") == 0) {
      prepare = true;
    } else if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) {
      dpis = {std::atof(argv[++i])};
    } else {
      std::fprintf(stderr, "usage: %s [--out FOLDER] [--dpi N] [--time-only] [--prepare]\n", argv[0]);
      return 2;
    }
  }
  // The first menu of the process: nothing of fontconfig or pango is loaded before it.
  const frmMenu program = ProgramMenu(20);
  testing::TestClock clock;
  Text kept(96);
  if (prepare) {
    const auto start = std::chrono::steady_clock::now();
    kept.Prepare();
    std::printf("fonts readied: %.1f ms\n", Ms(start));
  }
  for (int round = 0; round < 3; ++round) {
    // The first two menus with a text of their own, the third with the one kept meanwhile.
    const auto start = std::chrono::steady_clock::now();
    Text own(96);
    const Text& text = round < 2 && !prepare ? own : kept;
    const double fonts = Ms(start);
    Menu menu(program.PopupEntries(), text, clock, {0, 0, 1920, 1040}, 600, 400);
    menu.TakeUpdate();
    const double shown = Ms(start);
    // The favourites submenu, opened by the keyboard.
    const auto sub = std::chrono::steady_clock::now();
    for (Key key : {Key::Down, Key::Down, Key::Right}) menu.KeyPress(key);
    menu.TakeUpdate();
    std::printf("%s menu%s: context %.1f ms, laid out and drawn %.1f ms; 20 favourites %.1f ms\n",
                round == 0 ? "first" : round == 1 ? "second" : "third",
                &text == &kept ? " (kept text)" : "", fonts, shown, Ms(sub));
  }
  {
    frmMenu large = ProgramMenu(10000);
    Menu menu(large.PopupEntries(), kept, clock, {0, 0, 1920, 1040}, 600, 400);
    menu.TakeUpdate();
    const auto start = std::chrono::steady_clock::now();
    for (Key key : {Key::Down, Key::Down, Key::Right}) menu.KeyPress(key);
    menu.TakeUpdate();
    std::printf("10,000 favourites: their submenu laid out and drawn in %.1f ms\n", Ms(start));
  }
  if (timeOnly) return 0;
  bool ok = true;
  for (double dpi : dpis) {
    const std::string suffix = std::to_string(static_cast<int>(dpi)) + ".png";
    ok = MenuPicture(dpi, out + "/menu-" + suffix) && ok;
    ok = DialogPicture(dpi, out + "/version-dialog-" + suffix) && ok;
    ok = MessagePicture(dpi, out + "/message-box-" + suffix) && ok;
  }
  if (!ok) std::fprintf(stderr, "could not write the pictures into %s\n", out.c_str());
  return ok ? 0 : 1;
}

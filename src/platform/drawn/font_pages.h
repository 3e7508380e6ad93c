// The pages of the font files that freetype and harfbuzz map, let go after the texts are
// measured or drawn, so that a menu or dialog keeps in memory only what it is working on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/drawn/start_pages.h"

typedef struct _PangoFont PangoFont;
typedef struct _PangoLayout PangoLayout;
typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_face_t hb_face_t;

namespace wisplet::platform::drawn {


// Freetype and harfbuzz map each font file whole, and every touch of it makes the kernel map
// up to 64 KB around it: a menu's few dozen glyphs would keep megabytes of a large CJK font
// resident. Glyphs once drawn stay in cairo's cache, and the files' pages come back from the
// page cache, unchanged, whenever they are read again.
//
// The faces whose mappings go are held from when they are first seen, so that each mapping
// stays theirs, unwritten, for as long as this lives. A face new to a text is opened, and its
// hinter has measured its reference glyphs, before the text is laid out, with the pages let go
// in between: the three parts of a face's first use (freetype checking its tables, the hinter
// reading glyphs across the file, harfbuzz checking its own tables) keep their pages one after
// the other rather than all at once. The pages go again after a face's first text, and after
// texts that brought a few characters new to the fonts: bringing back what the next text
// needs costs faults, so they go only once there is enough to win.
class FontPages {
 public:
  // Before a text is laid out in the layout: where it may bring faces not seen so far, holds
  // them and readies them as said above.
  void Before(PangoLayout* layout);
  // After a text has been laid out and measured or drawn in the layout: holds the faces it is
  // set in, and lets the pages go when it is due.
  void After(PangoLayout* layout);
  // Drops the held faces' mapped pages from the program's memory.
  void Release();

 private:
  // Holds the font's faces; whether one of their mappings was new.
  bool Hold(PangoFont* font);

  std::set<const void*> fonts_;  // the fonts seen so far
  struct LetHbFaceGo {
    void operator()(hb_face_t* face) const;
  };
  struct LetFtFaceGo {
    void operator()(FT_Face face) const;
  };
  std::vector<std::unique_ptr<hb_face_t, LetHbFaceGo>> hbFaces_;
  std::vector<std::unique_ptr<std::remove_pointer_t<FT_Face>, LetFtFaceGo>> ftFaces_;
  std::set<Mapping> mappings_;
  std::set<std::uint32_t> characters_;  // those seen so far
  std::set<std::string> descriptions_;  // the fonts asked for so far
  int newCharacters_ = 0;               // since the pages last went
  int texts_ = 0;                       // since the pages last went
  bool newFace_ = false;
};


}  // namespace wisplet::platform::drawn

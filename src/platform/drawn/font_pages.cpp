// Letting the font files' mapped pages go after the texts (see font_pages.h).
#include "platform/drawn/font_pages.h"

#include <cairo-ft.h>
#include <fcntl.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>

namespace wisplet::platform::drawn {
namespace {

unsigned long PageSize() {
  static const unsigned long size = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

void FontPages::LetHbFaceGo::operator()(hb_face_t* face) const { hb_face_destroy(face); }

void FontPages::LetFtFaceGo::operator()(FT_Face face) const { FT_Done_Face(face); }

bool FontPages::Hold(PangoFont* font) {
  std::vector<Mapping> candidates;
  const auto candidate = [&candidates](const void* data, std::size_t length) {
    const auto start = reinterpret_cast<unsigned long>(data);
    if (data == nullptr || length == 0 || start % PageSize() != 0) return;
    const unsigned long end = (start + length + PageSize() - 1) / PageSize() * PageSize();
    candidates.push_back({start, end});
  };
  if (hb_font_t* hbFont = pango_font_get_hb_font(font); hbFont != nullptr) {
    hb_face_t* face = hb_font_get_face(hbFont);
    bool held = false;
    for (const auto& h : hbFaces_) held = held || h.get() == face;
    if (!held && face != nullptr) {
      hbFaces_.emplace_back(hb_face_reference(face));
      hb_blob_t* blob = hb_face_reference_blob(face);
      unsigned int length = 0;
      const char* data = hb_blob_get_data(blob, &length);
      candidate(data, length);
      hb_blob_destroy(blob);
    }
  }
  if (PANGO_IS_CAIRO_FONT(font)) {
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (scaled != nullptr && cairo_scaled_font_get_type(scaled) == CAIRO_FONT_TYPE_FT) {
      if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled); face != nullptr) {
        bool held = false;
        for (const auto& f : ftFaces_) held = held || f.get() == face;
        if (!held && FT_Reference_Face(face) == 0) {
          ftFaces_.emplace_back(face);
          if (face->stream != nullptr) candidate(face->stream->base, face->stream->size);
        }
        cairo_ft_scaled_font_unlock_face(scaled);
      }
    }
  }
  if (candidates.empty()) return false;
  // Held, these stay mapped; a face read into memory, or mended in it, is no file's mapping.
  const std::string maps = ReadWhole("/proc/self/maps");
  bool held = false;
  for (const Mapping& m : candidates) {
    if (!IsReadOnlyFileMapping(maps, m.start, m.end) || !mappings_.insert(m).second) continue;
    held = true;
  }
  newFace_ = newFace_ || held;
  return held;
}

namespace {

// Has the hinter measure the face's reference glyphs, as it does at the face's first glyph
// whatever that glyph is, by asking cairo for the extents of the character's glyph (which
// cairo keeps for the text).
void MeasureReferenceGlyphs(PangoFont* font, gunichar character) {
  if (!PANGO_IS_CAIRO_FONT(font)) return;
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  if (scaled == nullptr || cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return;
  FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
  const FT_UInt glyph = face != nullptr ? FT_Get_Char_Index(face, character) : 0;
  cairo_ft_scaled_font_unlock_face(scaled);
  if (glyph == 0) return;
  const cairo_glyph_t one{glyph, 0, 0};
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(scaled, &one, 1, &extents);
}

}  // namespace

void FontPages::Before(PangoLayout* layout) {
  const char* text = pango_layout_get_text(layout);
  const PangoFontDescription* description = pango_layout_get_font_description(layout);
  char* name = description != nullptr ? pango_font_description_to_string(description) : nullptr;
  bool fresh = descriptions_.insert(name != nullptr ? name : "").second;
  g_free(name);
  for (const char* p = text; !fresh && *p != '\0'; p = g_utf8_next_char(p))
    fresh = characters_.count(g_utf8_get_char(p)) == 0;
  if (!fresh) return;

  // The faces the layout will set the text in, as it chooses them.
  PangoAttrList* attributes = pango_attr_list_new();
  if (description != nullptr) pango_attr_list_insert(attributes, pango_attr_font_desc_new(description));
  GList* items = pango_itemize(pango_layout_get_context(layout), text, 0,
                               static_cast<int>(std::strlen(text)), attributes, nullptr);
  pango_attr_list_unref(attributes);
  std::vector<std::pair<PangoFont*, gunichar>> opened;
  for (GList* l = items; l != nullptr; l = l->next) {
    const auto* item = static_cast<const PangoItem*>(l->data);
    PangoFont* font = item->analysis.font;
    if (font != nullptr && fonts_.insert(font).second && Hold(font))
      opened.emplace_back(font, g_utf8_get_char(text + item->offset));
  }
  if (!opened.empty()) {
    Release();  // what freetype read as it opened the faces
    for (const auto& [font, character] : opened) {
      MeasureReferenceGlyphs(font, character);
      Release();
    }
    newFace_ = true;  // and harfbuzz's tables, after the text
  }
  g_list_free_full(items, [](gpointer item) { pango_item_free(static_cast<PangoItem*>(item)); });
}

void FontPages::After(PangoLayout* layout) {
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (run != nullptr && run->item->analysis.font != nullptr &&
        fonts_.insert(run->item->analysis.font).second)
      Hold(run->item->analysis.font);
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);

  for (const char* p = pango_layout_get_text(layout); *p != '\0'; p = g_utf8_next_char(p))
    if (characters_.insert(g_utf8_get_char(p)).second) ++newCharacters_;
  ++texts_;
  // A few new glyphs keep a few 64 KB windows; many texts of old ones, the tables' pages that
  // their lookups touch. Either way a bounded amount until the next time.
  constexpr int kNewCharacters = 8, kTexts = 64;
  if (newFace_ || newCharacters_ >= kNewCharacters || texts_ >= kTexts) Release();
}


void FontPages::Release() {
  newFace_ = false;
  newCharacters_ = 0;
  texts_ = 0;
  for (const Mapping& m : mappings_)
    madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED);
}

}  // namespace wisplet::platform::drawn

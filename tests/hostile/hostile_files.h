// The hostile files the tests drop into character folders: headers that lie about their size,
// containers without a picture, empty files, and settings files no one would write by hand.
#pragma once

#include <cstdint>
#include <string>

namespace wisplet::hostile {

// A BMP whose header states width x height at 24 bits a pixel (height < 0: rows top-down)
// and which then holds only a few bytes of pixels.
std::string BmpHeaderOnly(std::int32_t width, std::int32_t height);
// A valid GIF of one colour, width x height pixels.
std::string PlainGif(int width, int height);
// An icon file whose directory lists no image.
std::string IconWithoutImage();
// An icon file listing one 16 x 16 image that lies past the file's end.
std::string IconPointingPastItsEnd();
// A GIF with a screen of width x height and no image on it.
std::string GifWithoutImage(int width, int height);

// count bytes that are neither valid code page 932 nor UTF-8 lines of every length, from one
// megabyte without a line break down to empty, with CR LF, LF and lone CR line ends; the same
// bytes for the same seed. No line of it is a section header.
std::string Junk(std::size_t count, unsigned seed);

// Text in code page 932 (as the program writes its settings) and in UTF-8 with a byte-order
// mark (as it writes a file that must hold a name code page 932 has no character for).
std::string Cp932(const std::string& utf8);
std::string Utf8WithMark(const std::string& utf8);

}  // namespace wisplet::hostile

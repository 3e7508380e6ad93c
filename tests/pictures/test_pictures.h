// A table of frame pictures written byte by byte: every BMP depth and compression, ICOs of
// several images, GIFs with transparency, offsets and interlacing, and broken, cut-off and
// oversized files. Both builds decode the same table, so their pixels can be compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wisplet::testpictures {

struct TestPicture {
  std::string name;  // a file name, its extension the kind the bytes claim
  std::vector<std::uint8_t> bytes;
};

std::vector<TestPicture> TestPictureTable();

// A decoding's status, size and every pixel in one line, so that two decoders' results compare
// as text and a difference shows where it is.
std::string DescribeDecoding(int status, int width, int height,
                             const std::vector<std::uint32_t>& rgb);

}  // namespace wisplet::testpictures

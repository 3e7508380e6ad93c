// Loading one image file as the next frame: its picture, its size in twips and its shape.
#pragma once

#include <string>

namespace wisplet {

class Program;
struct FrameScanResult;

// Loads the file at path as frame gFrameCount and then raises gFrameCount by one. A file that
// cannot be decoded, a picture of 0 pixels in a direction, or one whose header claims more
// than the decoder accepts is skipped: it does not become a frame; so is one whose side drawn
// at the platform's drawing scale exceeds kMaxPictureSide, and one that would take the
// folder's frames, counted as drawn, past kMaxFrameTablePixels. Returns whether it became a
// frame.
bool LoadFrame(Program& program, const std::string& path);
// Copies the shape into record gFrameCount, or reports a shape too large for a record.
void CaptureFrameRegion(Program& program, const FrameScanResult& region);

}  // namespace wisplet

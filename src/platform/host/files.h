// The few file operations the settings writer needs: read a whole file, decide whether a file
// may be written, and replace it so that an interrupted write leaves the old or the new file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wisplet::host {

enum class ReadStatus {
  Ok,
  Missing,  // no such file (a folder of the path may be missing too)
  Failed,   // it exists but cannot be read, or is no regular file: the caller must not replace it
};

struct FileBytes {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;  // the whole file when status is Ok
};

// Reads the whole file at path, following symbolic links. Memory is the file's size.
FileBytes ReadWholeFile(const std::string& path);

// The file a write to path must change: path itself, or, where path is a symbolic link (or a
// chain of them), the file it finally points to, which need not exist yet. A write replaces
// that target and keeps the link. nullopt when the links loop or cannot be read.
std::optional<std::string> ResolveWriteTarget(const std::string& path);

// False when the existing file at path must be left alone: the user may not write it, or it
// has the read-only attribute (on Linux: no write permission bit for anyone, which also holds
// for root, who passes every permission check). True when no file exists there.
bool MayWriteFile(const std::string& path);

// False when the folder that holds path refuses new files: the user may not write it, or it
// has no write permission bit for anyone (checked so for root too, as for files).
bool MayCreateInFolder(const std::string& path);

// The temporary file a replacement of path writes first: in the same folder, so that the final
// rename never crosses file systems. One fixed name per file, so that the next write finds a
// temporary file that an interrupted write left behind. On Linux, where something other than a
// file (a folder, a named pipe) sits at that name, a replacement takes the next of a few more
// names (path.1.wisplet-tmp, ...) instead, and leaves the thing alone.
std::string TempPathFor(const std::string& path);

enum class ReplaceStatus {
  Ok,
  TempRefused,  // no temporary file could be made in the folder; nothing was changed
  Failed,       // the file was left as it was
};

// Writes bytes to TempPathFor(path), flushes them to disk and renames the temporary file over
// path, so that an interrupted write leaves either the old or the new file, never a mix. The
// new file keeps the old one's permission bits (and, where allowed, its owner); a new file gets
// the usual ones for a new file. A temporary file left by an earlier, interrupted write is taken
// over and so disappears; no temporary file is left behind in any case. Two programs replacing
// the same file at once take turns (the temporary file is locked while in use). path should
// come from ResolveWriteTarget.
ReplaceStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// The fallback where the folder refuses a temporary file but the file may be written: rewrites
// the existing file in place (not safe against an interruption). False on failure.
bool WriteFileInPlace(const std::string& path, std::string_view bytes);

// Removes a temporary file that an interrupted write of path left behind, unless another
// program is using it right now. Quietly does nothing when there is none or it cannot go.
void RemoveStaleTemp(const std::string& path);

}  // namespace wisplet::host

// libarchive, loaded the first time a pack is imported: a running character never reads a
// pack, and the library with what it pulls in (libxml2, ICU, the compressors) costs over a
// megabyte and a half of resident pages in every run that merely starts with it.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace wisplet::host {

// The calls the pack import makes, each named as in <archive.h> without its "archive_".
#define WISPLET_ARCHIVE_CALLS(X)                                                              \
  X(read_new) X(read_support_format_zip) X(read_set_options) X(read_open_fd) X(read_free)     \
  X(read_next_header) X(read_data_block) X(error_string) X(write_disk_new)           \
  X(write_disk_set_options) X(write_header) X(write_data) X(write_finish_entry)               \
  X(write_close) X(write_free) X(entry_new) X(entry_free) X(entry_pathname)                   \
  X(entry_hardlink) X(entry_symlink) X(entry_filetype) X(entry_is_encrypted)                  \
  X(entry_size_is_set) X(entry_size) X(entry_mtime_is_set) X(entry_mtime)                     \
  X(entry_set_pathname) X(entry_set_filetype) X(entry_set_perm) X(entry_set_mtime)

struct ArchiveLibrary {
#define WISPLET_ARCHIVE_MEMBER(name) decltype(&::archive_##name) name;
  WISPLET_ARCHIVE_CALLS(WISPLET_ARCHIVE_MEMBER)
#undef WISPLET_ARCHIVE_MEMBER
  decltype(&::archive_errno) error_number;  // "errno" is <errno.h>'s macro
};

// The library's calls, or nullptr where it is not installed or lacks one of them (the import
// then refuses the archive with that reason instead of failing at the first call).
const ArchiveLibrary* Archive();

}  // namespace wisplet::host

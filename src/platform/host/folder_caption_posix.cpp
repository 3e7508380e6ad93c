// Folder captions on Linux: the name read as UTF-8, else as code page 932.
#include "platform/host/folder_caption.h"

#include "platform/host/codepage.h"

namespace wisplet::host {

std::string FolderCaption(std::string_view name) { return NameToUtf8Replacing(name); }

}  // namespace wisplet::host

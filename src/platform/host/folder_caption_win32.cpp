// Folder captions on Windows: the system keeps names as UTF-16 text, listed here as UTF-8.
#include "platform/host/folder_caption.h"

namespace wisplet::host {

std::string FolderCaption(std::string_view name) { return std::string(name); }

}  // namespace wisplet::host

#include "platform/freedesktop_trash.h"

void platform::FreedesktopTrash::recycle(const std::string& path) { (void)moveToTrash(path); }

bool platform::FreedesktopTrash::moveToTrash(const std::string&) { return false; }

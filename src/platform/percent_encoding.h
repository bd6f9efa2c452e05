#pragma once

#include <string>

namespace platform {

// Every byte outside A-Z a-z 0-9 - . _ ~ / written as %XX: the form of a path inside a
// file URL and inside a trash record, for any bytes a file name may hold.
std::string percentEncodePath(const std::string& path);

}  // namespace platform

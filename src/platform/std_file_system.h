#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// Whether name matches a wildcard pattern ("*" any run, "?" one byte), ignoring ASCII
// case. "*.*" matches every name, as it always has for users of this program.
bool matchesPattern(std::string_view name, std::string_view pattern);

// The real file system, through the standard library. File names stay the bytes the
// system gives, valid UTF-8 or not.
class StdFileSystem : public FileSystem {
  public:
    std::string currentDirectory() override;
    void setCurrentDirectory(const std::string& path) override;
    std::unique_ptr<DirEnumeration> enumerate(const std::string& spec) override;
    bool isRegularFile(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    void deleteFile(const std::string& path) override;
};

}  // namespace platform

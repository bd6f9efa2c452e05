#pragma once

#include <string>

#include "platform/platform.h"

namespace platform {

// Whether name matches a wildcard pattern ("*" any run, "?" one byte), ignoring ASCII
// case. "*.*" matches every name, as it always has for users of this program.
bool matchesPattern(const std::string& name, const std::string& pattern);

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

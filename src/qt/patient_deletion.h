#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace qtui {

// The program's file system with the immediate deletion run on a thread of its own: a
// file on a slow or hung mount keeps the window waiting at most `patience`, and then the
// deletion counts as refused, so the picture stays in the show. The deletion itself may
// still finish later; the user asked for it.
class PatientDeletion : public platform::FileSystem {
  public:
    using Deleter = std::function<void(const std::string& path)>;

    // Everything but the deletion goes to `files`; the deletion runs `deleter`, which
    // must own what it uses, as it can outlive this object on its thread.
    PatientDeletion(platform::FileSystem& files, Deleter deleter,
                    std::chrono::milliseconds patience);

    std::string currentDirectory() override { return files_.currentDirectory(); }
    void setCurrentDirectory(const std::string& path) override { files_.setCurrentDirectory(path); }
    std::unique_ptr<platform::DirEnumeration> enumerate(const std::string& spec) override {
        return files_.enumerate(spec);
    }
    bool isRegularFile(const std::string& path) override { return files_.isRegularFile(path); }
    bool isDirectory(const std::string& path) override { return files_.isDirectory(path); }
    // Fails (forms::Failure) when the system refuses or does not answer in time.
    void deleteFile(const std::string& path) override;

  private:
    platform::FileSystem& files_;
    Deleter deleter_;
    std::chrono::milliseconds patience_;
};

}  // namespace qtui

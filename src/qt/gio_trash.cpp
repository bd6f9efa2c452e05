#include "qt/gio_trash.h"

#include <gio/gio.h>

namespace qtui {

GioTrash::~GioTrash() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void GioTrash::recycle(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(path);
        // The thread starts with the first file: a run that trashes nothing has none.
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { work(); });
        }
    }
    wake_.notify_one();
}

void GioTrash::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void GioTrash::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;  // stopping, and nothing left to do
        }
        std::string path = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        (void)trashNow(path);
        lock.lock();
        busy_ = false;
        if (queue_.empty()) {
            idle_.notify_all();
        }
    }
}

bool GioTrash::trashNow(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // The path's bytes as the file system has them, UTF-8 or not.
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error) != FALSE;
    if (error != nullptr) {
        g_error_free(error);
    }
    g_object_unref(file);
    return trashed;
}

}  // namespace qtui

#include "qt/gio_trash.h"

#include <gio/gio.h>

#include <future>
#include <memory>
#include <thread>

namespace qtui {

namespace {

platform::RemovalRefusal refusalOf(const GError* error) {
    using platform::RemovalRefusal;
    if (error == nullptr || error->domain != G_IO_ERROR) {
        return RemovalRefusal::Other;
    }
    switch (error->code) {
        case G_IO_ERROR_NOT_SUPPORTED:
            // No trash on this mount (a tmpfs, a system mount) or none could be made.
            return RemovalRefusal::NoTrash;
        case G_IO_ERROR_PERMISSION_DENIED:
        case G_IO_ERROR_READ_ONLY:
        case G_IO_ERROR_BUSY:
            return RemovalRefusal::NotAllowed;
        case G_IO_ERROR_NOT_FOUND:
        case G_IO_ERROR_IS_DIRECTORY:
            return RemovalRefusal::Missing;
        case G_IO_ERROR_FILENAME_TOO_LONG:
        case G_IO_ERROR_INVALID_FILENAME:
            return RemovalRefusal::NameTooLong;
        default:
            return RemovalRefusal::Other;
    }
}

}  // namespace

GioTrash::Outcome GioTrash::trashNow(const std::string& path) {
    Outcome outcome;
    if (path.empty()) {
        outcome.reason = platform::RemovalRefusal::Missing;
        return outcome;
    }
    // The path's bytes as the file system has them, UTF-8 or not.
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    outcome.trashed = g_file_trash(file, nullptr, &error) != FALSE;
    if (error != nullptr) {
        outcome.reason = refusalOf(error);
        outcome.message = error->message != nullptr ? error->message : "";
        g_error_free(error);
    }
    g_object_unref(file);
    return outcome;
}

void GioTrash::recycle(const std::string& path) {
    auto task = std::make_shared<std::packaged_task<Outcome()>>([path] { return trashNow(path); });
    std::future<Outcome> done = task->get_future();
    // Detached: a file stuck on a hung mount must not hold up the window or the end of
    // the program; the task owns everything it touches.
    std::thread([task] { (*task)(); }).detach();
    if (done.wait_for(patience_) != std::future_status::ready) {
        throw platform::RemovalFailure(platform::RemovalRefusal::NoAnswer,
                                       "the file system did not answer: " + path);
    }
    const Outcome outcome = done.get();
    if (!outcome.trashed) {
        throw platform::RemovalFailure(outcome.reason,
                                       "cannot trash " + path + ": " + outcome.message);
    }
}

}  // namespace qtui

/*
 * Puts a time limit on the file operations that can hang, by running them on other threads.
 * Deletions and name listings go through patiently and throw when time runs out, while an
 * enumeration becomes a PatientEnumeration, which simply ends early. A folder read ahead waits in
 * ahead_ until the next enumerate call takes or discards it.
 */
#include "qt/patient_deletion.h"

#include <utility>

#include "forms/failure.h"
#include "qt/patient_enumeration.h"
#include "qt/patiently.h"

namespace qtui {

PatientDeletion::PatientDeletion(platform::FileSystem& files, Deleter deleter,
                                 std::chrono::milliseconds patience, Lister lister,
                                 Enumerator enumerator)
    : files_(files),
      deleter_(std::move(deleter)),
      lister_(std::move(lister)),
      enumerator_(std::move(enumerator)),
      patience_(patience) {}

std::unique_ptr<platform::DirEnumeration> PatientDeletion::enumerate(const std::string& spec) {
    // Emptying ahead_ before comparing makes the folder good for one call only; on a mismatch it
    // is destroyed when this function returns.
    FolderAhead ahead = std::exchange(ahead_, {});
    if (ahead.names && ahead.spec == spec) {
        return std::move(ahead.names);
    }
    if (!enumerator_) {
        return files_.enumerate(spec);
    }
    return readAhead(enumerator_, spec, patience_).names;
}

FolderAhead PatientDeletion::readAhead(const Enumerator& enumerator, const std::string& spec,
                                       std::chrono::milliseconds patience,
                                       platform::NamePreparer prepare) {
    // The lambda holds copies of the enumerator and spec, because the reading thread can outlive
    // the caller's arguments.
    return {spec,
            std::make_unique<PatientEnumeration>([enumerator, spec] { return enumerator(spec); },
                                                 patience, std::move(prepare))};
}

void PatientDeletion::deleteFile(const std::string& path) {
    // The deleter and path are copied for the same reason: the deletion may still be running after
    // this call has thrown.
    patiently<void>([deleter = deleter_, path] { deleter(path); }, patience_,
                    [&] {
                        throw platform::RemovalFailure(platform::RemovalRefusal::NoAnswer,
                                                       "the file system did not answer: " + path);
                    });
}

std::vector<std::string> PatientDeletion::listNames(const std::string& spec, std::size_t limit) {
    if (!lister_) {
        return files_.listNames(spec, limit);
    }
    // A timeout throws instead of returning an empty list, so a silent folder is not taken for an
    // empty one.
    return patiently<std::vector<std::string>>(
        [lister = lister_, spec, limit] { return lister(spec, limit); }, patience_,
        [&] { throw forms::Failure("the file system did not answer: " + spec); });
}

}  // namespace qtui

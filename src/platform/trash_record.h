#pragma once

#include <optional>
#include <string>

namespace platform {

// Every %XX escape decoded to its byte; anything else, a stray "%" included, kept as it is.
std::string percentDecode(const std::string& text);

// The path a .trashinfo record names (its "Path=" key in the "[Trash Info]" group),
// decoded; nothing when the text is not such a record. A record is a file of the trash,
// written by whoever trashed: anything may be in it.
std::optional<std::string> trashInfoPath(const std::string& record);

}  // namespace platform

#pragma once

#include <string>
#include <string_view>

namespace platform {

// Every byte outside A-Z a-z 0-9 - . _ ~ / written as %XX: the form of a path inside a
// file URL and inside a trash record, for any bytes a file name may hold.
std::string percentEncodePath(const std::string& path);

// Every byte outside A-Z a-z 0-9 and the bytes of `kept` written as %XX, in upper case.
std::string percentEncode(const std::string& text, std::string_view kept);

// The value of one hexadecimal digit of an escape, either case; -1 for any other byte.
int hexDigitValue(char c);

}  // namespace platform

#pragma once

#include <string>

// The strip's page text as the tests expect it: the head, one entry per picture, the tail.
namespace testing_support::thumbs_page {

inline const std::string kHead = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
inline const std::string kTail = "</BODY></HTML>";

inline std::string entry(const std::string& path) {
    return "<br><A HREF=\"" + path + "\" ><IMG src=\"" + path + "\" WIDTH=50 HEIGHT=50><br>";
}

}  // namespace testing_support::thumbs_page

#pragma once

#include <string>

namespace quadrivo {

// The program's name, as window captions and message boxes carry it.
inline const std::string kProgramTitle = "Quadrivo";

}  // namespace quadrivo

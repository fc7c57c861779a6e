// The driver's info logs of shaders and programs, as failure descriptions carry them.
// Main thread, with the object's context current.
#pragma once

#include <string>

namespace gl {

// Without the trailing NUL and line feeds.
std::string shader_info_log(unsigned int shader);
std::string program_info_log(unsigned int program);

}  // namespace gl

#pragma once

// The renderer speaks OpenGL ES 3.0 straight through the system's GLES library: the same calls
// and shaders run on phones, and Mesa gives it on any desktop, with or without a GPU.
#include <GLES3/gl3.h>

#include <string>

namespace app {

// A linked program from vertex and fragment source; 0 with the compiler's words in `error`.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

} // namespace app

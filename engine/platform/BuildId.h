#pragma once

#include <string>
#include <string_view>

namespace engine {

// The build ids the linker wrote into the running program and its libraries, read from their
// headers in memory (so the same under a tool that runs the program, such as valgrind). A page
// in a browser is one WebAssembly module with no such notes: there both are empty.

// The program's own build id; empty when it carries none.
std::string ProgramBuildId();

// The build ids of the loaded libraries whose file name contains `part` ("libRecast"), in load
// order, each followed by '\x01'; empty when none is loaded or none carries an id.
std::string LibraryBuildIds(std::string_view part);

} // namespace engine

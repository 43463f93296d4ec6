// The demo volume: a fresh copy of the project's demo tree, made at start when no
// --root is given, so that nothing done on the host changes the tree in the sources.
#pragma once

#include <string>

namespace vmshost {

// Copies the demo tree into a new temporary directory; returns its path, or "" with
// `error` set.
std::string MakeDemoRoot(const char* argv0, std::string& error);

}  // namespace vmshost

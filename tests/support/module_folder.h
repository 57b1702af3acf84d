// The build's folder of sample action modules, beside the programs: found
// from the running program's own place in the build (tests/, bench/).
#pragma once

#include <string>

// Host path, without a final "/".
std::string BuildModulesFolder();

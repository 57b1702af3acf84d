// The build's folder of sample action modules, beside the programs: found
// from the running program's own place in the build (tests/, bench/).
#pragma once

#include <string>

// Host path, without a final "/".
std::string BuildModulesFolder();
// The build's Extras folder beside the programs (the sample Extra), and a
// test Extra built beside the tests, by file name.
std::string BuildExtrasFolder();
std::string BuildTestExtra(const std::string& fileName);

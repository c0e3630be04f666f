// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A few MiB of varied data (text, zeros, noise, runs) and its compressed images, made by the real
// tools in a temporary folder that goes with the test program.
#include <cstdint>
#include <string>
#include <vector>

namespace codectest {

using Bytes = std::vector<std::uint8_t>;

// The data the images hold; in two parts for the images of several streams.
const Bytes& sampleData();
const Bytes& samplePart1();
const Bytes& samplePart2();

// Runs a shell command in the folder that holds "data", "part1" and "part2" and reads the file
// `out` it leaves; fails the test (and returns empty) when the command fails.
Bytes makeImage(const std::string& command);
// Whether a tool is on the PATH.
bool haveTool(const std::string& tool);

Bytes readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const Bytes& bytes);
// The sample folder's path of a name.
std::string samplePath(const std::string& name);

}  // namespace codectest

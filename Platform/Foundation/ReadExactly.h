#pragma once

// The reading side of WriteAll.h, in a unit of its own so that a program that only writes links no
// read loop.

#include <cstddef>
#include <string>

namespace foundation {

// Reads exactly `length` bytes into `into` (replacing what it held) with read(2), going on after
// short reads and interruptions. False at the end of the stream before `length` bytes, or on an error.
bool readExactly(int descriptor, std::size_t length, std::string& into);

}  // namespace foundation

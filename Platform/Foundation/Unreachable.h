#pragma once

namespace foundation {

// Ends the process on a case the code rules out (an exhaustive switch that fell through), instead of
// going on with a plausible-looking value.
[[noreturn]] void unreachable(const char* what);

}  // namespace foundation

#pragma once
// Eight process-wide flags through which the application shell tells the rest of the system that
// ordinary work must wait: 0 starting or logging in, 1 closing, 2 a controlled process runs,
// 3 the view is changing, 4 logging out. Only the user-interface thread touches them.

#include <cstdint>

namespace korvi {

constexpr std::uint8_t gfStarting = 0;
constexpr std::uint8_t gfClosing = 1;
constexpr std::uint8_t gfProcessRunning = 2;
constexpr std::uint8_t gfViewChanging = 3;
constexpr std::uint8_t gfLoggingOut = 4;

bool TestGlobalFlag(std::uint8_t Flag);   // false for a number above 7
void SetGlobalFlag(std::uint8_t Flag);    // a number above 7 does nothing
void ClearGlobalFlag(std::uint8_t Flag);  // a number above 7 does nothing

}  // namespace korvi

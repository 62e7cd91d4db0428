// The one way failures travel through QUARVELD.
//
// A service that fails, or whole-number arithmetic that leaves the 16-bit
// range, throws RunError carrying the error number; nothing returns failure
// codes.  The error trap catches it once, at the top of the run, prints its
// report and ends the run.  The one other exception is BreakRequested: the
// break key or an end signal, found by the console between two items of a
// line.  Every other way a run ends (completed, halted, the trap's report
// made) is a status returned up the call chain to main.
#pragma once

#include <exception>

namespace quarveld {

// Error numbers that the services raise.  The numbering follows the PC
// run-time library that sysops' batch files and habits know.
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kStringTooLong = 15;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// A failure with its error number (1 to 255).
class RunError : public std::exception {
 public:
  explicit RunError(int number) : number_(number) {}
  int number() const { return number_; }
  const char* what() const noexcept override { return "QUARVELD run error"; }

 private:
  int number_;
};

// Exit statuses of a run.
namespace exit_status {
inline constexpr int kCompleted = 0;
inline constexpr int kAborted = 1;           // the error trap reported a failure
inline constexpr int kHalted = 2;            // empty listing, or no listing can be picked
inline constexpr int kUnknownArgument = 64;  // refused before any file was touched
inline constexpr int kBreak = 130;           // the user pressed the break key
}  // namespace exit_status

// Thrown by the console when the user's break or a request to end the job
// is found: the run ends there with `status` (130 for the break key).
// Deliberately not derived from std::exception, so that no handler meant for
// failures swallows it.
struct BreakRequested {
  int status;
};

}  // namespace quarveld

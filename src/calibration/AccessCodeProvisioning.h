#pragma once
// The installer's command that writes an access code into the installation's code file:
//
//     zarnsample --set-access-code adjustment|privileged|probe [--access-codes-file PATH]
//
// The code is read from standard input: from a terminal without echo and asked twice, from a pipe as
// its first line. Only its salted hash is written (calibration/AccessCodes.h).
#include <ostream>
#include <string>
#include <vector>

namespace zs {

inline constexpr const char* kSetAccessCodeOption = "--set-access-code";

// `args` are the command line's words after the program name, the option first. Returns the exit code:
// 0 stored, 1 not stored (bad code, unreadable input, a file that can't be written), 2 bad usage.
int SetAccessCodeCommand(const std::vector<std::string>& args, int inputFd, std::ostream& out, std::ostream& err);

}  // namespace zs

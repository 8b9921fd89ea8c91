// zarnsample: control and analysis of sampling oscilloscopes.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "calibration/AccessCodeProvisioning.h"
#include "gui/core/Program.h"

int main(int argc, char** argv) {
    // The installer's command runs without a window, wherever its option stands; it refuses every word
    // that is not its own.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (std::find(args.begin(), args.end(), zs::kSetAccessCodeOption) != args.end())
        return zs::SetAccessCodeCommand(args, STDIN_FILENO, std::cout, std::cerr);
    return zs::gui::RunProgram(argc, argv);
}

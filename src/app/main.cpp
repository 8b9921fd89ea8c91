// zarnsample: control and analysis of sampling oscilloscopes.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "calibration/AccessCodeProvisioning.h"
#include "gui/core/Program.h"

int main(int argc, char** argv) {
    // The installer's command runs without a window.
    if (argc >= 2 && std::string(argv[1]) == zs::kSetAccessCodeOption)
        return zs::SetAccessCodeCommand(std::vector<std::string>(argv + 1, argv + argc), STDIN_FILENO, std::cout,
                                        std::cerr);
    return zs::gui::RunProgram(argc, argv);
}

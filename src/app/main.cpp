// zarnsample: control and analysis of sampling oscilloscopes.
#include "gui/core/Program.h"

int main(int argc, char** argv) { return zs::gui::RunProgram(argc, argv); }

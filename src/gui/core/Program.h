#pragma once
// The program with its window system: the application object, the start-up sequence with its window,
// the remote server served at the top of the main loop, SIGTERM and SIGINT turned into an orderly
// close, and exceptions of any event caught and shown.
namespace zs::gui {

int RunProgram(int argc, char** argv);

}  // namespace zs::gui

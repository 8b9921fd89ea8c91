/*
 * Installs the undo hooks before the settings root is set up.
 */
#include "core/ProgramState.h"

namespace zs {

TFrameworkState::TFrameworkState() {
    InstallUndoHooks(Env, Undo);
    Root.InitRootSpider();
}

}  // namespace zs

#include "framework/FrameworkTier.h"

namespace zs {

TFrameworkState::TFrameworkState() {
    InstallUndoHooks(Env, Undo);
    Root.InitRootSpider();
}

}  // namespace zs

/*
 * Connects the error log and undo hooks before it initialises the settings tree.
 */
#include "framework/FrameworkTier.h"

namespace zs {

TFrameworkState::TFrameworkState() {
    Env.BindingErrorLog = [this](const std::string& text) { BindingLog.Add(text); };
    InstallUndoHooks(Env, Undo);
    Root.InitRootSpider();
}

}  // namespace zs

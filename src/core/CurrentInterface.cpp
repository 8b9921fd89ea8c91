/*
 * Sets the Generator choice of channels 1 to 4 to Off for "USB" or "LAN", and for any other
 * interface to items 0 to 3 with Off disabled.
 */
#include "core/CurrentInterface.h"

#include "framework/HandlerKinds.h"
#include "framework/SettingsEnv.h"

namespace zs {

namespace {
constexpr int kGeneratorOff = 5;  // items A, B, C, D, E, Off
}

void TCurrentInterface::Define(const std::string& aInterface, TSettingsEnv* env) {
    FInterfaceType = aInterface;
    if (!env || !env->HandlerResolver) return;
    const bool connected = FInterfaceType == "USB" || FInterfaceType == "LAN";
    for (int n = 0; n < 4; ++n) {
        auto* h = dynamic_cast<TRadioSwApplHandler*>(env->HandlerResolver("GSS:Ch" + std::to_string(n + 1) + ":Generator"));
        if (!h) continue;
        if (connected) {
            // Off is enabled before it is selected, and the other branch selects before disabling
            // Off, so either way the choice moves to an enabled item.
            h->SetDisableBtns(0);
            h->ChangeValueFromProgram(kGeneratorOff);
        } else {
            h->ChangeValueFromProgram(n);
            h->SetDisableBtns(uint64_t{1} << kGeneratorOff);
        }
    }
}

}  // namespace zs

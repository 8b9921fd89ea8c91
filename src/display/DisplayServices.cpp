#include "display/DisplayServices.h"

#include "core/ProgramState.h"

namespace zs {

int GetSideMenuPlacement(TProgramState& state) {
    const auto* h = dynamic_cast<const TRadioSwApplHandler*>(state.Root().FindHandlerOfFullMnemonic("Displ:SideMenu"));
    return h ? h->GetValueForProgram() : smpNone;
}

}  // namespace zs

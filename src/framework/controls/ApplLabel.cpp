/*
 * Shows a label setting's text as the control's caption and renews it on a handler refresh; with
 * no handler, or one of another type, it reports a fault and keeps the caption.
 */
#include "framework/controls/ApplLabel.h"

#include "framework/HandlerKinds.h"
#include "framework/controls/ScrollBarPanel.h"

namespace zs {

TApplLabel::TApplLabel(TSettingsEnv& env, IControlHost& host) : TAppleStyleControlAbstract(env, host, true) {
    SetCaption("Value");
    TabStopDisable();
}

void TApplLabel::UpdateFromHandler() {
    auto* h = dynamic_cast<TLabelApplHandler*>(MyHandler());
    if (!h) {
        ReportBindingFault("its setting is not a label setting");
        return;
    }
    const std::string text = LabelDisplayText(h->GetValueForProgram());
    if (text != Caption()) SetCaption(text);
    UpdateColorsFromHandler();
    TAppleStyleControlAbstract::UpdateFromHandler();
}

}  // namespace zs

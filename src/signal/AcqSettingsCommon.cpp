#include "signal/AcqSettingsCommon.h"

namespace zs {

void RerunChange(TAppleHandler* h) {
    if (!h || !h->Env()) return;
    TSettingsEnv& env = *h->Env();
    const bool old = env.ReapplyAllSettings;
    env.ReapplyAllSettings = true;
    struct TRestore {
        TSettingsEnv& e;
        bool v;
        ~TRestore() { e.ReapplyAllSettings = v; }
    } restore{env, old};
    if (auto* r = dynamic_cast<TRadioSwApplHandler*>(h))
        r->ChangeValueFromProgram(r->GetValueForProgram());
    else if (auto* o = dynamic_cast<TOnOffAppleHandler*>(h))
        o->ChangeValueFromProgram(o->GetValueForProgram());
    else if (auto* d = dynamic_cast<TDoubleEditApplHandler*>(h))
        d->ChangeValueFromProgram(d->GetValueForProgram());
    else if (auto* i = dynamic_cast<TIntEditApplHandler*>(h))
        i->ChangeValueFromProgram(i->GetValue64());
}

}  // namespace zs

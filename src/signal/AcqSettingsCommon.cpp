/*
 * Writes a setting's current value back to itself while ReapplyAllSettings is raised, so that its
 * after-change procedure runs again; a null handler, one without an environment or one of another
 * kind is left alone.
 */
#include "signal/AcqSettingsCommon.h"

#include "common/ScopedValue.h"

namespace zs {

void RerunChange(TAppleHandler* h) {
    if (!h || !h->Env()) return;
    TSettingsEnv& env = *h->Env();
    const TFlagScope reapplying(env.ReapplyAllSettings);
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

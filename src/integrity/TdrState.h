#pragma once
// The state of the TDR/TDT analyses: the measurements, the normalization's records and corrections, and
// the normalization window while it works.
#include "integrity/TdrMeas.h"
#include "integrity/TdrNormalization.h"

namespace zs {

class TTdrWizard;

struct TTdrState {
    TTdrMeasState Meas;
    TTdrNormState Norm;
    // The normalization window's procedure while the window exists.
    TTdrWizard* Wizard = nullptr;
};

}  // namespace zs

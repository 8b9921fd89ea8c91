#include "calibration/AdjustmentReport.h"

#include <cmath>

#include "calibration/AdjustmentTree.h"
#include "common/DialogService.h"
#include "core/CoreHooks.h"
#include "instrument/CalibrationFlash.h"
#include "signal/ChannelSettings.h"

namespace zs {

namespace {

struct TModuleValues {
    const std::map<std::string, double>& M;
    double Real(const std::string& key) const {
        const auto it = M.find(key);
        return it == M.end() ? 0.0 : it->second;
    }
    int Int(const std::string& key) const { return static_cast<int>(std::llround(Real(key))); }
};

}  // namespace

TAdjustmentCoefficients AdjustmentCoefficientsOf(const std::array<std::map<std::string, double>, 3>& modules) {
    const TModuleValues v{modules[camVertical]}, t{modules[camTB]}, k{modules[camCalibrator]};
    TAdjustmentCoefficients c;
    c.StrobeParams = {v.Int("StrobWidth"), v.Int("StrobDly")};
    for (int ch = 0; ch < 4; ++ch) {
        const std::string n = ChannelMnemonicPrefix(ch);
        TAdjustmentCoefficients::TChannel& x = c.Channels[static_cast<size_t>(ch)];
        for (size_t b = 0; b < 3; ++b) {
            const std::string nb = n + BandwidthMnemonic(b);
            x.OffsetZero[b] = v.Int(nb + "OffstZero");
            x.OffsetGain[b] = v.Real(nb + "OffstGain");
            x.AdcGain[b] = v.Int(nb + "AdcGain");
            x.AdcRef[b] = v.Int(nb + "AdcRef");
            for (int br = 0; br < 8; ++br) {
                x.BranchGain[b][static_cast<size_t>(br)] = v.Int(nb + BranchKeyName(br) + "Gain");
                x.BranchOffset[b][static_cast<size_t>(br)] = v.Int(nb + BranchKeyName(br) + "Offset");
            }
        }
        x.TrigZero = v.Int(n + "TrigLevel:Zero");
        x.TrigGain = v.Real(n + "TrigLevel:Gain");
        x.Future = v.Int(n + "Future");
        c.ZeroTimeChannels[static_cast<size_t>(ch)] = t.Real(ZeroTimeChannelKey(ch));
        c.ChCalZero[static_cast<size_t>(ch)] = k.Int(n + "ZeroCode");
        c.ChCalVolt[static_cast<size_t>(ch)] = k.Int(n + "VoltageCode");
    }
    c.InterpBound = {t.Int("Interp:LowLvl"), t.Int("Interp:HighLvl")};
    c.InterpInvert = t.Real("Interp:Inversion") != 0;
    c.InterpAutoAdjust = t.Real("Interp:AutoAdjust") != 0;
    c.InterpParamsZO = {t.Int("Interp:ZeroVolt"), t.Int("Interp:Offset")};
    c.TuneVcxo = t.Int("TuneVCXO");
    c.FreqCountTuning = t.Real("TuneFCount");
    c.PhasingDac = t.Int("DacPhasing");
    c.HorFuture = t.Int("Future");
    for (int slot = 1; slot <= 3; ++slot)
        c.ZeroTimeTriggers[static_cast<size_t>(slot - 1)] = t.Real(ZeroTimeTrigKey(slot));
    c.PhasePoint = t.Real("PhasePoint");
    c.DeltaTimeBw = {t.Real("dTimeMidBw"), t.Real("dTimeNarrBw")};
    c.ChCalVoltage = k.Real("CalVoltage");
    c.CalibratorZero = k.Int("OutCalZero");
    c.Calibrator1V = k.Int("OutCal1V");
    c.InstallCdr = k.Real("InstallCDR") != 0;
    return c;
}

bool ReadAdjustmentCopyApart(TCalibrationTier& st, int copy, TAdjustmentCoefficients& c) {
    TCalibrationFlashState& f = st.Instrument.Flash;
    TInterpolatorState& ip = st.Instrument.Acq.Interpolator;
    // Everything a module read changes besides the values read.
    const TCalibrationFlashState kept = f;
    const int low = ip.LowLvl, high = ip.HighLvl;
    const bool inversion = ip.Inversion, autoAdjust = ip.AutoAdjustOn;
    bool ok = true;
    int last = camVertical;
    {
        ++st.Calibration.ReadingApart;
        for (int m = camVertical; m <= camCalibrator && ok; ++m) {
            last = m;
            ok = ReadFlashModule(st, m, copy);
        }
        --st.Calibration.ReadingApart;
    }
    // The instrument loaded each copy into its working copy to answer it: the working values go back.
    for (int m = camVertical; m <= last; ++m)
        if (!PutBackWorkingCopy(st, m, kept.Values[static_cast<size_t>(m)], kept.FineTimeTable)) {
            f.LastError[static_cast<size_t>(m)] =
                FlashModuleName(m) + " - the working values could not be put back into the instrument.";
            st.Env().DialogService().ShowMessage(f.LastError[static_cast<size_t>(m)]);
            ok = false;
        }
    const auto values = f.Values;
    const auto errors = f.LastError;
    f = kept;
    f.LastError = errors;
    ip.LowLvl = low;
    ip.HighLvl = high;
    ip.Inversion = inversion;
    ip.AutoAdjustOn = autoAdjust;
    if (ok) c = AdjustmentCoefficientsOf(values);
    return ok;
}

void InstallAdjustmentReport(TCalibrationTier& st) {
    TCalibrationTier* p = &st;
    st.Core.Hooks.ReadFactoryAdjustment = [p](TAdjustmentCoefficients& c) {
        return ReadAdjustmentCopyApart(*p, fcAdjust, c);
    };
    st.Core.Hooks.ReadInstrumentAdjustment = [p](TAdjustmentCoefficients& c) {
        return ReadAdjustmentCopyApart(*p, fcCalibre, c);
    };
    st.Core.Hooks.CalibrationDiffersFromFactory = [p] { return FlashChange(*p).GetChangeFactory(camAll); };
}

}  // namespace zs

/*
 * Reads one stored adjustment copy from the instrument as a set of coefficients, then puts back
 * the working values the read displaced. InstallAdjustmentReport places the entry points in the
 * core hooks; a call there creates a TAdjustmentCopyRead, whose Step is carried on by
 * CarryLinkWork until it returns true. Step reads the modules, writes the kept working values to
 * the instrument, restores the program's own state and converts what was read with
 * AdjustmentCoefficientsOf. The callback follows at the end, after a failure as well.
 */
#include "calibration/AdjustmentReport.h"

#include <cmath>
#include <memory>
#include <optional>

#include "calibration/AdjustmentTree.h"
#include "common/DialogService.h"
#include "common/ScopedValue.h"
#include "core/CoreHooks.h"
#include "core/TextCommands.h"
#include "instrument/CalibrationFlash.h"
#include "signal/ChannelSettings.h"

namespace zs {

namespace {

// Holds only a reference, so the map must outlive it. A key that is absent reads as 0 and raises
// no error.
struct TModuleValues {
    const std::map<std::string, double>& M;
    double Real(const std::string& key) const {
        const auto it = M.find(key);
        return it == M.end() ? 0.0 : it->second;
    }
    // Rounds to the nearest integer, so a value stored as 2.9999 gives 3 where a plain cast would
    // give 2.
    int Int(const std::string& key) const { return static_cast<int>(std::llround(Real(key))); }
};

}  // namespace

// The array is indexed by module number: camVertical, camTB and camCalibrator must each be a valid
// index into it.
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
    // Switches are stored as numbers; anything but 0 means on.
    c.InterpInvert = t.Real("Interp:Inversion") != 0;
    c.InterpAutoAdjust = t.Real("Interp:AutoAdjust") != 0;
    c.InterpParamsZO = {t.Int("Interp:ZeroVolt"), t.Int("Interp:Offset")};
    c.TuneVcxo = t.Int("TuneVCXO");
    c.FreqCountTuning = t.Real("TuneFCount");
    c.PhasingDac = t.Int("DacPhasing");
    c.HorFuture = t.Int("Future");
    // Trigger slots count from 1 in the keys and from 0 in the array.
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

namespace {

// The read of a copy apart as steps: the modules read one after another, then the working copies put back
// into the instrument, then everything a read changes besides the values given back.
class TAdjustmentCopyRead {
public:
    // The flash state is copied here, before the first read replaces its values; the put-back and
    // the final restore both rely on this copy.
    TAdjustmentCopyRead(TCalibrationTier& st, int copy) : FCopy(copy), FKept(st.Instrument.Flash) {
        const TInterpolatorState& ip = st.Instrument.Acq.Interpolator;
        FLow = ip.LowLvl;
        FHigh = ip.HighLvl;
        FInversion = ip.Inversion;
        FAutoAdjust = ip.AutoAdjustOn;
    }
    // True once over; Ok() then says whether every module was read and put back, Coefficients() what was read.
    bool Step(TCalibrationTier& st) {
        TCalibrationFlashState& f = st.Instrument.Flash;
        if (!FPuttingBack) {
            // FModule is a member, so a later call goes on with the module where the last one
            // stopped. The first failed module ends the reading.
            for (; FModule <= camCalibrator && FOk; ++FModule) {
                // Made once per module and kept between calls, because Step returns false while
                // the read is still under way.
                if (!FRead) FRead.emplace(st.Core.Link, FModule, FCopy);
                bool done = false;
                {
                    // The read leaves the adjustment settings alone (the module-read hook looks at this).
                    const TScopedValue<int> apart(st.Calibration.ReadingApart, st.Calibration.ReadingApart + 1);
                    // ReadingApart is raised only during this call and is back at its old value
                    // before Step returns, so work done between two steps does not see it.
                    done = FRead->Step(st);
                }
                if (!done) return false;
                FOk = FRead->Ok();
                // Set for a failed module too, since the instrument may already have loaded its
                // copy; the put-back runs up to and including this one.
                FLast = FModule;
                FRead.reset();
            }
            // Later calls skip the reading and go on with the put-back, which starts again from
            // the first module.
            FPuttingBack = true;
            FModule = camVertical;
        }
        // The instrument loaded each copy into its working copy to answer it: the working values go back.
        for (; FModule <= FLast; ++FModule) {
            const auto m = static_cast<size_t>(FModule);
            if (!FPutBack) FPutBack.emplace(st.Core.Link, FModule, FKept.Values[m], FKept.FineTimeTable);
            if (!FPutBack->Step(st)) return false;
            const bool ok = FPutBack->Ok();
            FPutBack.reset();
            // A failure here is shown and makes the whole result fail, but the remaining modules
            // are still put back.
            if (!ok) {
                f.LastError[m] =
                    FlashModuleName(FModule) + " - the working values could not be put back into the instrument.";
                st.Env().DialogService().ShowMessage(f.LastError[m]);
                FOk = false;
            }
        }
        // The values just read are in f and must be taken out before FKept overwrites it. The
        // errors are carried over the restore so that they remain available afterwards.
        const auto values = f.Values;
        const auto errors = f.LastError;
        f = FKept;
        f.LastError = errors;
        TInterpolatorState& ip = st.Instrument.Acq.Interpolator;
        // The interpolator settings lie outside the flash state, so restoring FKept does not cover
        // them.
        ip.LowLvl = FLow;
        ip.HighLvl = FHigh;
        ip.Inversion = FInversion;
        ip.AutoAdjustOn = FAutoAdjust;
        // After a failure the coefficients stay as constructed, so the callback must look at Ok()
        // first.
        if (FOk) FCoefficients = AdjustmentCoefficientsOf(values);
        return true;
    }
    bool Ok() const { return FOk; }
    const TAdjustmentCoefficients& Coefficients() const { return FCoefficients; }

private:
    int FCopy;
    // Everything a module read changes besides the values read.
    TCalibrationFlashState FKept;
    int FLow = 0, FHigh = 0;
    bool FInversion = false, FAutoAdjust = false;
    bool FOk = true;
    bool FPuttingBack = false;
    int FModule = camVertical;
    int FLast = camVertical;
    std::optional<TFlashModuleRead> FRead;
    std::optional<TWorkingCopyPutBack> FPutBack;
    TAdjustmentCoefficients FCoefficients;
};

}  // namespace

void ReadAdjustmentCopyApartThen(TCalibrationTier& st, int copy, TAdjustmentThen then) {
    // Shared with the closure below, so the reading lives on if this function returns before the
    // link work is over. The tier is held by plain pointer and has to outlive that work.
    auto r = std::make_shared<TAdjustmentCopyRead>(st, copy);
    TCalibrationTier* p = &st;
    CarryLinkWork(st, [p, r, then = std::move(then)] {
        // False means not finished: the step is to be called again.
        if (!r->Step(*p)) return false;
        if (then) then(r->Ok(), r->Coefficients());
        return true;
    });
}

void InstallAdjustmentReport(TCalibrationTier& st) {
    // The hooks keep this pointer, so the tier must exist for as long as they can be called.
    TCalibrationTier* p = &st;
    st.Core.Hooks.ReadFactoryAdjustment = [p](TAdjustmentThen then) {
        ReadAdjustmentCopyApartThen(*p, fcAdjust, std::move(then));
    };
    st.Core.Hooks.ReadInstrumentAdjustment = [p](TAdjustmentThen then) {
        ReadAdjustmentCopyApartThen(*p, fcCalibre, std::move(then));
    };
    // Unlike the two reads, this one answers directly, without a callback.
    st.Core.Hooks.CalibrationDiffersFromFactory = [p] { return FlashChange(*p).GetChangeFactory(camAll); };
}

}  // namespace zs

#include "signal/Recalculation.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "framework/EditApplHandler.h"
#include "framework/SettingsEnv.h"
#include "framework/SettingsAccess.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

// Memories are never recomputed from settings: one fixed signature for all four.
constexpr int32_t kMemorySignature = 19990411;

// Signatures wrap instead of trapping: they only have to change whenever an input changes.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

uint32_t NearestU(double x) {
    if (!std::isfinite(x)) return 0;
    const double r = std::nearbyint(std::fmod(x, 4294967296.0));
    return static_cast<uint32_t>(static_cast<int64_t>(r));
}

bool IsValid(tSigStatus s) { return s >= ssCalculated; }

// The nine leading significant digits of x as an integer; 0 below 1e-40 in magnitude.
uint32_t LeadingDigits(double x) {
    if (!std::isfinite(x) || std::fabs(x) < 1e-40) return 0;
    while (std::fabs(x) > 1e9) x /= 10;
    while (std::fabs(x) < 1e8) x *= 10;
    return static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(x)));
}

}  // namespace

int FunctionArgument(TSignalState& st, int k, int s) {
    ZS_ASSERT(k >= 1 && k <= 4, "неправильный номер аргумента");
    ZS_ASSERT(IsFunctionSignal(s), "неправильный сигнал-функция");
    const int count = st.Hooks.GetFunctionSourceOperandCount ? st.Hooks.GetFunctionSourceOperandCount(s) : 0;
    if (k > count || !st.Hooks.GetFunctionOperandSource) return snNone;
    return st.Hooks.GetFunctionOperandSource(s - snF1, k);
}

bool SomeArgumentAbsent(TSignalState& st, int s) {
    for (int k = 1; k <= 4; ++k) {
        const int a = FunctionArgument(st, k, s);
        if (IsYTSignal(a) && st.SignalStatus.GetSigStatus(a) == ssIsAbsent) return true;
    }
    return false;
}

bool ArgumentsChanged(TSignalState& st, int s) {
    for (int k = 1; k <= 4; ++k) {
        const int a = FunctionArgument(st, k, s);
        if (IsYTSignal(a) && st.SignalStatus.GetSigStatus(a) == ssMustRecalc) return true;
    }
    return st.SignalStatus.GetIntegralArgumena(s) != FunctionSettingsSignature(st, s);
}

bool ArgumentsReady(TSignalState& st, int s) {
    for (int k = 1; k <= 4; ++k) {
        const int a = FunctionArgument(st, k, s);
        if (IsYTSignal(a) && !IsValid(st.SignalStatus.GetSigStatus(a))) return false;
    }
    return true;
}

void SostaritjIliOtklFuncSpectrGdeNado(TSignalState& st) {
    TStatusSignalov& ss = st.SignalStatus;
    for (int pass = 1; pass <= 10; ++pass) {
        bool changed = false;
        for (int s = snF1; s <= snF4; ++s) {
            if (st.SignalSources.GetEnablity(s)) {
                if (ss.GetSigStatus(s) != ssIsAbsent && SomeArgumentAbsent(st, s)) {
                    if (st.Hooks.DestroySignalLayer) st.Hooks.DestroySignalLayer(s);
                    ss.SetSigStatus(s, ssIsAbsent);
                    changed = true;
                }
                const tSigStatus now = ss.GetSigStatus(s);
                if ((now == ssIsAbsent && !SomeArgumentAbsent(st, s)) ||
                    ((now == ssPainted || now == ssMustRepainting) && ArgumentsChanged(st, s))) {
                    ss.SetSigStatus(s, ssMustRecalc);
                    changed = true;
                }
            } else if (ss.GetSigStatus(s) != ssIsAbsent) {
                if (st.Hooks.DestroySignalLayer) st.Hooks.DestroySignalLayer(s);
                ss.SetSigStatus(s, ssIsAbsent);
            }
        }
        if (!changed) return;
    }
    ShowErrorMessage(st, "SostaritjIliOtklFuncSpectrGdeNado ЗАЦИКЛИЛАСЬ!");
}

bool CalcAndDrawFuncOrSpectr(TSignalState& st, int s) {
    ZS_ASSERT(IsFunctionSignal(s), "CalcAndDrawFuncOrSpectr - странный аргумент!");
    return st.Hooks.CalculateFunction ? st.Hooks.CalculateFunction(s - snF1) : false;
}

void ReCalculateFuncAndSpectrGdeNado(TSignalState& st) {
    TStatusSignalov& ss = st.SignalStatus;
    bool failed[4] = {false, false, false, false};
    for (int pass = 1; pass <= 4; ++pass) {
        bool success = false;
        for (int s = snF1; s <= snF4; ++s) {
            if (!st.SignalSources.GetEnablity(s) || IsValid(ss.GetSigStatus(s)) || !ArgumentsReady(st, s)) continue;
            ss.SetIntegralArgumena(s, FunctionSettingsSignature(st, s));
            if (CalcAndDrawFuncOrSpectr(st, s)) {
                ss.SetIntegralArgumena(s, FunctionSettingsSignature(st, s));
                ss.SetSigStatus(s, ssPainted);
                failed[s - snF1] = false;
                success = true;
            } else {
                failed[s - snF1] = true;
            }
        }
        if (!success) break;
    }
    std::string list;
    for (int s = snF1; s <= snF4; ++s)
        if (st.SignalSources.GetEnablity(s) && ss.GetSigStatus(s) == ssMustRecalc && !failed[s - snF1])
            list += st.SignalNames[static_cast<size_t>(s)] + ", ";
    if (list.empty()) {
        st.LoopedFunctionsText.clear();
        return;
    }
    list.resize(list.size() - 2);
    const std::string text = FormatTextWithString(SignalText(st.Env, "FuncSZacyclilisj"), list);
    if (text == st.LoopedFunctionsText) return;
    st.LoopedFunctionsText = text;
    ShowErrorMessage(st, text);
}

int32_t FunctionSettingsSignature(TSignalState& st, int s) {
    if (IsChannelSignal(s)) return 0;
    if (IsMemorySignal(s)) return kMemorySignature;
    if (s == snXY) {
        double x = 0, y = 0;
        SettingNumber(st.Env, "Displ:XAxis", x);
        SettingNumber(st.Env, "Displ:YAxis", y);
        return Wrap(101u * NearestU(x) + NearestU(y));
    }
    ZS_ASSERT(IsFunctionSignal(s), "Unknown Signal");
    TFunctionSignatureInputs in;
    if (st.Hooks.FunctionSignatureInputs) in = st.Hooks.FunctionSignatureInputs(s - snF1);
    // The display settings that the calculation copies into the signal object.
    const double v = in.SpectrumComponent + 37 * in.Offset - 1001 * in.Position - 1981 * in.dBScale +
                     1757 * in.dBPosition + 19 * in.dBOffset + 199 * in.PhasePosition + 1001 * in.PhaseScale -
                     11 * in.PhaseOffset - 177 * in.Scale - 17.0 * in.LogarithmicView;
    const uint32_t c = LeadingDigits(in.Const + v);
    const auto u = [](int x) { return static_cast<uint32_t>(x); };
    return Wrap(c + 1001u * u(in.Operation) + 101u * u(in.Source[0]) + 74u * u(in.Source[2]) +
                37u * u(in.Source[3]) + u(in.Source[1]));
}

int32_t ZoomSettingsSignature(TSignalState& st, int s, int zone) {
    const TSignalHooks& h = st.Hooks;
    const double vf = h.ZoneVertFactor ? h.ZoneVertFactor(zone, s) : 1;
    const double hf = h.ZoneHorFactor ? h.ZoneHorFactor(zone) : 1;
    const double hp = h.ZoneHorPosition ? h.ZoneHorPosition(zone) : 0;
    const double vp = h.ZoneVertPosition ? h.ZoneVertPosition(zone, s) : 0;
    const int persistence = h.PersistenceOfSource ? h.PersistenceOfSource(s) : 0;
    return Wrap(NearestU(2777 * vf) + static_cast<uint32_t>(FunctionSettingsSignature(st, s)) + NearestU(23 * hf) -
                NearestU(2687 * hp) + 3571u * static_cast<uint32_t>(persistence) - NearestU(3547 * vp));
}

double CrossingPointOfZoomValue(TSignalState& st, int s, int index, double level) {
    TSignalObj& o = st.YT(s);
    const double b = o.GetZoomPointValue(index - 1);
    const double c = o.GetZoomPointValue(index);
    if (b == c) return index - 0.5;
    return index - (c - level) / (c - b);
}

void ShowErrorMessage(TSignalState& st, const std::string& text) {
    (st.Env ? st.Env->DialogService() : DefaultDialogService()).ShowMessage(text);
}

double ZoomLeftInDivisions(double factor, double centre) { return (centre - 50 / factor) / 10; }

void WaitWithHourglass(TSignalState& st, int ms) {
    if (st.Hooks.SetBusyCursor) st.Hooks.SetBusyCursor(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (st.Hooks.SetBusyCursor) st.Hooks.SetBusyCursor(false);
}

void GenerateRuntimeError(TSignalState& st) {
    double offset = 0;
    if (auto* h = dynamic_cast<TDoubleEditApplHandler*>(FindSetting(st.Env, "Ch1:Offset"))) {
        h->ChangeValueFromProgram(0);
        offset = h->GetValueForProgram();
    }
    const auto divisor = static_cast<int64_t>(std::nearbyint(offset));
    // The division by zero is raised as an exception rather than left to trap the process.
    if (divisor == 0) throw EDivByZero();
    volatile int64_t q = 1 / divisor;
    (void)q;
}

}  // namespace zs

#pragma once
// A program state with the signal unit and the measurement settings, and synthetic waveforms whose
// parameters are known in closed form.
#include <functional>
#include <string>

#include "analysis/AnalysisCommands.h"
#include "analysis/MeasAlgorithms.h"
#include "analysis/MeasLevels.h"
#include "analysis/Measurements.h"
#include "signal/SignalState.h"
#include "support/SettingsFixture.h"

namespace zs::test {

// A train of trapezoid pulses from Base to Top: P points per period, the rising ramp starts at point o
// and takes tr points, the top holds h points past the ramp, the falling ramp takes tf points.
struct Trapezoid {
    int P = 1000, o = 100, tr = 10, h = 300, tf = 20;
    double Base = 0, Top = 1;
    double operator()(int i) const {
        const int k = i % P;
        const int e1 = o + tr + h;
        double u;
        if (k < o)
            u = 0;
        else if (k <= o + tr)
            u = static_cast<double>(k - o) / tr;
        else if (k < e1)
            u = 1;
        else if (k <= e1 + tf)
            u = 1 - static_cast<double>(k - e1) / tf;
        else
            u = 0;
        return Base + (Top - Base) * u;
    }
    // Middle crossings (point indexes within a period) and the 50 % width.
    double Rise50() const { return o + tr / 2.0; }
    double Fall50() const { return o + tr + h + tf / 2.0; }
    double Width50() const { return Fall50() - Rise50(); }
    // Sums of the samples (and of their squares) over one period, for Top 1 and Base 0.
    double Sum() const { return (tr - 1) / 2.0 + h + 1 + (tf - 1) / 2.0; }
    double SumSq() const {
        auto ramp = [](int n) { return (n - 1.0) * (2.0 * n - 1) / (6.0 * n); };
        return ramp(tr) + h + 1 + ramp(tf);
    }
};

class MeasFixture : public SettingsFixture {
protected:
    MeasFixture() {
        InitSignalUnit(state);
        CreateMeasCommands(state);
        state.Instrument.UnitReadyFlag = true;  // work with the (simulated) instrument is under way
    }

    TMeasState& meas() { return state.Analysis.Meas; }
    TMeasSourceHandlers& src(int sn) { return meas().H.Src.at(static_cast<size_t>(sn)); }

    // Fills source s with n points of f, one point per dt from t0; the screen shows the whole record
    // and 8 divisions of vpd; the source is switched on.
    TSignalObj& Wave(int sn, int n, const std::function<double(int)>& f, double dt = 1e-9, double t0 = 0,
                     double vpd = 0.5) {
        TSignalObj& o = state.Signal.YT(sn);
        o.SetKolPointsAbs(n);
        for (int i = 0; i < n; ++i) o.SetReAbs(i, f(i));
        o.SetArgNaTchkMain(dt);
        o.SetFactFirstPointTime(t0);
        o.SetTime_LeftScreen_Main(t0);
        o.SetTimeFreq_ToDiv(n * dt / 10);
        o.SetKSecToAux(1);
        o.SetDimens_X_Main("s");
        o.SetDimens_X_Auxiliary("s");
        o.Set_Non_TDR_OsnEdinicaY("V");
        o.SetVoltNaDelenieAbs(vpd);
        o.SetMiddle_Y_Value(0);
        o.SetVerticalPosition(0);
        o.SetMeasureIsOld(true);
        state.Signal.SignalSources.SetEnablity(sn, true);
        return o;
    }
    // Counts the levels of source s (and evaluates its slots).
    void Count(int sn) { RecountSourceMeasurements(state, sn, 3); }
    double Value(int group, int number, int sn = 0, int s2 = 1) {
        TMeasAnns anns{};
        return CalcParameterValue(state, group, number, sn, s2, anns);
    }
    void Tick(int sn, int group, int number, bool on = true) {
        src(sn).Lists.at(static_cast<size_t>(group))->SetValueOfCheckBoxVarFromProgram(number, on);
    }
    TParameterOfMeas& slot(int k) { return *meas().Slots.at(static_cast<size_t>(k)); }
};

}  // namespace zs::test

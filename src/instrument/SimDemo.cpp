/*
 * Builds the demo instrument and ties it to the program in both directions. Readers, called back
 * by the signal source and the simulated instrument, copy the current settings into parameter
 * structs; hooks on the signal side lead channel queries, the acquisition start, the word stream
 * and the trigger frequency to the simulator. The structs keep their values between calls, so a
 * setting without a handler leaves what was there before. The source is made first, then the
 * instrument on top of it, then the callbacks, and the command route last.
 */
#include "instrument/SimDemo.h"

#include <memory>

#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SimCommands.h"
#include "instrument/SimGenerator.h"
#include "instrument/SimInstrument.h"
#include "signal/TriggerSettings.h"

namespace zs {

namespace {

// A null handler leaves `out` untouched, so the caller's default or last value stands. The cast
// lets one template fill doubles, integers and enum fields alike.
template <class T, class V>
void Take(const T* h, V& out) {
    if (h) out = static_cast<V>(h->GetValueForProgram());
}

// Runs from TGSS::UpdateGenerator, which the source calls for a generator marked dirty; a changed
// setting shows only after that mark. `g` indexes the handler array unchecked.
void ReadGeneratorSettings(const TSimulatorState& st, int g, TGssGeneratorParams& p) {
    const TGssGeneratorHandlers& h = st.Gen[static_cast<size_t>(g)];
    Take(h.Frequency, p.Frequency);
    // Seeded from the present flag so that a missing ParamMode handler changes nothing: true
    // becomes 1, stays 1 and reads back as true.
    int mode = p.Relative ? 1 : 0;
    Take(h.ParamMode, mode);
    p.Relative = mode == 1;
    Take(h.PulseWidth, p.PulseWidth);
    Take(h.PulseRiseT, p.RiseTime);
    Take(h.PulseFallT, p.FallTime);
    Take(h.RelPulseWidth, p.RelPulseWidth);
    Take(h.RelPulseRiseT, p.RelRiseTime);
    Take(h.RelPulseFallT, p.RelFallTime);
    Take(h.Jitter, p.Jitter);
    Take(h.Distorsion, p.Distorsion);
    Take(h.DeltaPhase, p.DeltaPhase);
    for (size_t ch = 0; ch < 4; ++ch) {
        Take(h.Amplitude[ch], p.Amplitude[ch]);
        Take(h.Offset[ch], p.Offset[ch]);
        Take(h.Noise[ch], p.Noise[ch]);
    }
    Take(h.LJPhase, p.LJPhase);
    Take(h.LJdPhase, p.LJdPhase);
    Take(h.TdrOvershot, p.TdrOvershot);
    Take(h.TdrSkol, p.TdrSkol);
    Take(h.TdrCircuit, p.TdrCircuit);
    Take(h.TdtCircuit, p.TdtCircuit);
    Take(h.PosOvershot, p.PosOvershot);
    Take(h.NegOvershot, p.NegOvershot);
    Take(h.Droop, p.Droop);
    Take(h.PrbsMode, p.PrbsMode);
    if (h.PrbsLength) {
        static const int lengths[] = {5, 7, 11, 15};
        // The setting holds an item index, not a length: item 2 gives 11, hence a sequence of 2047
        // bits, or 2048 in the power-of-two mode. The clamp matters because PrbsTap fails on any
        // length outside this table.
        p.PrbsLength = lengths[std::clamp(h.PrbsLength->GetValueForProgram(), 0, 3)];
    }
    if (h.PrbsLenMode) p.PrbsPowerOfTwo = h.PrbsLenMode->GetValueForProgram() == 1;
    Take(h.Pam4Level1, p.Pam4Level1);
    Take(h.Pam4Level2, p.Pam4Level2);
    Take(h.PeriodJitter, p.PeriodJitter);
    Take(h.InterSymbIJ, p.InterSymbIJ);
    Take(h.DutyCycleDist, p.DutyCycleDist);
    Take(h.SubRateJit, p.SubRateJit);
    Take(h.SubRateDiv, p.SubRateDiv);
}

void ReadChannelSettings(const TSimulatorState& st, int ch, TGssChannelParams& p) {
    const TGssChannelHandlers& h = st.Ch[static_cast<size_t>(ch)];
    Take(h.Generator, p.Generator);
    Take(h.Output, p.Output);
    if (h.Polarity) p.Negative = h.Polarity->GetValueForProgram() == 1;
    if (h.CableMode) p.CablePhaseMode = h.CableMode->GetValueForProgram() == 1;
    Take(h.CablePhase, p.CablePhase);
    Take(h.CableLength, p.CableLength);
}

void ReadTriggerSettings(const TInstrumentTier& st, TGssTriggerParams& t) {
    const TTriggerUnit& u = st.Signal.Trigger;
    // Until these trigger settings exist, the trigger passed in stays as it is.
    if (!u.Source || !u.Style || !u.Ch[0].Level) return;
    t.Channel = GetTriggerChannelOrNone(st);
    const int style = GetTriggerStyle(st);
    // The internal clock is never external, whatever the source; the external prescaler style is
    // external even with source 2, say; other styles are so from source 4 up.
    t.External = style != tsIntClock && (style == tsExtPrescal || GetTriggerSource(st) >= 4);
    // A trigger channel of 4 or more has no level or slope of its own here, so channel 0's are
    // read to keep the index in range.
    const int ch = t.Channel < 4 ? t.Channel : 0;
    t.Level = GetTriggerLevelRaw(st, ch);
    t.Slope = GetTriggerSlope(st, ch);
    t.Prescaler = GetTriggerPrescaler(st);
}

void ReadServiceSettings(const TInstrumentTier& st, TSimServiceSettings& v) {
    const TSimulatorState& sim = st.Instrument.Simulator;
    Take(sim.ModInterpol, v.ModInterpol);
    Take(sim.FineInterp, v.FineInterp);
    Take(sim.FineIntRound1ps, v.FineRound1ps);
    Take(sim.SegmInterval, v.SegmInterval);
    // The interpolator's calibration lives with the calibration settings, when they are filed.
    CallHook(st.Instrument.Hooks.ReadInterpolatorCalibration, v);
}

}  // namespace

// The callbacks hold plain pointers to `st`, the source and the instrument, not shares in them.
// Whoever replaces Gss or Instrument must install the callbacks anew, as this function does, or
// they would point at freed objects.
void InstallSimulatedInstrument(TInstrumentTier& st) {
    TSimulatorState& simState = st.Instrument.Simulator;
    simState.Gss = std::make_shared<TGSS>();
    // Takes the source by reference, so Gss has to exist before this and outlive it.
    simState.Instrument = std::make_shared<TSimInstrument>(*simState.Gss);
    TGSS* gss = simState.Gss.get();
    TSimInstrument* sim = simState.Instrument.get();
    TInstrumentTier* s = &st;

    gss->ReadGenerator = [s](int g, TGssGeneratorParams& p) { ReadGeneratorSettings(s->Instrument.Simulator, g, p); };
    gss->ReadChannel = [s](int ch, TGssChannelParams& p) { ReadChannelSettings(s->Instrument.Simulator, ch, p); };
    // Unlike the generator and channel readers, this one runs at each signal update without a
    // dirty mark, and the frequency meter calls it on a copy.
    gss->ReadTrigger = [s](TGssTriggerParams& t) { ReadTriggerSettings(*s, t); };
    sim->ReadSettings = [s](TSimServiceSettings& v) { ReadServiceSettings(*s, v); };

    TSimulatedInstrumentHooks& h = st.Signal.Sim;
    // Only channel queries reach the instrument; any other query is simply not answered.
    h.AnswerSimulatedQuery = [sim](const std::string& q, std::string& a) {
        return TSimInstrument::IsChannelQuery(q) && sim->AnswerSimulatedQuery(q, a);
    };
    h.StartSimulatedAcquisition = [sim] { sim->StartSimulatedAcquisition(); };
    h.SimWordsDue = [sim] { return sim->SimWordsDue(); };
    h.SimSegmentWordsDue = [sim] { return sim->SimSegmentWordsDue(); };
    h.NextSimWord = [sim] { return sim->NextSimWord(); };
    h.TakeSimWords = [sim](uint16_t* out, int max, bool& afterEscape, bool& runEnds) {
        return sim->TakeSimWords(out, max, afterEscape, runEnds);
    };
    // As of the last simulated trigger event: a look at the meter must not disturb the part in progress.
    h.SimTriggerFreqMeterHz = [gss] { return gss->GetTriggerFreqMeterHz(); };

    // The settings' commands reach the simulator beside the link.
    InstallSimulatedCommands(st);
}

}  // namespace zs

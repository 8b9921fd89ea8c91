/*
 * Leads a TDR/TDT calibration or normalization through its phases, one acquisition at a time.
 * FormShow prepares channels and time base and requests a single acquisition; TdrNormalizationStep
 * then passes control to MakeNextSignal, which runs the stage of the current phase. A stage adds
 * the record to the shared accumulator, asks for another until the target is reached, then
 * evaluates the average and selects the next phase. One channel goes from the generator check
 * straight to the fine measurement, a paired device passes the deskew in between. Destroy takes
 * back every setting the window changed and writes the results again only after a finished run
 * closed with OK.
 */
#include "integrity/TdrWizard.h"

#include <algorithm>
#include <cmath>

#include "common/DialogService.h"
#include "common/NumericProcs.h"
#include "core/CoreHooks.h"
#include "core/MainCommands.h"
#include "display/DisplayServices.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "integrity/IntegrityTier.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace {

// A setting of another module set from the program, whatever its kind.
void SetNumber(TIntegrityTier& st, const std::string& mnemonic, double v) {
    // The casts choose the handler's own type: an integer setting gets the rounded value (2.6
    // becomes 3), an on/off setting is on for any value but 0. A null handler or one of another
    // kind matches no branch and nothing is set.
    TAppleHandler* h = FindSetting(&st.Env(), mnemonic);
    if (auto* d = dynamic_cast<TDoubleEditApplHandler*>(h))
        d->ChangeValueFromProgram(v);
    else if (auto* i = dynamic_cast<TIntEditApplHandler*>(h))
        i->ChangeValueFromProgram(static_cast<int64_t>(std::nearbyint(v)));
    else if (auto* r = dynamic_cast<TRadioSwApplHandler*>(h))
        r->ChangeValueFromProgram(static_cast<int>(v));
    else if (auto* o = dynamic_cast<TOnOffAppleHandler*>(h))
        o->ChangeValueFromProgram(v != 0);
}

void WizardSetDouble(TDoubleEditApplHandler* h, double v) {
    if (h) h->ChangeValueFromProgram(v);
}

// Channels count from 0 here and from 1 in the setting names: 0 gives "Ch1:".
std::string WizardCh(int ch) { return "Ch" + std::to_string(ch + 1) + ":"; }

// Records per average: 64 for the final levels and reference plane, 16 for each deskew pass.
// Averaging lowers uncorrelated noise by the square root of the count, so by 8 and by 4.
constexpr int kFineRecords = 64;
constexpr int kDeskewRecords = 16;

TTdrRecord TimeAxisOf(const TSignalObj& o) {
    TTdrRecord r;
    r.FirstTime = o.FactFirstPointTime();
    r.Dt = o.ArgNaTchkMain();
    return r;
}

std::span<const double> RawPoints(const TSignalObj& o) {
    // A negative count would become a huge size in the cast, so it is raised to 0 and gives an
    // empty span, which the accumulator refuses. The span refers to the signal's own points and
    // must be used before they change.
    return std::span<const double>(o.ReVAW()).first(static_cast<size_t>(std::max(o.KolPointsAbs(), 0)));
}

}  // namespace

// A channel other than 1 becomes 0 and an unknown device kind becomes a single one. The object
// registers itself in the state, where TdrNormalizationStep finds it.
TTdrWizard::TTdrWizard(TIntegrityTier& st, int channel, int dut, bool onlyCalibr, TTdrWizardView view)
    : FSt(st),
      FView(std::move(view)),
      FChannel(channel == 1 ? 1 : 0),
      FOnlyCalibr(onlyCalibr),
      FDUT(dut == dutDiffer || dut == dutCommon ? dut : dutSingle) {
    st.Integrity.Tdr.Wizard = this;
}

TTdrWizard::~TTdrWizard() {
    // Closing without a decision counts as Cancel. The pointer is cleared only while it still
    // names this object, so that a later window keeps its own.
    if (!FDestroyed) Destroy(false);
    if (FSt.Integrity.Tdr.Wizard == this) FSt.Integrity.Tdr.Wizard = nullptr;
}

int TTdrWizard::DUT_Source() const { return FDUT != dutSingle ? snF1 : FChannel; }

std::string TTdrWizard::Text(const std::string& key) const { return SignalText(&FSt.Env(), key); }

double TTdrWizard::Deskew() const {
    const TDoubleEditApplHandler* h = FSt.Signal.Tdr.Deskew;
    return h ? h->GetValueForProgram() : 0;
}
void TTdrWizard::SetDeskew(double v) { WizardSetDouble(FSt.Signal.Tdr.Deskew, v); }

void TTdrWizard::FormShow() {
    // A second call would save the correction in progress as the one Cancel gives back, and open
    // another undo group.
    if (FShown) return;
    FShown = true;
    TIntegrityTier& st = FSt;
    const int n = ChannelForHandlers();
    const bool paired = FDUT != dutSingle;
    const std::string mode = GetTdrTdtName(st);
    std::string caption;
    if (paired) {
        caption = FormatTextWithString(Text(FOnlyCalibr ? "TdrTdtCal____DifCom" : "Norm____DifCom"), mode);
        caption = FormatTextWithString(caption, FDUT == dutDiffer ? "\xE2\x88\x92" : "+");
    } else {
        caption = FormatTextWithInt(
            FormatTextWithString(Text(FOnlyCalibr ? "TdrTdtCal____Ch_N" : "Norm____Ch_N"), mode), n + 1);
    }
    CallHook(FView.SetCaption, caption);
    CallHook(FView.SetStatus, FormatTextWithString(Text(FOnlyCalibr ? "___TdrTdtCal" : "___Normalization"), mode));

    // What Cancel gives back that is no setting.
    FCorrectionBefore = st.Integrity.Tdr.Norm.Ch[static_cast<size_t>(n)];
    FRecordBefore = st.Integrity.Tdr.Norm.AveragedRecord1;
    // Every change the window makes until it closes is taken back then; a remote client's change made
    // meanwhile is a step of its own and stays.
    FUndoGroup.emplace(st.Undo());

    if (paired) {
        SetNumber(st, "Ch1:Display", 0);
        SetNumber(st, "Ch2:Display", 0);
    } else {
        SetNumber(st, WizardCh(n) + "Display", 1);
    }
    SwitchChannelOff(st, paired ? 1 : 1 - n);
    SetNumber(st, "Acq:Mode", 0);
    // Only a calibration sets the time scale; a normalization measures at the one in use.
    if (FOnlyCalibr) SetTimeScale(st, 5e-9);
    SetNumber(st, WizardCh(n) + "Scale", 0.2);
    SetNumber(st, WizardCh(n) + "Offset", 0);
    SetNumber(st, WizardCh(n) + "Position", 0);
    if (paired) {
        SetNumber(st, "Ch1:Scale", 0.4);
        SetNumber(st, "Ch2:Scale", 0.4);
        SetNumber(st, "Ch2:Offset", 0);
        SetNumber(st, "Ch2:Position", 0);
    }
    for (TTdrChannelHandlers& c : st.Signal.Tdr.Ch) {
        if (c.VertScaleTDR) c.VertScaleTDR->ChangeValueFromProgram(0);
        if (c.VertScaleTDT) c.VertScaleTDT->ChangeValueFromProgram(0);
    }
    ClearAllScreens(st);
    st.Integrity.Tdr.Norm.Accumulator.Start(3);
    FTDT_CalcNormPhase = tdtnfCheckGeneratorAndFindPreliminaryRefTime;
    FProgress = 0;
    CallHook(FView.SetProgress, 0);
    // Set before the request, because MakeNextSignal drops records while this is false.
    FRunning = true;
    RequestAcquisition();
}

// One request brings one acquisition, so a stage that still needs records has to ask again or the
// procedure stands still.
void TTdrWizard::RequestAcquisition() { SetRunControlSingle(FSt); }

bool TTdrWizard::InsideWindow(double t) const {
    // The limits are screen positions turned into times on the handlers' channel, so they follow
    // its time scale. For a pair both steps are tested against this same axis.
    const TSignalObj& o = FSt.Signal.YT(ChannelForHandlers());
    return o.GetMainTimeOf_X_Quantum(280) <= t && t <= o.GetMainTimeOf_X_Quantum(2040);
}

void TTdrWizard::Fail(const std::string& key) {
    // Running ends before the message appears, so a record that arrives while it is shown starts
    // no stage. The stages return right after calling this.
    FRunning = false;
    FFailed = true;
    FSt.Env().DialogService().ShowMessage(Text(key) + Text("TDRCorrectAndOK"));
    CallHook(FView.Cancel);
}

// Adds the current acquisition to one average, or for a pair to both, the first one first because
// it alone moves the count. An average gets its time axis from the acquisition that completes it.
bool TTdrWizard::AccumulatePair(TTdrAccumulation& a1, TTdrAccumulation& a2, bool pair) {
    TTdrNormState& u = FSt.Integrity.Tdr.Norm;
    const int first = pair ? Ch1 : FChannel;
    const TSignalObj& o1 = FSt.Signal.YT(first);
    TTdrRecord axis = TimeAxisOf(o1);
    a1 = u.Accumulator.Accumulate(RawPoints(o1), u.AveragedRecord1, false);
    if (a1.Done) {
        u.AveragedRecord1.FirstTime = axis.FirstTime;
        u.AveragedRecord1.Dt = axis.Dt;
    }
    if (!pair) return a1.Done;
    const TSignalObj& o2 = FSt.Signal.YT(snCh2);
    a2 = u.Accumulator.Accumulate(RawPoints(o2), u.AveragedRecord2, true);
    if (a2.Done) {
        u.AveragedRecord2.FirstTime = o2.FactFirstPointTime();
        u.AveragedRecord2.Dt = o2.ArgNaTchkMain();
    }
    // A second record of changed length clears both averages and reports not done, so the pair is
    // then filled again together.
    return a1.Done && a2.Done;
}

int TTdrWizard::StageCheckGenerator() {
    const bool paired = FDUT != dutSingle;
    TTdrAccumulation a1, a2;
    if (!AccumulatePair(a1, a2, paired)) {
        RequestAcquisition();
        return a1.Percentage;
    }
    TTdrNormState& u = FSt.Integrity.Tdr.Norm;
    // The levels must differ by 0.01 or more, in either direction, so a falling step is accepted
    // as well.
    auto stepFound = [](const TTdrAccumulation& a) { return std::fabs(a.EndLevel - a.StartLevel) >= 0.01; };
    auto placed = [&](const TTdrRecord& r, const TTdrAccumulation& a) {
        const std::optional<double> x = FindHalfLevelCrossing(r.Points, a.EndLevel, a.StartLevel);
        return x && InsideWindow(r.TimeOfPoint(*x));
    };
    // The amplitude is tested before the position, so a flat record is reported as a missing step
    // and not as a misplaced one.
    if (!stepFound(a1) || (paired && !stepFound(a2))) {
        Fail("TDRNotInitStep");
        return 0;
    }
    if (!placed(u.AveragedRecord1, a1) || (paired && !placed(u.AveragedRecord2, a2))) {
        Fail("SetStepBetween1and5");
        return 0;
    }
    if (paired) {
        // The next phase averages from zero with its own target; the three records of this check
        // do not enter it.
        u.Accumulator.Start(kDeskewRecords);
        FTDT_CalcNormPhase = tnfNormDifDeskewCorrect_TDT;
        FStageOfDeskewCorrect = 1;
    } else {
        u.Accumulator.Start(kFineRecords);
        FTDT_CalcNormPhase = tdtnfFindRefTimeFine;
    }
    ClearAllScreens(FSt);
    RequestAcquisition();
    return 0;
}

int TTdrWizard::StageDeskew() {
    TTdrAccumulation a1, a2;
    if (!AccumulatePair(a1, a2, true)) {
        RequestAcquisition();
        return a1.Percentage;
    }
    TTdrNormState& u = FSt.Integrity.Tdr.Norm;
    const std::optional<double> x1 = FindHalfLevelCrossing(u.AveragedRecord1.Points, a1.EndLevel, a1.StartLevel);
    const std::optional<double> x2 = FindHalfLevelCrossing(u.AveragedRecord2.Points, a2.EndLevel, a2.StartLevel);
    if (!x1 || !x2) {
        // A lost step is no measured difference: the deskew is left alone.
        Fail("TDRNotInitStep");
        return 0;
    }
    // Positive when the second channel's step comes later.
    const double d = u.AveragedRecord2.TimeOfPoint(*x2) - u.AveragedRecord1.TimeOfPoint(*x1);
    bool done = false;
    // The first pass accepts a difference below 2 ps, later ones only below 1 ps: 1.5 ps ends the
    // deskew in pass 1 but not in pass 2.
    if ((std::fabs(d) < 2e-12 && FStageOfDeskewCorrect == 1) || std::fabs(d) < 1e-12) {
        FSecondDeskewWalue = Deskew();
        done = true;
    } else if (FStageOfDeskewCorrect == 1) {
        FFirstDifferReference = d;
        FFirstDeskewWalue = Deskew();
        // With one measurement there is no slope yet, so the whole difference is added. The deskew
        // before the change is kept with its difference as the first point of a line.
        SetDeskew(Deskew() + d);
        FSecondDeskewWalue = Deskew();
    } else {
        FSecondDifferReference = d;
        // Takes the deskew where the line through the last two measurements reaches a difference
        // of 0. If 0 ps gave a difference of 100 ps and 100 ps gave 10 ps, the next deskew is
        // about 111 ps.
        SetDeskew(InterpolateLinear(0, FSecondDeskewWalue, d, FFirstDeskewWalue, FFirstDifferReference));
        FFirstDifferReference = FSecondDifferReference;
        // The newer measurement becomes the older one. This must come before the next line, since
        // FSecondDeskewWalue still holds the deskew at which d was measured.
        FFirstDeskewWalue = FSecondDeskewWalue;
        FSecondDeskewWalue = Deskew();
        // The fourth pass is the last one, whatever difference remains.
        done = FStageOfDeskewCorrect > 3;
    }
    if (!done) {
        ++FStageOfDeskewCorrect;
        u.Accumulator.Start(kDeskewRecords);
    } else {
        u.Accumulator.Start(kFineRecords);
        FTDT_CalcNormPhase = tdtnfFindRefTimeFine;
    }
    RequestAcquisition();
    return 0;
}

int TTdrWizard::StageFine() {
    TTdrNormState& u = FSt.Integrity.Tdr.Norm;
    // A paired device is measured on F1, a single one on its own channel. Either way only the
    // first accumulator is used.
    const TSignalObj& o = FSt.Signal.YT(DUT_Source());
    const TTdrRecord axis = TimeAxisOf(o);
    const TTdrAccumulation a = u.Accumulator.Accumulate(RawPoints(o), u.AveragedRecord1, false);
    if (!a.Done) {
        RequestAcquisition();
        return a.Percentage;
    }
    u.AveragedRecord1.FirstTime = axis.FirstTime;
    u.AveragedRecord1.Dt = axis.Dt;
    const std::optional<double> x = FindHalfLevelCrossing(u.AveragedRecord1.Points, a.EndLevel, a.StartLevel);
    if (!x) {
        // No crossing is no reference plane: nothing is written.
        Fail("TDRNotInitStep");
        return 0;
    }
    TTdrChannelHandlers& c = FSt.Signal.Tdr.Ch[static_cast<size_t>(ChannelForHandlers())];
    // The reference plane is the time at which the averaged step crosses its half level, which
    // needs the axis set just above.
    FTimeOfRefPlane = u.AveragedRecord1.TimeOfPoint(*x);
    WizardSetDouble(c.RefPlane, FTimeOfRefPlane);
    FVoltageOfZero_TDT = a.StartLevel;
    WizardSetDouble(c.RefZeroTDT, FVoltageOfZero_TDT);
    // The amplitude keeps its sign: levels of 0.02 and 0.27 give 0.25, a falling step gives a
    // negative value.
    FStepAmplitude_TDT = a.EndLevel - a.StartLevel;
    WizardSetDouble(c.RefAmplTDT, FStepAmplitude_TDT);
    FRunning = false;
    if (!FOnlyCalibr) {
        TTdrRecord step = u.AveragedRecord1;
        for (double& v : step.Points) v -= FVoltageOfZero_TDT;
        // This has to follow the writing of the settings, because the ideal step is built from
        // RefPlane and RefAmplTDT. The step is made zero-based on a copy, as the ideal one starts
        // at 0, and the averaged record keeps its levels.
        BuildStepCorrection(FSt, ChannelForHandlers(), step);
    }
    FFinished = true;
    FProgress = 100;
    CallHook(FView.SetProgress, 100);
    CallHook(FView.SetStatus,
             FormatTextWithString(Text(FOnlyCalibr ? "___Calibr_Fin" : "___Normaliz_Fin"), GetTdrTdtName(FSt)));
    CallHook(FView.Finished);
    return a.Percentage;
}

void TTdrWizard::MakeNextSignal() {
    if (!FRunning) return;
    int p = 0;
    switch (FTDT_CalcNormPhase) {
        case tdtnfCheckGeneratorAndFindPreliminaryRefTime: p = StageCheckGenerator(); break;
        case tnfNormDifDeskewCorrect_TDT: p = StageDeskew(); break;
        case tdtnfFindRefTimeFine: p = StageFine(); break;
    }
    // A stage that failed or finished has already told the view, and a progress value computed now
    // would overwrite that.
    if (FFailed || FFinished) return;
    FProgress = TdtProgress(FDUT != dutSingle, FTDT_CalcNormPhase, FStageOfDeskewCorrect, p);
    CallHook(FView.SetProgress, FProgress);
}

int TTdrWizard::TdtProgress(bool paired, int stage, int pass, int percentage) {
    // Each entry is the percentage at which a stage ends. A single channel has no deskew, so its
    // middle stage has no width and the last one runs from 8 to 100: a quarter of it shows 31.
    static const int single[] = {8, 8, 100}, pair[] = {8, 54, 100};
    const int* table = paired ? pair : single;
    const int k = std::clamp(stage, 0, 2);
    double b = table[k], a = k == 0 ? 0 : table[k - 1];
    if (k == tnfNormDifDeskewCorrect_TDT) {
        // The deskew span from 8 to 54 is shared by four passes, the second covering 20 to 31. If
        // fewer passes are enough, the display jumps ahead to 54.
        const int r = std::clamp(pass, 1, 4);
        const double w = b - a;
        const double lo = std::nearbyint(a + (r - 1) * w / 4), hi = std::nearbyint(a + r * w / 4);
        a = lo;
        b = hi;
    }
    return static_cast<int>(a + std::nearbyint((b - a) * percentage / 100));
}

void TTdrWizard::Destroy(bool ok) {
    if (FDestroyed) return;
    FDestroyed = true;
    FRunning = false;
    TIntegrityTier& st = FSt;
    ClearAllScreens(st);
    // A window that was never shown has changed no settings, so there is nothing to give back.
    if (!FShown) return;
    // This also takes back the results StageFine and the deskew wrote. After OK they are written
    // again below, outside the group, and so they stay.
    if (FUndoGroup) FUndoGroup->TakeBack();
    FUndoGroup.reset();
    const int n = ChannelForHandlers();
    // OK before the measurement is finished is treated as Cancel.
    ok = ok && FFinished;
    if (!ok) {
        st.Integrity.Tdr.Norm.Ch[static_cast<size_t>(n)] = FCorrectionBefore;
        st.Integrity.Tdr.Norm.AveragedRecord1 = FRecordBefore;
        return;
    }
    // The memory takes the step only now, so that Cancel has no memory to give back.
    if (FOnlyCalibr) {
        const int source = DUT_Source();
        FMemoZona = source == snCh2 ? 1 : 0;
        TSignalObj& o = st.Signal.YT(source);
        const TTdrRecord& r = st.Integrity.Tdr.Norm.AveragedRecord1;
        // The signal may have another length by now than the averaged record, so only the points
        // both have are copied.
        const int count = std::min(o.KolPointsAbs(), r.Count());
        for (int i = 0; i < count; ++i) o.SetReAbs(i, r.Points[static_cast<size_t>(i)]);
        StoreSignalInMemory(st, source, FMemoZona);
    }
    const bool dutPaired = GetTdrDut(st) != dutSingle;
    for (int k = 0; k < 2; ++k) {
        // Channel n is written in any case, and Ch2 as well when the device setting is a paired
        // one.
        if (k != n && !(k == 1 && dutPaired)) continue;
        TTdrChannelHandlers& c = st.Signal.Tdr.Ch[static_cast<size_t>(k)];
        WizardSetDouble(c.RefAmplTDT, FStepAmplitude_TDT);
        WizardSetDouble(c.RefZeroTDT, FVoltageOfZero_TDT);
    }
    // The deskew went back with the undo group too, so the value the passes ended with is set
    // again.
    if (FDUT != dutSingle) SetDeskew(FSecondDeskewWalue);
    for (int k = 0; k < 2; ++k) {
        if (k != n && !(k == 1 && dutPaired)) continue;
        WizardSetDouble(st.Signal.Tdr.Ch[static_cast<size_t>(k)].RefPlane, FTimeOfRefPlane);
    }
}

void TdrNormalizationStep(TIntegrityTier& st) {
    // Without a window, or before it is shown and after it has finished or failed, an acquisition
    // passes without effect here.
    if (TTdrWizard* w = st.Integrity.Tdr.Wizard; w && w->Running()) w->MakeNextSignal();
}

// True for as long as the object exists, also after its measurement has ended.
bool IsTdrNormalizationWindowOpen(const TIntegrityTier& st) { return st.Integrity.Tdr.Wizard != nullptr; }

}  // namespace zs

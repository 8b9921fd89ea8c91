#pragma once
// The procedure of the TDR/TDT normalization window: it measures the generator's step on one channel
// (or on Ch1 and Ch2 of a paired device), aligns the pair through the stimulus deskew, and finds the
// reference plane, the zero level and the step amplitude; a calibration also keeps the averaged step
// in a memory, a correction builds the channel's correction spectrum. It is driven by acquisitions: the
// end-of-acquisition chain hands each one to MakeNextSignal. The window only shows what the procedure
// says (caption, status, progress, finish) and closes it with OK or Cancel.
#include <functional>
#include <optional>
#include <string>

#include "framework/UndoBuffer.h"
#include "integrity/TdrNormalization.h"
#include "signal/TdrSettings.h"

namespace zs {

struct TIntegrityTier;

enum TTDT_CalcNormPhase : int {
    tdtnfCheckGeneratorAndFindPreliminaryRefTime = 0,
    tnfNormDifDeskewCorrect_TDT = 1,
    tdtnfFindRefTimeFine = 2
};

// What the window shows; each may be empty.
struct TTdrWizardView {
    std::function<void(const std::string&)> SetCaption;
    std::function<void(const std::string&)> SetStatus;
    std::function<void(int)> SetProgress;
    // The procedure is finished: progress hidden, status in green, OK enabled and focused.
    std::function<void()> Finished;
    // A check failed (its error box was shown): the window closes with Cancel.
    std::function<void()> Cancel;
};

class TTdrWizard {
public:
    TTdrWizard(TIntegrityTier& st, int channel, int dut, bool onlyCalibr, TTdrWizardView view);
    ~TTdrWizard();
    TTdrWizard(const TTdrWizard&) = delete;
    TTdrWizard& operator=(const TTdrWizard&) = delete;

    // The window is shown: caption, status, acquisition settings, the first stage started.
    void FormShow();
    // An acquisition ended.
    void MakeNextSignal();
    // The window closes: every setting change since FormShow is taken back; with OK the results are
    // written. Runs once.
    void Destroy(bool ok);

    bool Running() const { return FRunning; }
    bool IsFinished() const { return FFinished; }
    bool IsFailed() const { return FFailed; }
    TTDT_CalcNormPhase Stage() const { return FTDT_CalcNormPhase; }
    int Progress() const { return FProgress; }
    int DeskewPass() const { return FStageOfDeskewCorrect; }
    double TimeOfRefPlane() const { return FTimeOfRefPlane; }
    double VoltageOfZero() const { return FVoltageOfZero_TDT; }
    double StepAmplitude() const { return FStepAmplitude_TDT; }
    double SecondDeskewValue() const { return FSecondDeskewWalue; }
    int ChannelForHandlers() const { return FDUT != dutSingle ? 0 : FChannel; }
    int DUT_Source() const;

    // The progress bar position of stage k at percentage p (the deskew stage in the quarter of its pass).
    static int TdtProgress(bool paired, int stage, int pass, int percentage);

private:
    int StageCheckGenerator();
    int StageDeskew();
    int StageFine();
    // Accumulates record 1 (and record 2 when paired); false while the target is not reached.
    bool AccumulatePair(TTdrAccumulation& a1, TTdrAccumulation& a2, bool pair);
    bool InsideWindow(double t) const;
    void Fail(const std::string& key);
    void RequestAcquisition();
    double Deskew() const;
    void SetDeskew(double v);
    std::string Text(const std::string& key) const;

    TIntegrityTier& FSt;
    TTdrWizardView FView;
    int FChannel = 0;
    int FMemoZona = 0;
    TTDT_CalcNormPhase FTDT_CalcNormPhase = tdtnfCheckGeneratorAndFindPreliminaryRefTime;
    double FVoltageOfZero_TDT = 0;
    double FStepAmplitude_TDT = 0;
    double FTimeOfRefPlane = 0;
    bool FOnlyCalibr = false;
    int FDUT = dutSingle;
    int FStageOfDeskewCorrect = 1;
    double FFirstDifferReference = 0;
    double FFirstDeskewWalue = 0;
    double FSecondDifferReference = 0;
    double FSecondDeskewWalue = 0;

    bool FRunning = false;
    bool FFinished = false;
    bool FFailed = false;
    bool FDestroyed = false;
    bool FShown = false;
    int FProgress = 0;
    // What Cancel puts back besides the settings: the correction of the channel and the last averaged step.
    TTdrChannelCorrection FCorrectionBefore;
    TTdrRecord FRecordBefore;
    std::optional<TUndoGroup> FUndoGroup;
};

// The normalization window's procedure when it exists and waits for acquisitions.
void TdrNormalizationStep(TIntegrityTier& st);
bool IsTdrNormalizationWindowOpen(const TIntegrityTier& st);

}  // namespace zs

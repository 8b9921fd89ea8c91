#pragma once
// One run of a calibration in the program: the port of its phase machine over the program state (the
// settings, the instrument link or the simulated instrument, the acquisitions of the channels), the
// set-up and restore around the run, and what its window is told. The window (or, headless, the run
// itself) shows it until it closes; the end-of-acquisition chain steps it meanwhile.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "calibration/AutocalAdc.h"
#include "calibration/AutocalChannels.h"
#include "calibration/AutocalSimPlant.h"
#include "calibration/AutocalTimebase.h"
#include "core/TextCommands.h"

namespace zs {

struct TCalibrationTier;

enum TAutocalKind : int { akChannels, akTimebase, akAdc };
// Who asked for a run: program code or setup replay 3, a panel control 2, a remote client 4, else 0;
// the reasons of the self-calibration reminder 5..7.
enum TAutocalRequest : int { arqOther = 0, arqControl = 2, arqProgram = 3, arqRemote = 4 };

class TAutocalSession : public IAutocalPort {
public:
    TAutocalSession(TCalibrationTier& st, TAutocalKind kind, int request, bool autoClose);
    ~TAutocalSession() override;

    TAutocalKind Kind() const { return FKind; }
    std::string Caption() const;
    bool AutoClose() const { return FAutoClose; }
    int Request() const { return FRequest; }
    bool Demo() const;  // the simulated instrument
    TAutocalChs* Channels() { return FChs.get(); }
    TAutocalTBF* Timebase() { return FTb.get(); }
    TAutocalADC* Adc() { return FAdc.get(); }
    void MakeChannels(bool ignoreOffset);
    void MakeTimebase();
    void MakeAdc(int channel, int band, bool adjustMode, TAutocalADC_Mode2 mode);

    // The window's side: it shows and then begins the run, and it cancels it.
    std::function<void(const std::string& label, int percent)> OnPhase;
    std::function<void(bool ok, const std::string& text)> OnEnd;
    std::function<void(TAutocalEnd end)> OnClose;
    std::function<void(bool on)> OnStatistics;
    // Where the window's loop runs the steps: the step an acquisition's end asks for is handed to it, so
    // that it runs outside the acquisition step. Empty: the step runs where it is asked for.
    std::function<void()> PostStep;
    void Begin();
    void Cancel() { Close(TAutocalEnd::Cancel); }
    // One finished acquisition (the end-of-acquisition chain).
    void Step();
    // Steps the run with acquisitions of the simulated instrument until it closes (headless demo runs).
    void RunHeadless(int maxAcquisitions = 100000);

    TAutocalEnd End() const { return FEnd; }
    const std::string& Label() const { return FLabel; }
    int Percent() const { return FPercent; }
    bool Ended() const { return FEnded; }
    bool EndOk() const { return FEndOk; }
    const std::string& EndText() const { return FEndText; }
    const TAutocalReport& Report() const;
    int Result() const;
    std::string Reason() const;
    bool Pending() const { return FPending; }

    // --- IAutocalPort ---
    bool Connected() override;
    int LastChannel() override;
    uint8_t ChannelsWithBand(int band) override;
    uint8_t TrigChannels() override;
    int ExtTrigSlot() override;
    double ChannelRange(int ch) override;
    double Attenuation(int ch) override;
    double MiddleCode(int ch) override;
    double CodeRange(int ch) override;
    double Get(const std::string& mnemonic) override;
    double Set(const std::string& mnemonic, double value) override;
    void Put(const std::string& mnemonic, double value) override;
    void Send(const std::string& line) override;
    std::optional<std::string> Query(const std::string& line) override;
    void QueryThen(const std::string& line, TAnswerThen then) override;
    bool SetCalParams(const TCalParams& p) override;
    void RequestAcquisition() override;
    void DestroySignalLayers() override;
    TInterpolAutoAdjust& InterpolatorStatistics() override;
    void ShowPhase(const std::string& label, int percent) override;
    void ShowEnd(bool ok, const std::string& text) override;
    void Close(TAutocalEnd end) override;
    void EnableStatistics(bool on) override;
    bool Interactive() override;
    int Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
            int defaultButton) override;
    void Message(const std::string& text) override;
    std::string Text(const std::string& key) override;

    // A step's readings still to come (QueryThen).
    bool AnswersAwaited() const { return !FAsks->Pending.empty(); }

private:
    TAutocalSimPlant& Plant();
    TAutocalAcquisition Acquired();
    // Takes the readings that have come and goes on with the step; true once none is left.
    bool StepAnswers();
    void DropAnswers();

    TCalibrationTier& St;
    TAutocalKind FKind;
    int FRequest;
    bool FAutoClose;
    std::unique_ptr<TAutocalChs> FChs;
    std::unique_ptr<TAutocalTBF> FTb;
    std::unique_ptr<TAutocalADC> FAdc;
    TCalParams FLastParams;
    bool FPending = false;
    bool FStepping = false;  // a step runs
    // The readings a step goes on with, in the order asked; carried by the loop while any is left.
    struct TAsk {
        std::string Line;
        TLinkExchange X;
        TAnswerThen Then;
    };
    struct TAsks {
        std::deque<TAsk> Pending;
        bool Carried = false;
    };
    std::shared_ptr<TAsks> FAsks = std::make_shared<TAsks>();
    TAutocalEnd FEnd = TAutocalEnd::None;
    std::string FLabel;
    int FPercent = 0;
    bool FEnded = false, FEndOk = false;
    std::string FEndText;
};

// A setting's value by mnemonic as the calibrations read it: the registered setting, else the calibration
// module's value held for the instrument.
double AutocalSettingValue(TCalibrationTier& st, const std::string& mnemonic);
// The real-time correction of the current sample period from the time table: only entries the table
// holds are used.
void UpdateRealTimeTimeCorrection(TCalibrationTier& st);

}  // namespace zs

#include "calibration/AutocalRun.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

#include "calibration/AdjustmentTree.h"
#include "calibration/AutocalSession.h"
#include "calibration/CalibrationTier.h"
#include "common/DialogService.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "core/CoreHooks.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "display/DisplayServices.h"
#include "display/StatusTexts.h"
#include "framework/SettingsAccess.h"
#include "framework/UndoBuffer.h"
#include "instrument/AcqPointWriter.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/CalibrationFlash.h"
#include "signal/AcqSettingsHooks.h"

namespace zs {

namespace {

// What a run changes around it and gives back when it ends.
class TRunFrame {
public:
    TRunFrame(TCalibrationTier& st, bool keepHoldoffMode) : St(st), FKeepHoldoff(keepHoldoffMode) {
        FRunState = GetRunControlState(st);
        TAutocalSession probe(st, akChannels, arqProgram, true);
        if (FKeepHoldoff) {
            FHoldoffMode = probe.Get("NOGPIB:Trig:HoffPattMd");
            probe.Set("NOGPIB:Trig:HoffPattMd", 0);
        }
        // What the run changes is taken back when it ends; a remote client's change meanwhile stays.
        FGroup.emplace(st.Undo());
        // The channel boxes would show every scale and switch the run goes through.
        HoldChannelTopZones(st, true);
        // Stop acquisition for the calibration: a running one is broken, the screens cleared.
        BreakAcquisition(st, false);
        SetRunControlStop(st);
        ClearAllScreens(st);
        st.Calibration.CalibrationRunning = true;
    }
    // After the window closed: the settings the run changed go back (its results are kept apart).
    void Restore(TAutocalSession& s) {
        if (FKeepHoldoff) s.Set("NOGPIB:Trig:HoffPattMd", FHoldoffMode);
        St.Calibration.CalibrationRunning = false;
    }
    void ReplayUndo() {
        if (FGroup) FGroup->TakeBack();
    }
    ~TRunFrame() {
        // The run's records are of its own set-up, not of the settings it gave back.
        DropChannelRecords(St);
        HoldChannelTopZones(St, false);
        SetRunControlState(St, FRunState);
    }

private:
    TCalibrationTier& St;
    bool FKeepHoldoff;
    int FRunState = rcsStop;
    double FHoldoffMode = 0;
    std::optional<TUndoGroup> FGroup;
};

TAutocalEnd ShowWindow(TCalibrationTier& st, TAutocalSession& s) {
    // A remote client's run is a command of its request line: the window's message loop would wait for
    // acquisitions that the main loop does not take while the line runs, so on the simulated instrument
    // the run steps itself through its acquisitions without the window.
    const bool windowWaits = s.Request() == arqRemote && s.Demo();
    if (st.Calibration.Hooks.RunAutocalWindow && !windowWaits) return st.Calibration.Hooks.RunAutocalWindow(s);
    s.RunHeadless();
    return s.End();
}

const char* KindName(int kind) {
    static const char* const n[] = {"Channels", "Timebase", "ADC"};
    return n[std::clamp(kind, 0, 2)];
}

void WriteReport(TCalibrationTier& st, const TAutocalSession& s, TAutocalEnd end) {
    const std::string path = AutocalReportPath(st, s.Kind());
    const int r = s.Result();
    const char* result = end == TAutocalEnd::Ok ? (r == arcWarnings ? "completed with warnings" : "complete")
                         : r == arcFailed       ? "failed"
                                                : "cancelled";
    std::string text = s.Caption() + "\r\n" + s.Report().Text() + "\r\nResult: " + result;
    if (!s.Reason().empty()) text += " (" + s.Reason() + ")";
    text += "\r\n";
    // Replaced at once; a named pipe or a device in its place is refused, never written into.
    try {
        WriteFileAtomically(path, text, "calibration report");
    } catch (const std::exception& e) {
        WriteToStderr(e.what());
        return;
    }
    st.Calibration.LastReportFile = path;
}

// The values of a module as the run left them; after the undo replay they are put back.
std::map<std::string, double> ModuleValues(TCalibrationTier& st, int module) {
    return st.Instrument.Flash.Values[static_cast<size_t>(module)];
}

void PutBack(TAutocalSession& s, TCalibrationTier& st, int module, const std::map<std::string, double>& values) {
    const std::string prefix = FlashModulePrefix(module);
    for (const auto& [key, v] : values)
        if (GetFlashValue(st, module, key) != v) s.Set(prefix + key, v);
}

// A run that did not end with OK gives back what the instrument keeps: the factory copy while the adjustment
// menu is shown, else the working copy (the read clears the matching change flag).
void ReadBackAfterRun(TCalibrationTier& st, int module) {
    ReadFlashModules(st, module, HookTrue(st.Calibration.Hooks.AdjustmentMenuShown) ? fcAdjust : fcCalibre);
}

// A run's end: a run that ended with OK and was not asked for from a panel or by a client leaves nothing to
// store (its values are the module's calibration, which the instrument holds); one asked for from a panel or
// by a client leaves what it set as changes, for the user or the client to store.
void EndOkRun(TCalibrationTier& st, TCalibrationRunWrites& own, int request, int module) {
    if (request == arqControl || request == arqRemote)
        own.KeepAsChange(module);
    else
        FlashChange(st).SetChange(module, false);
}

// The interpolator's auto-adjustment as the instrument holds it: the setting once the module was read, else
// what the instrument answers (the setting's own start value is nobody's choice and is not sent back).
double InstrumentAutoAdjust(TCalibrationTier& st, TAutocalSession& s) {
    const double setting = s.Get("Flash:TB:Interp:AutoAdjust");
    if (st.Instrument.Flash.Known[camTB] || s.Demo()) return setting;
    const auto a = s.Query("Flash:TB:Interp:AutoAdjust?");
    if (!a) return setting;
    std::string v;
    for (char c : *a)
        if (c != ' ' && c != '\r' && c != '\n') v += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (v == "ON" || v == "1") return 1;
    if (v == "OFF" || v == "0") return 0;
    return setting;
}

}  // namespace

std::string AutocalReportPath(TCalibrationTier& st, int kind) {
    return st.Core.Folders[OthersFolder] + "Autocalibration " + KindName(kind) + ".txt";
}

bool StartChannelCalibration(TCalibrationTier& st, int request, bool fromControl, bool autoClose) {
    TCalibrationRunWrites own(st);
    TAutocalSession s(st, akChannels, request, autoClose);
    s.Send("Test:COMNDADC 2");
    bool ignoreOffset = true;
    if (fromControl && !autoClose) {
        const int a = s.Ask("Channels Calibration", s.Text("ChCalibrPerform") + s.Text("DisconnectInputs"),
                            {"Calibrate Anyway", "Cancel", "OK"}, 2);
        if (a == 1 || a < 0) return false;  // Cancel, or the question closed without an answer
        ignoreOffset = a == 0;
    }
    s.MakeChannels(ignoreOffset);
    TRunFrame frame(st, true);
    // The adjustment menu's calibration voltage is the user's: off for the run, as it was afterwards.
    const double adjCalVolt = s.Get("SHADOW:AdjCalVolt");
    s.Set("SHADOW:AdjCalVolt", 0);
    const TAutocalEnd end = ShowWindow(st, s);
    for (int ch = 0; ch <= s.LastChannel(); ++ch) s.Set("SHADOW:" + AutocalChannelWord(ch) + ":CalVolt", 0);
    s.Send("Trig:Hf:Chkcomparat Off");
    const auto results = ModuleValues(st, camVertical);
    frame.ReplayUndo();
    frame.Restore(s);
    s.Set("SHADOW:AdjCalVolt", adjCalVolt);
    if (end != TAutocalEnd::Ok) {
        ReadBackAfterRun(st, camVertical);
    } else {
        PutBack(s, st, camVertical, results);
        EndOkRun(st, own, request, camVertical);
    }
    WriteReport(st, s, end);
    return end == TAutocalEnd::Ok;
}

bool WriteTimeTable(TCalibrationTier& st, IAutocalPort& port, const std::vector<double>& table, std::string& error) {
    const int count = static_cast<int>(table.size());
    if (count >= 64) {
        error = "The time table holds " + std::to_string(count) + " entries: at most 63 and its end mark fit.";
        return false;
    }
    for (int i = 0; i <= count; ++i) {
        const uint16_t code = i < count ? FineTimeCode(i, table[static_cast<size_t>(i)]) : kFineTimeEndMark;
        const std::string cmd = "Flash:TB:FineDTime" + std::to_string(i) + "? " + std::to_string(code);
        const auto answer = port.Query(cmd);
        char* end = nullptr;
        const long back = answer ? std::strtol(answer->c_str(), &end, 10) : -1;
        if (!answer || end == answer->c_str() || back != code) {
            error = "The time table was not written: entry " + std::to_string(i) + " was answered with \"" +
                    (answer ? *answer : std::string("nothing")) + "\" for " + std::to_string(code) +
                    ". The timebase module is read again.";
            ReadFlashModules(st, camTB, fcCalibre);
            return false;
        }
    }
    return true;
}

bool StartTimebaseCalibration(TCalibrationTier& st, int request, bool offerShortMode, bool autoClose) {
    TCalibrationRunWrites own(st);
    TAutocalSession s(st, akTimebase, request, autoClose);
    s.Send("Test:COMNDADC 2");
    TInterpolatorState& ip = st.Instrument.Acq.Interpolator;
    const double autoAdjust = InstrumentAutoAdjust(st, s);
    const bool autoAdjustOn = ip.AutoAdjustOn;
    s.Set("Flash:TB:Interp:AutoAdjust", 0);
    ip.AutoAdjustOn = false;
    TRunFrame frame(st, true);
    s.MakeTimebase();
    if (offerShortMode)
        s.Timebase()->SetShortModeIfOK(static_cast<int>(s.Get("Flash:TB:DacPhasing")), s.Get("Flash:TB:PhasePoint"));
    st.Calibration.TimebaseCalibrationStarted = true;
    st.Calibration.TimeCorrectionsSuppressed = true;
    ip.TimebaseCalibrationRunning = true;
    UpdateRealTimeTimeCorrection(st);
    const TAutocalEnd end = ShowWindow(st, s);
    ip.TimebaseCalibrationRunning = false;
    st.Calibration.TimeCorrectionsSuppressed = false;
    s.Set("Flash:TB:Phasing", 0);
    const auto results = ModuleValues(st, camTB);
    frame.ReplayUndo();
    frame.Restore(s);
    s.Set("Flash:TB:Interp:AutoAdjust", autoAdjust);
    ip.AutoAdjustOn = autoAdjustOn;
    const bool shortMode = s.Timebase()->GetShortModeIfOK();
    bool ok = end == TAutocalEnd::Ok;
    if (!ok) {
        ReadBackAfterRun(st, camTB);
    } else {
        PutBack(s, st, camTB, results);
        if (shortMode) {
            EndOkRun(st, own, request, camTB);
        } else {
            // The new time table is in the instrument's working copy: storing it is the closing question's.
            const TTimeTable2by& t = s.Timebase()->TimeTable();
            std::vector<double> table(t.TimTbl.begin(), t.TimTbl.begin() + std::clamp(t.StepsCount, 0, 64));
            std::string error;
            if (WriteTimeTable(st, s, table, error)) {
                st.Instrument.Flash.FineTimeTable = table;
                FlashChange(st).SetChange(camTB, true);
            } else {
                s.Message(error);
                ok = false;
            }
        }
    }
    UpdateRealTimeTimeCorrection(st);
    WriteReport(st, s, ok ? end : TAutocalEnd::Cancel);
    return ok;
}

bool StartAdcCalibration(TCalibrationTier& st, int channel, int band, bool adjustMode, bool autoClose, int mode) {
    TCalibrationRunWrites own(st);
    TAutocalSession s(st, akAdc, arqProgram, autoClose);
    const int last = s.LastChannel();
    // The coefficients the mode measures are cleared for the run; any end but OK gives them back.
    std::map<std::string, double> snapshot;
    auto reset = [&](int ch, int b, bool gains, bool offsets) {
        for (int k = 0; k < 8; ++k) {
            if (gains) {
                snapshot[BranchKey(ch, b, k, "Gain")] = s.Get(BranchKey(ch, b, k, "Gain"));
                s.Set(BranchKey(ch, b, k, "Gain"), 0);
            }
            if (offsets) {
                snapshot[BranchKey(ch, b, k, "Offset")] = s.Get(BranchKey(ch, b, k, "Offset"));
                s.Set(BranchKey(ch, b, k, "Offset"), 0);
            }
        }
    };
    TRunFrame frame(st, false);
    s.Set(AutocalChannelWord(channel) + ":Band", band);
    if (mode == aadcmGainsEverywhere) {
        for (int ch = 0; ch <= last; ++ch)
            for (int b = 0; b < 3; ++b) reset(ch, b, true, false);
    } else {
        reset(channel, band, mode == aadcmFull || mode == aadcmGain, mode == aadcmFull || mode == aadcmZero);
    }
    s.MakeAdc(channel, band, adjustMode, static_cast<TAutocalADC_Mode2>(std::clamp(mode, 0, 3)));
    TAutocalEnd end = ShowWindow(st, s);
    s.Send("Test:ComndADC 10");
    frame.ReplayUndo();
    frame.Restore(s);
    if (end == TAutocalEnd::Ok && !s.Adc()->SetResultsIntoHandlers()) {
        s.Message(s.Adc()->Reason());
        end = TAutocalEnd::Cancel;
    }
    if (end != TAutocalEnd::Ok)
        for (const auto& [key, v] : snapshot) s.Set(key, v);
    // The converter's coefficients are the adjustment menu's: what the run set is an edit to store from there.
    for (int m = camVertical; m <= camCalibrator; ++m) own.KeepAsChange(m);
    WriteReport(st, s, end);
    return end == TAutocalEnd::Ok;
}

bool RunAdcCalibrations(TCalibrationTier& st, int channel, bool adjustMode, bool autoClose, int mode) {
    TAutocalSession probe(st, akAdc, arqProgram, true);
    if (mode >= aadcmFull && mode <= aadcmZero)
        return StartAdcCalibration(st, channel, static_cast<int>(probe.Get(AutocalChannelWord(channel) + ":Band")),
                                   adjustMode, autoClose, mode);
    for (int ch = 0; ch <= probe.LastChannel(); ++ch)
        for (int b = 0; b < 3; ++b) {
            if (!((probe.ChannelsWithBand(b) >> ch) & 1)) continue;
            probe.Set(AutocalChannelWord(ch) + ":Band", b);
            if (!StartAdcCalibration(st, ch, b, adjustMode, autoClose, aadcmFull)) return false;
        }
    return true;
}

void StepRunningCalibration(TCalibrationTier& st, int kind) {
    TAutocalSession* s = st.Calibration.Running;
    if (!s || s->Kind() != kind) return;
    if (s->PostStep)
        s->PostStep();
    else
        s->Step();
}

void InstallAutocalibration(TCalibrationTier& st) {
    TCalibrationTier* p = &st;
    st.Core.Hooks.StartTimebaseCalibration = [p] { StartTimebaseCalibration(*p, arqProgram, true, true); };
    // The starts the adjustment tree's commands and the policy ask for.
    TCalibrationHooks& h = st.Calibration.Hooks;
    h.StartChannelCalibration = [p](int kind, bool fromControl, bool autoClose) {
        StartChannelCalibration(*p, kind, fromControl, autoClose);
    };
    h.StartTimebaseCalibrationRun = [p](int kind, bool offerShortMode, bool autoClose) {
        StartTimebaseCalibration(*p, kind, offerShortMode, autoClose);
    };
    h.StartAdcCalibration = [p](int item, int) {
        RunAdcCalibrations(*p, GetAdjustmentChannel(*p), true, true, std::clamp(item, 0, 3));
    };
    st.Signal.AcqHooks->Calibration.RefreshRealTimeTimeCorrection = [p] { UpdateRealTimeTimeCorrection(*p); };
    TInterpolatorState& ip = st.Instrument.Acq.Interpolator;
    // Levels the acquisition's own statistics accepted go into the timebase module's settings (written
    // through only while a timebase calibration has started, as the tree decides).
    ip.OnLevelsAccepted = [p](int low, int high) {
        SetAdjustmentValue(*p, camTB, "Interp:LowLvl", low);
        SetAdjustmentValue(*p, camTB, "Interp:HighLvl", high);
    };
    ip.ShowMeasuredAmplitude = [p](int amplitude) {
        p->Calibration.LastInterpAmplitude = amplitude;
        ShowInterpLastAmplitude(*p, amplitude);
    };
}

}  // namespace zs

#pragma once
// The adjustment parameter tree: every value of the three calibration flash modules is a setting
// ("Flash:Vertical:...", "Flash:TB:...", "Flash:Calibrat:...") kept in step with the instrument's working
// copy, with a change flag per module that decides what is stored. The module reads fill the settings
// without writing anything back; a change from anywhere else goes to the instrument at once, and what the
// instrument answers is what the setting keeps.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "calibration/CalibrationTier.h"
#include "core/TextCommands.h"
#include "instrument/CalibrationFlash.h"

namespace zs {

class TAppleHandler;

// ---- Keys -------------------------------------------------------------------------------------------
// "Brnch" + (branch + 1) + ":" (without the colon when asked).
std::string BranchKeyName(int branch, bool withColon = true);
std::string ZeroTimeChannelKey(int channel);  // "ZeroTime:Ch1"
std::string ZeroTimeTrigKey(int slot);        // slot 1..3: "ZeroTime:Trig2".."ZeroTime:Trig4"
std::string FineDTimeKey(int i);              // "FineDTime0".."FineDTime63"

// ---- Change tracking ------------------------------------------------------------------------------
// The change flags of the modules (kept in the instrument's flash state, so the module reads and stores
// clear them) and the enabling of the store commands that follows them.
class TSmFlashChange {
public:
    explicit TSmFlashChange(TCalibrationTier& st) : FSt(st) {}
    // A working or a factory change (camAll: of any module).
    bool GetChange(int module) const;
    bool GetChangeFactory(int module) const;
    // camAll sets all three, Vertical, TB, Calibrat in turn.
    void SetChange(int module, bool value);
    void SetChangeFactory(int module, bool value);
    void ClearAllChanges();

private:
    TCalibrationTier& FSt;
};
inline TSmFlashChange FlashChange(TCalibrationTier& st) { return TSmFlashChange(st); }
// The store commands' enabling made to match the flags again (after a store or a read elsewhere).
void UpdateStoreCommands(TCalibrationTier& st);

// ---- Values ---------------------------------------------------------------------------------------
// The setting of a module value (module camVertical..camCalibrator, key as after the prefix), or null.
TAppleHandler* AdjustmentHandler(const TCalibrationTier& st, int module, const std::string& key);
// The value of a module setting as a number (on/off: 0 or 1); 0 for an unknown key.
double GetAdjustmentValue(const TCalibrationTier& st, int module, const std::string& key);
// Sets a module setting from program code, as a calibration does: the module is marked changed, the
// value goes to the instrument and the instrument's answer is kept. False for an unknown key, or when the
// instrument did not take the value (the setting then keeps the instrument's value and nothing is marked).
bool SetAdjustmentValue(TCalibrationTier& st, int module, const std::string& key, double value);
// Takes the values of a module just read into its settings, without writing them through or marking.
void LoadAdjustmentSettings(TCalibrationTier& st, int module);
// Marks a module as an edit does: a factory change while the adjustment menu is shown, else a working change.
void MarkAdjustmentModuleChanged(TCalibrationTier& st, int module);

// For the life of a calibration run: the module values the run sets from program code are its working values,
// not changes, and mark no module; the end of the run decides (Wrote says which modules it set). A change
// from a panel or a client meanwhile marks its module as always.
class TCalibrationRunWrites {
public:
    explicit TCalibrationRunWrites(TCalibrationTier& st);
    ~TCalibrationRunWrites();
    TCalibrationRunWrites(const TCalibrationRunWrites&) = delete;
    TCalibrationRunWrites& operator=(const TCalibrationRunWrites&) = delete;
    bool Wrote(int module) const;
    // What the run set in the module counts as a change.
    void KeepAsChange(int module);

private:
    TCalibrationTier& FSt;
    std::array<bool, 3> FOuter;
};

// Module actions (the "CalRead", "CalWrite", "AdjWrite", "AdjRead", "SetInit" commands).
void RecallFlashModule(TCalibrationTier& st, int module);         // CalRead
void StoreFlashModule(TCalibrationTier& st, int module);          // CalWrite
void StoreFactoryFlashModule(TCalibrationTier& st, int module);   // AdjWrite
void RecallFactoryFlashModule(TCalibrationTier& st, int module);  // AdjRead
void RecallInitialFlashModule(TCalibrationTier& st, int module);  // SetInit
// After a copy of a module was loaded into the instrument's working copy only to be read (the values now
// held by st.Instrument.Flash), puts the working values `held` and, for the timebase module, the time
// table `heldFineTable` back where they differ, so that the instrument holds what the settings show and a
// later store stores it; as steps the loop may carry, each value sent once the answer before has come (a
// step never waits). True once it is over; Ok() false when an exchange failed.
class TWorkingCopyPutBack {
public:
    TWorkingCopyPutBack(TLinkState& link, int module, std::map<std::string, double> held,
                        std::vector<double> heldFineTable)
        : FModule(module), FHeld(std::move(held)), FHeldFineTable(std::move(heldFineTable)), FHold(link) {}
    bool Step(TCalibrationTier& st);
    bool Ok() const { return FOk; }

private:
    enum class TPhase : uint8_t { Begin, Values, FineTable, Done };
    bool End(bool ok);
    int FModule;
    std::map<std::string, double> FHeld;
    std::vector<double> FHeldFineTable;
    TPhase FPhase = TPhase::Begin;
    bool FOk = false;
    std::vector<TFlashKey> FKeys;
    std::vector<int> FWant;
    size_t FNext = 0;
    TLinkExchange FX;
    TStreamStartHold FHold;
};

// ---- Time corrections -----------------------------------------------------------------------------
// ZeroTime:Common + ZeroTime:Delta<Ch> + the real-time correction (+ the band's delay); 0 while the
// timebase calibration suppresses the corrections.
double GetChannelTimeCorrection(TCalibrationTier& st, int channel);
// ZeroTime:Trig<input + 1> of trigger input 1..3 (any other input throws); 0 while suppressed.
double GetTrigZeroTime(TCalibrationTier& st, int input);
std::array<double, 4> GetChannelZeroTimes(const TCalibrationTier& st);
// Splits absolute channel zero times (s) into ZeroTime:Common and the deltas. Nothing is sent during
// the split; the absolute times go to the instrument once, afterwards, when they differ from those read.
void CheckZeroTimeDeltas(TCalibrationTier& st, const std::array<double, 4>& zeroTimes);

// ---- Interpolator ---------------------------------------------------------------------------------
bool IsInterpAutoAdjustOn(const TCalibrationTier& st);
void UpdateInterpAmplitudeLabels(TCalibrationTier& st);
void ShowInterpLastAmplitude(TCalibrationTier& st, int amplitude);
// The "%d (%.2f%%)" text of ShowInterpLastAmplitude and whether it is off by more than 4 %.
std::string InterpAmplitudeText(int amplitude, int amplitude100, bool& outOfTolerance);
// Marks that a timebase calibration has started: the interpolator levels write through from now on.
void NoteTimebaseCalibrationStarted(TCalibrationTier& st);

// ---- Vertical and calibrator helpers --------------------------------------------------------------
double GetCalibratorVoltage(const TCalibrationTier& st);
int GetAdjustmentChannel(const TCalibrationTier& st);
// "SHADOW:AllChsBand" = band + 1, run as for a panel change.
void SetAllChsBandFromProgram(TCalibrationTier& st, int band);
// what: 1 gains and offsets, 2 gains, 3 offsets; for the eight branches of one channel and band.
void ResetBranchCoefficients(TCalibrationTier& st, int channel, int band, int what);
void ResetAllBranchGains(TCalibrationTier& st);
void SwitchAdjCalVoltOff(TCalibrationTier& st);
void ResetAdjCalVolt(TCalibrationTier& st);
// Applies the calibration-voltage mode with the current "SHADOW:AdjCalVolt" state.
void ApplyAdjCalVolt(TCalibrationTier& st);
// "Adjustmet changes will be lost!" when factory changes exist, access was granted and the program is
// not closing; then the factory flags are cleared.
void WarnAdjustmentChangesLost(TCalibrationTier& st);
// The main window's close query has begun, or the message loop has ended.
bool IsProgramClosing(const TCalibrationTier& st);

// ---- Registration ---------------------------------------------------------------------------------
void RegisterCalibrationCommands(TCalibrationTier& st);
void RefreshCalibrationSettings(TCalibrationTier& st);
// The coded settings' shown values: code to shown number and back (see the table in the .cpp).
double AdjustmentShownValue(const std::string& key, double code);
double AdjustmentCodeOfShown(const std::string& key, double shown);

// Installs the calibration module's services into the earlier modules' hooks.
void InstallAdjustmentTree(TCalibrationTier& st);

}  // namespace zs

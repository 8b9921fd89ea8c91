#pragma once
// The calibration flash modules: the instrument keeps its calibration in three modules (Vertical, TB,
// Calibrat), each in two copies (the user calibration "Calibre" and the factory adjustment "Adjust").
// A module is read value by value into the calibration values below and written back by telling the
// instrument to store its working values; in demo mode the same values go to and come from
// "CalibrImit.ini". A read that fails (no answer, an error value, unreadable calibration memory) keeps
// every value the module held before: nothing half-read is ever taken or sent to the instrument.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/IniFileDot.h"
#include "core/TextCommands.h"

namespace zs {

struct TInstrumentTier;

enum TCalibrModule { camVertical, camTB, camCalibrator, camAll };
enum TFlashCopy { fcCalibre, fcAdjust, fcSetInit };
enum class TFlashValueKind : uint8_t { Int, Real, OnOff };

struct TFlashKey {
    std::string Key;
    TFlashValueKind Kind = TFlashValueKind::Int;
    double Default = 0;
};

// The demo file: every read and write of one module copy goes to its section.
class TMyIniFile : public TMemIniFile_Dot {
public:
    TMyIniFile(const std::string& fileName, std::string sectionPrefix, IDialogService* dialogs = nullptr)
        : TMemIniFile_Dot(fileName, dialogs), FSectionPrefix(std::move(sectionPrefix)) {}
    const std::string& SectionPrefix() const { return FSectionPrefix; }

private:
    std::string FSectionPrefix;
};

struct TCalibrationFlashState {
    // The working values of each module, by key.
    std::array<std::map<std::string, double>, 3> Values;
    // The fine time table of the timebase module (seconds), as long as its end mark says.
    std::vector<double> FineTimeTable;
    std::array<bool, 3> Changed{};
    std::array<bool, 3> ChangedFactory{};
    // The module's values were read (from the instrument, or the demo file) at least once.
    std::array<bool, 3> Known{};
    // Why the last read or write of a module failed (empty after a success).
    std::array<std::string, 3> LastError;
};

// "Flash:Vertical:", "Flash:TB:", "Flash:Calibrat:", "Flash:All:".
std::string FlashModulePrefix(int module);
// The module as messages name it: "Vertical", "Timebase", "Calibrator".
std::string FlashModuleName(int module);
// Prefix + copy name + ":Read" or ":Write".
std::string FlashModuleCommand(int module, int copy, bool write);
// The keys of a module for the connected model, in their reading order (the fine time table apart).
std::vector<TFlashKey> FlashModuleKeys(const TInstrumentTier& st, int module);
// The demo file's section of a module copy: model name, "-", prefix and copy name.
std::string FlashDemoSection(const TInstrumentTier& st, int module, int copy);
std::string FlashDemoFilePath(const TInstrumentTier& st);

// IEEE 754 half precision.
float HalfToSingle(uint16_t code);
bool HalfIsInfOrNaN(uint16_t code);
uint16_t SingleToHalf(float value);
// The code of entry i of the fine time table: its delay in seconds as a fraction of the entry's real-time
// sample period, in half precision. The table ends with kFineTimeEndMark (it holds up to 64 codes).
inline constexpr uint16_t kFineTimeEndMark = 65535;
uint16_t FineTimeCode(int i, double seconds);

// True when the module was read; false keeps its previous values (LastError says why). The reads and
// stores below wait for each answer where they are asked for; the Then forms and the steps do not.
bool ReadFlashModule(TInstrumentTier& st, int module, int copy);
void ReadFlashModules(TInstrumentTier& st, int selector, int copy);
void ReadAllFlashModules(TInstrumentTier& st);
bool WriteFlashModule(TInstrumentTier& st, int module, int copy);
void StoreChangedFlashModules(TInstrumentTier& st, int selector, int copy);
bool AnyFlashModuleChanged(const TInstrumentTier& st);

// A module's read as steps the loop may carry: the module's status, then its values one after another,
// each asked once the answer before has come; a step never waits. It does what ReadFlashModule does.
class TFlashModuleRead {
public:
    TFlashModuleRead(TLinkState& link, int module, int copy) : FModule(module), FCopy(copy), FHold(link) {}
    // True once the read is over; Ok() then says whether the module was read.
    bool Step(TInstrumentTier& st);
    bool Ok() const { return FOk; }

private:
    enum class TPhase : uint8_t { Begin, Status, Values, FineTable, Done };
    bool Fail(TInstrumentTier& st, const std::string& why);
    bool Finish(TInstrumentTier& st);
    int FModule;
    int FCopy;
    TPhase FPhase = TPhase::Begin;
    bool FOk = false;
    std::vector<TFlashKey> FKeys;
    size_t FNext = 0;
    std::map<std::string, double> FValues;
    std::vector<double> FFineTable;
    TLinkExchange FX;
    TStreamStartHold FHold;
};

// The reads of ReadFlashModules (camAll: each module in turn) as such steps.
class TFlashModulesRead {
public:
    TFlashModulesRead(int selector, int copy);
    bool Step(TInstrumentTier& st);

private:
    int FCopy;
    int FModule;
    int FLast;
    std::optional<TFlashModuleRead> FRead;
};

// A module's store (WriteFlashModule) as a step the loop may carry; Ok() once it is over.
class TFlashModuleWrite {
public:
    TFlashModuleWrite(int module, int copy) : FModule(module), FCopy(copy) {}
    bool Step(TInstrumentTier& st);
    bool Ok() const { return FOk; }

private:
    int FModule;
    int FCopy;
    bool FStarted = false;
    bool FOk = false;
    TLinkExchange FX;
};

// The stores of StoreChangedFlashModules as such steps: each changed copy of each module in turn, its flag
// looked at when its turn comes.
class TChangedFlashModulesStore {
public:
    TChangedFlashModulesStore(int selector, int copy) : FSelector(selector), FCopy(copy) {}
    bool Step(TInstrumentTier& st);

private:
    int FSelector;
    int FCopy;
    int FTurn = 0;  // camAll: module * 2 + (0 the working copy, 1 the factory copy)
    std::optional<TFlashModuleWrite> FWrite;
};

// Reads the modules, then runs `then`: a user's or a client's read goes on with its answers as they come
// (CarryLinkWork: the client's later lines wait for it, nobody else does); where work is not carried it
// runs to its end here.
void ReadFlashModulesThen(TInstrumentTier& st, int selector, int copy, std::function<void()> then);
// Stores the changed modules as StoreChangedFlashModules, then runs `then`, carried as the read above.
void StoreChangedFlashModulesThen(TInstrumentTier& st, int selector, int copy, std::function<void()> then);

// A working value (the default of its key while none was read); setting one marks its module changed.
double GetFlashValue(const TInstrumentTier& st, int module, const std::string& key);
void SetFlashValue(TInstrumentTier& st, int module, const std::string& key, double value);
// The zero times of the model's channels, read from the instrument (0 for the others).
std::array<double, 4> ReadChannelZeroTimes(TInstrumentTier& st);

void InstallCalibrationFlash(TInstrumentTier& st);

}  // namespace zs

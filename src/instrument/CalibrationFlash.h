#pragma once
// The calibration flash modules: the instrument keeps its calibration in three modules (Vertical, TB,
// Calibrat), each in two copies (the user calibration "Calibre" and the factory adjustment "Adjust").
// A module is read value by value into the calibration values below and written back by telling the
// instrument to store its working values; in demo mode the same values go to and come from
// "CalibrImit.ini". A read that fails (no answer, an error value, unreadable calibration memory) keeps
// every value the module held before: nothing half-read is ever taken or sent to the instrument.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/IniFileDot.h"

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

// True when the module was read; false keeps its previous values (LastError says why).
bool ReadFlashModule(TInstrumentTier& st, int module, int copy);
void ReadFlashModules(TInstrumentTier& st, int selector, int copy);
void ReadAllFlashModules(TInstrumentTier& st);
bool WriteFlashModule(TInstrumentTier& st, int module, int copy);
void StoreChangedFlashModules(TInstrumentTier& st, int selector, int copy);
bool AnyFlashModuleChanged(const TInstrumentTier& st);

// A working value (the default of its key while none was read); setting one marks its module changed.
double GetFlashValue(const TInstrumentTier& st, int module, const std::string& key);
void SetFlashValue(TInstrumentTier& st, int module, const std::string& key, double value);
// The zero times of the model's channels, read from the instrument (0 for the others).
std::array<double, 4> ReadChannelZeroTimes(TInstrumentTier& st);

void InstallCalibrationFlash(TInstrumentTier& st);

}  // namespace zs

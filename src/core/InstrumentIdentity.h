#pragma once
// Who the instrument is: model, manufacturing date, serial number, software and FPGA versions and
// MAC address, read from the instrument at every start of work and after a reconnection, or for the
// simulated instrument from "DemoUnits.ini". Also the version tests that switch features on
// instrument versions, and the main window caption built from the identity.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "core/ModelTable.h"

namespace zs {

struct TCoreTier;

// A version text and what was found in it; a missing number is -1.
struct TSHW_Ver {
    std::string Name;
    std::array<int16_t, 4> VerNo{-1, -1, -1, -1};
    std::array<int16_t, 3> YMD{-1, -1, -1};
    std::string Comment;
    std::string Target;
};

using TMACAdr = std::array<uint8_t, 6>;

struct TInstrumentIdentity {
    uint8_t Model = 0;  // the program-wide model code
    uint16_t Year = 0;
    uint8_t Month = 0;
    uint16_t Day = 0;
    std::string SerNo;
    TSHW_Ver FW_Ver;
    TSHW_Ver FPGAVer;
    TMACAdr MAC_Address{};
};

// The identity and where the simulated units' file lies.
struct TIdentityState {
    TInstrumentIdentity InstrumentIdentity;
    // The model-dependent modules' copy of the model code, and its tables.
    uint8_t ModelCode = 0;
    TModelTables ModelTables = MakeModelTables(0);
    // The user's "Others" folder, installed by start-up; without it no "DemoUnits.ini" is read.
    std::function<std::string()> OthersFolder;
};

// One simulated unit's section of "DemoUnits.ini".
struct TDemoUnitInfo {
    int32_t FlashCode = 737300;
    int32_t Year = 2018;
    int32_t Month = 2;
    int32_t Day = 18;
    std::string SerNo = "Nr.00001";
};

// "Ver 4.2.2 (20 Jan 2008)": versions 4, 2, 2, -1, date 2008, 1, 20.
TSHW_Ver DefaultVersionRecord();
void SetDefaultMacAddress(TMACAdr& mac);

void ParseVersionRecord(TSHW_Ver& record);
// True when all six fields were read; the bytes not read are 255.
bool ParseMacAddress(const std::string& text, TMACAdr& mac);

// Compares the record's numbers with the given ones (at most four), most significant first.
bool IsVersionAtLeast(const TSHW_Ver& record, std::initializer_list<int> numbers);
bool IsVersionAtLeastA(const TInstrumentIdentity& id);  // software 3.1.0.0
bool IsVersionAtLeastB(const TInstrumentIdentity& id);  // software 3.4
bool IsVersionAtLeastC(const TInstrumentIdentity& id);  // software 3.4.1

// The file of the simulated units under the "Others" folder (empty without the folder).
std::string DemoUnitsFilePath(const TCoreTier& st);
// Reads a unit's section; throws std::range_error for a negative flash code or year, or a month or
// day above 255.
TDemoUnitInfo ReadDemoUnitInfo(const std::string& iniPath, const std::string& unitName);
void WriteDemoUnitInfo(const std::string& iniPath, const std::string& unitName, int32_t FlashCode, int32_t Year,
                       int32_t Month, int32_t Day, const std::string& SerNo);

// Makes model the program's model: the identity's, the instrument's and the model tables.
void AdoptModel(TCoreTier& st, uint8_t model);
// Fills the identity from the instrument (or the simulated unit "Demo"); false when the instrument
// did not answer.
bool QueryInstrumentVersions(TCoreTier& st);
// Asks the instrument its MAC address; the identity keeps its address when the answer is not one.
bool QueryInstrumentMac(TCoreTier& st);

// "   Tavik IV    " + model name + four blanks + "KRV_Oscilloscope" text + four blanks + spec line.
std::string BuildMainCaption(const TCoreTier& st);

}  // namespace zs

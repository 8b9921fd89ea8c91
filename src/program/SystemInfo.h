#pragma once
// The system information: what its window shows, the remote query "GetInfo", the window's comments
// text and the writing of the report file with its folder memory.
#include <functional>
#include <string>
#include <vector>

#include "core/SysInfoReport.h"
#include "core/TextCommands.h"

namespace zs {

struct TProgramState;

// "LAN  (IP = address)", "USB", or "Instrument not connected" with the simulated instrument.
std::string InterfaceText(const TProgramState& st);

// The fields of the system information window.
struct TSysInfoView {
    std::string Model, Options, Year, SerialNumber, FpgaVersion, FwVersion, SwVersion, Interface;
    bool ChangeModelVisible = false;  // only with the simulated instrument
};
TSysInfoView MakeSysInfoView(const TProgramState& st);

// One step of the window's temperature line, never waiting: true once it is read, with the text (empty
// while the link is in error: the window keeps the last one).
bool StepTemperatureText(TProgramState& st, TLinkExchange& x, std::string& text);

// The message of the Comments button.
std::string SysInfoCommentsText(const TProgramState& st, const std::string& programPath);

// The answer of "GetInfo" for an argument (its first matching key, compared case-insensitively).
std::string GetInfoAnswer(TProgramState& st, const std::string& argument);
// Files "GetInfo".
void RegisterGetInfoCommand(TProgramState& st);

// The general part of the report for the current instrument.
TGeneralInfo MakeGeneralInfo(const TProgramState& st);

// The report folder memory: "TS_1k-2k_InfoFileDir.ini" in the temporary folder ($TEMP, $TMPDIR or /tmp).
std::string InfoFileDirIniPath();
std::string ReadInfoFileDir();  // "%TEMP%" turned into the temporary folder
void WriteInfoFileDir(const std::string& folder);

// Writes the report to path: the coefficients are read first, the file written, and only after a
// successful write are the calibration flash modules reloaded from the instrument (which drops their
// unsaved changes). The reads go on with the instrument's answers (the window and the clients meanwhile),
// and `then` gets false with the error when the file can't be written; nothing is reloaded then.
using TReportThen = std::function<void(bool written, const std::string& error)>;
void WriteSysInfoReport(TProgramState& st, const std::string& path, TReportThen then);

// Save Info File: the warning about unsaved calibration changes, the save dialog, the report and the
// folder memory; `then` gets false when cancelled or failed (the failure is shown), once the report is done.
void SaveInfoFile(TProgramState& st, std::function<void(bool saved)> then);

}  // namespace zs

/*
 * Builds the file names for waveforms saved by the mask test and writes those files. A base name
 * without extension and a counter, both kept in the tier's mask state, are joined with an
 * extension picked by the file format index 0..2. Saving moves the counter past names already on
 * disk, while the save dialog and the remote request replace the base name and set the counter
 * back to 0.
 */
#include "integrity/MaskUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "common/NumericProcs.h"
#include "common/RegularFile.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "core/ModelTable.h"
#include "core/SaveRecall.h"
#include "display/DisplayPages.h"
#include "display/ParamLayers.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/StatusTexts.h"
#include "framework/HandlerKinds.h"
#include "framework/RootTreeSpider.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "integrity/IntegrityTier.h"
#include "integrity/MaskUnitParts.h"
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"

// Waveforms that failed the test, saved under a name that never overwrites an earlier file.

namespace zs {

namespace fs = std::filesystem;
using namespace maskunit;

namespace maskunit {

std::string FailedBaseName(const TIntegrityTier& st) {
    const TMaskState& s = MaskMS(st);
    // The folder is joined as it stands, so its string must bring its own closing separator.
    return s.FailedFileName.empty() ? st.Core.Folders[MaskTestFilesFolder] + "Noname" : s.FailedFileName;
}

// Counter 0 gives no suffix, so the first file bears the plain base name; 7 gives "-00007", and
// 123456 keeps all its digits as "-123456".
std::string CounterSuffix(int counter) {
    if (counter == 0) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "-%.5d", counter);
    return buf;
}

void SaveFailedWaveform(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    const int type = std::clamp(MaskVal(s.H.FileFormat, 0), 0, 2);
    const int source = Source(st);
    if (!IsYTSignal(source)) return;
    // An earlier file of that name (another session's) is never overwritten: the counter moves on.
    std::error_code ec;
    // With "Noname" and "Noname-00001" taken for this extension, a counter of 0 stops at 2.
    while (fs::exists(FailedBaseName(st) + CounterSuffix(s.FailedFileCounter) + kFailedExt[type], ec))
        ++s.FailedFileCounter;
    const std::string name = FailedBaseName(st) + CounterSuffix(s.FailedFileCounter);
    // Advanced before the write, so the next save starts at a new number however this one ends.
    ++s.FailedFileCounter;
    SaveWaveformToFile(st, source, name, type);
}

void AskFailedWaveformFile(TIntegrityTier& st, TAppleHandler* action) {
    TMaskState& s = MaskMS(st);
    // The dialog counts its filters from 1, the format index from 0.
    int index = MaskVal(s.H.FileFormat, 0) + 1;
    std::string name = FailedBaseName(st);
    std::string folder = fs::path(name).parent_path().string() + "/";
    if (!ExecuteSaveFileDialog(st, T(st, "SaveWaveformAs"), kFailedFilter, index, name, folder)) {
        // Cancelling clears only the bit of value 2 in the action, so 7 becomes 5.
        if (auto* c = dynamic_cast<TCheckSwApplHandler*>(action))
            c->ChangeValueFromProgram(MaskVal(s.H.Action, uint64_t{0}) & ~uint64_t{2});
        return;
    }
    const int type = std::clamp(index - 1, 0, 2);
    // Saving adds the extension itself; left in the name, it would appear twice.
    if (EndsWithNoCase(name, kFailedExt[type])) name.resize(name.size() - std::string(kFailedExt[type]).size());
    s.FailedFileName = name;
    s.FailedFileCounter = 0;
    if (s.H.FileFormat) s.H.FileFormat->ChangeValueFromProgram(type);
    st.Env().DialogService().Beep();
}
// "Mask:FileName": the name failed waveforms are saved under, a remote name resolved inside its data folder.
std::string FailedFileNameRequest(TIntegrityTier& st, const std::string& arg, bool q) {
    TMaskState& m = MaskMS(st);
    // A query reports the counter without looking at the disk, so the next save may take a higher
    // number.
    const int type = std::clamp(MaskVal(m.H.FileFormat, 0), 0, 2);
    // The answer is the name; the blank that parts it from the path in front comes only with "Header".
    if (q)
        return (st.Env().IsHeaderOn() ? " " : "") + FailedBaseName(st) + CounterSuffix(m.FailedFileCounter) +
               kFailedExt[type];
    std::string name, folder, error;
    // Failure throws before the folder, name or counter changes.
    if (!ResolveRemoteFileName(st, MaskTestFilesFolder, arg, kFailedExt[type], name, folder, error,
                               FailedBaseName(st) + CounterSuffix(m.FailedFileCounter)))
        throw std::runtime_error(error);
    st.Core.Folders[MaskTestFilesFolder] = folder;
    m.FailedFileName = name;
    m.FailedFileCounter = 0;
    return std::string();
}

}  // namespace maskunit

}  // namespace zs

#pragma once
// A program state as start-up leaves it on the simulated instrument: data folders in a temporary
// folder, the built-in language texts, every setting registered, the factory setup taken. The peer
// fixture's emulated instrument is there for switches to a LAN instrument.
#include <filesystem>
#include <string>

#include "core/InstrumentIdentity.h"
#include "core/LanguageTexts.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/TextProtocol.h"
#include "peer/PeerFixture.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/WaveformSaveRecall.h"
#include "support/TempDir.h"

namespace zs::test {

class InstrumentDialogFixture : public PeerFixture {
protected:
    InstrumentDialogFixture() {
        state.Core.Folders = MakeUserDataFolders(dir.Path() + "/data", dir.Path() + "/prog");
        CreateUserDataFolders(state.Core.Folders);
        state.Core.Language.Config.OthersFolder = state.Core.Folders[OthersFolder];
        state.Instrument.Selection.Lock.Folder = dir.Path();
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
        state.Instrument.Selection.Current = {"Demo", ""};
        DefineInterface(state, "Demo");
        QueryInstrumentVersions(state);
        SaveSetupOfKind(state, 1, false);
        state.Root().Exec("Header OFF", false);
        ini = SystemConfigurationPath(state);
    }
    std::string exec(const std::string& line) { return state.Root().Exec(line, false); }

    TempDir dir;
    std::string ini;
};

}  // namespace zs::test

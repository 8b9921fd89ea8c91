#pragma once
// A program state with the acquisition and save settings, the English texts, the histogram settings and
// the database unit, and a source filler.
#include <functional>

#include "analysis/AnalysisCommands.h"
#include "analysis/histogram/DataBase.h"
#include "analysis/histogram/HistControl.h"
#include "core/LanguageTexts.h"
#include "core/UserDataFolders.h"
#include "signal/RegisterAcqSettings.h"
#include "signal/SignalState.h"
#include "signal/WaveformSaveRecall.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/SettingsFixture.h"
#include "support/TempDir.h"

namespace zs::test {

// A source of n points, 0.1 V per division around 0 V, the record across the screen (10 divisions).
inline void FillSource(TSignalObj& o, int n, const std::function<double(int)>& f) {
    o.SetKolPointsAbs(n);
    for (int i = 0; i < n; ++i) o.SetReAbs(i, f(i));
    o.SetArgNaTchkMain(1e-12);
    o.SetFactFirstPointTime(0);
    o.SetTime_LeftScreen_Main(0);
    o.SetTimeFreq_ToDiv(n * 1e-12 / 10);
    o.SetKSecToAux(1);
    o.SetVoltNaDelenieAbs(0.1);
    o.SetMiddle_Y_Value(0);
    o.SetVerticalPosition(0);
    o.Set_Non_TDR_OsnEdinicaY("V");
    o.SetDimens_X_Auxiliary("s");
}

class HistFixture : public SettingsFixture {
protected:
    HistFixture() : home("XDG_DATA_HOME", dir.Path().c_str()) {
        env().Dialogs = &dialogs;
        state.Core.Folders = MakeUserDataFolders();
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        RegisterAcqSettings(state);
        RegisterSaveCommands(state);
        CreateHistCommands(state);
        InstallHistogramUnit(state);
        InstallDatabaseUnit(state);
        state.Core.Startup.StartupCompleted = true;
        FillSource(state.Signal.YT(Ch1), 200, [](int i) { return (i % 10) * 0.01; });
        state.Signal.SignalSources.SetEnablity(Ch1, true);
        state.Signal.SignalStatus.SetSigStatus(Ch1, ssCalculated);
    }
    TDataBaseObj& db() { return GetDatabaseObj(state); }

    TempDir dir;
    ScopedEnv home;
    FakeDialogs dialogs;
};

}  // namespace zs::test

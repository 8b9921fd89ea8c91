#pragma once
// A program state with the acquisition settings registered in their start-up order, a scripted
// dialog service, language texts, and a recorder of every sender call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"
#include "signal/RegisterAcqSettings.h"
#include "support/FakeDialogs.h"
#include "support/SettingsFixture.h"

namespace zs::test {

// Records the senders' calls as text lines ("SendTrigLevel 0 0.25").
struct SenderLog {
    std::vector<std::string> calls;
    void Install(TSettingsSenderHooks& h);
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    std::string Last(const std::string& prefix) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return *it;
        return {};
    }
    void Clear() { calls.clear(); }
};

class AcqSettingsFixture : public SettingsFixture {
protected:
    AcqSettingsFixture() {
        env().Dialogs = &dialogs;
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        RegisterAcqSettings(state);
        log.Install(state.Signal.SettingsSenders);
        undo().ClearUndoRedoObject();
    }
    // Sets the model (1 one-channel, 2 two-channel, 4 four-channel, or a model code).
    void UseModel(int code) {
        state.Core.Identity.ModelCode = static_cast<uint8_t>(code);
        SetModelTables(state);
        ConfigureForChannelCount(state);
    }
    double Num(const std::string& mnemonic) {
        double v = 0;
        EXPECT_TRUE(SettingNumberOf(mnemonic, v)) << mnemonic;
        return v;
    }
    bool SettingNumberOf(const std::string& mnemonic, double& v);

    FakeDialogs dialogs;
    SenderLog log;
};

}  // namespace zs::test

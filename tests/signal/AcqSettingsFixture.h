#pragma once
// A program state with the acquisition settings registered in their start-up order, a scripted
// dialog service, language texts, and an instrument on a connected link that records every sender call.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/RegisterAcqSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"
#include "support/FakeDialogs.h"
#include "support/SettingsFixture.h"

namespace zs::test {

// The instrument at the other end of a connected link: records the senders' command lines as the
// calls they stand for ("SendTrigLevel 0 0.25") and answers the queries. A query is answered by its
// answer in Answer(), else with the channel's own converter description ("Ch1:GetAdcInfo?"), a ready
// counter ("Freq:Ready?"), the counter's largest divider 16, or "0".
struct SenderLog {
    std::vector<std::string> calls;
    void Install(TProgramState& st);
    // The answer to one query line, read when the query comes.
    void Answer(const std::string& query, std::function<std::string()> answer) { answers[query] = std::move(answer); }
    // Called when the line comes.
    void OnLine(const std::string& line, std::function<void()> f) { onLine[line] = std::move(f); }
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

private:
    void Take(TProgramState& st, const std::string& line);
    std::map<std::string, std::function<std::string()>> answers;
    std::map<std::string, std::function<void()>> onLine;
    std::deque<std::string> pending;  // answers not read yet
    bool recalcRequested = false;     // the signals were restarted since the last line
};

class AcqSettingsFixture : public SettingsFixture {
protected:
    AcqSettingsFixture() {
        env().Dialogs = &dialogs;
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        RegisterAcqSettings(state);
        log.Install(state);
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

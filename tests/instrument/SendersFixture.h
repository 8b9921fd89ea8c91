#pragma once
// The emulated instrument with the software version it reports, the acquisition settings registered
// and the senders installed: where the command tests start. Received() gives the lines the instrument
// took since the last call.
#include <string>
#include <vector>

#include "core/InstrumentIdentity.h"
#include "core/LanguageTexts.h"
#include "instrument/SettingsSenders.h"
#include "peer/PeerFixture.h"
#include "signal/RegisterAcqSettings.h"

namespace zs::test {

using Lines = std::vector<std::string>;

class SendersFixture : public PeerFixture {
protected:
    // Over LAN to 127.0.0.n, or over the fake USB pipes.
    void StartSenders(bool lan, int n) {
        ASSERT_EQ(ConnectOver(lan, n), crConnected);
        // The software version the emulator reports (read at the start of work).
        TSHW_Ver& sw = state.Core.Identity.InstrumentIdentity.FW_Ver;
        sw.Name = "ARM5300-Version 4.2.2.6 (2021-03-15)";
        ParseVersionRecord(sw);
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        state.Env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        RegisterAcqSettings(state);
        InstallSettingsSenders(state);
    }
    // Received() counts from here.
    void MarkReceived() { mark = peer.Transcript().size(); }
    // The lines received since the last call. A query answered last means the instrument has taken
    // every line before it.
    Lines Received() {
        QueryInt(state, "Test:Sync", 0, false, true);
        Lines l;
        for (const auto& line : LinesFrom(mark))
            if (line != "Test:Sync?") l.push_back(line);
        mark = peer.Transcript().size();
        return l;
    }

    size_t mark = 0;
};

}  // namespace zs::test

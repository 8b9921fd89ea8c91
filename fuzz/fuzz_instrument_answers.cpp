// The instrument's answers: the input is what the instrument replies, one reply after another (a NUL
// byte ends each), over the LAN answer path of a linked four-channel instrument. The program asks
// for its identity, the converter information of every channel, its temperature and three typed
// queries; then each reply goes through the answer parsers on its own.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/InstrumentIdentity.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "instrument/SettingsSenders.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"

using namespace zs;

namespace {

std::vector<std::string> Replies(std::string_view input) {
    std::vector<std::string> replies;
    while (!input.empty() && replies.size() < 24) {
        const size_t end = input.find('\0');
        replies.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return replies;
}

// What a run leaves in the identity and the channels goes back to the linked instrument's state.
void ResetIdentity(TProgramState& st) {
    st.Core.Identity.InstrumentIdentity = TInstrumentIdentity{};
    AdoptModel(st, tou_H5804_05);
    st.Signal.Channels.Adc = {};
    ConfigureForChannelCount(st);
    ClearCommError(st);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LinkedProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return -1;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::TLinkedInstrument& link = fuzz::LinkedProgram();
    TProgramState& st = *link.State;
    link.Answers = Replies(input);
    link.NextAnswer = 0;

    fuzz::AsRemoteRequest([&] { QueryInstrumentVersions(st); });
    fuzz::AsRemoteRequest([&] { ReadAdcInfoOfChannels(st, true); });
    fuzz::AsRemoteRequest([&] { ReadInstrumentTemperature(st, false, true); });
    fuzz::AsRemoteRequest([&] { TryQueryInt(st, "Test:Int", 0, false, true); });
    fuzz::AsRemoteRequest([&] { TryQueryDouble(st, "Test:Real", false, true); });
    fuzz::AsRemoteRequest([&] { TryQueryOnOff(st, "Test:OnOff", false, true); });

    for (size_t i = 0; i < link.Answers.size(); ++i) {
        const std::string& reply = link.Answers[i];
        const std::string marked = MarkAnswer(reply);
        CutAnswerLine(marked);
        int32_t n = 0;
        ParseAnswerInt(reply, n);
        double x = 0;
        ParseAnswerReal(reply, x);
        TMACAdr mac{};
        ParseMacAddress(reply, mac);
        TSHW_Ver version;
        version.Name = reply;
        ParseVersionRecord(version);
        IsLinkErrorAnswer(reply);
        std::string error;
        fuzz::AsRemoteRequest([&] { ParseAdcInfoAnswer(st, static_cast<int>(i % 4), reply, error); });
    }

    // A real the program sends reads back as an answer, to its eight digits.
    if (size >= 8) {
        double x = 0;
        std::memcpy(&x, data, sizeof x);
        if (std::isfinite(x) && std::fabs(x) < 1e300) {  // no instrument value is near the end of the range
            double back = 0;
            const std::string text = FormatCommandReal(x);
            if (!ParseAnswerReal(text, back) || std::fabs(back - x) > 1e-7 * std::fabs(x))
                fuzz::Broken("the real " + text + " the program sends does not read back");
        }
    }
    ResetIdentity(st);
    return 0;
}

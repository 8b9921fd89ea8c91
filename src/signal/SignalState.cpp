/*
 * Builds and owns the signal objects, looks them up by number, and sets their defaults, names and
 * repaint statuses. The constructor makes a state usable on its own; InitSignalUnit later ties it
 * to the settings and the source tree and writes the names again. Objects and callbacks hold
 * pointers into the state, so it must stay at one address while they are in use. The status
 * functions at the end only mark signals, and the painting code reads the main status to skip
 * absent ones.
 */
#include "signal/SignalState.h"

#include <stdexcept>

#include "framework/SettingsAccess.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalTier.h"

namespace zs {

TSignalState::TSignalState() : AcqHooks(std::make_unique<TAcqSettingsHooks>()) {
    // The twelve signals are created once and reused for the whole run.
    for (int i = 0; i < kYTSignalCount; ++i) {
        // FYT owns the object, while the two other tables hold plain pointers to it for lookup as
        // a YT signal or as a general one. Each object also points at the shared SignalStatus.
        FYT[static_cast<size_t>(i)] = std::make_unique<TSignalObj>(static_cast<TSignalNameWithNone>(i));
        TSignalObj* o = FYT[static_cast<size_t>(i)].get();
        o->SetMainStatus(&SignalStatus);
        YTSignalObjects[static_cast<size_t>(i)] = o;
        SignalObjects[static_cast<size_t>(i)] = o;
    }
    FDataBase = std::make_unique<TDataBaseObj>(snDB);
    FDataBase->SetSignalFullName("Signal Database");
    FDataBase->SetMainStatus(&SignalStatus);
    SignalObjects[snDB] = FDataBase.get();
    // Both calls reach the signals through YT, so the tables must be filled first. No model hook
    // is installed yet, so LastChannelOfModel falls back to the last of all channels and every one
    // gets its defaults.
    ResetSignalsToDefaults(*this);
    InitSignalNames(*this);
}

// Env must still exist at this point if it was ever set, since it is written to here.
TSignalState::~TSignalState() {
    // The resolver installed by InitSignalUnit points into this object.
    if (Env) Env->SourceColorResolver = nullptr;
}

// Only the YT signals are accepted; the database has an object too, but it is reached through
// Signal, and asking for it here throws.
TSignalObj& TSignalState::YT(int sn) const {
    const int i = SignalTableIndex(sn);
    if (i >= kYTSignalCount) throw std::out_of_range("Signal " + std::to_string(sn) + " is not a YT signal");
    return *YTSignalObjects[static_cast<size_t>(i)];
}

TCustomSignalObj& TSignalState::Signal(int sn) const {
    TCustomSignalObj* o = SignalObjects.at(static_cast<size_t>(SignalTableIndex(sn)));
    if (!o) throw std::out_of_range("Signal " + std::to_string(sn) + " has no signal object");
    return *o;
}

// Env is set before InitSignalNames because the names are read through it. The callbacks capture
// the state and the root by reference, so both must outlive their use. Installing the two mask
// hooks sends nothing by itself; the masks go out with the next source change or update call.
void InitSignalUnit(TSignalTier& st) {
    TSignalState& s = st.Signal;
    TSettingsEnv& env = st.Env();
    TRootTreeSpider& root = st.Root();
    s.Env = &env;
    s.SignalSources.SetEnv(&env);
    s.Colors.SetEnv(&env);
    env.SourceColorResolver = [&s](uint64_t bits) { return s.Colors.ColorOfSourceBits(bits); };
    s.SignalSources.Hooks.SetDisablityOfSignalSource = [&root](uint64_t bits) {
        root.SetDisablityOfSignalSource(bits);
    };
    s.SignalSources.Hooks.SetHiddenOfSourceToSpider = [&root](uint64_t bits) { root.SetHiddenOfSourceToSpider(bits); };
    InitSignalNames(s);
}

void RegisterScreenElementColorTable(TSignalTier& st) { st.Signal.Colors.InitScreenElementColors(); }

// Covers just the model's channels; functions and memories keep their values. The step of 1e-10 s
// per point makes a 1000-point record span 1e-7 s, which the painter treats as 1e-8 s per tenth.
void ResetSignalsToDefaults(TSignalState& sg) {
    const int last = sg.SignalSources.LastChannelOfModel();
    for (int ch = 0; ch <= last && ch < kChannelCount; ++ch) {
        TSignalObj& o = sg.YT(ch);
        o.Set_Non_TDR_OsnEdinicaY("V");
        o.SetTDRTDT_Vert_Scale(tvsVAW);
        o.SetVoltNaDelenieAbs(0.2);
        o.SetMiddle_Y_Value(0);
        o.SetDimens_X_Main("s");
        o.SetDimens_X_Auxiliary("s");
        o.SetFactFirstPointTime(0);
        o.SetTime_LeftScreen_Main(0);
        o.SetArgNaTchkMain(1e-10);
        o.SetKSecToAux(1);
        // Clears the first 512 samples, so the buffer must already hold at least that many.
        std::fill_n(o.ReVAW().begin(), 512, 0.0);
    }
}

void InitSignalNames(TSignalState& sg) {
    const TSettingsEnv* env = sg.Env;
    const std::string ch = SignalText(env, "Ch"), chFull = SignalText(env, "Channel_");
    const std::string fn = SignalText(env, "Fn"), function = SignalText(env, "Function");
    const std::string mn = SignalText(env, "Mn"), memory = SignalText(env, "MemoryZona");
    for (int i = 0; i < kChannelCount; ++i) {
        const std::string digit = std::to_string(ChannelNumber(i));
        sg.SignalNames[static_cast<size_t>(i)] = ch + digit;
        sg.YT(i).SetSignalFullName(chFull + digit);
    }
    // The loop counts from 1 to match the numbers shown, hence the - 1 in each index: i = 1 lands
    // on snF1 and snM1. The short texts go to FormatTextWithInt unchanged, while the full names
    // get " %d" added for the number.
    for (int i = 1; i <= 4; ++i) {
        sg.SignalNames[static_cast<size_t>(snF1 + i - 1)] = FormatTextWithInt(fn, i);
        sg.YT(snF1 + i - 1).SetSignalFullName(FormatTextWithInt(function + " %d", i));
        sg.SignalNames[static_cast<size_t>(snM1 + i - 1)] = FormatTextWithInt(mn, i);
        sg.YT(snM1 + i - 1).SetSignalFullName(FormatTextWithInt(memory + " %d", i));
    }
    sg.SignalNames[snXY] = "X/Y";
    sg.SignalNames[snDB] = "DB";
    sg.SignalNames[snHist] = SignalText(env, "Histogram");
    sg.SignalNames[snConst] = SignalText(env, "Constant");
}

void CopySignalEtiketkaBetween(TSignalState& sg, int a, int b) { sg.YT(a).CopySignalEtiketkaIntoMe(sg.YT(b)); }

// The signal b is copied into a, so a is the one overwritten.
void CopySignalBetween(TSignalState& sg, int a, int b) { sg.YT(a).CopySignalIntoMe(sg.YT(b)); }

// Marks the main status and every screen set, whereas the two functions below touch a single
// screen and leave the main status alone. An absent signal isn't filtered out here.
void SetMustRepaintEverywhere(TSignalState& sg, int sn) {
    sg.SignalStatus.SetSigStatus(sn, ssMustRepainting);
    for (auto& set : sg.ScreenSignalStatusSets) set.SetSigStatus(sn, ssMustRepainting);
}

void SetAllMustRepaintOnScreen(TSignalState& sg, int n) { sg.ScreenSignalStatus(n).SetMustRepaintingStatus(); }

void SetMustRepaintOnScreen(TSignalState& sg, int sn, int n) {
    sg.ScreenSignalStatus(n).SetSigStatus(sn, ssMustRepainting);
}

// Changes the main status of the YT signals only; the database and the per-screen sets keep
// theirs.
void SetAllSignalsAbsent(TSignalState& sg) {
    for (int i = 0; i < kYTSignalCount; ++i) sg.SignalStatus.SetSigStatus(i, ssIsAbsent);
}

}  // namespace zs

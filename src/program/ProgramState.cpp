#include "program/ProgramState.h"

#include "instrument/AcquisitionBreak.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/LinkCommands.h"
#include "instrument/TextProtocol.h"
#include "program/AfterAcquisition.h"
#include "program/MainWindowLogic.h"
#include "signal/AcqSettingsHooks.h"

namespace zs {

namespace {

// The calls a module makes into a module built on top of it. They go through hooks declared beside
// the caller; these are wired here, when the state is made, so that every part of the program (and
// every test) finds them in place. Hooks that depend on what start-up sets up are installed by
// InstallModuleHooks.
void WireModules(TProgramState& st) {
    TProgramState* p = &st;

    // The instrument link under the text commands of every module.
    TLinkState& link = st.Core.Link;
    link.SendCommand = [p](const std::string& text, bool keepSeries) {
        return SendCommandOverLink(*p, text, keepSeries);
    };
    link.ReadAnswer = [p](bool interactive) { return ReadAnswerOverLink(*p, interactive); };
    link.BeginExchange = [p](const std::string& text, bool keepSeries) {
        return BeginExchangeOverLink(*p, text, keepSeries);
    };
    link.PollExchange = [p](uint64_t id, std::string& marked) { return PollExchangeOverLink(*p, id, marked); };
    link.EndExchange = [p](uint64_t id, bool mustBeInteger) { EndExchangeOverLink(*p, id, mustBeInteger); };
    link.AnswerAwaited = [p] { return AnswerAwaitedOverLink(*p); };
    link.AwaitAnswers = [p] { AwaitExchangeOverLink(*p); };
    st.Core.Hooks.BreakAcquisition = [p](bool restart) { BreakAcquisition(*p, restart); };
    // The settings' instrument commands go out as text lines over that link.
    InstallLinkCommands(st);

    // Save and recall: the setups are named after the instrument; a recall updates the source handlers.
    TSaveRecallHooks& sr = st.Core.SaveRecall.Hooks;
    sr.InstrumentLabel = [p] { return GetInstrumentLabel(*p); };
    sr.UpdateSourceHandlers = [p] { p->Signal.SignalSources.UpdateEnablitiOfSourcesHandlers_Set_TB_Smart(); };

    // The acquisition settings ask the link.
    TAcqSettingsHooks& acq = *st.Signal.AcqHooks;
    acq.Link.IsAcqStreaming = [p] { return p->Instrument.AcqStreamingFlag; };
    acq.Link.IsCdrInstalled = [p] { return IsCdrInstalled(*p); };

    // A switch of instrument during work stops and starts work with the unit.
    TInstrumentSelectionState& sel = st.Instrument.Selection;
    sel.StartWorkWithCurrentUnit = [p] { return StartWorkWithCurrentUnit(*p); };
    sel.StopWorkWithCurrentUnit = [p] { StoptWorkWithCurrentUnit(*p); };

    // The end of an acquisition: the instrument's own stages; start-up adds the modules'.
    InstallAfterAcquisitionStages(st, false);
}

}  // namespace

TProgramState::TProgramState() { WireModules(*this); }

}  // namespace zs

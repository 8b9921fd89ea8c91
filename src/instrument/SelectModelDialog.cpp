/*
 * Offers the simulated models and carries out a change of the one the next start uses. The
 * constructor fills two parallel lists, FModels and FItems, and makes the first choice; Choose
 * then decides whether there is a change to make. Ok and RestartNow act only on such a change, and
 * both reach ApplyNextRunModel through a wrapper that turns exceptions into messages.
 */
#include "instrument/SelectModelDialog.h"

#include <stdexcept>

#include "common/DialogService.h"
#include "core/InstrumentIdentity.h"
#include "core/MainWindowState.h"
#include "core/ModelTable.h"
#include "core/SaveRecall.h"
#include "instrument/InstrumentTier.h"

namespace zs {

namespace {

// False tells RestartNow to stop before it starts a copy or closes the window.
bool ApplyShowingErrors(TInstrumentTier& st, int model) {
    try {
        ApplyNextRunModel(st, model);
        return true;
    } catch (const std::exception& e) {
        st.Env().DialogService().ShowMessage(e.what());
        return false;
    }
}

}  // namespace

TSelectModelDialog::TSelectModelDialog(TInstrumentTier& st) : FState(st) {
    const int current = st.Core.Identity.ModelCode;
    const int next = st.Instrument.Selection.NextRunModel;
    for (int code = tou_TS4044; code <= tou_TS5145; ++code) {
        std::string name = GetModelNameStr(code, false, &st.Env().DialogService());
        if (code == current) name += st.Env().Text("_Current");
        if (code == next) name += st.Env().Text("_Next Run");
        FModels.push_back(code);
        FItems.push_back(name);
    }
    // NextRunModel is 0 while no choice is pending; the current model is then the one chosen.
    Choose(SelectableModelIndex(next != 0 ? next : current));
}

void TSelectModelDialog::Choose(int i) {
    if (i < 0 || i >= static_cast<int>(FModels.size())) return;
    FIndex = i;
    // A pending choice is what the next start uses; choosing it again changes nothing.
    const int next = FState.Instrument.Selection.NextRunModel;
    // With model A current and B pending, choosing A counts as a change and choosing B does not.
    const int effective = next != 0 ? next : FState.Core.Identity.ModelCode;
    FChangePending = ChosenModel() != effective;
}

bool TSelectModelDialog::Ok() { return FChangePending && ApplyShowingErrors(FState, ChosenModel()); }

bool TSelectModelDialog::RestartNow() {
    if (!FChangePending || !ApplyShowingErrors(FState, ChosenModel())) return false;
    if (FState.Instrument.Selection.StartProgramCopy) FState.Instrument.Selection.StartProgramCopy();
    if (FState.Core.MainWindow.Hooks.RequestClose) FState.Core.MainWindow.Hooks.RequestClose();
    return true;
}

void ApplyNextRunModel(TInstrumentTier& st, int model) {
    TInstrumentIdentity& id = st.Core.Identity.InstrumentIdentity;
    // The previous model comes back however the recall ends.
    struct TRestore {
        TInstrumentTier& st;
        uint8_t identityModel, modelCode;
        uint16_t year;
        ~TRestore() {
            st.Core.Identity.InstrumentIdentity.Model = identityModel;
            st.Core.Identity.InstrumentIdentity.Year = year;
            st.Core.Identity.ModelCode = modelCode;
            SetModelTables(st);
        }
    } restore{st, id.Model, st.Core.Identity.ModelCode, id.Year};
    // The old values are already held in restore. Since id is a reference, the year written below
    // is the one in force after this call.
    AdoptModel(st, static_cast<uint8_t>(model));
    if (st.Core.Link.CurrentInterface.IsDemo()) {
        const std::string path = DemoUnitsFilePath(st);
        if (!path.empty())
            WriteDemoUnitInfo(path, "Demo", ModelToModelFlashCode(model, &st.Env().DialogService()), id.Year, id.Month,
                              id.Day, id.SerNo);
    }
    // Set after the file is written, so a write that throws leaves the earlier choice in place.
    st.Instrument.Selection.NextRunModel = model;
    // Runs before restore goes out of scope, so the recall still sees the new model.
    RecallSetup(st, rmFactory);
}

}  // namespace zs

/*
 * Brings a new mask shape into force, whatever it comes from, and keeps the screen layer and the
 * test switches in step with it. The builders share one path: the shape is made in a local
 * TMaskShape, DestroyMask clears the old mask, AssignShape stores the new one, and
 * MakeImageAndLayer and LayOutMaskPage follow. A source that cannot be read or built therefore
 * leaves the current mask alone. All state sits in the TMaskState got from MaskMS. The edit mode
 * frees the image on entry, and leaving it builds a new one if polygons remain.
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

// Building the current mask (standard, user file, auto or edited), its image and its layer on the screen.

namespace zs {

namespace fs = std::filesystem;
using namespace maskunit;

// Testing, RunUntil and Action need an image, a source other than the database and the mask test
// switched on, while saving needs only the image. The handlers are checked for null because they
// are set only during registration.
void UpdateMaskTestSwitchers(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    const bool on = s.Image && Source(st) != snDB && TestOn(st);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{s.H.Testing, s.H.RunUntil, s.H.Action})
        if (a) a->SetDisabled(!on);
    if (s.H.SaveUser) s.H.SaveUser->SetDisabled(!s.Image);
    UpdateCountEditors(st);
    UpdateFailedFileSettings(st);
}

void UpdateMaskLayer(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    if (TestOn(st)) {
        if (s.Current.FEditindMode) return DisplayEditMask(st);
        TScopeCRT* p = Panel(st);
        const int src = LayerSource(st);
        // An existing layer is kept as it is, so repeated calls cost little. Whoever changes the
        // source or the image must remove the old layer first, or the new one is never painted.
        if (!s.Image || !p || src < 0 || p->MaskSlotLayer()) return;
        const TBusyWindow busy(st.Core.MainWindow);
        auto* l = dynamic_cast<TMaskLayer*>(p->GetMaskSlotLayer(src, [](TDisplayEnv* env, int w, int h, bool xy) {
            return std::make_unique<TMaskLayer>(env, "MaskLayer", w, h, lrMask, xy);
        }));
        if (l) l->PaintMaskObject(s.Image.get());
        // A freshly painted layer makes MaskTestOnDatabase run its test again.
        s.Image->SetDataBaseMaskTestRealized(false);
        ShowTopText(st);
        UpdateMaskTestSwitchers(st);
    } else if (s.Current.FEditindMode) {
        // An edit cannot outlive the mask test: the Editing switch itself is turned off, so that
        // the control and the mode stay in agreement.
        if (s.H.Editing) s.H.Editing->ChangeValueFromProgram(false);
    } else {
        RemoveMaskLayer(st);
    }
}

// Testing is switched off before the image it tests against is freed. The current mask then
// returns to its initial values, so a caller must read what it still needs from it beforehand.
void DestroyMask(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    if (s.H.Testing && MaskVal(s.H.Testing, false)) s.H.Testing->ChangeValueFromProgram(false);
    FreeImage(st);
    if (TScopeCRT* p = Panel(st)) p->DestroyMaskEditLayer();
    s.Current.SetInitValueOfCurrentMask();
    ShowTopText(st);
}

// Only a real change of mode does any work; a repeated call just refreshes the edit commands.
void SetEditingMode(TIntegrityTier& st, bool on) {
    TMaskState& s = MaskMS(st);
    TCurrentMask& m = s.Current;
    if (on && !m.FEditindMode) {
        m.FEditindMode = true;
        FreeImage(st);
        m.FSelectedPoly = m.FSelectedVertex = -1;
        m.FEnteringPolygonMode = m.FEnteringPolygonBegin = false;
        DisplayEditMask(st);
    } else if (!on && m.FEditindMode) {
        // Must come before the polygon count is read below, so that a polygon still being entered
        // is settled first.
        m.CheckAndCloseOrDeleteLastEnteringPolygon();
        m.FEditindMode = false;
        if (TScopeCRT* p = Panel(st)) p->DestroyMaskEditLayer();
        if (m.FQuantityOfPolyGons > 0) MakeImageAndLayer(st);
    }
    RefreshEditCommands(st);
}

bool LoadFromFileAndDrawStandardMask(TIntegrityTier& st, int Std, int Msk) {
    TMaskState& s = MaskMS(st);
    const TMaskRecord* r = s.Masks.Record(Msk);
    const std::string dir = s.Standards.GetStdMaskDir(Std);
    if (!r || dir.empty()) return false;
    const std::string path = dir + r->FMaskFileName;
    TMaskShape shape;
    std::string error;
    const int margins = s.Current.FMaskMargins;
    // The file is read into a shape of its own: a damaged file leaves the current mask as it was.
    if (!BuildStandardMask(path, *r, margins, shape, error)) {
        if (!error.empty()) Message(st, Damaged(st, path));
        return false;
    }
    DestroyMask(st);
    // The indices travel with the shape, and the margin controls later compare them with the two
    // lists to see whether the selected mask is the one in force.
    shape.FStandardIndex = Std;
    shape.FMskIndex = Msk;
    s.Current.AssignShape(shape);
    SetScalesOfChannelsForCurrentMask(st);
    MakeImageAndLayer(st);
    LayOutMaskPage(st);
    return true;
}

// With why given, the reason goes to the caller and no dialog opens; with null, the user gets a
// message instead.
bool LoadUserMask(TIntegrityTier& st, const std::string& fname, std::string* why) {
    TMaskState& s = MaskMS(st);
    TMaskShape shape;
    std::string error;
    // What cannot be read as a file is named for what it is, not as a damaged mask.
    TFileReadProblem unread;
    if (!OpenRegularFileForReading(fname, &unread).IsOpen()) {
        if (why)
            *why = "cannot load the user mask " + fname + ": " + unread.Reason;
        else
            Message(st, FormatTextWithString(T(st, "File___NotFound"), fname) + ": " + unread.Reason);
        return false;
    }
    if (!BuildUserMask(fname, shape, error)) {
        if (why)
            *why = Damaged(st, fname);
        else if (!error.empty())
            Message(st, Damaged(st, fname));
        return false;
    }
    // The undo step is taken once the file has proved readable and while the old mask still
    // exists.
    RecordUndo(st);
    DestroyMask(st);
    s.Current.AssignShape(shape);
    MakeImageAndLayer(st);
    LayOutMaskPage(st);
    return true;
}

bool StoreCurrentMaskAsUser(TIntegrityTier& st, const std::string& fname, std::string* why) {
    TMaskState& s = MaskMS(st);
    const int src = s.Current.FMask_MasterSignal;
    double vdiv = 0, off = 0;
    // An index from Ch1 to snCh4 becomes a channel number, so index 2 reads "Ch3:Scale". Other
    // sources take the scale and offset of channel 1.
    const int ch = src >= Ch1 && src <= snCh4 ? src + 1 : 1;
    SettingNumber(&st.Env(), "Ch" + std::to_string(ch) + ":Scale", vdiv);
    SettingNumber(&st.Env(), "Ch" + std::to_string(ch) + ":Offset", off);
    try {
        WriteFileReplacing(st, fname, UserMaskFileText(s.Current, GetTimeScaleValue(st), vdiv, off), "user mask");
    } catch (const std::exception& e) {
        const std::string text = T(st, "DontCreateFile") + fname + ": " + WriteFailureReason(e);
        if (why)
            *why = text;
        else
            Message(st, text);
        return false;
    }
    FillMaskStandardsList(st);
    return true;
}

void CreateAutoMask(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    const int src = MaskVal(s.H.AutoSource, 0);
    if (!IsYTSignal(src)) throw std::out_of_range("auto-mask source out of Ch1..M4");
    // A division is 128 units high and 400 wide: the initial 0.25 gives dy = 32 and 0.2 gives dx =
    // 80.
    const int dy = NearestInt(MaskVal(s.H.AutoDeltay, 0.25) * 128), dx = NearestInt(MaskVal(s.H.AutoDeltaX, 0.2) * 400);
    const TSignalObj& o = st.Signal.YT(src);
    // The scan ends at the right screen edge (4000) or at the last point, whichever is first.
    // Without points last is -1 and the loop does not run.
    const int last = std::min(NearestInt(o.GetPointOfSignal_for_X_Quantum(4000)), o.KolPointsZoom() - 1);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= last; ++i) {
        const double v = o.GetZoomPointValue(i);
        if (v == NoPointValue) continue;
        pts.emplace_back(o.GetX_Quantum_for_PointOfSignal(i), o.Get_Y_MarkerOfVoltZoom(v));
    }
    std::vector<int> w;
    // Failure here leaves the old mask untouched.
    if (!AutoMaskColumns(pts, w)) {
        Message(st, "No waveform points on the screen to build the auto mask from");
        return;
    }
    TMaskShape shape;
    BuildAutoMask(w, dx, dy, shape);
    s.Current.MarkMaskAsUser();
    DestroyMask(st);
    s.Current.AssignShape(shape);
    MakeImageAndLayer(st);
    LayOutMaskPage(st);
}

void FillMaskStandardsList(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    const bool any = s.Standards.FillList(st.Core.Folders[StandardMasksFolder], Bandwidth(st));
    RefillStandardItems(st);
    if (any) OnStandardSelected(st);
}

void RecallUserMask(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    int index = 1;
    std::string name = s.UserMaskFileName.empty() ? std::string() : s.UserMaskFileName + ".zcm";
    if (!ExecuteOpenFileDialog(st, T(st, "RecallMask"), kMaskFilter, index, name, st.Core.Folders[UserMasksFolder]))
        return;
    // The name is kept bare because the extension is added on use: "eye.zcm" is stored as "eye".
    if (EndsWithNoCase(name, ".zcm")) name.resize(name.size() - 4);
    s.UserMaskFileName = name;
    // UpdateMaskLayer shows a mask only while this is on.
    if (s.H.TestOn) s.H.TestOn->ChangeValueFromProgram(true);
    LoadUserMask(st, name + ".zcm");
    if (s.H.CreateAs) s.H.CreateAs->ChangeValueFromProgram(mcaEdit);
    ShowTopText(st);
}

void SaveUserMaskAs(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    if (!s.Image) return;  // as "Save User Mask": only while a mask is in force
    int index = 1;
    std::string name = s.UserMaskFileName.empty() ? std::string("Noname") : s.UserMaskFileName;
    if (!ExecuteSaveFileDialog(st, T(st, "SaveMaskAs"), kMaskFilter, index, name, st.Core.Folders[UserMasksFolder]))
        return;
    if (EndsWithNoCase(name, ".zcm")) name.resize(name.size() - 4);
    s.UserMaskFileName = name;
    StoreCurrentMaskAsUser(st, name + ".zcm");
}

}  // namespace zs

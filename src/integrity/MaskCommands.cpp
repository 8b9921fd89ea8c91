/*
 * Connects the mask unit to its users: the settings tree through registered handlers, and
 * acquisition, signals and display through hooks. The handler pointers are stored in the H part of
 * the mask state, where the callbacks look up each other's values. Callbacks and hooks hold the
 * address of the tier and fetch the state when they run, so the tier must outlive them. Handlers
 * that replace the mask record an undo step first and then go through DestroyMask and the
 * builders. Some reactions also depend on whether a change came from the program, a control or a
 * remote client.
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

// The "Mask:" settings and NOGPIB:Mask:CurrentMask, and the installation of the unit's hooks.

namespace zs {

namespace fs = std::filesystem;
using namespace maskunit;

// Runs the reactions to the settings again without setting new values itself. The standard items
// are refilled before the selected standard is handled, the same order as in
// FillMaskStandardsList, so that the selection is judged against the current list.
void RefreshMaskSettings(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    OnTestOn(st);
    OnCreateAs(st);
    RefillStandardItems(st);
    OnStandardSelected(st);
    RefreshEditCommands(st);
    UpdateMaskTestSwitchers(st);
    UpdateCountEditors(st);
    UpdateFailedFileSettings(st);
    ColourMaskEditors(st);
    ApplyAutoDeltaUnits(st);
    (void)s;
}

namespace {

// The mask on the screen in a setup: written as its shape, read back by rebuilding it (a bad text changes
// nothing).
void CurrentMaskSetupText(TIntegrityTier& st, std::string& text, bool write) {
    TMaskState& s = MaskMS(st);
    // Reading the setup out has no side effects.
    if (!write) {
        text = MaskSetupText(s.Current);
        return;
    }
    TMaskShape shape;
    std::string error;
    // A bad text is refused before anything changes.
    if (!ReadMaskSetupText(UnquotedArgument(text), shape, error)) throw std::invalid_argument(error);
    // Cleared before Editing is switched off below, so that leaving the edit mode finds no polygon
    // marked as being entered.
    s.Current.FEnteringPolygonMode = s.Current.FEnteringPolygonBegin = false;
    // The undo data must be taken here, while the old mask is still whole; after DestroyMask there
    // would be nothing left to keep.
    if (s.H.CurrentMask) s.H.CurrentMask->UpdateUndo(true);
    // The flag is up only while the old mask is taken down and the new shape is assigned. It is
    // down again before the image is built and the list boxes are set.
    s.ReadingSetup = true;
    if (s.H.Editing && MaskVal(s.H.Editing, false)) s.H.Editing->ChangeValueFromProgram(false);
    DestroyMask(st);
    // Switched off before the two list indices change below, so that their reactions find it off
    // and the shape from the setup is the one that counts.
    if (s.H.BuildImmediate && MaskVal(s.H.BuildImmediate, false)) s.H.BuildImmediate->ChangeValueFromProgram(false);
    s.Current.AssignShape(shape);
    s.ReadingSetup = false;
    // A setup holding an empty mask is valid: the old mask goes and no image takes its place.
    if (s.Current.FQuantityOfPolyGons > 0) MakeImageAndLayer(st);
    // The lists follow a standard mask and are left alone for other kinds. The standard is set
    // before the mask, because its reaction works on the mask choice too; the mask index is
    // compared afterwards and so has the last word. An index that already matches is not set
    // again, which spares its reaction.
    if (s.Current.StandardMaskAtTheScreen()) {
        if (s.H.StdIndex && s.H.StdIndex->GetValueForProgram() != shape.FStandardIndex)
            s.H.StdIndex->ChangeValueFromProgram(shape.FStandardIndex);
        if (s.H.MaskIndex && s.H.MaskIndex->GetValueForProgram() != shape.FMskIndex)
            s.H.MaskIndex->ChangeValueFromProgram(shape.FMskIndex);
    }
    LayOutMaskPage(st);
    ShowTopText(st);
}

}  // namespace

// One callback serves both directions, with its last argument telling a write from a read. The
// handler is kept so that a write can update its undo data.
void RegisterCurrentMaskHandler(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    MaskMS(st).H.CurrentMask = st.Root().AddComplexObjectHandler(
        "NOGPIB:Mask:CurrentMask", [p](std::string& text, bool, bool write) { CurrentMaskSetupText(*p, text, write); });
}

// Registers the handlers first and runs the dependent reactions once at the end, when all the
// pointers they may need are set. A callback may refer to a handler registered further down, as
// MarginsOn does to MarginsVal, which is why such pointers are tested before use.
void RegisterMaskCommands(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    TMaskHandlers& h = s.H;
    TRootTreeSpider& root = st.Root();
    TIntegrityTier* p = &st;
    InstallEditView(st);

    // A query answers the full path after a leading space. A new name is resolved first, and
    // folder and name change together only if that succeeds; nothing is loaded or saved until
    // LoadUser or SaveUser is run.
    root.AddGpibStringHandler(
        "Mask:MaskFile",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
            TMaskState& m = MaskMS(*p);
            if (q) return " " + UserMaskPath(*p);
            std::string name, folder, error;
            if (!ResolveRemoteFileName(*p, UserMasksFolder, arg, ".zcm", name, folder, error,
                                       WithoutExt(UserMaskPath(*p), ".zcm")))
                throw std::runtime_error(error);
            p->Core.Folders[UserMasksFolder] = folder;
            m.UserMaskFileName = name;
            return std::string();
        },
        0);
    // A remote client may not overwrite an existing file and has to choose another name, while a
    // local command replaces it. The existence check uses the error-code form, so a file system
    // error does not throw and counts as "not there".
    h.SaveUser = root.AddSideMenuCommand("Mask:SaveUser", [p](TAppleHandler* a) {
        TMaskState& m = MaskMS(*p);
        const std::string path = UserMaskPath(*p);
        std::error_code ec;
        if (MaskFromRemote(a) && fs::exists(path, ec))
            throw std::runtime_error("the user mask " + path + " exists already; name another file (Mask:MaskFile)");
        if (!m.Image) throw std::runtime_error("no mask to save");
        // A remote client gets the reason in its answer; no dialog waits on the program's screen.
        std::string why;
        if (!StoreCurrentMaskAsUser(*p, path, &why)) {
            if (MaskFromRemote(a)) throw std::runtime_error(why);
            Message(*p, why);
        }
    });
    // A missing file gets a message of its own before loading is tried. Every failure leaves as an
    // exception and none as a dialog, because LoadUserMask is given a string for the reason.
    h.LoadUser = root.AddSideMenuCommand("Mask:LoadUser", [p](TAppleHandler*) {
        const std::string path = UserMaskPath(*p);
        std::error_code ec;
        if (!fs::exists(path, ec)) throw std::runtime_error("no user mask file " + path);
        std::string why;
        if (!LoadUserMask(*p, path, &why)) throw std::runtime_error(why);
    });
    h.TestOn = root.AddOnOffCommand("Mask:TestOn", false, nullptr, [p](TAppleHandler*) { OnTestOn(*p); });
    // Items 0 to 7 and the database are selectable: the first mask clears the low eight bits of
    // the disabled set, the second the bit of snDB.
    h.CompareWith = root.AddSourceListBoxHandler(
        "Mask:CompareWith", {.InitVal = Ch1,
                             .DisabledItems = ~uint64_t{0} & ~((uint64_t{1} << 8) - 1) & ~(uint64_t{1} << snDB),
                             .AfterChange =
                                 [p](TAppleHandler*) {
                                     TMaskState& m = MaskMS(*p);
                                     const int src = Source(*p);
                                     // A new source needs its layers taken down before
                                     // UpdateMaskLayer is called, since that function keeps any
                                     // layer it finds. Choosing the same source again leaves the
                                     // layers in place but still clears the counters below.
                                     if (m.Current.FMask_MasterSignal != src) {
                                         RemoveMaskLayer(*p);
                                         if (TScopeCRT* c = Panel(*p)) c->DestroyMaskEditLayer();
                                         m.Current.FMask_MasterSignal = src;
                                         UpdateMaskLayer(*p);
                                     }
                                     LayOutMaskPage(*p);
                                     ClearMaskTestCounters(*p);
                                     // The earlier database result no longer counts after a
                                     // selection, so the next MaskTestOnDatabase may test again.
                                     if (m.Image) m.Image->SetDataBaseMaskTestRealized(false);
                                     UpdateMaskTestSwitchers(*p);
                                     ColourMaskEditors(*p);
                                 },
                             .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                             .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                             .ItemMnemonics = kMaskSourceItems});
    // Switching either way breaks the running acquisition, so that no sweep is counted half under
    // the old state. The counters are cleared only when a test starts, and the figures of a
    // stopped test therefore stay readable.
    h.Testing = root.AddOnOffCommand("Mask:Testing", false, nullptr, [p](TAppleHandler*) {
        CallHook(p->Core.Hooks.BreakAcquisition, true);
        if (TestOn(*p) && Testing(*p)) {
            ClearMaskTestCounters(*p);
            LayOutMaskPage(*p);
        }
    });
    // The undo step precedes the destruction it must be able to reverse. BuildImmediate is
    // switched off as well, so the setting does not stay on with no mask in force.
    h.EraseMask = root.AddSideMenuCommand("Mask:EraseMask", [p](TAppleHandler*) {
        RecordUndo(*p);
        DestroyMask(*p);
        if (MaskMS(*p).H.BuildImmediate) MaskMS(*p).H.BuildImmediate->ChangeValueFromProgram(false);
    });
    // There is no mask to erase at registration.
    h.EraseMask->SetDisabled(true);
    h.RunUntil =
        root.AddRadioSwCommand("Mask:RunUntil", {.AfterChange = [p](TAppleHandler*) { UpdateCountEditors(*p); },
                                                 .ItemMnemonics = "StopBtn,FailedWfms,FailedSmpls,Wfms,Samples"});
    // The four counts share one range, 1 to 1000000. The minimum of 1 means a limit of zero, which
    // would be reached before anything was tested, cannot be entered.
    auto count = [&](const char* name, const char* unit) {
        return root.AddIntNewEditSwCommand(
            name,
            {.InitVal = 1, .FineStep = 1, .CoarseStep = 25, .Max = 1000000, .Mid = 1000, .Min = 1, .Dimension = unit});
    };
    h.FailWfms = count("Mask:FailWfms", "Wfm");
    h.FailSmpls = count("Mask:FailSmpls", "Smpl");
    h.NWfms = count("Mask:NWfms", "Wfm");
    h.NSamples = count("Mask:NSamples", "Smpl");
    h.Action = root.AddCheckSwCommand("Mask:Action", {.AfterChange =
                                                          [p](TAppleHandler* a) {
                                                              TMaskState& m = MaskMS(*p);
                                                              // The value is a bit set in item order: Beep is 1
                                                              // and Save is 2, so 3 means both. The file name is
                                                              // asked for only when the change came from a
                                                              // control, which keeps remote and program changes
                                                              // from opening a dialog.
                                                              const bool save =
                                                                  (MaskVal(m.H.Action, uint64_t{0}) & 2u) != 0;
                                                              if (save && MaskFromControl(a))
                                                                  AskFailedWaveformFile(*p, a);
                                                              UpdateFailedFileSettings(*p);
                                                          },
                                                      .ItemMnemonics = "Beep,Save"});
    h.CreateAs = root.AddRadioSwCommand(
        "Mask:CreateAs", {.AfterChange = [p](TAppleHandler*) { OnCreateAs(*p); }, .ItemMnemonics = "Std,Auto,Edit"});
    h.FileFormat = root.AddRadioSwCommand("Mask:FileFormat", {.ItemMnemonics = "Binary,Verbose,YOnly"});
    h.FileName = root.AddGpibStringHandler(
        "Mask:FileName",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) { return FailedFileNameRequest(*p, arg, q); },
        0);
    // Items 0 to 11 are selectable, as the low twelve bits are cleared from the disabled set. This
    // list is wider than that of CompareWith but leaves out the database, since CreateAutoMask
    // needs a waveform it can walk point by point and throws for other sources.
    h.AutoSource = root.AddSourceListBoxHandler("Mask:Auto:Source",
                                                {.InitVal = Ch1,
                                                 .DisabledItems = ~uint64_t{0} & ~((uint64_t{1} << 12) - 1),
                                                 .AfterChange =
                                                     [p](TAppleHandler*) {
                                                         ColourMaskEditors(*p);
                                                         ApplyAutoDeltaUnits(*p);
                                                     },
                                                 .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                 .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                 .ItemMnemonics = kMaskSourceItems});
    h.AutoUnit = root.AddRadioSwCommand(
        "Mask:Auto:Unit",
        {.AfterChange = [p](TAppleHandler*) { ApplyAutoDeltaUnits(*p); }, .ItemMnemonics = "Division,Current"});
    // CreateAutoMask multiplies this by 400, so the limits 0.02 and 2 become margins of 8 and 800
    // horizontal units.
    h.AutoDeltaX = root.AddDoubleNewEditSwCommand("Mask:Auto:DeltaX", {.Atom = 0.002,
                                                                       .FineStep = 0.02,
                                                                       .CoarseStep = 0.1,
                                                                       .Max = 2,
                                                                       .Mid = 0.2,
                                                                       .Min = 0.02,
                                                                       .ResultDigits = 3,
                                                                       .Dimension = "div",
                                                                       .IncType = itHorizontal,
                                                                       .InitVal = 0.2});
    // The vertical factor is 128: the limits 0.03125 and 2 become 4 and 256 units.
    h.AutoDeltay = root.AddDoubleNewEditSwCommand("Mask:Auto:Deltay", {.Atom = 0.003125,
                                                                       .FineStep = 0.03125,
                                                                       .CoarseStep = 0.125,
                                                                       .Max = 2,
                                                                       .Mid = 0.25,
                                                                       .Min = 0.03125,
                                                                       .ResultDigits = 3,
                                                                       .Dimension = "div",
                                                                       .InitVal = 0.25});
    // The mask test goes on first, because a mask is shown only while it is on. The undo step is
    // taken before the current mask is marked as the user's, so it still holds the former kind.
    h.AutoBuild = root.AddSideMenuCommand("Mask:Auto:Build", [p](TAppleHandler*) {
        TMaskState& m = MaskMS(*p);
        if (m.H.TestOn) m.H.TestOn->ChangeValueFromProgram(true);
        RecordUndo(*p);
        m.Current.MarkMaskAsUser();
        CreateAutoMask(*p);
    });
    h.StdIndex = root.AddFlyListBoxHandler("Mask:Std:StdIndex", "Standards List", 0, nullptr,
                                           [p](TAppleHandler*) { OnStandardSelected(*p); });
    h.MaskIndex = root.AddFlyListBoxHandler("Mask:Std:MaskIndex", "Masks List", 0, nullptr,
                                            [p](TAppleHandler*) { OnMaskSelected(*p); });
    // Switching off only stops further building and leaves the present mask. Switching on turns
    // the mask test on if needed and handles the selected mask as if it had just been picked.
    h.BuildImmediate = root.AddOnOffCommand("Mask:Std:BuildImmediate", false, nullptr, [p](TAppleHandler*) {
        TMaskState& m = MaskMS(*p);
        if (!MaskVal(m.H.BuildImmediate, false)) return;
        if (m.H.TestOn && !TestOn(*p)) m.H.TestOn->ChangeValueFromProgram(true);
        OnMaskSelected(*p);
    });
    // Switching on applies the scales for the current mask at once; switching off leaves the
    // channels as they are.
    h.Align = root.AddOnOffCommand("Mask:Std:Align", false, nullptr, [p](TAppleHandler*) {
        if (MaskVal(MaskMS(*p).H.Align, false)) SetScalesOfChannelsForCurrentMask(*p);
    });
    // True only when a mask is in force and is the very standard and mask selected in the lists.
    // The margin handlers rebuild under this condition alone, so that changing a margin while a
    // user mask is shown, or while the lists point elsewhere, does not replace the mask.
    auto builtSelected = [p] {
        const TMaskState& m = MaskMS(*p);
        return m.Image && m.Current.StandardMaskAtTheScreen() && m.Current.FStandardIndex == MaskVal(m.H.StdIndex, 0) &&
               m.Current.FMskIndex == MaskVal(m.H.MaskIndex, 0);
    };
    h.MarginsOn = root.AddOnOffCommand("Mask:Std:MarginsOn", false, nullptr, [p, builtSelected](TAppleHandler* a) {
        TMaskState& m = MaskMS(*p);
        // The value editor follows this switch whatever the origin of the change, so this comes
        // before the test that ends program changes.
        if (m.H.MarginsVal)
            m.H.MarginsVal->SetDisabled(
                !(m.H.MarginsOn && !m.H.MarginsOn->Disabled() && MaskVal(m.H.MarginsOn, false)));
        if (!MaskFromProgram(a) && builtSelected()) {
            {
                const bool on = MaskVal(m.H.MarginsOn, false);
                // Must be set before the load, which takes its margins from the current mask. With
                // the switch on and 10 in the editor the mask is rebuilt with 10; with the switch
                // off it is rebuilt with 0.
                m.Current.FMaskMargins =
                    on && m.H.MarginsVal ? static_cast<int>(m.H.MarginsVal->GetValueForProgram()) : 0;
                LoadFromFileAndDrawStandardMask(*p, MaskVal(m.H.StdIndex, 0), MaskVal(m.H.MaskIndex, 0));
                RefreshMarginsControls(*p);
            }
        }
    });
    h.MarginsOn->SetDisabled(true);
    // The margin runs from -100 to 100 percent. While MarginsOn is off a new value is only stored,
    // and it takes effect when the switch is turned on. Changes made by the program are ignored,
    // so that code setting this control does not start a rebuild from within another one.
    h.MarginsVal = root.AddIntNewEditSwCommand(
        "Mask:Std:MarginsVal", {.InitVal = 0,
                                .AfterChange =
                                    [p, builtSelected](TAppleHandler* a) {
                                        TMaskState& m = MaskMS(*p);
                                        if (MaskFromProgram(a) || !builtSelected()) return;
                                        if (!MaskVal(m.H.MarginsOn, false)) return;
                                        m.Current.FMaskMargins = static_cast<int>(m.H.MarginsVal->GetValueForProgram());
                                        LoadFromFileAndDrawStandardMask(*p, MaskVal(m.H.StdIndex, 0),
                                                                        MaskVal(m.H.MaskIndex, 0));
                                        RefreshMarginsControls(*p);
                                    },
                                .FineStep = 1,
                                .CoarseStep = 5,
                                .Max = 100,
                                .Mid = 0,
                                .Min = -100,
                                .ResultDigits = 3,
                                .Dimension = "%"});
    h.MarginsVal->SetDisabled(true);
    // Both lists are for queries only; setting them changes nothing and returns an empty answer.
    root.AddGpibStringHandler(
        "Mask:Std:StdsList",
        [p](TApplStringHandler*, const std::string&, bool q, uint8_t) { return q ? StdsList(*p) : std::string(); }, 0);
    root.AddGpibStringHandler(
        "Mask:Std:MasksList",
        [p](TApplStringHandler*, const std::string&, bool q, uint8_t) { return q ? MasksList(*p) : std::string(); }, 0);
    h.Editing = root.AddOnOffCommand("NOGPIB:Mask:Edit:Editing", false, nullptr, [p](TAppleHandler*) {
        TMaskState& m = MaskMS(*p);
        const bool on = MaskVal(m.H.Editing, false);
        if (on) {
            // Needed before the edit begins: UpdateMaskLayer turns Editing off again when it finds
            // the mask test off.
            if (m.H.TestOn && !TestOn(*p)) m.H.TestOn->ChangeValueFromProgram(true);
            // Taken before the mask is marked as the user's and its image is freed, so undo can
            // return to the mask as it was before the edit.
            RecordUndo(*p);
            m.Current.MarkMaskAsUser();
            SetEditingMode(*p, true);
        } else {
            SetEditingMode(*p, false);
            ShowTopText(*p);
        }
        RefreshEditCommands(*p);
    });
    // The point and polygon commands work on the selection held in the current mask, which is
    // reset to -1 when editing starts.
    h.AddPoint = root.AddSideMenuCommand("NOGPIB:Mask:Edit:AddPoint",
                                         [p](TAppleHandler*) { MaskMS(*p).Current.AddVertexAfterSelected(); });
    h.DelPoint = root.AddSideMenuCommand("NOGPIB:Mask:Edit:DelPoint",
                                         [p](TAppleHandler*) { MaskMS(*p).Current.DelSelectedVertex(); });
    // A new polygon starts only when the user switches this on and none is being entered. A change
    // from the program merely shows the state and must not start a second polygon.
    h.AddPoly = root.AddOnOffCommand("NOGPIB:Mask:Edit:AddPoly", false, nullptr, [p](TAppleHandler* a) {
        TMaskState& m = MaskMS(*p);
        if (MaskVal(m.H.AddPoly, false) && !MaskFromProgram(a) && !m.Current.FEnteringPolygonMode)
            m.Current.BeginEnteringNewPolygon();
    });
    h.DelPoly = root.AddSideMenuCommand("NOGPIB:Mask:Edit:DelPoly",
                                        [p](TAppleHandler*) { MaskMS(*p).Current.DelSelectedPolygon(); });
    h.DelAll = root.AddSideMenuCommand("NOGPIB:Mask:Edit:DelAll", [p](TAppleHandler*) {
        MaskMS(*p).Current.MarkMaskAsUser();
        // Read before DestroyMask, which resets the current mask and removes the edit layer. If an
        // edit was under way, the layer is then put back, empty, so drawing can go on.
        const bool editing = MaskMS(*p).Current.FEditindMode;
        DestroyMask(*p);
        if (editing) DisplayEditMask(*p);
    });
    auto* res = root.AddGpibStringHandler(
        "Mask:Res",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
            return q ? MaskResAnswer(*p, arg) : std::string();
        },
        0);
    res->SetAnswersOnlyWithArgument(true);
    // These calls bring the dependent controls into line with the initial values and rely on the
    // handlers registered above.
    OnCreateAs(st);
    UpdateMaskTestSwitchers(st);
    ColourMaskEditors(st);
    ApplyAutoDeltaUnits(st);
    // The auto mask's inputs keep no undo data; alignment and margins join the step of what set them.
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.AutoSource, h.AutoUnit, h.AutoDeltaX, h.AutoDeltay})
        a->SetUndoDisabled(true);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.Align, h.MarginsOn, h.MarginsVal})
        a->SetDisableOfStartNewUndoKadr(true);
}

// Puts back the layer that belongs to the present mode and does nothing while the mask test is
// off. An edit layer that still exists is left alone, so the edit display is not built twice.
void RestoreMaskLayers(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    if (!TestOn(st)) return;
    if (s.Current.FEditindMode) {
        if (!EditLayer(st, false)) DisplayEditMask(st);
        return;
    }
    UpdateMaskLayer(st);
}

// The stop condition is checked before the layer and the delta switches are brought up to date.
// UpdateMaskLayer is also called for an edit with the test off, because it then ends that edit; in
// the usual case it finds its layer and returns at once.
void MaskTestAfterAcquisition(TIntegrityTier& st) {
    CheckMaskTestRunUntil(st);
    if (MaskMS(st).Current.FEditindMode || TestOn(st)) UpdateMaskLayer(st);
    UpdateAutoMaskDeltaSwitchers(st);
}

// Tests the accumulated database against the mask, and only if the database is the open test
// source and both the mask image and its layer exist.
void MaskTestOnDatabase(TIntegrityTier& st) {
    TMaskState& m = MaskMS(st);
    TDataBaseObj* db = st.Signal.DataBaseObj();
    if (!IsMaskTestSource(st, snDB) || !db || !db->DB_Open() || !m.Image) return;
    if (!st.Display.Panel || !st.Display.Panel->MaskSlotLayer()) return;
    // The result is current only if both sides say so: one flag belongs to the database, the other
    // to the image. A repainted layer clears the image's flag, for example, and the test runs
    // again although the database still carries its own mark.
    if (db->MaskBuilded() && m.Image->DataBaseMaskTestRealized()) return;
    TestDatabaseAgainstMask(st);
    db->MarkMaskBuilded();
    m.Image->SetDataBaseMaskTestRealized(true);
}

// Fills the hooks of the other units with calls into this one. They capture the pointer and not
// the state's contents, so each call sees the mask in force at that moment.
void InstallMaskUnit(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    InstallEditView(st);
    st.Core.Hooks.LoadMaskStandards = [p] { FillMaskStandardsList(*p); };
    st.Core.SaveRecall.Hooks.RecordCurrentMaskUndo = [p] { RecordUndo(*p); };
    st.Signal.Hooks.IsMaskTestSource = [p](int source) { return IsMaskTestSource(*p, source); };
    st.Signal.Hooks.TestPointAgainstMask = [p](int source, int index, int weight) {
        TestPointAgainstMask(*p, source, index, weight);
    };
    // Only raises a flag; no test is run from this hook.
    st.Instrument.Acq.Hooks.MaskTestNewAcquisition = [p] { MaskMS(*p).AcquisitionStarted = true; };
    st.Display.Hooks.CurrentMaskHasPolygons = [p] { return MaskMS(*p).Current.FQuantityOfPolyGons > 0; };
    st.Display.Pages.TopTextHooks.CurrentMaskKind = [p] {
        const TMaskState& m = MaskMS(*p);
        // While the test is off or the mask is being edited the kind is reported as 0, whatever
        // kind the current mask has.
        if (!TestOn(*p) || m.Current.FEditindMode) return 0;
        return static_cast<int>(m.Current.FKindOfMask);
    };
    st.Display.Pages.TopTextHooks.StandardMaskName = [p] { return MaskMS(*p).Current.FStdMskName; };
    TDisplayEnv& d = st.Display.Env;
    d.MaskEditingOnScreen = [p](TSignalScreen*) {
        const TMaskState& m = MaskMS(*p);
        // The mode flag is not enough: without the edit layer there is nothing to convert mouse
        // positions with.
        return m.Current.FEditindMode && p->Display.Panel && p->Display.Panel->MaskEditSlotLayer();
    };
    d.MaskPolygonBeingEntered = [p] { return MaskMS(*p).Current.FEnteringPolygonMode; };
    // Converts a screen position into mask units through the edit layer's own scales. Without that
    // layer it returns false and leaves the outputs alone, and the mouse handlers below then
    // ignore the event.
    auto toMask = [p](int x, int y, int& qx, int& qy) {
        const auto* l =
            p->Display.Panel ? dynamic_cast<const TMarkerLayer*>(p->Display.Panel->MaskEditSlotLayer()) : nullptr;
        if (!l) return false;
        qx = l->ScrAbscissa_To_X4000(x);
        qy = l->ScrOrdinata_To_Y(y);
        return true;
    };
    d.MaskMouseMove = [p, toMask](int x, int y) {
        int qx = 0, qy = 0;
        if (toMask(x, y, qx, qy)) MaskMS(*p).Current.MouseMove(qx, qy);
    };
    d.MaskAddVertex = [p, toMask](int x, int y) {
        int qx = 0, qy = 0;
        if (toMask(x, y, qx, qy)) MaskMS(*p).Current.AddVertexToEnteringPolygon(qx, qy);
    };
    d.MaskMouseDown = [p, toMask](TScreenLayer* hit, int x, int y) {
        int qx = 0, qy = 0;
        if (!toMask(x, y, qx, qy)) return;
        int vertex = -1, poly = -1;
        if (auto* l = dynamic_cast<TMaskEditLayer*>(hit)) poly = l->CheckMousePosition(x, y, vertex);
        // A vertex has a meaning only within its polygon, so a press that misses every polygon
        // passes -1 for both. The converted position is passed in either case.
        MaskMS(*p).Current.MouseDoun(poly, poly < 0 ? -1 : vertex, qx, qy);
    };
    // Settles the polygon being entered by the same call that leaving the edit mode uses.
    d.MaskRightPress = [p] { MaskMS(*p).Current.CheckAndCloseOrDeleteLastEnteringPolygon(); };
    d.MaskMouseUp = [p] { MaskMS(*p).Current.MouseUp(); };
}

}  // namespace zs

/*
 * Tests measured parameters against limits after an acquisition, counts tested and failed
 * waveforms, and beeps, stops or saves waveforms when the chosen condition holds. The settings
 * live in command handlers, created once and reached through the limit state of the tier; the
 * change callbacks of those handlers keep the enabling, the value ranges and the mirror of the
 * active slots in step. The measurement side enters through the installed hooks: one runs the
 * test, the others reset, move or refresh slots as parameters come and go. A slot of the test and
 * the measurement with the same index belong together, so code that reads a measurement checks the
 * index against the measurement count first. The commands must exist before a slot's settings are
 * used, and several functions return early when they do not.
 */
#include "analysis/LimitTest.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/MeasInternal.h"
#include "analysis/Measurements.h"
#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "common/ScopedValue.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "core/SaveRecall.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/ValueText.h"
#include "instrument/AcqCycle.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/ScreenElementColors.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

using namespace meas;

namespace {

// The three formats stand in the order of the file format index 0 to 2, because the dialog's index
// is stored as the FileFormat value afterwards.
constexpr const char* kSaveFilter =
    "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt|Y values formats (*.txty)|*.txty";
// Serves as the start value of both limits and as the lower bound that leaves them open.
constexpr double kNoValue = NoPointValue;

TLimitTestState& L(TAnalysisTier& st) { return st.Analysis.Limit; }
const TLimitTestState& L(const TAnalysisTier& st) { return st.Analysis.Limit; }
// The bounds-checked access throws on a slot index outside the array instead of reading past it.
TLimitSlotHandlers& LS(TAnalysisTier& st, int k) { return L(st).Slots.at(static_cast<size_t>(k)); }
const TLimitSlotHandlers& LS(const TAnalysisTier& st, int k) { return L(st).Slots.at(static_cast<size_t>(k)); }

// A test that is switched on but disabled counts as off, and so does one whose command has not
// been created.
bool TestOn(const TAnalysisTier& st) {
    const TOnOffAppleHandler* h = L(st).TestOn;
    return h && !h->Disabled() && h->GetValueForProgram();
}
bool SlotActive(const TAnalysisTier& st, int k) { return ValueOr(LS(st, k).Activ, false); }
bool AnySlotActive(const TAnalysisTier& st) {
    for (int k = 0; k < kLimitSlotCount; ++k)
        if (SlotActive(st, k)) return true;
    return false;
}
// Measurements beyond the limit slots are not tested, so loops up to this count may index both the
// measurements and the limit slots.
int LimitCount(const TAnalysisTier& st) { return std::min(M(st).Count, kLimitSlotCount); }
// The clamp keeps the result usable as a file type for the extension and for the save.
int FileFormat(const TAnalysisTier& st) { return std::clamp(ValueOr(L(st).FileFormat, 0), 0, 2); }
std::string Folder(const TAnalysisTier& st) { return st.Core.Folders[LimitTestFilesFolder]; }

// This setter and the two below ignore a null handler, so callers need not check that the command
// exists.
void SetRadio(TRadioSwApplHandler* h, int v) {
    if (h) h->ChangeValueFromProgram(v);
}
void SetReal(TDoubleEditApplHandler* h, double v) {
    if (h) h->ChangeValueFromProgram(v);
}
void SetOnOff(TOnOffAppleHandler* h, bool v) {
    if (h) h->ChangeValueFromProgram(v);
}

// Row 0 is the header, so callers pass slot k as row k + 1. A cell outside the table is dropped
// silently, which lets the test run while the table has fewer rows or columns.
void SetCell(TAnalysisTier& st, int row, int col, const std::string& text) {
    TMeasResultTable& t = M(st).Table;
    if (row < t.RowCount() && col < t.ColumnCount()) t.SetCell(row, col, text);
}

// The enabling that follows "Activ", "Mode", "CenterMode" and "Delta" of every slot.
void ApplySlotEnabling(TAnalysisTier& st) {
    TLimitTestState& l = L(st);
    // One active slot is enough to open the settings common to all slots.
    const bool any = AnySlotActive(st);
    for (TAppleHandler* h : std::initializer_list<TAppleHandler*>{l.TestOn, l.RunUntil, l.Action, l.If})
        if (h) h->SetDisabled(!any);
    const int run = ValueOr(l.RunUntil, 0);
    // Each count can be edited only while RunUntil selects it: with lruWfm chosen, NWfms opens and
    // Failures stays closed.
    if (l.Failures) l.Failures->SetDisabled(!any || run != lruFailures);
    if (l.NWfms) l.NWfms->SetDisabled(!any || run != lruWfm);
    // Format and name depend on the Save action alone, so they can be set before a slot is active.
    const bool save = (ValueOr(l.Action, uint64_t{0}) & kLimitActionSave) != 0;
    if (l.FileFormat) l.FileFormat->SetDisabled(!save);
    if (l.FileName) l.FileName->SetDisabled(!save);
    for (int k = 0; k < kLimitSlotCount; ++k) {
        TLimitSlotHandlers& s = LS(st, k);
        // A slot whose commands are not created yet is passed over; this function can be called
        // while the commands are still being built.
        if (!s.Mode) continue;
        // A slot that is on but disabled counts as off here, which closes its whole group of
        // settings.
        const bool modeOn = s.Activ && !s.Activ->Disabled() && s.Activ->GetValueForProgram();
        s.Mode->SetDisabled(!modeOn);
        // The two modes exclude each other: Limit opens the upper and lower limit, Center opens
        // the centre mode and the delta kind.
        const bool limit = s.Mode->GetValueForProgram() == lmoLimit;
        s.UpLimit->SetDisabled(!modeOn || !limit);
        s.LowLimit->SetDisabled(!modeOn || !limit);
        s.CenterMode->SetDisabled(!modeOn || limit);
        s.Delta->SetDisabled(!modeOn || limit);
        // Of the three delta editors at most one is open, the one Delta selects. CenterVal opens
        // only for a user-defined centre, as the current mean needs no entry.
        const bool center = modeOn && !limit;
        s.CenterVal->SetDisabled(!center || s.CenterMode->GetValueForProgram() != lcmUserDef);
        const int delta = s.Delta->GetValueForProgram();
        s.StdDev->SetDisabled(!center || delta != ldStdDev);
        s.UserDef->SetDisabled(!center || delta != ldUserDef);
        s.UserPerc->SetDisabled(!center || delta != ldUserPerc);
        // These two follow the presence of any active slot, not the state of their own slot.
        s.FailWhen->SetDisabled(!any);
        s.NotFound->SetDisabled(!any);
    }
}

// Switching a slot on brings the table into statistics mode, where the test has its two count
// columns, and gives the slot's editors ranges and colour. Switching the last slot off ends the
// test as well. RefreshLimitSettings calls this too, with a null handler, to bring a slot in line
// with its current value.
void OnActivChanged(TAnalysisTier& st, int k, TAppleHandler* changed) {
    TLimitTestState& l = L(st);
    TMeasState& m = M(st);
    TLimitSlotHandlers& s = LS(st, k);
    const bool on = s.Activ->GetValueForProgram();
    if (on && DisplayMode(st) != mdStatistic && m.H.Display) {
        m.H.Display->ChangeValueFromProgram(mdStatistic);
        FillMeasResultTable(st);
        // The display kind has changed, so a recount of all measurements is requested along with
        // the new table.
        m.RecountAllRequest = true;
    }
    // A test without an active slot would have nothing to compare, so it is switched off together
    // with the last slot.
    if (!AnySlotActive(st) && l.TestOn && l.TestOn->GetValueForProgram()) {
        l.TestOn->ChangeValueFromProgram(false);
        FillMeasResultTable(st);
    }
    // This must come before the check below, which reads the disabled state of Mode that is set
    // here.
    ApplySlotEnabling(st);
    // An enabled Mode means that Activ is both on and enabled. The check against the count
    // protects the access to the measurement.
    if (on && !s.Mode->Disabled() && k < m.Count) {
        DeriveLimitRanges(st, k);
        const uint64_t bits = SignalColorBits(m.Slots[static_cast<size_t>(k)]->Istoch(), false, true);
        for (TAppleHandler* h :
             std::initializer_list<TAppleHandler*>{s.UpLimit, s.LowLimit, s.CenterVal, s.StdDev, s.UserDef, s.UserPerc})
            h->SetColorBits(bits);
    }
    (void)changed;
    // While the mirror is written, or its bits are being passed on to the slots one by one,
    // Updating is above zero. Without this check the mirror would be rewritten from a half-applied
    // set of slots.
    if (l.Updating == 0) UpdateShadowOn(st);
}

// Switched off, the statistics columns of the tested and failed counts are Minimum and Maximum again at
// once, headers and values, not only when the next acquisition or the run control rebuilds the table.
void ShowMinimumAndMaximumAgain(TAnalysisTier& st) {
    TMeasState& m = M(st);
    // Without an open statistics table there are no such columns to restore.
    if (!MeasOn(st) || !m.Table.Opened || DisplayMode(st) != mdStatistic || m.Table.AllLinesWasDestroyed) return;
    for (int k = 0; k < m.Count; ++k) {
        const TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        const TStatH* stat = p.StatOfParam();
        // A parameter without values gets empty cells, as a minimum and maximum over nothing would
        // be meaningless.
        const bool any = stat && stat->n() > 0;
        auto fmt = [&](double v) { return FormatMeasValue(st, v) + p.Razmernostj(); };
        // Columns 3 and 4 are the ones RunLimitTest fills with the tested and failed counts.
        SetCell(st, k + 1, 3, any ? fmt(stat->Min()) : std::string());
        SetCell(st, k + 1, 4, any ? fmt(stat->Max()) : std::string());
    }
    BuildMeasTableHeader(st, true, false);  // the page takes the header and the rows from the table
}

// Switching on starts a new test: the total counts and the counts of each measurement go back to
// zero, and the table is rebuilt to show it. Switching off leaves the counts as they are and only
// restores the statistics columns.
void OnTestOnChanged(TAnalysisTier& st) {
    TLimitTestState& l = L(st);
    if (!l.TestOn->GetValueForProgram()) {
        ShowMinimumAndMaximumAgain(st);
        return;
    }
    // Nothing here clears this again, so it still tells that a test was started after that test
    // has ended.
    l.HasRun = true;
    l.Tested = 0;
    l.FailureCount = 0;
    TMeasState& m = M(st);
    for (int k = 0; k < m.Count; ++k) {
        m.Slots[static_cast<size_t>(k)]->SetCheckedWfms(0);
        m.Slots[static_cast<size_t>(k)]->SetFailedWfms(0);
    }
    FillMeasResultTable(st);
}

// Only a change of the Save bit matters here; ticking Beep or Stop returns early. A newly set Save
// bit needs a base name, which comes from the dialog or from a default.
void OnActionChanged(TAnalysisTier& st, TAppleHandler* changed) {
    TLimitTestState& l = L(st);
    const uint64_t now = l.Action->GetValueForProgram();
    const uint64_t before = l.ActionBefore;
    // Stored before anything else, so that a change of Action made further down is compared with
    // the new value and not with the old one.
    l.ActionBefore = now;
    if ((now & kLimitActionSave) == (before & kLimitActionSave)) return;
    if (now & kLimitActionSave) {
        // Only a change made at the switch opens the dialog. A change from elsewhere must not wait
        // for an answer, so it falls back to "Noname" when no name was chosen yet.
        if (OriginOf(changed) == wcvFromSwitcherA) {
            int index = FileFormat(st);
            std::string folder = Folder(st);
            std::string name = l.BaseName.empty() ? std::string("Noname") : NamePart(l.BaseName);
            if (ExecuteSaveFileDialog(st, Text(st, "SaveWaveformAs"), kSaveFilter, index, name, folder)) {
                // Folder and name are joined by plain concatenation later, so the folder has to
                // end with a slash.
                if (!folder.empty() && folder.back() != '/') folder += '/';
                st.Core.Folders[LimitTestFilesFolder] = folder;
                index = std::clamp(index, 0, 2);
                // A name that contains a slash is taken as a path already and gets no folder in
                // front.
                std::string full = name.find('/') == std::string::npos ? folder + name : name;
                l.BaseName = WithoutExt(full, WaveformFileExtByType(index));
                // Numbering belongs to the base name, so a new name starts again with the file
                // that has no number.
                l.FileCounter = 0;
                SetRadio(l.FileFormat, index);
                st.Env().DialogService().Beep();
            } else {
                // A cancelled dialog takes back the Save bit alone; Beep and Stop keep their
                // state.
                l.Action->ChangeValueFromProgram(now & ~kLimitActionSave);
                return;
            }
        } else if (l.BaseName.empty()) {
            l.BaseName = Folder(st) + "Noname";
        }
    }
    ApplySlotEnabling(st);
}

// A query answers the name the next save will use, with a leading blank when headers are on. A set
// restarts the numbering and, unless the argument is empty, changes folder and base name; a
// refused name throws its error text.
std::string OnFileName(TAnalysisTier& st, const std::string& arg, bool query) {
    TLimitTestState& l = L(st);
    if (query) return (st.Env().IsHeaderOn() ? " " : "") + LimitFileNameAnswer(st);
    const std::string ext = WaveformFileExtByType(FileFormat(st));
    // Taken before the counter is cleared, because the answered name includes the number: with
    // base "a" and counter 3 it is "a-00003".
    const std::string answered = WithoutExt(LimitFileNameAnswer(st), ext);
    l.FileCounter = 0;
    // An empty argument keeps the present base name, so a client can restart the numbering without
    // naming a file.
    if (TrimBlanks(UnquotedArgument(arg)).empty()) {
        if (l.BaseName.empty()) l.BaseName = Folder(st) + "Noname";
        return std::string();
    }
    // A remote client names a file inside the program's data folders only.
    std::string name, folder, error;
    if (!ResolveRemoteFileName(st, LimitTestFilesFolder, arg, ext, name, folder, error, answered))
        throw std::runtime_error(error);
    st.Core.Folders[LimitTestFilesFolder] = folder;
    l.BaseName = name;
    return std::string();
}

// Gives the slot's measurement only while the test and the slot are both on and enabled and the
// slot has a measurement. Otherwise a fixed text follows the echoed item, so the client still gets
// an answer.
std::string OnRes(TAnalysisTier& st, int k, const std::string& arg) {
    const std::string a = TrimBlanks(arg);
    std::string r = EchoedItem(st.Env(), a);
    const TLimitSlotHandlers& s = LS(st, k);
    if (s.Activ && !s.Activ->Disabled() && s.Activ->GetValueForProgram() && TestOn(st) && k < M(st).Count)
        return r + MeasSlotAnswer(st, k, a);
    return r + "LIMIT TEST FOR PARAMETER IS PASSIVE";
}

void SaveSourceWaveform(TAnalysisTier& st, int source) {
    TLimitTestState& l = L(st);
    // Saving before a name was chosen writes "Noname" in the limit folder.
    if (l.BaseName.empty()) l.BaseName = Folder(st) + "Noname";
    // The name is built before the counter moves on, so the first file has the bare base name and
    // the second ends in "-00001".
    const std::string name = LimitSaveName(l.BaseName, l.FileCounter);
    ++l.FileCounter;
    SaveWaveformToFile(st, source, name, FileFormat(st));
}

void CreateSlotCommands(TAnalysisTier& st, int k) {
    TRootTreeSpider& root = st.Root();
    // The callbacks outlive this call and keep the pointer, so the tier must live as long as its
    // handlers.
    TAnalysisTier* p = &st;
    TLimitSlotHandlers& s = LS(st, k);
    // Command names count slots from 1 while the index starts at 0: slot 0 gets "Limit1:".
    const std::string g = "Limit" + std::to_string(k + 1) + ":";
    auto enabling = [p](TAppleHandler*) { ApplySlotEnabling(*p); };
    s.Activ = root.AddOnOffCommand(g + "Activ", false, nullptr, [p, k](TAppleHandler* x) { OnActivChanged(*p, k, x); });
    s.Mode = root.AddRadioSwCommand(g + "Mode", {.AfterChange = enabling, .ItemMnemonics = "Center,Limit"});
    // The two limits keep apart by a fine step at least: a change of one moves the other's bound.
    auto limit = [&](const char* name, bool upper) {
        return root.AddDoubleNewEditSwCommand(
            g + name, {.AfterChange =
                           [p, k, upper](TAppleHandler*) {
                               // With a fine step of 0.1, an upper limit of 5 caps the lower one
                               // at 4.9, and a lower limit of 2 holds the upper one at 2.1 or
                               // more. Code that sets both limits must therefore open these bounds
                               // first.
                               TLimitSlotHandlers& x = LS(*p, k);
                               if (upper)
                                   x.LowLimit->SetMax(x.UpLimit->GetValueForProgram() - x.LowLimit->DefaultFineStep());
                               else
                                   x.UpLimit->SetMin(x.LowLimit->GetValueForProgram() + x.LowLimit->DefaultFineStep());
                           },
                       .Atom = 0.00001,
                       .FineStep = 0.1,
                       .CoarseStep = 1,
                       .Max = 1e32,
                       .Mid = 0,
                       .Min = kNoValue,
                       .ResultDigits = 5,
                       .MegaMicro = ammBoth,
                       .InitVal = kNoValue});
    };
    s.UpLimit = limit("UpLimit", true);
    s.LowLimit = limit("LowLimit", false);
    // The centre and the user's delta are values of the measured parameter, in its own unit.
    const TDoubleEditSpec measured{.Atom = 1e-29,
                                   .FineStep = 0.1,
                                   .CoarseStep = 1,
                                   .Max = 1e32,
                                   .Mid = 0,
                                   .Min = -1e32,
                                   .ResultDigits = 5,
                                   .MegaMicro = ammBoth};
    s.CenterMode =
        root.AddRadioSwCommand(g + "CenterMode", {.AfterChange = enabling, .ItemMnemonics = "CurrMean,UserDef"});
    s.CenterVal = root.AddDoubleNewEditSwCommand(g + "CenterVal", measured);
    s.Delta =
        root.AddRadioSwCommand(g + "Delta", {.AfterChange = enabling, .ItemMnemonics = "StdDev,UserDef,UserPerc"});
    // A factor, not a value in the parameter's unit: RunLimitTest multiplies it by the measured
    // standard deviation.
    s.StdDev = root.AddDoubleNewEditSwCommand(g + "StdDev", {.Atom = 0.01,
                                                             .FineStep = 0.05,
                                                             .CoarseStep = 0.5,
                                                             .Max = 100,
                                                             .Mid = 3,
                                                             .Min = 0.1,
                                                             .ResultDigits = 3,
                                                             .Dimension = Text(st, "StdDev"),
                                                             .InitVal = 3});
    s.UserDef = root.AddDoubleNewEditSwCommand(g + "UserDef", measured);
    // A percentage of the centre's magnitude. The start value 20 is also the one
    // ResetLimitSettings restores.
    s.UserPerc = root.AddDoubleNewEditSwCommand(g + "UserPerc", {.Atom = 0.005,
                                                                 .FineStep = 0.01,
                                                                 .CoarseStep = 0.5,
                                                                 .Max = 90,
                                                                 .Mid = 10,
                                                                 .Min = 0.01,
                                                                 .ResultDigits = 3,
                                                                 .Dimension = "%",
                                                                 .InitVal = 20});
    s.FailWhen = root.AddRadioSwCommand(g + "FailWhen", {.ItemMnemonics = "Outside,Inside,Always"});
    s.NotFound = root.AddRadioSwCommand(g + "NotFound", {.ItemMnemonics = "Ignore,Fail,Pass"});
    s.Res = root.AddGpibStringHandler(
        g + "Res",
        [p, k](TApplStringHandler*, const std::string& arg, bool query, uint8_t) {
            return query ? OnRes(*p, k, arg) : std::string();
        },
        0);
    // The argument names what to answer about the measurement, so the command has no answer
    // without one.
    s.Res->SetAnswersOnlyWithArgument(true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
TLimitVerdict LimitVerdict(double value, const TLimitBand& band, int failWhen, int notFound) {
    if (failWhen == lfwAlways) return TLimitVerdict::Fail;
    if (value == NoPointValue) {
        if (notFound == lnfFail) return TLimitVerdict::Fail;
        if (notFound == lnfPass) return TLimitVerdict::Pass;
        return TLimitVerdict::Ignored;
    }
    const bool inside = band.Low <= value && value <= band.Up;
    const bool fail = failWhen == lfwOutside ? !inside : inside;
    return fail ? TLimitVerdict::Fail : TLimitVerdict::Pass;
}

// Counter 0 gives the base alone; counter 12 gives base "a" the name "a-00012". Padding to five
// digits keeps the files in order when sorted by name.
std::string LimitSaveName(const std::string& base, int counter) {
    return counter > 0 ? base + "-" + FormatDot("%.5d", counter) : base;
}

// Only looks ahead: the counter stays, so repeated queries give the same name until a save or a
// new name.
std::string LimitFileNameAnswer(const TAnalysisTier& st) {
    const TLimitTestState& l = L(st);
    const std::string base = l.BaseName.empty() ? Folder(st) + "Noname" : l.BaseName;
    return LimitSaveName(base, l.FileCounter) + WaveformFileExtByType(FileFormat(st));
}

// The list has an entry for every limit slot, so its positions match the values of NPar. "###"
// separates the visible text from the picture's name.
std::array<std::string, kLimitSlotCount> LimitSlotListItems(const TAnalysisTier& st) {
    std::array<std::string, kLimitSlotCount> items;
    const TMeasState& m = M(st);
    for (int i = 0; i < kLimitSlotCount; ++i) {
        if (i < m.Count) {
            const TParameterOfMeas& p = *m.Slots[static_cast<size_t>(i)];
            items[static_cast<size_t>(i)] = std::to_string(i + 1) + " - " + MeasParamRowName(st, i) + "###" +
                                            ParamPictureName(p.ParamsGroup(), p.ParamsNumber());
        } else {
            items[static_cast<size_t>(i)] = Text(st, "NoneParams");
        }
    }
    return items;
}

TLimitMenuBinding LimitMenuBinding(const TAnalysisTier& st) {
    TLimitMenuBinding b;
    // NPar counts from 0, the command groups from 1, so value 2 leads to ":Limit3". The clamp
    // keeps the index valid for the slot access below.
    const int n = std::clamp(ValueOr(L(st).NPar, 0), 0, kLimitSlotCount - 1);
    b.SlotGroup = ":Limit" + std::to_string(n + 1);
    const TLimitSlotHandlers& s = LS(st, n);
    if (ValueOr(s.Mode, 0) == lmoLimit) {
        b.FirstEditor = "UpLimit";
        b.FirstLabel = Text(st, "UPPER_LIMIT");
        b.SecondEditor = "LowLimit";
        b.SecondLabel = Text(st, "LOWER_LIMIT");
    } else {
        // In Center mode the second editor follows the delta kind, so the menu must be bound again
        // when Mode or Delta changes.
        b.FirstEditor = "CenterVal";
        b.FirstLabel = Text(st, "Center");
        switch (ValueOr(s.Delta, 0)) {
            case ldStdDev: b.SecondEditor = "StdDev"; break;
            case ldUserDef: b.SecondEditor = "UserDef"; break;
            case ldUserPerc: b.SecondEditor = "UserPerc"; break;
            default: b.SecondEditor = "???"; break;
        }
        b.SecondLabel = Text(st, "Delta");
    }
    const bool wfm = ValueOr(L(st).RunUntil, 0) == lruWfm;
    b.NumberEditor = wfm ? "NWfms" : "Failures";
    b.NumberLabel = Text(st, wfm ? "NOFWAVEFORMS" : "NOFFAILURES");
    return b;
}

// ---------------------------------------------------------------------------------------------------
void RunLimitTest(TAnalysisTier& st) {
    TLimitTestState& l = L(st);
    TMeasState& m = M(st);
    CallHook(m.Hooks.OpenMeasurePage);
    const int c = LimitCount(st);
    // A slot without statistics yet ends the test of this acquisition before anything is counted, so
    // that the tested count holds only acquisitions that were tested.
    for (int k = 0; k < c; ++k)
        if (!m.Slots[static_cast<size_t>(k)]->StatOfParam()) return;
    const int cond = ValueOr(l.If, 0);
    // An "all" condition starts true and a single contrary verdict clears it; an "any" condition
    // starts false and a single matching verdict sets it.
    bool f = cond == lifAllPass || cond == lifAllFail;
    // One bit per source, so two slots that measure the same source lead to one saved file and not
    // two.
    uint32_t saveSet = 0;
    const bool first = l.Tested == 0;
    ++l.Tested;
    for (int k = 0; k < c; ++k) {
        if (!SlotActive(st, k)) continue;
        TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        const TLimitSlotHandlers& s = LS(st, k);
        p.SetCheckedWfms(p.CheckedWfms() + 1);
        SetCell(st, k + 1, 3, std::to_string(p.CheckedWfms()));
        // The failed count is otherwise written only on a failure, so the first pass has to put
        // the starting count in place of what the column showed.
        if (first) SetCell(st, k + 1, 4, std::to_string(p.FailedWfms()));
        TLimitBand band;
        if (ValueOr(s.Mode, 0) == lmoLimit) {
            band = {ValueOr(s.LowLimit, 0.0), ValueOr(s.UpLimit, 0.0)};
        } else {
            // Cannot be null here, as the loop at the top returned if any of these slots lacked
            // statistics.
            const TStatH* stat = p.StatOfParam();
            const double centre = ValueOr(s.CenterMode, 0) == lcmUserDef ? ValueOr(s.CenterVal, 0.0) : stat->M();
            double d = 0;
            switch (ValueOr(s.Delta, 0)) {
                // With a mean of 2, a standard deviation of 0.1 and a factor of 3, d is 0.3 and
                // the band runs from 1.7 to 2.3.
                case ldStdDev: d = ValueOr(s.StdDev, 3.0) * stat->D(); break;
                case ldUserDef: d = ValueOr(s.UserDef, 0.0); break;
                // The magnitude keeps d positive for a negative centre: 20 % of -5 gives 1 and the
                // band -6 to -4, with the lower end still below the upper.
                default: d = ValueOr(s.UserPerc, 20.0) * std::fabs(centre) / 100; break;
            }
            band = {centre - d, centre + d};
        }
        const uint32_t src = 1u << p.Istoch();
        switch (LimitVerdict(p.Resultat(), band, ValueOr(s.FailWhen, 0), ValueOr(s.NotFound, 0))) {
            case TLimitVerdict::Fail:
                p.SetFailedWfms(p.FailedWfms() + 1);
                // Counts failures of slots, not of acquisitions: two slots that fail on the same
                // waveform add 2 towards the Failures limit.
                ++l.FailureCount;
                SetCell(st, k + 1, 4, std::to_string(p.FailedWfms()));
                if (cond == lifAnyFail || cond == lifAllFail) saveSet |= src;
                if (cond == lifAllPass) f = false;
                if (cond == lifAnyFail) f = true;
                break;
            case TLimitVerdict::Pass:
                if (cond == lifAllFail) f = false;
                if (cond == lifAnyPass) f = true;
                if (cond == lifAllPass || cond == lifAnyPass) saveSet |= src;
                break;
            // A value that was not found and is to be ignored leaves the condition and the set of
            // sources to save untouched.
            case TLimitVerdict::Ignored: break;
        }
    }
    CallHook(m.Hooks.RebuildMeasurePage);
    if (f) {
        const uint64_t action = ValueOr(l.Action, uint64_t{0});
        if (action & kLimitActionBeep) st.Env().DialogService().Beep();
        if (action & kLimitActionStop) SetRunControlStop(st);
        if (action & kLimitActionSave)
            for (int s = 0; s < kMeasSourceCount; ++s)
                if (saveSet >> s & 1u) SaveSourceWaveform(st, s);
    }
    // The end of the test depends on the counts alone, whether or not the condition for the
    // actions held this time.
    const int run = ValueOr(l.RunUntil, 0);
    const bool stop = (run == lruWfm && l.Tested >= static_cast<uint32_t>(ValueOr(l.NWfms, 200))) ||
                      (run == lruFailures && l.FailureCount >= static_cast<uint32_t>(ValueOr(l.Failures, 10)));
    if (stop) {
        // The run is ended along with the test, so that acquisition does not go on untested once
        // the count is reached.
        SwitchRunToSingle(st);
        SetOnOff(l.TestOn, false);
    }
}

// Derives steps and bounds for the slot's editors from the mean and the standard deviation. With
// mean 2 and deviation 0.1, the coarse step comes from 0.025 and the maximum from 23, both through
// Snap125. It does nothing without statistics or while the parameter cannot be limited yet.
void DeriveLimitRanges(TAnalysisTier& st, int k) {
    TMeasState& m = M(st);
    if (k < 0 || k >= std::min(m.Count, kLimitSlotCount)) return;
    TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
    const TStatH* stat = p.StatOfParam();
    if (!stat || !p.LimitPossible()) return;
    double mean = stat->M();
    double s = stat->D();
    // With mean and deviation both zero, the steps and bounds would collapse to zero; a mean of 1
    // stands in for the scale.
    if (std::fabs(mean) + std::fabs(s) < 1e-32) mean = 1;
    // A perfectly steady signal has no deviation, so at least a thousandth of the mean is used:
    // mean 2 gives 0.002.
    s = std::max(s, std::fabs(mean) * 0.001);
    double coarse = Snap125(s / 4);
    double max = Snap125((std::fabs(mean) + 3 * s) * 10);
    double fine = max / 10000;
    // Happens when the deviation is small against the mean: mean 1 with s 0.001 has a coarse step
    // near 0.00025, while max / 10000 is near 0.001.
    if (fine > coarse) fine = coarse / 10;
    TAStepMode coarseMode = tasmValueAbs;
    double min = -max;
    // A parameter that cannot be negative gets a positive lower bound and a duty value gets 0 to
    // 100; the others stay symmetric around zero.
    switch (ParamSignClass(p.ParamsGroup(), p.ParamsNumber())) {
        case TMeasSignClass::Positive: min = max / 100; break;
        case TMeasSignClass::Duty:
            min = 0;
            max = 100;
            break;
        case TMeasSignClass::Free: break;
    }
    const TMeasUnitKind unit = ParamUnitKind(p.ParamsGroup(), p.ParamsNumber());
    const bool gain = p.ParamsGroup() == tpgDualSignGain && p.ParamsNumber() == gpGain;
    // The unit overrides what the statistics gave: decibels get a fixed range and their own coarse
    // step mode, percent a fixed fine step, and values without a unit whole steps from 0. Gain has
    // no such whole steps and keeps the derived ones.
    if (unit == TMeasUnitKind::Decibel) {
        min = -100;
        max = 100;
        fine = 0.5;
        coarse = 0;
        coarseMode = tasm6101520;
    } else if (unit == TMeasUnitKind::Percent) {
        fine = 0.1;
    } else if (unit == TMeasUnitKind::None && !gain) {
        min = 0;
        fine = 1;
        coarse = 1;
    }
    const double atom = fine / 10;
    const std::string& dim = p.Razmernostj();
    TLimitSlotHandlers& h = LS(st, k);
    auto conditions = [&](TDoubleEditApplHandler* e, double emax, double mid, double emin) {
        e->ChangeConditions({.Atom = atom,
                             .FineStep = fine,
                             .CoarseStep = coarse,
                             .CoarseStepMode = coarseMode,
                             .Max = emax,
                             .Mid = mid,
                             .Min = emin,
                             .MegaMicro = ammBoth,
                             .Dimension = dim});
    };
    conditions(h.UpLimit, max, mean + 3 * s, min);
    conditions(h.LowLimit, max, mean - 3 * s, min);
    conditions(h.CenterVal, max, mean, min);
    // The user's delta is a distance, so its range starts at 0 whatever sign the parameter has.
    conditions(h.UserDef, Snap125(30 * s), 3 * s, 0);
    // Values are proposed once per measurement. Later calls change the ranges and steps only, so
    // limits the user has entered are not replaced as the statistics move on.
    if (!p.LimitsUpLowCenterSpecified()) {
        // Low first: the upper limit's minimum follows it.
        h.LowLimit->SetMax(max);
        h.UpLimit->SetMin(min);
        SetReal(h.LowLimit, mean - 3 * s);
        SetReal(h.UpLimit, mean + 3 * s);
        SetReal(h.CenterVal, mean);
        SetReal(h.UserDef, 3 * s);
        p.SetLimitsUpLowCenterSpecified(true);
    }
}

// Writes the set of active slots into the mirror, one bit per slot: slots 1 and 3 give 1 + 4 = 5.
// Slots without a measurement are left out even if they are on.
void UpdateShadowOn(TAnalysisTier& st) {
    TLimitTestState& l = L(st);
    if (!l.ShadowOn) return;
    uint64_t bits = 0;
    const int c = M(st).Count;
    for (int k = 0; k < kLimitSlotCount; ++k)
        if (k < c && SlotActive(st, k)) bits |= 1u << k;
    if (l.ShadowOn->GetValueForProgram() == bits) return;
    // Raised for the time of the write, so that the mirror's own callback does not pass the bits
    // back to the slots.
    const TScopedValue guard(l.Updating, l.Updating + 1);
    l.ShadowOn->ChangeValueFromProgram(bits);
}

std::string LimitTestHint(const TAnalysisTier& st) {
    const TLimitTestState& l = L(st);
    // The hint explains why the test cannot be switched on, so it is empty as soon as it can.
    if (!l.TestOn || !l.TestOn->Disabled()) return {};
    const int c = LimitCount(st);
    if (c == 0) return "Measure a parameter to test it";
    for (int k = 0; k < c; ++k)
        if (M(st).Slots[static_cast<size_t>(k)]->LimitPossible()) return "Tick a number under On to test it";
    return "A parameter needs 10 values";
}

// Brings the slot choice, the mirror and the slots in line with the present measurements. It is
// meant to be called again after each change of their number or statistics.
void RefreshLimitMenu(TAnalysisTier& st) {
    TLimitTestState& l = L(st);
    TMeasState& m = M(st);
    if (!l.NPar) return;
    const int c = LimitCount(st);
    uint64_t disabled = 0;
    for (int k = 0; k < kLimitSlotCount; ++k) {
        const bool possible = k < c && m.Slots[static_cast<size_t>(k)]->LimitPossible();
        // A set bit locks the button of a slot that has no measurement or whose measurement cannot
        // be limited yet.
        if (!possible) disabled |= 1u << k;
        if (possible && SlotActive(st, k)) DeriveLimitRanges(st, k);
    }
    l.NPar->SetDisableBtns(disabled);
    l.ShadowOn->SetDisableBtns(disabled);
    CallHook(l.Hooks.FillLimitSlotList);
    // The chosen slot must stay within the measured ones: with two measurements left, a choice of
    // index 3 falls back to index 1.
    if (c == 0)
        SetRadio(l.NPar, kLimitSlotCount - 1);
    else if (l.NPar->GetValueForProgram() >= c)
        SetRadio(l.NPar, c - 1);
    l.NPar->SetDisabled(c == 0);
    l.ShadowOn->SetDisabled(c == 0);
    // Must come before ApplySlotEnabling, which reads the disabled state of Activ to decide on the
    // slot's other settings.
    for (int k = 0; k < kLimitSlotCount; ++k)
        if (LS(st, k).Activ) LS(st, k).Activ->SetDisabled(k + 1 > c);
    ApplySlotEnabling(st);
    UpdateShadowOn(st);
}

void ResetLimitSettings(TAnalysisTier& st, int k) {
    if (k < 0 || k >= kLimitSlotCount) return;
    TLimitSlotHandlers& s = LS(st, k);
    if (!s.Activ) return;
    SetOnOff(s.Activ, false);
    SetRadio(s.Mode, lmoCenter);
    // Each limit bounds the other through its callback, so the old bounds are opened before the
    // new values are written; otherwise they could hold the values back.
    s.UpLimit->SetMin(kNoValue);
    s.LowLimit->SetMax(1e32);
    SetReal(s.UpLimit, kNoValue);
    s.LowLimit->SetMin(kNoValue);
    SetReal(s.LowLimit, kNoValue);
    SetRadio(s.CenterMode, lcmCurrMean);
    SetRadio(s.Delta, ldStdDev);
    SetReal(s.StdDev, 3);
    SetReal(s.UserDef, 0);
    SetReal(s.UserPerc, 20);
    SetRadio(s.FailWhen, lfwOutside);
    SetRadio(s.NotFound, lnfIgnore);
    // A parameter was added: the menu follows the slots.
    RefreshLimitMenu(st);
}

// Copies one slot's settings onto another, for when a measurement moves to a different place. Note
// the order of the arguments: target first.
void MoveLimitSettings(TAnalysisTier& st, int to, int from) {
    if (to < 0 || to >= kLimitSlotCount || from < 0 || from >= kLimitSlotCount) return;
    TLimitSlotHandlers& t = LS(st, to);
    TLimitSlotHandlers& f = LS(st, from);
    if (!t.Activ) return;
    // The target stays off while its settings are a mixture of old and new. The source's state is
    // taken over last, so the callback for an activated slot sees the complete settings.
    SetOnOff(t.Activ, false);
    SetRadio(t.Mode, f.Mode->GetValueForProgram());
    t.UpLimit->SetMin(kNoValue);
    t.LowLimit->SetMax(1e32);
    t.LowLimit->SetMin(kNoValue);
    // The lower limit goes first, because its callback sets the smallest value the upper one may
    // take.
    SetReal(t.LowLimit, f.LowLimit->GetValueForProgram());
    SetReal(t.UpLimit, f.UpLimit->GetValueForProgram());
    SetRadio(t.CenterMode, f.CenterMode->GetValueForProgram());
    SetReal(t.CenterVal, f.CenterVal->GetValueForProgram());
    SetRadio(t.Delta, f.Delta->GetValueForProgram());
    SetReal(t.StdDev, f.StdDev->GetValueForProgram());
    SetReal(t.UserDef, f.UserDef->GetValueForProgram());
    SetReal(t.UserPerc, f.UserPerc->GetValueForProgram());
    SetRadio(t.FailWhen, f.FailWhen->GetValueForProgram());
    SetRadio(t.NotFound, f.NotFound->GetValueForProgram());
    SetOnOff(t.Activ, f.Activ->GetValueForProgram());
    UpdateShadowOn(st);
}

void RefreshLimitSettings(TAnalysisTier& st) {
    TLimitTestState& l = L(st);
    if (!l.TestOn) return;
    // Brought up to the current value, so that the next change of Action is compared with it and a
    // Save bit already set does not count as new.
    l.ActionBefore = ValueOr(l.Action, uint64_t{0});
    RefreshLimitMenu(st);
    // Runs the change handling for each slot as if it had just been switched, which restores the
    // display mode, ranges and colours that follow from the values.
    for (int k = 0; k < kLimitSlotCount; ++k) OnActivChanged(st, k, nullptr);
}

// Creates the common commands first and those of the slots after them. The enabling and the menu
// are brought up to date at the end, when all handlers they touch exist.
void CreateLimitCommands(TAnalysisTier& st) {
    TRootTreeSpider& root = st.Root();
    TAnalysisTier* p = &st;
    TLimitTestState& l = L(st);
    auto enabling = [p](TAppleHandler*) { ApplySlotEnabling(*p); };
    l.NPar = root.AddRadioSwCommand("Shadow:NPar", {.ItemMnemonics = "1,2,3,4"});
    l.ShadowOn = root.AddCheckSwCommand("Shadow:On", {.AfterChange =
                                                          [p](TAppleHandler* x) {
                                                              TLimitTestState& s = L(*p);
                                                              // Passes on only what was ticked at the switch
                                                              // itself; a value written by UpdateShadowOn already
                                                              // comes from the slots.
                                                              if (s.Updating > 0 || OriginOf(x) != wcvFromSwitcherA)
                                                                  return;
                                                              const uint64_t bits = s.ShadowOn->GetValueForProgram();
                                                              const int c = M(*p).Count;
                                                              // Holds back the mirror while the slots are switched
                                                              // one after another, as each switch runs
                                                              // OnActivChanged.
                                                              const TScopedValue guard(s.Updating, s.Updating + 1);
                                                              for (int k = 0; k < kLimitSlotCount && k < c; ++k)
                                                                  SetOnOff(LS(*p, k).Activ, (bits >> k & 1u) != 0);
                                                          },
                                                      .ItemMnemonics = "1,2,3,4"});
    l.TestOn = root.AddOnOffCommand("Limit:TestOn", false, nullptr, [p](TAppleHandler*) { OnTestOnChanged(*p); });
    l.RunUntil =
        root.AddRadioSwCommand("Limit:RunUntil", {.AfterChange = enabling, .ItemMnemonics = "StopBtn,Failur,Wfm"});
    l.Failures = root.AddIntNewEditSwCommand("Limit:Failures", {.InitVal = 10,
                                                                .FineStep = 1,
                                                                .CoarseStepMode = tasm12510,
                                                                .Max = 10000,
                                                                .Mid = 10,
                                                                .Min = 1,
                                                                .ResultDigits = 5,
                                                                .Dimension = Text(st, "Lowfailures")});
    l.NWfms = root.AddIntNewEditSwCommand("Limit:NWfms", {.InitVal = 200,
                                                          .FineStep = 1,
                                                          .CoarseStepMode = tasm12510,
                                                          .Max = 1000000,
                                                          .Mid = 200,
                                                          .Min = 1,
                                                          .ResultDigits = 7,
                                                          .Dimension = Text(st, "wfm")});
    l.Action = root.AddCheckSwCommand("Limit:Action", {.AfterChange = [p](TAppleHandler* x) { OnActionChanged(*p, x); },
                                                       .ItemMnemonics = "Beep,Save,Stop"});
    l.If = root.AddRadioSwCommand("Limit:If", {.ItemMnemonics = "AnyFail,AllPass,AllFail,AnyPass"});
    l.FileFormat = root.AddRadioSwCommand("Limit:FileFormat", {.ItemMnemonics = "Binary,Verbose,YOnly"});
    l.FileName = root.AddGpibStringHandler(
        "Limit:FileName",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) { return OnFileName(*p, arg, q); }, 0);
    for (int k = 0; k < kLimitSlotCount; ++k) CreateSlotCommands(st, k);
    ApplySlotEnabling(st);
    RefreshLimitMenu(st);
}

// Connects the test to the measurements and the core. The hooks keep a pointer to the tier, so it
// must outlive them.
void InstallLimitTest(TAnalysisTier& st) {
    TAnalysisTier* p = &st;
    TMeasHooks& h = M(st).Hooks;
    h.ResetLimitSlot = [p](int k) { ResetLimitSettings(*p, k); };
    // The hook names the source first and the function the target first, so the arguments change
    // places here.
    h.MoveLimitSlot = [p](int from, int to) { MoveLimitSettings(*p, to, from); };
    h.RefreshLimitMenu = [p] { RefreshLimitMenu(*p); };
    h.RunLimitTest = [p] { RunLimitTest(*p); };
    st.Core.Hooks.LimitTestHasRun = [p] { return L(*p).HasRun; };
    // Reports the switch alone, whether or not it is disabled, unlike TestOn above.
    st.Core.Hooks.IsLimitTestOn = [p] { return L(*p).TestOn && L(*p).TestOn->GetValueForProgram(); };
}

}  // namespace zs

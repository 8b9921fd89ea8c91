/*
 * Creates the PPG commands, stores their handlers in the tier's TPpgUnit and keeps dependent
 * controls in step with the choices. A choice that others depend on runs an update helper after a
 * change; the helper reads the current values through the unit and hides, disables or relabels
 * controls. Creation ends with a refresh that runs the four helpers, so the controls start out
 * consistent. The drop-down texts are split from the bit-rate list on request and are not kept.
 */
#include "signal/PpgSettings.h"

#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

TPpgUnit& Ppg(TSignalTier& st) { return st.Signal.Ppg; }

// Source 1 (Extern) shows 5 MHz, any other value 10 MHz.
void UpdatePpgClockLabel(TSignalTier& st) {
    TPpgUnit& u = Ppg(st);
    const double f = ValueOr(u.ClkSource, 0) == 1 ? 5e6 : 1e7;
    if (u.ClkFreq)
        u.ClkFreq->ChangeValueFromProgram(FormatValueWithPrefix(ammBoth, 7, false, f, false, false, true, "") + "Hz");
}

void UpdatePpgBitRateHandlers(TSignalTier& st) {
    TPpgUnit& u = Ppg(st);
    // One of the two rate controls is hidden at a time: value 1 (Custom) hides the standard list,
    // any other value hides the custom rate.
    const bool custom = ValueOr(u.DtRateMd, 0) == 1;
    if (u.StdBitRate) u.StdBitRate->SetFullHide(custom);
    if (u.CustBitRate) u.CustBitRate->SetFullHide(!custom);
}

void UpdatePpgPatternHandlers(TSignalTier& st) {
    TPpgUnit& u = Ppg(st);
    // Type 0 (PRBS) leaves the size usable and disables the length, the bits and both fill
    // buttons; Data does the reverse.
    const bool prbs = ValueOr(u.PattType, 0) == 0;
    if (u.PattSize) u.PattSize->SetDisabled(!prbs);
    // The handlers have different types, so the casts to their common base give the list one
    // element type.
    for (TAppleHandler* h : {static_cast<TAppleHandler*>(u.ClearData), static_cast<TAppleHandler*>(u.SetData1),
                             static_cast<TAppleHandler*>(u.PattLength), static_cast<TAppleHandler*>(u.Data)})
        if (h) h->SetDisabled(prbs);
}

void UpdatePpgDataGrid(TSignalTier& st) {
    TPpgUnit& u = Ppg(st);
    static const int lengths[] = {2, 4, 8, 16, 24, 32};
    const int i = ValueOr(u.PattLength, 5);
    // An index outside the table falls back to entry 5, which is 32 bits.
    const int len = lengths[(i >= 0 && i < 6) ? i : 5];
    const uint64_t all = 0xFFFFFFFFull;
    // A set bit disables a button. For length 8 the low mask is 0xFF, so 0xFFFFFF00 disables b08
    // to b31; length 32 gives 0 and disables none.
    if (u.Data) u.Data->SetDisableBtns(all & ~((len >= 32 ? all : ((1ull << len) - 1))));
}

// Builds "b00,b01,...,b31". Item i must stand for bit i, because UpdatePpgDataGrid disables the
// items by bit position.
std::string DataItems() {
    std::string r;
    for (int i = 0; i < 32; ++i) r += (i ? ",b" : "b") + std::string(i < 10 ? "0" : "") + std::to_string(i);
    return r;
}

}  // namespace

// The callbacks capture the address of the tier, so it must stay in place for as long as the
// handlers can call them.
void CreatePpgCommands(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    TSignalTier* p = &st;
    TPpgUnit& u = Ppg(st);
    u.On = root.AddOnOffCommand("PPG:On", false, nullptr, nullptr);
    u.Amplitude = root.AddDoubleNewEditSwCommand("PPG:Amplitude", {.Atom = 0.0025,
                                                                   .FineStep = 0.005,
                                                                   .CoarseStep = 0.05,
                                                                   .Max = 2,
                                                                   .Mid = 0.5,
                                                                   .Min = 0.1,
                                                                   .ResultDigits = 4,
                                                                   .Dimension = "V",
                                                                   .IncType = itVertical,
                                                                   .InitVal = 0.5});
    u.Invert = root.AddOnOffCommand("PPG:Invert", false, nullptr, nullptr);
    u.ClkSource = root.AddRadioSwCommand(
        "PPG:ClkSource",
        {.AfterChange = [p](TAppleHandler*) { UpdatePpgClockLabel(*p); }, .ItemMnemonics = "Intern,Extern"});
    u.ClkFreq = root.AddLabelApplHandler("NOGPIB:PPG:ClkFreq", "Clock Freq", "?", 0);
    u.DtRateMd = root.AddRadioSwCommand(
        "PPG:DtRateMd",
        {.AfterChange = [p](TAppleHandler*) { UpdatePpgBitRateHandlers(*p); }, .ItemMnemonics = "Std,Custom"});
    // Choice i belongs to text i of PpgStdBitRateDropDownItems, so both must list the displayed
    // rates in the same order.
    u.StdBitRate =
        root.AddRadioSwCommand("PPG:StdBitRate", {.ItemMnemonics = st.Signal.BitRates.GetCommaMnemsOfDisplayed()});
    // The middle of the custom rate is its initial value: the 1e6 once given lies below the minimum.
    u.CustBitRate = root.AddDoubleNewEditSwCommand("PPG:CustBitRate", {.Atom = 1,
                                                                       .FineStep = 0.005,
                                                                       .FineStepMode = tasmAccurasy,
                                                                       .CoarseStepMode = tasm3456810,
                                                                       .Max = 6e9,
                                                                       .Mid = 1e9,
                                                                       .Min = 1e7,
                                                                       .ResultDigits = 10,
                                                                       .MegaMicro = ammBoth,
                                                                       .Dimension = "b/s",
                                                                       .IncType = itHorizontal,
                                                                       .InitVal = 1e9});
    u.PattType = root.AddRadioSwCommand(
        "PPG:PattType",
        {.AfterChange = [p](TAppleHandler*) { UpdatePpgPatternHandlers(*p); }, .ItemMnemonics = "PRBS,Data"});
    u.PattSize = root.AddRadioSwCommand("PPG:PattSize", {.ItemMnemonics = "is2to7,is2to15,is2to31"});
    // Data is created further down, so the callback looks its handler up when pressed; capturing
    // the pointer here would keep a null.
    u.ClearData = root.AddSideMenuCommand("PPG:ClearData", [p](TAppleHandler*) {
        if (Ppg(*p).Data) Ppg(*p).Data->ChangeValueFromProgram(0);
    });
    u.SetData1 = root.AddSideMenuCommand("PPG:SetData1", [p](TAppleHandler*) {
        if (Ppg(*p).Data) Ppg(*p).Data->ChangeValueFromProgram(0xFFFFFFFFull);
    });
    u.PattLength =
        root.AddRadioSwCommand("PPG:PattLength", {.InitVal = 5,
                                                  .AfterChange = [p](TAppleHandler*) { UpdatePpgDataGrid(*p); },
                                                  .ItemMnemonics = "Len2,Len4,Len8,Len16,Len24,Len32"});
    u.Data = root.AddCheckSwCommand("PPG:Data", {.ItemMnemonics = DataItems()});
    u.StoreStp = root.AddGridCommandsCommand("PPG:StoreStp", 0, nullptr, "S1,S2,S3,S4,S5");
    u.RecallStp = root.AddGridCommandsCommand("PPG:RecallStp", 0, nullptr, "S1,S2,S3,S4,S5");
    // Runs last because the helpers touch controls created after the one that triggers them. Their
    // null tests let a helper called earlier skip what does not exist yet.
    RefreshPpgHandlers(st);
}

void RefreshPpgHandlers(TSignalTier& st) {
    UpdatePpgClockLabel(st);
    UpdatePpgBitRateHandlers(st);
    UpdatePpgPatternHandlers(st);
    UpdatePpgDataGrid(st);
}

// Cuts the text at each comma and strips enclosing quotes. Empty text yields one empty entry, and
// a trailing comma adds an empty one too, so positions are kept.
std::vector<std::string> PpgStdBitRateDropDownItems(const TSignalTier& st) {
    std::vector<std::string> r;
    const std::string text = st.Signal.BitRates.GetCommaDisplOfDisplayed();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The size test matters for a lone quote character, which is both front and back: size - 2
        // would wrap.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
        r.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return r;
}

}  // namespace zs

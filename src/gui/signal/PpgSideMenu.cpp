/*
 * Builds the pulse generator menu as a single page in the fixed group "PPG". The constructor does
 * all the work: bare mnemonics bind relative to that group, and the code here never rebinds them,
 * since there is no channel or output to choose. The registered factory makes a new form from the
 * state and owner it is handed.
 */
#include "gui/signal/PpgSideMenu.h"

#include "core/HelpAndAbout.h"
#include "gui/signal/SideMenuControls.h"
#include "signal/PpgSettings.h"

namespace zs::gui {

TPPG_SM_Apple::TPPG_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("PPG_SM_Apple");
    setProperty("helpContext", kHelpGenerators);
    FPage = AddPage("PPG", "PPG");
    FPage->setObjectName("smpnlAAuxIO_Output");
    SmButton<TApplOnOffButtonWidget>(st, FPage, "oobPPG_On", "On", "On", "", 8, 24);
    SmButton<TApplOnOffButtonWidget>(st, FPage, "oobInvert", "Invert", "Invert", "", 116, 24);
    SmEditor(st, FPage, "edAmplitude", "Amplitude", "Amplitude", 8, 70);
    SmGrid(st, FPage, "rgClockSource", "ClkSource", "Clock Source",
           {.Items = {"Internal", "External"}, .Columns = 2, .X = 8, .Y = 140, .W = 208, .H = 24});
    // Written with its full path, unlike the bare names around it, which rely on the page's group.
    SmLabel(st, FPage, "LblClockFreq", ":NoGPIB:PPG:ClkFreq", "Clock Frequency", 8, 186, 208);
    SmGrid(st, FPage, "rgDataRateMode", "DtRateMd", "Data Rate",
           {.Items = {"Standard", "Custon"}, .Columns = 2, .X = 8, .Y = 232, .W = 208, .H = 24});
    // The list's texts as the menu is made; the setting takes the same list's choices.
    FStdDataRate = PlaceControl(new TDropDownListBox(FPage, st.Env()), "lbStdDataRate_DiffBtnCnt", 8, 278, 208, 24);
    FStdDataRate->SetItems(PpgStdBitRateDropDownItems(st));
    FStdDataRate->SetMnemonics("StdBitRate");
    FStdDataRate->ApplCompLabel()->SetText("Std Data Rate");
    // Takes its place from the list, so the two share the spot at 8, 278 and moving the list moves
    // the editor too. The list must therefore be placed first.
    SmEditor(st, FPage, "edCustomDataRate", "CustBitRate", "Custom Data Rate", FStdDataRate->x(), FStdDataRate->y());
    SmGrid(st, FPage, "rdPatternType", "PattType", "Pattern Type",
           {.Items = {"PRBS", "Data"}, .Columns = 2, .X = 8, .Y = 346, .W = 208, .H = 24});
    // The captions are sequence lengths in bits: 2^7 - 1 is 127 and 2^15 - 1 is 32767.
    SmGrid(st, FPage, "rgPatternSize", "PattSize", "Pattern Size",
           {.Items = {"2^7 -1", "2^15 -1", "2^31 -1"}, .Columns = 3, .X = 8, .Y = 392, .W = 208, .H = 24});
    std::vector<std::string> bits;
    // Pads to two digits, giving "00" to "31"; with 8 columns the 32 boxes fill four rows, the
    // second starting at "08".
    for (int i = 0; i < 32; ++i) bits.push_back((i < 10 ? "0" : "") + std::to_string(i));
    SmGrid<TApplCheckBtnsGridWidget>(st, FPage, "cbData", "Data", "Data",
                                     {.Items = bits, .Columns = 8, .X = 8, .Y = 438, .W = 208, .H = 76});
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "cmdClearAll", "ClearData", "Clear All", "", 8, 522);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "cmdSetAll_1", "SetData1", "Set All 1", "", 116, 522);
    SmGrid(st, FPage, "rgPatternLength", "PattLength", "Pattern Length",
           {.Items = {"2", "4", "8", "16", "24", "32"}, .Columns = 6, .X = 8, .Y = 570, .W = 208, .H = 24});
    // Command buttons, as storing is an action and not a lasting choice. The captions must stay in
    // step with the recall grid below, so that S3 names the same place in both.
    SmGrid<TApplCommandBtnsGridWidget>(
        st, FPage, "gcStoreSettings", "StoreStp", "Store Settings",
        {.Items = {"S1", "S2", "S3", "S4", "S5"}, .Columns = 5, .X = 8, .Y = 616, .W = 208, .H = 24});
    SmGrid<TApplCommandBtnsGridWidget>(
        st, FPage, "gcRecallSettings", "RecallStp", "Recall Settings",
        {.Items = {"S1", "S2", "S3", "S4", "S5"}, .Columns = 5, .X = 8, .Y = 662, .W = 208, .H = 24});
}

void RegisterPpgSideMenu() {
    RegisterSideMenuForm(
        SMPPG, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* { return new TPPG_SM_Apple(st, owner); });
}

}  // namespace zs::gui

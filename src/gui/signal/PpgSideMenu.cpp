#include "gui/signal/PpgSideMenu.h"

#include "gui/signal/SideMenuControls.h"
#include "signal/PpgSettings.h"

namespace zs::gui {

TPPG_SM_Apple::TPPG_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("PPG_SM_Apple");
    FPage = AddPage("PPG", "PPG");
    FPage->setObjectName("smpnlAAuxIO_Output");
    SmButton<TApplOnOffButtonWidget>(st, FPage, "oobPPG_On", "On", "On", "", 8, 24);
    SmButton<TApplOnOffButtonWidget>(st, FPage, "oobInvert", "Invert", "Invert", "", 116, 24);
    SmEditor(st, FPage, "edAmplitude", "Amplitude", "Amplitude", 8, 70);
    SmGrid(st, FPage, "rgClockSource", "ClkSource", "Clock Source", {"Internal", "External"}, 2, 8, 140, 208, 24);
    SmLabel(st, FPage, "LblClockFreq", ":NoGPIB:PPG:ClkFreq", "Clock Frequency", 8, 186, 208);
    SmGrid(st, FPage, "rgDataRateMode", "DtRateMd", "Data Rate", {"Standard", "Custon"}, 2, 8, 232, 208, 24);
    // The list's texts as the menu is made; the setting takes the same list's choices.
    FStdDataRate = PlaceControl(new TDropDownListBox(FPage, st.Env()), "lbStdDataRate_DiffBtnCnt", 8, 278, 208, 24);
    FStdDataRate->SetItems(PpgStdBitRateDropDownItems(st));
    FStdDataRate->SetMnemonics("StdBitRate");
    FStdDataRate->ApplCompLabel()->SetText("Std Data Rate");
    SmEditor(st, FPage, "edCustomDataRate", "CustBitRate", "Custom Data Rate", FStdDataRate->x(), FStdDataRate->y());
    SmGrid(st, FPage, "rdPatternType", "PattType", "Pattern Type", {"PRBS", "Data"}, 2, 8, 346, 208, 24);
    SmGrid(st, FPage, "rgPatternSize", "PattSize", "Pattern Size", {"2^7 -1", "2^15 -1", "2^31 -1"}, 3, 8, 392, 208, 24);
    std::vector<std::string> bits;
    for (int i = 0; i < 32; ++i) bits.push_back((i < 10 ? "0" : "") + std::to_string(i));
    SmGrid<TApplCheckBtnsGridWidget>(st, FPage, "cbData", "Data", "Data", bits, 8, 8, 438, 208, 76);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "cmdClearAll", "ClearData", "Clear All", "", 8, 522);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "cmdSetAll_1", "SetData1", "Set All 1", "", 116, 522);
    SmGrid(st, FPage, "rgPatternLength", "PattLength", "Pattern Length", {"2", "4", "8", "16", "24", "32"}, 6, 8, 570,
          208, 24);
    SmGrid<TApplCommandBtnsGridWidget>(st, FPage, "gcStoreSettings", "StoreStp", "Store Settings",
                                     {"S1", "S2", "S3", "S4", "S5"}, 5, 8, 616, 208, 24);
    SmGrid<TApplCommandBtnsGridWidget>(st, FPage, "gcRecallSettings", "RecallStp", "Recall Settings",
                                     {"S1", "S2", "S3", "S4", "S5"}, 5, 8, 662, 208, 24);
}

void RegisterPpgSideMenu() {
    RegisterSideMenuForm(SMPPG, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* {
        return new TPPG_SM_Apple(st, owner);
    });
}

}  // namespace zs::gui

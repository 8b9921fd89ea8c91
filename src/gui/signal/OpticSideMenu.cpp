/*
 * Builds the converter menu, in which each control is bound by a full mnemonic looked up through
 * Bind, or disabled when there is no such setting. Most bindings are made once in the constructor.
 * The wavelength, gain and erase controls instead belong to the selected calibration point:
 * FollowSettings notices another point and ChangeFewMnemonics moves the three together. The texts
 * of the points are filled in separately by UpdateCalPointDigits.
 */
#include "gui/signal/OpticSideMenu.h"

#include "core/HelpAndAbout.h"
#include "gui/signal/SideMenuControls.h"

namespace zs::gui {

namespace {

// Gives the texts "1" to n in order: 3 yields "1", "2", "3", and 0 yields an empty list.
std::vector<std::string> Numbers(int n) {
    std::vector<std::string> r;
    for (int i = 1; i <= n; ++i) r.push_back(std::to_string(i));
    return r;
}

}  // namespace

TOE_Conv_SM_Apple::TOE_Conv_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("OE_Conv_SM_Apple");
    setProperty("helpContext", kHelpOptic);
    FPage = AddPage("O/E Converter", "N/U");
    FPage->setObjectName("pnlOEConv");
    // Every binding is absolute (Bind), so the page's own group names nothing.
    auto radio = [&](const char* name, const char* mnemonic, const char* label, const TSmGridSpec& spec) {
        auto* g = SmGrid(st, FPage, name, TAppl_Switcher::kNoneHandler, label, spec);
        // Set before Bind, which may leave the grid without a handler.
        g->Control().SetHandlerMayBeAbsent(true);
        Bind(g, mnemonic);
        return g;
    };
    auto command = [&](const char* name, const char* mnemonic, const char* caption, int x, int y) {
        auto* b =
            SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, name, TAppl_Switcher::kNoneHandler, caption, "", x, y);
        Bind(b, mnemonic);
        return b;
    };
    auto editor = [&](const char* name, const char* mnemonic, const char* label, int x, int y) {
        auto* e = SmEditor(st, FPage, name, TAppl_Switcher::kNoneHandler, label, x, y);
        Bind(e, mnemonic);
        return e;
    };
    radio("rgDestination", "Dest", "Destination",
          {.Items = {"O/E Converter", "CH1", "CH2"}, .Columns = 1, .X = 8, .Y = 24, .W = 100, .H = 57});
    radio("rgWavelength", "WaveLen", "Wavelength",
          {.Items = {"780 nm", "1.31 um", "1.55 um", "User Defined"},
           .Columns = 1,
           .X = 116,
           .Y = 24,
           .W = 100,
           .H = 76});
    FUserWaveLen = PlaceControl(new TDropDownListBox(FPage, st.Env()), "lbUserWaveLen", 8, 122, 208, 24);
    FUserWaveLen->SetItems(Numbers(kOECalPoints));
    FUserWaveLen->SetMnemonics(TAppl_Switcher::kNoneHandler);
    FUserWaveLen->ApplCompLabel()->SetText("User Wavelength");
    Bind(FUserWaveLen, "UserWaveLen");
    auto* gain = SmLabel(st, FPage, "lblConversionGain", TAppl_Switcher::kNoneHandler, "Conversion Gain", 8, 168, 208);
    Bind(gain, "ConversionGain");
    editor("edCompensation", "Compensation", "Dark Level", 8, 214);
    command("cmdCompensationProceed", "CompensationProceed", "Proceed..", 116, 235);
    command("cmdRecallFactory", "RecallFactory", "Recall Factory Constants", 8, 270)->resize(208, 24);
    FPoints = radio("rgCalPoint", "CalPoint", "Calibration Point",
                    {.Items = Numbers(kOECalPoints), .Columns = 8, .X = 8, .Y = 318, .W = 208, .H = 24});
    // The names ending in 1 are only a start; ChangeFewMnemonics at the end of the constructor
    // moves these controls to the selected point.
    FPointWavelength = editor("edCalWavelen", "CalWavelen1", "Wavelength", 8, 364);
    FPointGain = editor("edCalGain", "CalGain1", "Gain", 116, 364);
    FErasePoint = command("cmdErasePoint", "ClearPoint1", "Erase Point", 8, 420);
    command("cmdEraseAll", "ClearAll", "Erase All", 116, 420);
    command("cmdRecallConstants", "RecallConst", "Recall Constants", 8, 452)->resize(208, 24);
    command("cmdStoreConstants", "StoreConst", "Store Constants", 8, 484)->resize(208, 24);
    editor("edInputPower", "InputPower", "Input Power", 8, 532);
    command("cmdGainProceed", "GainProceed", "Proceed..", 116, 553);
    // Needs both FPoints and FUserWaveLen, and replaces the plain numbers they were made with.
    UpdateCalPointDigits();
    ChangeFewMnemonics();
}

// Sets the enabled state on each call, so a control disabled for want of a setting comes back once
// a later Bind finds one.
void TOE_Conv_SM_Apple::Bind(TAppleStyleControlWidget* w, const std::string& name) {
    const std::string m = OEMenuMnemonic(FState, name);
    w->SetMnemonics(m);
    w->Logic().SetSwitherEnabled(m != TAppl_Switcher::kNoneHandler);
}

void TOE_Conv_SM_Apple::UpdateCalPointDigits() {
    // The qualifier is needed: the bare name would find this method, not the function that
    // supplies the texts.
    const TOECalPointDigits d = zs::UpdateCalPointDigits(FState);
    FPoints->SetItems(std::vector<std::string>(d.ButtonCaptions.begin(), d.ButtonCaptions.end()));
    std::vector<std::string> items = Numbers(kOECalPoints);
    // A point without a text keeps its number, so the list keeps its length and item k still
    // stands for point k + 1. If only entry 0 has a text, the list shows that text, then "2", "3"
    // and so on.
    for (size_t k = 0; k < items.size(); ++k)
        if (!d.UserWavelengthItems[k].empty()) items[k] = d.UserWavelengthItems[k];
    FUserWaveLen->SetItems(items);
}

void TOE_Conv_SM_Apple::FollowSettings() {
    // FErasePoint is the last of the three point controls to be made, so once it is set the other
    // two are as well.
    if (!FErasePoint) return;
    const TOEPointBindings b = OEPointBindings(OESelectedCalPoint(FState));
    // Compares with the looked-up mnemonic, exactly what Bind stored. A control bound to nothing
    // thus matches while its setting is absent, and is rebound when the setting appears.
    if (FPointWavelength->Switcher().Mnemonics() != OEMenuMnemonic(FState, b.Wavelength) ||
        FPointGain->Switcher().Mnemonics() != OEMenuMnemonic(FState, b.Gain) ||
        FErasePoint->Switcher().Mnemonics() != OEMenuMnemonic(FState, b.Erase))
        UpdateMnemonics();
}

// All three must move together; otherwise the erase command could act on a different point from
// the one being edited.
void TOE_Conv_SM_Apple::ChangeFewMnemonics() {
    const TOEPointBindings b = OEPointBindings(OESelectedCalPoint(FState));
    Bind(FPointWavelength, b.Wavelength);
    Bind(FPointGain, b.Gain);
    Bind(FErasePoint, b.Erase);
}

void RegisterOpticSideMenu() {
    RegisterSideMenuForm(SMOptic, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* {
        return new TOE_Conv_SM_Apple(st, owner);
    });
}

}  // namespace zs::gui

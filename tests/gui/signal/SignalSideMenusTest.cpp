// The side menus of the TDR/TDT settings, the two generators and the optical converter, driven offscreen:
// each opens with every page bound (the fixture fails on any binding fault), its controls change their
// settings, remote changes show in the open menu, and the menus rebind as the mode, the device under
// test, the channel, the output and the waveform change. The step generator's commands reach the
// emulated instrument from the stimulus page. With ZARNSAMPLE_SIGNAL_MENU_SHOTS=<folder> the menus are
// written there as PNG files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/InstrumentIdentity.h"
#include "core/TextCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ControlFormFixture.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/signal/AwgSideMenu.h"
#include "gui/signal/OpticSideMenu.h"
#include "gui/signal/PpgSideMenu.h"
#include "gui/signal/TdrSideMenu.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/BitRateList.h"
#include "signal/TdrSettings.h"
#include "support/BindingFaults.h"

namespace zs::test {
namespace {

// A control of a form by its name (the control classes are no Qt meta-objects: found by a cast).
template <class T>
T* FindSignalWidget(QWidget* root, const char* name) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->objectName() == name)
            if (T* t = dynamic_cast<T*>(w)) return t;
    ADD_FAILURE() << "no control " << name;
    return nullptr;
}

// A form opened as the frame opens it, on the left side of an owner window.
struct TOpenMenu {
    TOpenMenu(TProgramState& st, gui::TAppleSideMenuForm* f, TSMKinds2 menu, int signal = 1, uint8_t disPanels = 0)
        : form(f) {
        (void)st;
        owner.resize(260, 980);
        form->setParent(&owner);
        form->Prepare(menu, somLeft, 1, signal);
        form->BuildHotPanel(disPanels);
        owner.show();
        form->ShowSideMenuWithHot(QRect(0, 0, 230, 960));
        QApplication::processEvents();
    }
    ~TOpenMenu() { delete form; }
    std::vector<std::string> Captions() const {
        std::vector<std::string> c;
        for (gui::TApplMenuPanelWidget* p : form->MenuPanels()) c.push_back(p->PanelCaption());
        return c;
    }
    void ShowEveryPage() {
        for (int p = 1; p <= form->PageCount(); ++p) {
            form->SetTopPanel(p);
            QApplication::processEvents();
        }
        form->SetTopPanel(1);
    }
    QWidget owner;
    gui::TAppleSideMenuForm* form;
};

void Click(QWidget* w, QPoint at = {20, 12}) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }

// A point inside button i of a grid, as the grid's own layout places its buttons.
QPoint GridButton(gui::TApplButtonsGridWidget* g, int i) {
    std::vector<QPoint> in;
    for (int y = 0; y < g->height(); ++y)
        for (int x = 0; x < g->width(); ++x)
            if (g->Grid().ButtonIndexAt(x, y) == i) in.emplace_back(x, y);
    if (in.empty()) {
        ADD_FAILURE() << "no button " << i;
        return {};
    }
    return in[in.size() / 2];
}

void Type(gui::TApplEditorWidget* e, const char* keys) {
    QTest::keyClick(e, Qt::Key_Escape);
    QTest::keyClicks(e, keys);
    QTest::keyClick(e, Qt::Key_Return);
}

TAppleHandler* Handler(TProgramState& st, const std::string& m) { return st.Root().FindHandlerOfFullMnemonic(m); }

class SignalSideMenusTest : public ControlFormFixture {
protected:
    // TDR installed as on a real instrument with the option (the simulated one has it anyway).
    void InstallTdr(bool tdHeads = false, bool srd = false) {
        st->Core.Startup.TdrInstalled = true;
        st->Core.Startup.TdGeneratorFitted = tdHeads;
        st->Core.Startup.SrdGeneratorFitted = srd;
        RefreshTdrHandlers(*st);
    }
    TRadioSwApplHandler* Radio(const std::string& m) { return dynamic_cast<TRadioSwApplHandler*>(Handler(*st, m)); }
};

TEST_F(SignalSideMenusTest, EveryMenuOpensBoundOnEveryPage) {
    struct TCase {
        TSMKinds2 menu;
        gui::TAppleSideMenuForm* (*make)(TProgramState&);
        std::vector<std::string> pages;
    };
    const TCase cases[] = {
        {SMPPG,
         [](TProgramState& s) -> gui::TAppleSideMenuForm* { return new gui::TPPG_SM_Apple(s, nullptr); },
         {"PPG"}},
        {SMAWG,
         [](TProgramState& s) -> gui::TAppleSideMenuForm* { return new gui::TAWG_SM_Apple(s, nullptr); },
         {"AWG"}},
        {SMOptic,
         [](TProgramState& s) -> gui::TAppleSideMenuForm* { return new gui::TOE_Conv_SM_Apple(s, nullptr); },
         {"O/E Converter"}},
        {SMTDR,
         [](TProgramState& s) -> gui::TAppleSideMenuForm* { return new gui::TTDR_TDT_SM_Apple(s, nullptr); },
         {"Stimulus", "Setup"}},
    };
    for (const TCase& c : cases) {
        TOpenMenu m(*st, c.make(*st), c.menu);
        EXPECT_EQ(m.Captions(), c.pages) << c.menu;
        m.ShowEveryPage();
        for (const std::string& f : faults.Take()) ADD_FAILURE() << "menu " << c.menu << ": " << f;
    }
}

TEST_F(SignalSideMenusTest, TheStimulusPageIsTheFittedGenerators) {
    struct TCase {
        bool td, srd;
        std::vector<std::string> pages;
        const char* firstPage;
    };
    for (const TCase& c :
         {TCase{false, false, {"Setup"}, "pnlSetup"}, TCase{true, false, {"Stimulus", "Setup"}, "pnlStimulTd"},
          TCase{false, true, {"Stimulus", "Setup"}, "pnlStimulSrd"}}) {
        InstallTdr(c.td, c.srd);
        TOpenMenu m(*st, new gui::TTDR_TDT_SM_Apple(*st, nullptr), SMTDR, 1, TdrSideMenuDisabledPages(*st));
        EXPECT_EQ(m.Captions(), c.pages) << c.td << c.srd;
        EXPECT_EQ(m.form->TopPanel()->objectName().toStdString(), c.firstPage) << c.td << c.srd;
        m.ShowEveryPage();
    }
}

TEST_F(SignalSideMenusTest, TheTdrSetupRebindsByModeDutChannelAndUnit) {
    InstallTdr();
    TOpenMenu m(*st, new gui::TTDR_TDT_SM_Apple(*st, nullptr), SMTDR, 1, TdrSideMenuDisabledPages(*st));
    auto* form = static_cast<gui::TTDR_TDT_SM_Apple*>(m.form);
    auto* dest = FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rgDestination");
    auto* polar = FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rgPolar");
    auto* refPlane = FindSignalWidget<gui::TApplEditorWidget>(form, "edRefPlane");
    auto* ampl = FindSignalWidget<gui::TApplEditorWidget>(form, "edAmpl");
    auto* second = FindSignalWidget<gui::TApplEditorWidget>(form, "edSecond");
    auto* coefficient = FindSignalWidget<gui::TApplEditorWidget>(form, "edCoefficient");
    auto* vertTdr = FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rgVertScaleTDR");
    auto* vertTdt = FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rgVertScaleTDT");
    ASSERT_TRUE(dest && polar && refPlane && ampl && second && coefficient && vertTdr && vertTdt);
    struct TCase {
        const char* commands;  // as a remote client sends them
        int channel;           // the selected channel (a panel-only setting)
        const char* setupGroup;
        const char* destination;
        const char* amplitude;
        const char* secondLabel;
        const char* coefficient;
        bool tdtScale;
    } cases[] = {
        {"TDR:Mode TDR;:TDR:DUT Single", 0, "TDR:Ch1", "TDR:Ch1:Destination", "TDR:Ch1:RefAmplTDR", "Base Line",
         "TDR:Veloc", false},
        {"TDR:Mode TDR", 1, "TDR:Ch2", "TDR:Ch2:Destination", "TDR:Ch2:RefAmplTDR", "Base Line", "TDR:Veloc", false},
        // A paired DUT keeps the set-up on Ch1 while the generator is the selected channel's.
        {"TDR:DUT Differ", 1, "TDR:Ch1", "TDR:Ch2:Destination", "TDR:Ch1:RefAmplTDR", "Base Line", "TDR:Veloc", false},
        {"TDR:DUT Common", 1, "TDR:Ch1", "TDR:Ch2:Destination", "TDR:Ch1:RefAmplTDR", "Base Line", "TDR:Veloc", false},
        {"TDR:DUT Single;:TDR:Mode TDT", 1, "TDR:Ch2", "TDR:Ch2:Destination", "TDR:Ch2:RefAmplTDT", "Initial Voltage",
         "TDR:Veloc", true},
        {"TDR:HorScale Meter;:TDR:Unit DielConst", 0, "TDR:Ch1", "TDR:Ch1:Destination", "TDR:Ch1:RefAmplTDT",
         "Initial Voltage", "TDR:DielConst", true},
        {"TDR:Mode TDR;:TDR:Unit Velocity", 0, "TDR:Ch1", "TDR:Ch1:Destination", "TDR:Ch1:RefAmplTDR", "Base Line",
         "TDR:Veloc", false},
    };
    for (const TCase& c : cases) {
        st->Root().Exec(c.commands);
        // The channel selector is the menu's own: a press of its button.
        Click(FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rgChSelect"),
              GridButton(FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rgChSelect"), c.channel));
        ASSERT_EQ(st->Signal.Tdr.ChSelect->GetValueForProgram(), c.channel) << c.commands;
        const std::string g = c.setupGroup;
        EXPECT_EQ(form->SetupPage()->GroupMnemonics(), g) << c.commands;
        EXPECT_EQ(refPlane->Switcher().MyHandler(), Handler(*st, g + ":RefPlane")) << c.commands;
        EXPECT_EQ(dest->Switcher().MyHandler(), Handler(*st, c.destination)) << c.commands;
        const std::string ch = std::string(c.destination).substr(0, 7);
        EXPECT_EQ(polar->Switcher().MyHandler(), Handler(*st, ch + ":Polar")) << c.commands;
        EXPECT_EQ(ampl->Switcher().MyHandler(), Handler(*st, c.amplitude)) << c.commands;
        EXPECT_EQ(second->CaptionLabelText(), c.secondLabel) << c.commands;
        EXPECT_EQ(coefficient->Switcher().MyHandler(), Handler(*st, c.coefficient)) << c.commands;
        EXPECT_EQ(vertTdt->Switcher().SwitherVisible(), c.tdtScale) << c.commands;
        EXPECT_EQ(vertTdr->Switcher().SwitherVisible(), !c.tdtScale) << c.commands;
    }
    // The menu's controls change the settings: the reflection units of the channel shown.
    st->Root().Exec("TDR:Ch1:Destination G1");
    Click(vertTdr, GridButton(vertTdr, 2));
    EXPECT_EQ(st->Signal.Tdr.Ch[0].VertScaleTDR->GetValueForProgram(), 2);
    // The reference plane is a transmission value.
    st->Root().Exec("TDR:Mode TDT");
    Type(refPlane, "8n");
    EXPECT_NEAR(st->Signal.Tdr.Ch[0].RefPlane->GetValueForProgram(), 8e-9, 1e-15);
}

TEST_F(SignalSideMenusTest, TheAwgMenuFollowsItsOutputAndWaveform) {
    TOpenMenu m(*st, new gui::TAWG_SM_Apple(*st, nullptr), SMAWG, 1);
    auto* form = static_cast<gui::TAWG_SM_Apple*>(m.form);
    TAwgUnit& u = st->Signal.Awg;
    // Opened on output 1: its button alone is on and the controls are output 1's.
    EXPECT_TRUE(u.Out[0].Select->GetValueForProgram());
    EXPECT_FALSE(u.Out[1].Select->GetValueForProgram());
    auto* amplitude = FindSignalWidget<gui::TApplEditorWidget>(form, "edAmplPp");
    auto* extra = FindSignalWidget<gui::TApplEditorWidget>(form, "edXParam");
    ASSERT_TRUE(amplitude && extra);
    EXPECT_EQ(amplitude->Switcher().MyHandler(), u.Out[0].AmplPp);
    // "Out 2" pressed: the menu's signal is 2 and every control is output 2's.
    Click(FindSignalWidget<gui::TApplSourceOnOffBtnWidget>(form, "asooAwg2"));
    EXPECT_EQ(form->ActiveSignal(), 2);
    EXPECT_FALSE(u.Out[0].Select->GetValueForProgram());
    EXPECT_EQ(form->Page()->GroupMnemonics(), "AWG:Out2");
    EXPECT_EQ(amplitude->Switcher().MyHandler(), u.Out[1].AmplPp);
    // Typed as it shows across the 50-ohm load: the generator's open-circuit level is twice that.
    Type(amplitude, "2");
    EXPECT_NEAR(u.Out[1].AmplPp->GetValueForProgram(), 4, 1e-9);
    EXPECT_NEAR(u.Out[0].AmplPp->GetValueForProgram(), 1, 1e-9);
    // The extra editor follows the waveform, also when a remote client changes it.
    struct TCase {
        const char* wfm;
        const char* leaf;
        const char* caption;
    } cases[] = {{"Square", "DutyCyc", "Duty Cycle"},
                 {"Pulse", "Width", "Width"},
                 {"DC", "Symmetry", "Symmetry"},
                 {"Sine", "DutyCyc", "Duty Cycle"},
                 {"Noise", "Symmetry", "Symmetry"}};
    for (const TCase& c : cases) {
        st->Root().Exec(std::string("AWG:Out2:Wfm ") + c.wfm);
        EXPECT_EQ(extra->Switcher().MyHandler(), Handler(*st, std::string("AWG:Out2:") + c.leaf)) << c.wfm;
        EXPECT_EQ(extra->CaptionLabelText(), c.caption) << c.wfm;
    }
    // A press on the waveform grid: Ramp (third row, first column of two).
    auto* wfm = FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rbgWaveforms");
    Click(wfm, GridButton(wfm, 3));
    EXPECT_EQ(u.Out[1].Wfm->GetValueForProgram(), awRamp);
    EXPECT_EQ(extra->Switcher().MyHandler(), u.Out[1].Symmetry);
    // Back on output 1 through the frame's signal.
    form->SetActiveSignal(1);
    form->UpdateMnemonics();
    EXPECT_EQ(amplitude->Switcher().MyHandler(), u.Out[0].AmplPp);
    EXPECT_TRUE(u.Out[0].Select->GetValueForProgram());
    EXPECT_FALSE(u.Out[1].Select->GetValueForProgram());
}

TEST_F(SignalSideMenusTest, ThePpgMenuOffersEveryStandardRateAndSharesThePlaceOfTheCustomRate) {
    // A list longer than the built-in one: every choice of the setting is in the drop-down.
    st->Signal.BitRates.Clear();
    for (int64_t r : {155520000LL, 622080000LL, 1250000000LL, 2488320000LL, 2500000000LL, 3125000000LL})
        st->Signal.BitRates.AddNewBitRateValue(r);
    ApplyBitRateChoicesToSettings(*st);
    TOpenMenu m(*st, new gui::TPPG_SM_Apple(*st, nullptr), SMPPG);
    auto* form = static_cast<gui::TPPG_SM_Apple*>(m.form);
    gui::TDropDownListBox* list = form->StdDataRate();
    TPpgUnit& u = st->Signal.Ppg;
    ASSERT_EQ(static_cast<int>(list->List().Items().size()), u.StdBitRate->ReturnButtonsQuantity());
    const int last = u.StdBitRate->ReturnButtonsQuantity() - 1;
    list->DropDown();
    ASSERT_NE(list->DroppedList(), nullptr);
    list->RowChosen(last);
    EXPECT_EQ(u.StdBitRate->GetValueForProgram(), last);
    // The custom rate shares the list's place; only the one the mode asks for shows.
    auto* custom = FindSignalWidget<gui::TApplEditorWidget>(form, "edCustomDataRate");
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->pos(), list->pos());
    auto* mode = FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rgDataRateMode");
    Click(mode, GridButton(mode, 1));
    EXPECT_EQ(u.DtRateMd->GetValueForProgram(), 1);
    EXPECT_TRUE(custom->isVisible());
    EXPECT_FALSE(list->isVisible());
    st->Root().Exec("PPG:DtRateMd Std");
    EXPECT_FALSE(custom->isVisible());
    EXPECT_TRUE(list->isVisible());
    // The pattern length disables the data bits beyond it; the clock label is the menu's.
    st->Root().Exec("PPG:PattType Data;:PPG:PattLength Len24;:PPG:ClkSource Extern");
    auto* data = FindSignalWidget<gui::TApplCheckBtnsGridWidget>(form, "cbData");
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->Control().IsButtonDisabled(23));
    EXPECT_TRUE(data->Control().IsButtonDisabled(24));
    auto* clock = FindSignalWidget<gui::TApplLabelWidget>(form, "LblClockFreq");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->Switcher().MyHandler(), u.ClkFreq);
    EXPECT_EQ(u.ClkFreq->GetValueForProgram(), "5 MHz");
    Click(FindSignalWidget<gui::TAppleSideMenuCommandBtnWidget>(form, "cmdSetAll_1"));
    EXPECT_EQ(u.Data->GetValueForProgram(), 0xFFFFFFFFull);
}

TEST_F(SignalSideMenusTest, TheOpticMenuWithoutConverterSettingsShowsNoPoints) {
    TOpenMenu m(*st, new gui::TOE_Conv_SM_Apple(*st, nullptr), SMOptic);
    auto* form = static_cast<gui::TOE_Conv_SM_Apple*>(m.form);
    EXPECT_EQ(form->PointButtons()->Control().GetButtonsCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(form->PointButtons()->Control().Items()[static_cast<size_t>(i)], "-") << i;
    EXPECT_EQ(form->UserWavelengths()->List().Items().front(), "Undefined");
    // Nothing to reach: the controls are shown disabled, and a press reports nothing.
    auto* dest = FindSignalWidget<gui::TApplRadioBtnsGridWidget>(form, "rgDestination");
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(dest->Switcher().MyHandler(), nullptr);
    EXPECT_FALSE(dest->Switcher().Enabled());
    Click(dest, GridButton(dest, 1));
}

// The stimulus page over the emulated instrument with tunnel-diode heads: the output button detects the
// head and enables the output, the width editor sends the generator's width.
class TdrStimulusCommandsTest : public PeerFixture {
protected:
    TdrStimulusCommandsTest() {
        state.Core.Startup.TdrInstalled = true;
        state.Core.Startup.TdGeneratorFitted = true;
        UseFakeUsb();
        EXPECT_EQ(ConnectOverUsb(), crConnected);
        TSHW_Ver& sw = state.Core.Identity.InstrumentIdentity.FW_Ver;
        sw.Name = "ARM5300-Version 4.2.2.6 (2021-03-15)";
        ParseVersionRecord(sw);
        InstallModuleHooks(state);
        RegisterAllSettings(state);
        RefreshTdrHandlers(state);
        state.Root().Exec("Header OFF");
    }
    std::vector<std::string> Received() {
        QueryInt(state, "Test:Sync", 0, false, true);
        std::vector<std::string> l;
        for (const auto& line : LinesFrom(mark))
            if (line != "Test:Sync?") l.push_back(line);
        mark = peer.Transcript().size();
        return l;
    }
    static bool Has(const std::vector<std::string>& l, const std::string& s) {
        return std::find(l.begin(), l.end(), s) != l.end();
    }
    size_t mark = 0;
    TNoBindingFaults faults{state.BindingLog()};
};

TEST_F(TdrStimulusCommandsTest, TheOutputButtonAndTheWidthReachTheInstrument) {
    TOpenMenu m(state, new gui::TTDR_TDT_SM_Apple(state, nullptr), SMTDR, 1, TdrSideMenuDisabledPages(state));
    ASSERT_EQ(m.form->TopPanel()->objectName().toStdString(), "pnlStimulTd");
    Received();
    Click(FindSignalWidget<gui::TApplOnOffButtonWidget>(m.form, "oobTdOut1"));
    std::vector<std::string> l = Received();
    EXPECT_TRUE(Has(l, "TdGen:DetectHeads? 1"));
    EXPECT_TRUE(Has(l, "TDGEN:OUT1:Enable On"));
    auto* head = FindSignalWidget<gui::TApplLabelWidget>(m.form, "lblTdHead1");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Switcher().MyHandler(), state.Signal.Tdr.Out[0].TdHead);
    EXPECT_EQ(state.Signal.Tdr.Out[0].TdHead->GetValueForProgram(), "Positive TD Head");
    Type(FindSignalWidget<gui::TApplEditorWidget>(m.form, "edTdWidth"), "2u");
    EXPECT_EQ(Received(), std::vector<std::string>{"TDGEN:Width 2E-6"});
}

// Pictures of the menus for a person to look at (run under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(SignalSideMenusTest, Screenshots) {
    const char* folder = std::getenv("ZARNSAMPLE_SIGNAL_MENU_SHOTS");
    if (!folder) GTEST_SKIP() << "set ZARNSAMPLE_SIGNAL_MENU_SHOTS to a folder to write the pictures";
    auto shoot = [&](TOpenMenu& m, const std::string& name) {
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(150);
        m.form->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    };
    {
        TOpenMenu m(*st, new gui::TPPG_SM_Apple(*st, nullptr), SMPPG);
        shoot(m, "ppg");
        st->Root().Exec("PPG:PattType Data;:PPG:DtRateMd Custom");
        shoot(m, "ppg-data-custom");
    }
    {
        TOpenMenu m(*st, new gui::TAWG_SM_Apple(*st, nullptr), SMAWG, 2);
        st->Root().Exec("AWG:Out2:Wfm Pulse");
        shoot(m, "awg-out2-pulse");
    }
    {
        TOpenMenu m(*st, new gui::TOE_Conv_SM_Apple(*st, nullptr), SMOptic);
        shoot(m, "optic");
    }
    InstallTdr(true);
    {
        TOpenMenu m(*st, new gui::TTDR_TDT_SM_Apple(*st, nullptr), SMTDR, 1, TdrSideMenuDisabledPages(*st));
        shoot(m, "tdr-stimulus-td");
        // An output on (the simulated head answers), so that the modes can be chosen.
        st->Signal.Tdr.Out[0].On->SwitchValueFromSwitcher(true);
        m.form->SetTopPanel(2);
        st->Root().Exec("TDR:Mode TDR");
        shoot(m, "tdr-setup-tdr");
        st->Root().Exec("TDR:Mode TDT;:TDR:HorScale Meter;:TDR:Unit DielConst");
        shoot(m, "tdr-setup-tdt");
    }
    InstallTdr(false, true);
    {
        TOpenMenu m(*st, new gui::TTDR_TDT_SM_Apple(*st, nullptr), SMTDR, 1, TdrSideMenuDisabledPages(*st));
        shoot(m, "tdr-stimulus-srd");
    }
}

}  // namespace
}  // namespace zs::test

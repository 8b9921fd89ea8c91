// SIGTERM and SIGINT end the program in its closing order whatever window or question is open, and the close
// they ask for answers every question with the choice that writes nothing to the instrument. The program runs
// its own loop on the demo with its window's own dialogs; the test does what the signal does
// (TProgramShell::Terminate) once the window or question it opened is up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DemoWithItsLoop.h"
#include "calibration/AdjustmentTree.h"
#include "calibration/AutocalRun.h"
#include "calibration/AutocalSession.h"
#include "core/SaveRecall.h"
#include "framework/EditApplHandler.h"
#include "framework/SettingsAccess.h"
#include "instrument/CalibrationFlash.h"
#include "program/SideMenuFrame.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A press of an editor's arrow: the value one fine step on, as the panel gives it.
void ArrowUp(TProgramState& st, const std::string& mnemonic) {
    auto* e = dynamic_cast<TIntEditApplHandler*>(FindSetting(&st.Env(), mnemonic));
    ASSERT_NE(e, nullptr) << mnemonic;
    e->SetValueFromSwitcher(e->GetValueForProgram() + 16);
}

bool ModalTitled(const char* title) {
    QWidget* m = QApplication::activeModalWidget();
    return m && m->isVisible() && m->windowTitle() == title;
}

struct TOpenCase {
    const char* Name;
    // Opens what is to be open when the signal comes; answers true once it is up.
    std::function<bool(TProgramState&, gui::TMainWindow&, int& stage)> Open;
};

void PrintTo(const TOpenCase& c, std::ostream* os) { *os << c.Name; }

// The calibration memory of the demo is its file: nothing is stored there, the power-off setup is
// written (the closing order ran), and what the run changed went back first.
class ProgramTermination : public ::testing::TestWithParam<TOpenCase> {};

TEST_P(ProgramTermination, EndsTheProgramInItsClosingOrderStoringNothing) {
    const TOpenCase& c = GetParam();
    std::string flashBefore, scaleBefore;
    int stage = 0;
    const test::TDemoLoopRun run = test::RunDemoWithItsLoop(
        [&](TProgramState& st, gui::TProgramShell& shell, std::string& trace) {
            if (stage == 0) {
                flashBefore = FileText(FlashDemoFilePath(st));
                scaleBefore = st.Root().Exec("Header OFF;Ch1:Scale?", false);
                stage = 1;
            }
            if (stage < 10 && c.Open(st, *shell.Window(), stage)) {
                trace += "open; ";
                stage = 10;
                shell.Terminate();
            }
            return stage == 10;
        },
        [&](TProgramState& st, const test::TempDir&) {
            EXPECT_EQ(FileText(FlashDemoFilePath(st)), flashBefore) << "stored into the calibration memory";
            EXPECT_TRUE(fs::exists(GetPowerOffSetupFileName(st))) << "the closing order did not run";
            EXPECT_EQ(st.Root().Exec("Header OFF;Ch1:Scale?", false), scaleBefore);
            EXPECT_FALSE(st.Calibration.CalibrationRunning);
        },
        240);
    EXPECT_TRUE(run.Ended) << c.Name << ": " << run.Trace;
    EXPECT_EQ(run.ExitCode, 0) << run.Trace;
    EXPECT_EQ(stage, 10) << run.Trace;
}

INSTANTIATE_TEST_SUITE_P(
    Open, ProgramTermination,
    ::testing::Values(
        // Utility > Adjustment with one arrow clicked: the close warns that the adjustment is lost, without
        // waiting for anyone.
        TOpenCase{"AdjustmentMenuWithAnEdit",
                  [](TProgramState& st, gui::TMainWindow&, int& stage) {
                      if (stage == 1) {
                          st.Calibration.Access.AdjustmentGranted = true;
                          AddNewMenu(st, SMAdjustment, 0, somRight, 1);
                          ArrowUp(st, "Flash:Calibrat:OutCalZero");
                          stage = 2;
                      }
                      return FlashChange(st).GetChangeFactory(camCalibrator);
                  }},
        // File > Exit with a change of the calibration: the signal comes while the store question is up.
        TOpenCase{"TheStoreQuestion",
                  [](TProgramState& st, gui::TMainWindow& w, int& stage) {
                      if (stage == 1) {
                          ArrowUp(st, "Flash:Calibrat:OutCalZero");
                          QTimer::singleShot(0, &w, [&w] { w.close(); });
                          stage = 2;
                      }
                      return ModalTitled("Confirmation");
                  }},
        // A channel calibration's window: the run ends as its Cancel ends it, and gives its settings back
        // before the power-off setup is written.
        TOpenCase{"AChannelCalibration",
                  [](TProgramState& st, gui::TMainWindow& w, int& stage) {
                      if (stage == 1) {
                          QTimer::singleShot(0, &w, [&st] { StartChannelCalibration(st, arqControl, false, false); });
                          stage = 2;
                      }
                      return st.Calibration.Running && st.Calibration.Running->Label().rfind("B.", 0) == 0;
                  }}),
    [](const ::testing::TestParamInfo<TOpenCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace zs

// The TDR/TDT normalization window over the simulated instrument: it walks its stages on the demo's step
// while it is open, offers OK at the finish, and Cancel takes everything back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "framework/SettingsAccess.h"
#include "gui/StartedWindow.h"
#include "gui/integrity/TdrNormalizationWindow.h"
#include "integrity/TdrWizard.h"

namespace zs {
namespace {

double Setting(TProgramState& st, const std::string& m) {
    double v = 0;
    EXPECT_TRUE(SettingNumber(&st.Env(), m, v)) << m;
    return v;
}

struct TSeen {
    bool Opened = false;
    int HighestProgress = 0;
    bool OkEnabledAtStart = true;
    QString Caption;
    QString FinalStatus;
};

// Watches the window while it is modal and presses `button` (OK or Cancel) once the procedure finished.
void PressWhenFinished(bool ok, TSeen& seen) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ok, &seen] {
        auto* w = dynamic_cast<gui::TfrmTDR_TDT_Normalization*>(QApplication::activeModalWidget());
        if (!w) return;
        if (!seen.Opened) {
            seen.Opened = true;
            seen.OkEnabledAtStart = w->BtnOK()->isEnabled();
            seen.Caption = w->windowTitle();
        }
        seen.HighestProgress = std::max(seen.HighestProgress, w->ProgressBar1()->value());
        if (!w->Wizard().IsFinished()) return;
        seen.FinalStatus = w->LblStatus()->text();
        timer->stop();
        timer->deleteLater();
        QTest::mouseClick(ok ? w->BtnOK() : w->BtnCancel(), Qt::LeftButton);
    });
    timer->start();
}

void TdtOnCh1(TProgramState& st) {
    // The trigger on the step itself, three divisions from the left: the step lies inside the window's
    // 0.7..5.1 divisions.
    for (const char* c :
         {"Header OFF", "TDR:Mode TDT", "TDR:Ch1:Destination G1", "GSS:A:TDTCircuit Stimul",
          "GSS:A:Horiz:Frequency 5E6", "Trig:Analog:Source Ch1", "Trig:Analog:Ch1:Level 0.1", "TB:TrigPos 30"})
        st.Root().Exec(c);
}

TEST(TdrNormalizationWindowTest, CalibrationWalksTheDemoStepAndOkKeepsTheReference) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        TdtOnCh1(st);
        TSeen seen;
        PressWhenFinished(true, seen);
        const int r = st.Signal.Tdr.Hooks.RunNormalizationWindow(0, true, dutSingle, true, 0, false);
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(seen.Opened);
        EXPECT_FALSE(seen.OkEnabledAtStart);
        EXPECT_EQ(seen.Caption, "TDT Calibration of the Channel 1");
        EXPECT_EQ(seen.FinalStatus, "TDT Calibration procedure is finished");
        EXPECT_GE(seen.HighestProgress, 54);
        EXPECT_FALSE(st.Integrity.Tdr.Wizard);
        // The reference is the demo's step of 0.6 V, and the step is kept in M1.
        EXPECT_NEAR(Setting(st, "TDR:Ch1:RefAmplTDT"), 0.6, 0.012);
        EXPECT_TRUE(st.Signal.SignalSources.GetEnablity(snM1));
    });
}

TEST(TdrNormalizationWindowTest, CancelAtTheFinishKeepsTheSettingsAsBefore) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        TdtOnCh1(st);
        const double plane = Setting(st, "TDR:Ch1:RefPlane"), ampl = Setting(st, "TDR:Ch1:RefAmplTDT");
        const double scale = Setting(st, "Ch1:Scale");
        TSeen seen;
        PressWhenFinished(false, seen);
        EXPECT_EQ(st.Signal.Tdr.Hooks.RunNormalizationWindow(0, true, dutSingle, false, 0, false), 2);
        EXPECT_TRUE(seen.Opened);
        EXPECT_DOUBLE_EQ(Setting(st, "TDR:Ch1:RefPlane"), plane);
        EXPECT_DOUBLE_EQ(Setting(st, "TDR:Ch1:RefAmplTDT"), ampl);
        EXPECT_DOUBLE_EQ(Setting(st, "Ch1:Scale"), scale);
        EXPECT_EQ(st.Integrity.Tdr.Norm.Ch[0].CorrectionSpectrum.Count(), 0);
    });
}

}  // namespace
}  // namespace zs

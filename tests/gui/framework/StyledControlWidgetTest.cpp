// The widget side of the bound-control base over real widgets: the containers' groups reach the full
// mnemonic, a group change rebinds the controls below, mouse presses reach the logic, the label follows
// the control, and the theme painter cuts faces as the layout says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "framework/FrameworkTier.h"
#include "framework/HandlerKinds.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/framework/ControlPictures.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/framework/Thema.h"
#include "support/BindingFaults.h"

namespace zs::test {
namespace {

// The QApplication is made by the test program's environment (ScreenWidgetTest.cpp).

class TProbe : public TAppleStyleControlAbstract {
public:
    using TAppleStyleControlAbstract::TAppleStyleControlAbstract;
    int ButtonIndexAt(int X, int) override { return X < 50 ? 0 : 1; }
    void PressButton(int i, int, int) override { Events.push_back("press " + std::to_string(i)); }
    void ReleaseButton(int i) override { Events.push_back("release " + std::to_string(i)); }
    std::vector<std::string> Events;
};

class TProbeWidget : public gui::TAppleStyleControlWidget {
public:
    TProbeWidget(TSettingsEnv& env, QWidget* parent)
        : TAppleStyleControlWidget(parent, true), FLogic(env, *this, true) {}
    TAppleStyleControlAbstract& Logic() override { return FLogic; }
    TProbe FLogic;
    int Paints = 0;

protected:
    void PaintFace(QPainter&) override { ++Paints; }
};

class StyledControlWidgetTest : public ::testing::Test {
protected:
    StyledControlWidgetTest() {
        fw.Root.AddOnOffCommand("Trig:Analog:Run", false, nullptr, nullptr);
        fw.Root.AddOnOffCommand("Trig:Edge:Run", false, nullptr, nullptr);
        form.setObjectName("frmTrig");
        form.resize(300, 200);
    }
    TFrameworkState fw;
    TNoBindingFaults faults{fw.BindingLog};
    QWidget form;
};

class TStyledPanelStandIn : public QWidget, public gui::IMnemonicContainer {
public:
    using QWidget::QWidget;
    TMnemonicNodeKind MnemonicNodeKind() const override { return mnkMenuPanel; }
    std::string GroupMnemonicText() const override { return "Trig"; }
};

TEST_F(StyledControlWidgetTest, GroupsOfRealContainersFormTheMnemonicAndRebind) {
    auto* menu = new TStyledPanelStandIn(&form);
    auto* group = new gui::TMnemonicPanel(menu);
    auto* plain = new QWidget(group);
    auto* ctl = new TProbeWidget(fw.Env, plain);
    ctl->setObjectName("btnRun");
    // A group set before the control has its mnemonic finds a control that names nothing.
    group->SetGroupMnem("Analog");
    faults.Expect("TAppleStyleControlAbstract \"btnRun\" (caption \"\"): no mnemonic");
    ctl->SetMnemonics("Run");
    EXPECT_EQ(ctl->Switcher().GetFullMnemonic(), "Trig:Analog:Run");
    EXPECT_EQ(ctl->Switcher().MyHandler(), fw.Root.FindHandlerOfFullMnemonic("Trig:Analog:Run"));

    group->SetGroupMnem("Edge");
    EXPECT_EQ(ctl->Switcher().MyHandler(), fw.Root.FindHandlerOfFullMnemonic("Trig:Edge:Run"));

    // Directly on the form a control binds only through an absolute mnemonic.
    auto* loose = new TProbeWidget(fw.Env, &form);
    loose->setObjectName("btnLoose");
    loose->SetMnemonics("Trig:Edge:Run");
    faults.Expect("no setting \"N/U:Trig:Edge:Run\" (owner \"frmTrig\")");
    loose->SetMnemonics(":Trig:Edge:Run");
    EXPECT_NE(loose->Switcher().MyHandler(), nullptr);

    // Deleting the control unregisters it.
    auto* h = fw.Root.FindHandlerOfFullMnemonic("Trig:Edge:Run");
    EXPECT_EQ(h->SwitcherCount(), 2u);
    delete ctl;
    EXPECT_EQ(h->SwitcherCount(), 1u);
}

TEST_F(StyledControlWidgetTest, MousePressesReachTheButtonsAndTheLabelFollows) {
    auto* ctl = new TProbeWidget(fw.Env, &form);
    ctl->setGeometry(20, 40, 100, 24);
    ctl->ApplCompLabel()->SetText("Caption");
    form.show();
    QTest::mousePress(ctl, Qt::LeftButton, {}, QPoint(70, 10));
    QTest::mouseRelease(ctl, Qt::LeftButton, {}, QPoint(70, 10));
    QTest::mousePress(ctl, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(ctl, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ctl->FLogic.Events, (std::vector<std::string>{"press 1", "release 1", "press 0", "release 0"}));

    EXPECT_EQ(ctl->ApplCompLabel()->pos(), QPoint(23, 25));
    ctl->move(50, 60);
    QApplication::processEvents();
    EXPECT_EQ(ctl->ApplCompLabel()->pos(), QPoint(53, 45));
    ctl->Logic().SetLabelInvisible(true);
    EXPECT_FALSE(ctl->ApplCompLabel()->isVisible());

    ctl->repaint();
    EXPECT_GT(ctl->Paints, 0);
    EXPECT_FALSE(ctl->Logic().FirstTimePaint());
}

TEST(MnemonicPanelInput, APressBesideItsControlsFallsThroughToWhatLiesBelow) {
    QWidget form;
    form.resize(200, 200);
    int below = 0, inside = 0;
    auto* under = new QPushButton("under", &form);
    under->setGeometry(0, 0, 200, 200);
    QObject::connect(under, &QPushButton::clicked, [&] { ++below; });
    auto* panel = new gui::TMnemonicPanel(&form);  // made later, so it lies on top
    panel->setGeometry(0, 0, 200, 200);
    auto* control = new QPushButton("control", panel);
    control->setGeometry(100, 100, 50, 30);
    QObject::connect(control, &QPushButton::clicked, [&] { ++inside; });
    form.show();
    QApplication::processEvents();
    auto click = [&](QPoint at) {
        QWidget* hit = form.childAt(at);
        ASSERT_NE(hit, nullptr);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&form, at));
    };
    click({20, 20});
    click({120, 110});
    EXPECT_EQ(below, 1) << "beside the control the press reaches the button below the panel";
    EXPECT_EQ(inside, 1);
    // The hit area follows the controls.
    control->move(10, 10);
    click({20, 20});
    click({120, 110});
    EXPECT_EQ(inside, 2);
    EXPECT_EQ(below, 2);
    control->hide();
    click({20, 20});
    EXPECT_EQ(below, 3) << "a panel without a visible control takes nothing";
}

TEST_F(StyledControlWidgetTest, HiddenAndDisabledByTheSetting) {
    auto* h = fw.Root.AddOnOffCommand("Acq:Run", false, nullptr, nullptr);
    auto* ctl = new TProbeWidget(fw.Env, &form);
    form.show();
    ctl->SetMnemonics(":Acq:Run");
    h->SetDisabled(true);
    EXPECT_FALSE(ctl->isEnabled());
    EXPECT_EQ(ctl->ApplCompLabel()->FontColor(), gui::ColorOfBGR(TAppleStyleControlAbstract::kLabelColorDisabled));
    h->SetInvisible(true);
    EXPECT_FALSE(ctl->isVisible());
    EXPECT_FALSE(ctl->ApplCompLabel()->isVisible());
    h->SetFullHide(false);
    EXPECT_TRUE(ctl->isVisible());
    EXPECT_TRUE(ctl->isEnabled());
}

TEST_F(StyledControlWidgetTest, AMissingIconStripPaintsWithoutItAndLogsOnce) {
    auto* ctl = new TProbeWidget(fw.Env, &form);
    form.show();
    ctl->Logic().SetIcons_Res("NO_SUCH_STRIP");
    for (int i = 0; i < 3; ++i) ctl->repaint();
    EXPECT_EQ(ctl->IconStrip(), nullptr);
    faults.Expect("no picture resource \"NO_SUCH_STRIP\"");
}

// The painter cuts the pieces the layout names: an up face shows its theme cell's corner pixels.
TEST(ThemaPainter, FaceCornersComeFromTheStageCell) {
    const QImage* bmp = gui::ControlPicture("BTN_BMP35");
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->width(), 2 * thema::kInnerOffset);
    EXPECT_EQ(bmp->height(), thema::kCell);
    QImage img(120, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::magenta);
    {
        QPainter p(&img);
        gui::TThemaRecord r;
        gui::InitThemaRecord(r, &p, {10, 5, 110, 35}, Qt::black);
        r.Stage = isExclusive;
        r.Caption = "";
        gui::Thema().DrawThema(r);
    }
    // The parent colour fills one pixel past the right edge (an outer right side), nothing further.
    EXPECT_EQ(img.pixelColor(9, 20), QColor(Qt::magenta));
    EXPECT_EQ(img.pixelColor(111, 20), QColor(Qt::magenta));
    EXPECT_NE(img.pixelColor(110, 20), QColor(Qt::magenta));
    // The middle of the face is the stage cell's middle pixel, stretched.
    const QColor cell = bmp->pixelColor(3 * thema::kCell + 10, 10);
    EXPECT_EQ(img.pixelColor(60, 20).rgb(), cell.rgb());
}

}  // namespace
}  // namespace zs::test

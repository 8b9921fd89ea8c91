// The math and histogram side menus over the real settings: the sub-panel of the chosen category, the
// exclusive function buttons, the formula panel and its "Edit..." button, and the histogram editors that
// follow the run-until mode, the axis and the scale type; the marker menu's position editors, which follow
// the marker type.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <vector>

#include "analysis/Markers.h"
#include "display/DisplayState.h"
#include "display/ZoomZones.h"
#include "framework/HandlerKinds.h"
#include "gui/analysis/HistSideMenu.h"
#include "gui/analysis/MarkerSideMenu.h"
#include "gui/analysis/MathSideMenu.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ControlFormFixture.h"
#include "gui/framework/DropDownListBoxWidget.h"

namespace zs::test {
namespace {

// The first widget named `name` below `root` that is a T (the control classes have no meta-object).
template <class T>
T* Find(QWidget* root, const char* name) {
    for (QObject* o : root->children()) {
        auto* w = dynamic_cast<QWidget*>(o);
        if (!w) continue;
        if (auto* t = dynamic_cast<T*>(w); t && w->objectName() == name) return t;
        if (T* t = Find<T>(w, name)) return t;
    }
    return nullptr;
}

class AnalysisSideMenusTest : public ControlFormFixture {
protected:
    AnalysisSideMenusTest() { owner.resize(300, 900); }
    TAppleHandler* Setting(const char* m) { return st->Root().FindHandlerOfFullMnemonic(m); }
    void Exec(const std::string& line) { st->Root().Exec(line, false); }
    template <class W>
    TAppleHandler* BoundTo(QWidget* root, const char* name) {
        W* w = Find<W>(root, name);
        EXPECT_NE(w, nullptr) << name;
        return w ? w->Switcher().MyHandler() : nullptr;
    }
    QWidget owner;
};

TEST_F(AnalysisSideMenusTest, TheMathMenuShowsTheCategoryOfTheFunctionItEdits) {
    auto* form = new gui::TMath_SM_Apple(*st, &owner);
    form->Prepare(SMMath, somLeft, 1, 0);  // as the frame opens it
    form->setGeometry(0, 0, 230, 880);
    owner.show();
    QApplication::processEvents();
    // F2 is the function selected at start.
    EXPECT_EQ(form->ActiveFunction(), 1);
    EXPECT_EQ(BoundTo<gui::TApplOnOffButtonWidget>(form->SubPanel(mmpArithm)->parentWidget(), "btnOn"),
              Setting("F2:On"));
    EXPECT_FALSE(form->SubPanel(mmpArithm)->isHidden());

    Exec("F2:Category Formula");
    for (int k = mmpArithm; k <= mmpFormula; ++k) EXPECT_EQ(form->SubPanel(k)->isHidden(), k != mmpFormula) << k;
    EXPECT_EQ(form->FormulaLine()->text(), "F2=");

    Exec("F2:Category Trigonom");
    Exec("F2:TrigonOp ASine");
    EXPECT_FALSE(form->SubPanel(mmpTrigonom)->isHidden());
    EXPECT_EQ(form->TrigFactorEditor()->CaptionLabelText(), "1 / Vert div");

    // Pressing F3 makes the menu edit F3: one button on, every control bound under "F3".
    auto* f3 = Find<gui::TApplSourceOnOffBtnWidget>(form, "btnFunc3");
    ASSERT_NE(f3, nullptr);
    QTest::mouseClick(f3, Qt::LeftButton, {}, f3->rect().center());
    EXPECT_EQ(form->ActiveFunction(), 2);
    for (int k = 1; k <= 4; ++k) {
        auto* b = dynamic_cast<TOnOffAppleHandler*>(Setting(("SHADOW:Select:Func" + std::to_string(k)).c_str()));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetValueForProgram(), k == 3) << k;
    }
    EXPECT_EQ(BoundTo<gui::TApplEditorWidget>(form->SubPanel(mmpArithm), "edConst"), Setting("F3:Const"));
    EXPECT_EQ(BoundTo<gui::TApplEditorWidget>(form, "edVoltScale"), Setting("F3:VoltScale"));

    // "Edit..." opens the editor of the function shown; what was typed shows on the formula line.
    std::vector<int> opened;
    st->Analysis.Meas.Hooks.OpenFormulaEditor = [&](int fn) {
        opened.push_back(fn);
        st->Analysis.Math.F[static_cast<size_t>(fn)].FormulaText = "CH1+1";
    };
    Exec("F3:Category Formula");  // no formula yet: the category change asks for one
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_EQ(form->FormulaLine()->text(), "F3=CH1+1");
    gui::TApplePassiveBtnWidget* edit = form->Button("btnEdit");
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    EXPECT_EQ(opened, (std::vector<int>{2, 2}));
    delete form;
}

// The page follows its category and operations the moment they change, from a click or a remote client
// (no event is processed in between).
TEST_F(AnalysisSideMenusTest, TheMathMenuFollowsItsCategoryAndOperationsAtOnce) {
    auto* form = new gui::TMath_SM_Apple(*st, &owner);
    form->Prepare(SMMath, somLeft, 1, 0);  // as the frame opens it
    form->setGeometry(0, 0, 230, 880);
    owner.show();
    QApplication::processEvents();
    auto onlyShown = [&](int panel) {
        for (int k = mmpArithm; k <= mmpFormula; ++k) EXPECT_EQ(form->SubPanel(k)->isHidden(), k != panel) << k;
    };
    Exec("F2:Category Misc");
    onlyShown(mmpMisc);
    Exec("F2:Category Trigonom");
    onlyShown(mmpTrigonom);
    Exec("F2:TrigonOp ASine");
    EXPECT_EQ(form->TrigFactorEditor()->CaptionLabelText(), "1 / Vert div");
    Exec("F2:TrigonOp Sine");
    EXPECT_EQ(form->TrigFactorEditor()->CaptionLabelText(), "Radian / Vert div");
    auto* debug = dynamic_cast<TRadioSwApplHandler*>(Setting("F2:DebugFncOp"));
    ASSERT_NE(debug, nullptr);
    debug->ChangeValueFromProgram(2);
    EXPECT_FALSE(form->LowJitterGroup()->isHidden());
    debug->ChangeValueFromProgram(0);
    EXPECT_TRUE(form->LowJitterGroup()->isHidden());
    delete form;
}

// The Zoom page edits the active zone of the menu's side; a function chosen becomes that zone's source,
// and "Label" opens the labels of the function shown.
TEST_F(AnalysisSideMenusTest, TheMathMenuMakesItsFunctionTheActiveZonesSourceAndOpensItsLabel) {
    Exec("Zooms:AddZone");
    Exec("Zoom1:Source Ch1");
    st->Signal.SignalSources.SetEnablity(snF3, true);
    auto* form = new gui::TMath_SM_Apple(*st, &owner);
    form->Prepare(SMMath, somLeft, 1, 0);  // as the frame opens it
    form->setGeometry(0, 0, 230, 880);
    owner.show();
    QApplication::processEvents();
    ASSERT_NE(Find<QWidget>(form, "smpnlZoom"), nullptr);
    EXPECT_EQ(BoundTo<gui::TApplEditorWidget>(form, "edHorFactor"), Setting("Zoom1:HorFactor"));
    EXPECT_EQ(BoundTo<gui::TApplEditorWidget>(form, "edVertFactor"), Setting("Zoom1:Ch1:VertFactor"));
    auto* f3 = Find<gui::TApplSourceOnOffBtnWidget>(form, "btnFunc3");
    ASSERT_NE(f3, nullptr);
    QTest::mouseClick(f3, Qt::LeftButton, {}, f3->rect().center());
    EXPECT_EQ(ZoneSource(*st, 1), snF3);
    EXPECT_EQ(BoundTo<gui::TApplEditorWidget>(form, "edVertFactor"), Setting("Zoom1:F3:VertFactor"));

    int shown = 0;
    st->Display.Hooks.ShowLabelsWindow = [&shown] { ++shown; };
    gui::TApplePassiveBtnWidget* label = form->Button("btnLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isEnabled());
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dynamic_cast<TSourceApplHandler*>(Setting("Label:Source"))->GetValueForProgram(), snF3);
    delete form;
}

TEST_F(AnalysisSideMenusTest, TheHistogramMenuRebindsItsEditors) {
    auto* form = new gui::THist_SM_Apple(*st, &owner);
    form->Prepare(SMHist, somLeft, 1, 0);  // as the frame opens it
    form->setGeometry(0, 0, 230, 880);
    owner.show();
    QApplication::processEvents();
    EXPECT_EQ(form->CountEditor()->Switcher().MyHandler(), Setting("Hist:NWfm"));
    EXPECT_EQ(form->EdgeEditor(0)->Switcher().MyHandler(), Setting("Hist:WVert:Left"));
    Exec("Hist:Axis Horiz");
    Exec("Hist:RunUntil Samples");
    Exec("Hist:ScaleType Logarith");
    EXPECT_EQ(form->CountEditor()->Switcher().MyHandler(), Setting("Hist:NSample"));
    EXPECT_EQ(form->CountEditor()->CaptionLabelText(), "# of Samples");
    EXPECT_EQ(form->EdgeEditor(3)->Switcher().MyHandler(), Setting("Hist:WHor:Bottom"));
    EXPECT_EQ(form->ScaleEditor()->Switcher().MyHandler(), Setting("Hist:HorDBScale"));
    EXPECT_EQ(form->OffsetEditor()->Switcher().MyHandler(), Setting("Hist:HorDBOffset"));
    delete form;
}

TEST_F(AnalysisSideMenusTest, TheMarkerMenusTypeGridSetsTheTypeAndThePositionEditorsFollowIt) {
    auto* form = new gui::TMark_SM_Apple(*st, &owner);
    form->Prepare(SMMark, somLeft, 1, 0);  // as the frame opens it
    form->setGeometry(0, 0, 230, 660);
    owner.show();
    QApplication::processEvents();
    EXPECT_EQ(form->PositionEditor(1)->Switcher().MyHandler(), Setting("Mark:M1:XPos"));
    EXPECT_EQ(Find<gui::TSourceListBox>(form, "slbM2Source")->Switcher().MyHandler(), Setting("Mark:M2:Source"));

    // "Y−Marker" is the third item (two columns: second row, first column).
    auto* type = Find<gui::TApplRadioBtnsGridWidget>(form, "rgType");
    ASSERT_NE(type, nullptr);
    const TRectA r = type->Grid().Layout().ButtonRect(2);
    QTest::mouseClick(type, Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QApplication::processEvents();
    EXPECT_EQ(GetMarkerType(*st), mtY);
    EXPECT_EQ(form->PositionEditor(1)->Switcher().MyHandler(), Setting("Mark:M1:YPos"));
    EXPECT_EQ(form->PositionEditor(2)->Switcher().MyHandler(), Setting("Mark:M2:YPos"));

    // A remote client choosing XY markers: the editors edit the X positions again.
    st->Root().Exec("Mark:Type XY", false);
    QApplication::processEvents();
    EXPECT_EQ(form->PositionEditor(1)->Switcher().MyHandler(), Setting("Mark:M1:XPos"));
    EXPECT_EQ(form->PositionEditor(2)->Switcher().MyHandler(), Setting("Mark:M2:XPos"));
}

}  // namespace
}  // namespace zs::test

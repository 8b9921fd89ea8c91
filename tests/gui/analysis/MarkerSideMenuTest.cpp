// The marker side menu over the real settings: a click on the type grid sets "Mark:Type", and the two
// position editors edit the Y positions only with Y markers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "analysis/Markers.h"
#include "framework/HandlerKinds.h"
#include "gui/analysis/MarkerSideMenu.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/framework/ControlFormFixture.h"

namespace zs::test {
namespace {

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

class MarkerSideMenuTest : public ControlFormFixture {
protected:
    MarkerSideMenuTest() { owner.resize(300, 700); }
    TAppleHandler* Setting(const char* m) { return st->Root().FindHandlerOfFullMnemonic(m); }
    QWidget owner;
};

TEST_F(MarkerSideMenuTest, TheTypeGridSetsTheTypeAndThePositionEditorsFollowIt) {
    auto* form = new gui::TMark_SM_Apple(*st, &owner);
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

// Tab order by position over real widgets: the focus chain follows rows or columns, enters panels in
// their place, and refuses a widget that holds no controls.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "common/Assert.h"
#include "gui/core/TabOrder.h"

namespace zs::test {
namespace {

// The names of the widgets that Tab reaches, along the focus chain from the first one.
std::string Chain(QWidget* first, int count) {
    std::string s;
    for (QWidget* w = first; count > 0; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        s += w->objectName().toStdString() + " ";
        --count;
    }
    return s;
}

QWidget* Put(QWidget* w, const char* name, int x, int y) {
    w->setObjectName(name);
    w->move(x, y);
    return w;
}

// a b     (a panel p at the bottom left holds d and e side by side)
// c p[d e]
struct Form {
    QWidget form;
    QWidget* a = Put(new QPushButton(&form), "a", 0, 0);
    QWidget* b = Put(new QLineEdit(&form), "b", 100, 0);
    QWidget* c = Put(new QPushButton(&form), "c", 0, 50);
    QWidget* label = Put(new QLabel("x", &form), "label", 50, 0);
    QFrame* p = static_cast<QFrame*>(Put(new QFrame(&form), "p", 100, 50));
    QWidget* e = Put(new QPushButton(p), "e", 40, 0);
    QWidget* d = Put(new QPushButton(p), "d", 0, 0);
};

TEST(TabOrder, RowsOrColumnsFirstWithPanelsInTheirPlace) {
    {
        Form f;
        gui::SetTabStopOrderForContainer(&f.form, false);
        EXPECT_EQ(Chain(f.a, 5), "a b c d e ");
    }
    {
        Form f;
        gui::SetTabStopOrderForContainer(&f.form, true);
        EXPECT_EQ(Chain(f.a, 5), "a c b d e ");
    }
}

TEST(TabOrder, OfTwoWidgetsAtOnePlaceTheLaterComesFirst) {
    QWidget form;
    QWidget* first = Put(new QPushButton(&form), "first", 10, 10);
    Put(new QPushButton(&form), "second", 10, 10);
    Put(new QPushButton(&form), "last", 20, 20);
    gui::SetTabStopOrderForContainer(&form, false);
    EXPECT_EQ(Chain(form.findChild<QWidget*>("second"), 3), "second first last ");
    EXPECT_EQ(Chain(first, 2), "first last ");
}

TEST(TabOrder, AControlIsNoContainer) {
    QWidget form;
    auto* button = new QPushButton(&form);
    try {
        gui::SetTabStopOrderForContainer(button, false);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Procedure SetTabStopOrderForContainer");
    }
}

}  // namespace
}  // namespace zs::test

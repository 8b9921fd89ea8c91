// Every side menu whose form is registered, opened on the program as it starts on the simulated
// instrument, on both sides and with every page shown: no control may be left unbound. A control whose
// mnemonic names no setting, or any fault the bound controls log while the pages are built and shown,
// fails the test with the menu, the page and the fault.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "StartedWindow.h"
#include "gui/core/MainWindow.h"
#include "gui/core/Program.h"
#include "gui/program/SideMenuFrame.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "program/StartUp.h"
#include "signal/ChannelSettings.h"
#include "support/BindingFaults.h"

namespace zs {
namespace {

// The bound controls below `w` whose mnemonic names a setting they are not bound to.
void CollectUnbound(QWidget* w, std::vector<std::string>& out) {
    for (QObject* o : w->children()) {
        auto* c = dynamic_cast<QWidget*>(o);
        if (!c) continue;
        if (auto* s = dynamic_cast<gui::ISwitcherWidget*>(c)) {
            const TAppl_Switcher& sw = s->Switcher();
            if (!sw.Mnemonics().empty() && sw.Mnemonics() != TAppl_Switcher::kNoneHandler && !sw.MyHandler())
                out.push_back(c->objectName().toStdString() + " (\"" + sw.GetFullMnemonic() + "\")");
        }
        CollectUnbound(c, out);
    }
}

TEST(SideMenuBinding, EveryPageOfEveryRegisteredSideMenuIsBound) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        ASSERT_TRUE(st.Core.Startup.StartupCompleted);
        test::TNoBindingFaults faults(st.BindingLog());
        faults.Take();  // what the start-up logged is not the side menus' business
        int opened = 0;
        for (int menu = 0; menu < SMNone; ++menu) {
            if (!gui::SideMenuFormRegistered(menu)) continue;
            const std::string name = SideMenuKinds()[static_cast<size_t>(menu)].SelectorItem;
            // The channel menu binds to its channel: every channel of the model.
            const int signalCount = menu == SMUsil ? ModelChannelCount(st) : 1;
            for (int side : {somLeft, somRight}) {
                for (int signal = 1; signal <= signalCount; ++signal) {
                    AddNewMenu(st, menu, signal, side, 1);
                    QApplication::processEvents();
                    gui::TAppleSideMenuForm* form = window.SideMenus().Form(side);
                    ASSERT_NE(form, nullptr) << name;
                    ASSERT_EQ(form->MenuName(), menu) << name;
                    EXPECT_GE(form->PageCount(), 1) << name << " shows no page";
                    ++opened;
                    for (const std::string& f : faults.Take())
                        ADD_FAILURE() << name << " (side " << side << ", signal " << signal << ") on opening: " << f;
                    for (int page = 1; page <= form->PageCount(); ++page) {
                        form->SetTopPanel(page);
                        QApplication::processEvents();
                        gui::TApplMenuPanelWidget* shown = form->MenuPanels()[static_cast<size_t>(page - 1)];
                        const std::string where = name + " / " + shown->PanelCaption() + " (side " +
                                                  std::to_string(side) + ", signal " + std::to_string(signal) + ")";
                        EXPECT_EQ(form->TopPanel(), shown) << where;
                        EXPECT_TRUE(shown->isVisible()) << where;
                        std::vector<std::string> unbound;
                        CollectUnbound(form, unbound);
                        for (const std::string& u : unbound) ADD_FAILURE() << where << ": unbound control " << u;
                        for (const std::string& f : faults.Take()) ADD_FAILURE() << where << ": " << f;
                    }
                }
                CloseSideMenu(st, side == somLeft, side == somRight);
                QApplication::processEvents();
            }
        }
        EXPECT_GT(opened, 0) << "no side menu form is registered";
    });
}

}  // namespace
}  // namespace zs

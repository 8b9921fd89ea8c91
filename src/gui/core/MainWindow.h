#pragma once
// The main window: the scope screen area, a small menu (setups, change of instrument, run and stop,
// quit) and the status texts. Its timers drive the main acquisition tick; everything it does is in
// the Qt-free main window logic (core/MainWindowLogic.h), which this class only forwards to.
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>

#include "core/HintStack.h"
#include "program/MainWindowLogic.h"

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// Makes the widget that shows the scope screens; the display installs it. Without it the window shows
// a placeholder in the screen area.
using TScreenWidgetFactory = std::function<QWidget*(TProgramState& state, QWidget* parent)>;
TScreenWidgetFactory& ScreenWidgetFactory();

class TMainWindow : public QMainWindow, private IHintScreen {
    Q_OBJECT
public:
    explicit TMainWindow(TProgramState& st, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // A signal asks the program to end: the closing sequence runs even while remote clients are connected.
    void CloseForced();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::unique_ptr<IHintWindow> CreateHintWindow(const std::string& name) override;
    void BuildMenus();
    void InstallHooks();
    void UpdateStatusTexts();
    void PlaceHints();

    TProgramState& FState;
    QWidget* FScreenArea = nullptr;
    QLabel* FRunState = nullptr;
    QLabel* FInstrument = nullptr;
    std::array<QTimer*, kMainTimerCount> FTimers{};
    QTimer FStatusTimer;
    QTimer FHintTimer;
    bool FForcedClose = false;
    bool FCloseAllowed = false;
};

}  // namespace zs::gui

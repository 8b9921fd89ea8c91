/*
 * Builds the main window, ties it to the program state and takes it down again. The constructor
 * makes the widgets, a QTimer for each main timer slot and the side menus, then installs the hooks
 * through which the Qt-free modules call back into the window; the destructor empties them,
 * because their lambdas hold the window. Timer ticks go out through MainTimerFired and changes to
 * a slot come back through TimerChanged, which keeps slots and QTimers in step. Closing runs
 * through closeEvent: the close query, the stored placement, the stopped timers, then Closed.
 */
#include "gui/core/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "common/DialogService.h"
#include "common/ErrorLines.h"
#include "core/MainCommands.h"
#include "core/SaveRecall.h"
#include "core/WindowFit.h"
#include "display/ScopeCRT.h"
#include "framework/HandlerKinds.h"
#include "gui/core/FileDialogs.h"
#include "gui/core/FormTexts.h"
#include "gui/core/FramePacer.h"
#include "gui/core/ProgramIcon.h"
#include "gui/core/QtText.h"
#include "gui/core/WindowPlacement.h"
#include "gui/instrument/ChangeInstrumentDialog.h"
#include "gui/integrity/JitterGraphWindow.h"
#include "gui/program/SideMenuFrame.h"
#include "instrument/InstrumentSelection.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "program/StartUp.h"
#include "signal/AcqSettingsHooks.h"

namespace zs::gui {

namespace {

// The main window's section in the language files.
constexpr const char* kMainFormName = "Morda_fr";

// The low byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue. Bits above the lowest 24
// are dropped.
QColor FromBgr(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A hint drawn as a small label over the screen area.
class THintLabel : public IHintWindow {
public:
    // The label starts hidden, so a hint that has no text or place yet does not cover the screen.
    explicit THintLabel(QWidget* parent) : FLabel(new QLabel(parent)) {
        FLabel->setAutoFillBackground(true);
        FLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        FLabel->setMargin(0);
        FLabel->hide();
    }
    // The label is a child of the screen area too. Deleting it here takes it out of its parent, so
    // it is not deleted twice; the hint has to go before the screen area does.
    ~THintLabel() override { delete FLabel; }
    void SetDimensionAndScreenColor(int left, int top, int width, int height, uint32_t color) override {
        FLabel->setGeometry(left, top, width, height);
        FBg = FromBgr(color);
        Apply();
    }
    void SetFontColor(uint32_t color) override {
        FFg = FromBgr(color);
        Apply();
    }
    void SetVisible(bool v) override {
        FLabel->setVisible(v);
        // Widgets made later under the same parent lie above the label until it is raised.
        if (v) FLabel->raise();
    }
    // Lines are gathered between BeginUpdate and EndUpdate and reach the label in one setText, so
    // a half-built hint is not shown.
    void BeginUpdate() override { FLines.clear(); }
    void EndUpdate() override { FLabel->setText(FLines.join('\n')); }
    // The coordinates are ignored: the lines stand below each other in the order of the calls, so
    // a caller has to put them from top to bottom.
    void PutTextAtRectWithoutRefreshRect(int, int, int, int, int, const std::string& text, int) override {
        FLines << Q(text);
    }
    // Both measures use the label's own font, the one the text is drawn with. TextWidth is the
    // bare text; the 3 pixels of left padding set in Apply come on top.
    int LineHeight() const override { return QFontMetrics(FLabel->font()).height(); }
    int TextWidth(const std::string& t) const override { return QFontMetrics(FLabel->font()).horizontalAdvance(Q(t)); }

private:
    // A style sheet is replaced as a whole, so both colours are kept in fields and written
    // together; setting one would otherwise lose the other.
    void Apply() {
        FLabel->setStyleSheet(
            QString("QLabel { background: %1; color: %2; padding: 0px 0px 0px 3px; margin: 0px; border: none; }")
                .arg(FBg.name(), FFg.name()));
    }
    QLabel* FLabel;
    QColor FBg = Qt::white, FFg = Qt::black;
    QStringList FLines;
};

}  // namespace

// The static is made at the first call, so the factory can be installed from any initialisation
// code whatever its order. The window's constructor reads it once: a factory installed later does
// not replace the placeholder.
TScreenWidgetFactory& ScreenWidgetFactory() {
    static TScreenWidgetFactory factory;
    return factory;
}

// The object lives until the program ends, which lets the lambdas of InstallMenuHooks keep a
// reference to it.
TMainWindowActions& MainWindowActions() {
    static TMainWindowActions actions;
    return actions;
}

TMainWindow::TMainWindow(TProgramState& st, QWidget* parent) : QMainWindow(parent), FState(st) {
    setWindowTitle(kProductCaption);
    setWindowIcon(ProgramIcon());
    // Painted at the display's pace, however many acquisitions a second change the screens; what the
    // acquisitions since the last paint changed on the screens is composed first, in parts, with the
    // remote clients served between them.
    auto* pacer = new TFramePacer(this);
    pacer->BeforePaint = [this] {
        if (FState.Display.Panel)
            FState.Display.Panel->ComposePendingInParts(
                [this] { CallHook(FState.Core.MainWindow.Hooks.ServeRemoteRequests); });
    };
    // The client part: every strip and side menu is placed by FormResize, none by a layout.
    FClient = new QWidget(this);
    FClient->setObjectName("MordaClient");
    FClient->setAutoFillBackground(true);
    QPalette pal = FClient->palette();
    pal.setColor(QPalette::Window, QColor(64, 64, 64));
    FClient->setPalette(pal);
    // The scope screens go here: the display's widget, or a placeholder until it exists.
    if (ScreenWidgetFactory()) {
        FScreenArea = ScreenWidgetFactory()(st, FClient);
    } else {
        auto* placeholder = new QLabel(tr("Scope screen"), FClient);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setStyleSheet("QLabel { background: black; color: #6f6; font-size: 18px; }");
        FScreenArea = placeholder;
    }
    // The placeholder gets the same name as the real screen widget, so a lookup by name works with
    // either.
    FScreenArea->setObjectName("ScopeCRT");
    setCentralWidget(FClient);

    FRunState = new QLabel(this);
    FInstrument = new QLabel(this);
    statusBar()->addWidget(FRunState);
    statusBar()->addPermanentWidget(FInstrument);

    // The index is also the TMainTimer value, so FTimers[i] always belongs to Timers[i]. Slots
    // already enabled start here; later changes arrive through the TimerChanged hook.
    for (int i = 0; i < kMainTimerCount; ++i) {
        auto* t = new QTimer(this);
        const TMainTimerSlot& slot = FState.Core.MainWindow.Timers[static_cast<size_t>(i)];
        t->setInterval(slot.IntervalMs);
        // Qt's default coarse timers may be off by 5 percent of the interval; the acquisition tick
        // asks for millisecond accuracy.
        if (i == mtAcqProcess) t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, [this, i] { MainTimerFired(FState, static_cast<TMainTimer>(i)); });
        if (slot.Enabled) t->start();
        FTimers[static_cast<size_t>(i)] = t;
    }
    FHintTimer.setSingleShot(true);
    connect(&FHintTimer, &QTimer::timeout, this, [this] { FState.Core.Hints.TopHintExpired(); });
    connect(&FStatusTimer, &QTimer::timeout, this, [this] { UpdateStatusTexts(); });
    // The status texts are polled five times a second, so no module has to report a change of the
    // run state or the instrument.
    FStatusTimer.start(200);

    FSideMenus = new TSideMenuFrame(st, FClient);
    // Closing a menu frees its side, so the layout is computed again for the remaining width.
    FSideMenus->OnCloseRequested = [this](TSideOfMenu side) {
        CloseSideMenu(FState, side == somLeft, side == somRight);
        FormResize();
    };
    FSideMenus->OnHelpRequested = [this](int context) {
        if (MainWindowActions().ShowHelpContext) MainWindowActions().ShowHelpContext(*this, FState, context);
    };
    // The strips come before the hooks: InstallMenuHooks binds the permanent strip's editors at
    // once and finds them by name.
    BuildStrips(FClient);
    BuildMenus();
    InstallHooks();
    InstallMenuHooks();
    // The filter sits on the application, not on one widget, because Ctrl+C has to be noticed
    // whichever control has the focus.
    qApp->installEventFilter(this);
    resize(1280, 730);
    FitIntoScreen();
    UpdateStatusTexts();
    RefreshActions();
    FormResize();
    // Translation comes last, when the menus, strips and side menus whose texts it replaces exist.
    TranslateWindowTexts(FState, *this, kMainFormName);
}

// The hooks live in the program state, which outlives this window. One left set would call into a
// destroyed object, so each hook that captures the window in InstallHooks needs its reset here.
TMainWindow::~TMainWindow() {
    qApp->removeEventFilter(this);
    UninstallMenuHooks();
    FState.Core.Hints.SetScrAndDimensions(nullptr, 0, 0, 0);
    FState.Core.Hints.SetTimer({});
    FState.Core.MainWindow.Hooks = {};
    // These structures are cleared member by member, unlike MainWindow.Hooks above: they also
    // carry hooks this window reads but does not set, such as CurrentSamplingMode.
    FState.Core.Hooks.TranslateMainWindow = nullptr;
    FState.Core.Hooks.StoreTemplateFormTexts = nullptr;
    FState.Signal.AcqHooks->Window.FocusMainSystemPanel = nullptr;
    FState.Core.SideMenus.Hooks.ViewSideMenus = nullptr;
    FState.Core.SideMenus.Hooks.ReflectOntoMenus = nullptr;
    FState.Core.SaveRecall.Hooks.RunSaveDialog = nullptr;
    FState.Core.SaveRecall.Hooks.RunOpenDialog = nullptr;
    FState.Instrument.Selection.ShowFolder = nullptr;
    FState.Instrument.Selection.StartProgramCopy = nullptr;
    FState.Core.Link.WaitCursor = nullptr;
    FState.Signal.Hooks.SetBusyCursor = nullptr;
    FState.Core.Hooks.GetMousePointer = nullptr;
    FState.Core.Hooks.SetMousePointer = nullptr;
    FState.Display.Hooks.MainWindowVisible = nullptr;
    FState.Display.Hooks.SetHintStackWidth = nullptr;
}

void TMainWindow::InstallHooks() {
    TSideMenuFrameHooks& sm = FState.Core.SideMenus.Hooks;
    sm.ViewSideMenus = [this] { FormResize(); };
    sm.ReflectOntoMenus = [this] { RefreshActions(); };
    InstallJitterWindows(FState, this);
    TMainWindowHooks& h = FState.Core.MainWindow.Hooks;
    h.TimerChanged = [this](TMainTimer t, const TMainTimerSlot& slot) {
        QTimer* timer = FTimers[static_cast<size_t>(t)];
        // The acquisition tick speeding up (a Single or Run from the stopped program) ticks once at once:
        // the acquisition starts without waiting out a timer interval first.
        const bool speedUp =
            t == mtAcqProcess && slot.Enabled && timer->isActive() && slot.IntervalMs < timer->interval();
        // speedUp has to be worked out before this line, as it compares with the old interval.
        // Going from 200 ms to 10 ms on a running timer counts; 10 to 200, or starting a stopped
        // timer, does not.
        timer->setInterval(slot.IntervalMs);
        if (slot.Enabled && !timer->isActive()) timer->start();
        if (!slot.Enabled) timer->stop();
        // The extra tick is queued, so the code that changed the slot finishes before the
        // acquisition runs.
        if (speedUp)
            QMetaObject::invokeMethod(
                this, [this] { MainTimerFired(FState, mtAcqProcess); }, Qt::QueuedConnection);
    };
    // Queued, so that closeEvent does not run inside the code that asked for the close. Qt drops
    // the queued call if the window is destroyed first.
    h.RequestClose = [this] {
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    };
    // The rest of the start-up waits for the event loop instead of running inside the caller.
    h.PostStartupMessage = [this] {
        QMetaObject::invokeMethod(
            this, [this] { CompleteStartup(FState); }, Qt::QueuedConnection);
    };
    h.PostOverlayRepaint = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The QTimer is stopped directly, not through its slot, so the slot's Enabled flag
                // stays as it was.
                FTimers[mtOverlayPaint]->stop();
                CallHook(FState.Core.Hooks.ApplySegmentView);
            },
            Qt::QueuedConnection);
    };
    // Timers, input and queued calls can run inside this call, so a caller must expect the program
    // state to have changed when it returns.
    h.ProcessPendingMessages = [] { QCoreApplication::processEvents(); };
    // The language texts: the window's controls take the current language's texts, or write the English
    // template; a cancelled pattern search gives the focus back to the system strip.
    FState.Core.Hooks.TranslateMainWindow = [this] { TranslateWindowTexts(FState, *this, kMainFormName); };
    FState.Core.Hooks.StoreTemplateFormTexts = [this](TLangIniFile& file) {
        StoreWindowTexts(FState, file, *this, kMainFormName);
    };
    FState.Signal.AcqHooks->Window.FocusMainSystemPanel = [this] {
        if (QWidget* strip = Part("SystemStrip")) strip->setFocus(Qt::OtherFocusReason);
    };
    h.SetCaption = [this](const std::string& c) { setWindowTitle(Q(c).trimmed()); };
    // Two nested spells trace as follows: the first true takes the depth from 0 to 1 and disables
    // the window, the second only counts to 2; the first false goes back to 1 and returns, the
    // second reaches 0 and restores.
    h.SetBusy = [this](bool busy) {
        if (busy) {
            if (FBusyDepth++ > 0) return;
            // Read before the window is disabled, since a disabled widget loses the focus.
            FFocusBeforeBusy = QApplication::focusWidget();
            setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            // A false without a matching true is ignored, which keeps the depth from going
            // negative and the cursor stack balanced.
            if (FBusyDepth == 0 || --FBusyDepth > 0) return;
            QApplication::restoreOverrideCursor();
            setEnabled(true);
            // The pointer is null if the control was deleted meanwhile, and a control disabled
            // during the work cannot take the focus.
            if (FFocusBeforeBusy && FFocusBeforeBusy->isEnabled()) FFocusBeforeBusy->setFocus(Qt::OtherFocusReason);
            FFocusBeforeBusy = nullptr;
        }
    };
    h.RestoreMainWindowPlacement = [this] {
        std::vector<TScreenRect> monitors;
        for (QScreen* sc : QGuiApplication::screens()) {
            const QRect g = sc->geometry();
            // QRect's right() and bottom() name the last pixel inside, TScreenRect the first one
            // outside: a 1920 wide screen at 0 has right() 1919 and is passed as 1920.
            monitors.push_back({g.left(), g.top(), g.right() + 1, g.bottom() + 1});
        }
        const int state = isMaximized() ? 2 : 0;
        const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        if (auto pl = MainWindowPlacementToRestore(FState, state, caption, monitors)) {
            // The normal geometry is set before maximizing, so that it is the one the window
            // returns to.
            setGeometry(pl->Left, pl->Top, pl->Width, pl->Height);
            if (pl->State == 2) showMaximized();
        }
    };
    // Without --non-interactive the setup and waveform dialogs are real file dialogs.
    if (&FState.Env().DialogService() != &DefaultDialogService() &&
        dynamic_cast<TNonInteractiveDialogService*>(&FState.Env().DialogService()) == nullptr) {
        FState.Core.SaveRecall.Hooks.RunSaveDialog = FileDialogFunc(this, true);
        FState.Core.SaveRecall.Hooks.RunOpenDialog = FileDialogFunc(this, false);
    }
    // The busy cursor of a query's fixed wait and of long signal work, and the mouse pointer.
    auto busyCursor = [](bool busy) {
        // Qt stacks override cursors, so each call with true needs one with false.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    FState.Core.Link.WaitCursor = busyCursor;
    FState.Signal.Hooks.SetBusyCursor = busyCursor;
    FState.Core.Hooks.GetMousePointer = [](int& x, int& y) {
        const QPoint pos = QCursor::pos();
        x = pos.x();
        y = pos.y();
        return true;
    };
    FState.Core.Hooks.SetMousePointer = [](int x, int y) { QCursor::setPos(x, y); };
    FState.Display.Hooks.MainWindowVisible = [this] { return isVisible(); };
    FState.Display.Hooks.SetHintStackWidth = [this](int) { PlaceHints(); };
    FState.Instrument.Selection.ShowFolder = [](const std::string& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder)));
    };
    FState.Instrument.Selection.StartProgramCopy = [] {
        // The copy gets an empty argument list: command-line options of this run do not carry
        // over.
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {}))
            WriteToStderr("a new copy of the program could not be started");
    };
    // The clock gives the hint stack milliseconds with fractions, 1500000 ns being 1.5. It is
    // freed on destroyed, which is emitted after the destructor body has emptied the timer
    // functions that use it.
    QElapsedTimer* clock = new QElapsedTimer;
    clock->start();
    FState.Core.Hints.SetTimer({[this](int ms) { FHintTimer.start(ms); }, [this] { FHintTimer.stop(); },
                                [clock] { return static_cast<double>(clock->nsecsElapsed()) / 1e6; }});
    connect(this, &QObject::destroyed, [clock] { delete clock; });
    PlaceHints();
}

std::unique_ptr<IHintWindow> TMainWindow::CreateHintWindow(const std::string& name) {
    auto w = std::make_unique<THintLabel>(FScreenArea);
    (void)name;
    return w;
}

void TMainWindow::UpdateStatusTexts() {
    static const char* const kRun[] = {"Stopped", "Single", "Running"};
    // A state outside 0 to 2 is shown as Stopped instead of reading past the table.
    const int run = GetRunControlState(FState);
    FRunState->setText(tr(kRun[run >= 0 && run <= 2 ? run : 0]) + "  " +
                       (FState.Instrument.UnitReadyFlag ? tr("ready") : tr("not ready")));
    FInstrument->setText(Q(InstrumentSpecifier(FState.Instrument.Selection.Current)));
}

void TMainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The frame is known once the window is shown: it must fit as well.
    if (!std::exchange(FShownOnce, true)) FitIntoScreen();
    // Runs at each showing, while the fit above is done at the first one only.
    MainWindowShown(FState);
}

// A scaled or small screen has less room than the start size: the window, with its frame, keeps within
// the screen's available area, to the device pixel where the desktop scales it by a fraction.
void TMainWindow::FitIntoScreen() {
    KeepOnScreen(*this);
    const QScreen* sc = screen();
    if (!sc || isMaximized() || isFullScreen()) return;
    const QRect frame = frameGeometry(), area = sc->availableGeometry();
    // What the frame adds to the client size: a 1280 by 730 client in a 1296 by 769 frame gives 16
    // and 39. Before the first showing the frame may not be known yet, hence the second fit in
    // showEvent.
    const int extraW = frame.width() - width(), extraH = frame.height() - height();
    const TScreenRect fit =
        FitFrameIntoDeviceArea({frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1},
                               {area.left(), area.top(), area.right() + 1, area.bottom() + 1}, sc->devicePixelRatio(),
                               minimumWidth() + extraW, minimumHeight() + extraH);
    // Back from the frame's size to the client's, which is what resize takes. The fit's own
    // position is not applied.
    const QSize size(fit.Right - fit.Left - extraW, fit.Bottom - fit.Top - extraH);
    if (size != this->size()) resize(size);
}

void TMainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    PlaceHints();
}

QAction* TMainWindow::FindAction(const QString& objectName) const { return FActions.value(objectName); }

// The flag reaches MainWindowCloseQuery through closeEvent, which clears it again, so one refused
// forced close does not make the next ordinary one forced.
void TMainWindow::CloseForced() {
    FForcedClose = true;
    close();
}

// Once the query has agreed, FCloseAllowed keeps a further close event from asking again. An
// exception in the query is shown and counts as a refusal, so the window stays open.
void TMainWindow::closeEvent(QCloseEvent* e) {
    if (!FCloseAllowed) {
        bool ok = false;
        try {
            ok = MainWindowCloseQuery(FState, FForcedClose);
        } catch (const std::exception& ex) {
            FState.Env().DialogService().ShowMessage(ex.what());
        }
        FForcedClose = false;
        if (!ok) {
            e->ignore();
            return;
        }
        FCloseAllowed = true;
    }
    StoreMainWindowPlacement(FState, *this);
    for (QTimer* t : FTimers) t->stop();
    e->accept();
    emit Closed();
}

}  // namespace zs::gui

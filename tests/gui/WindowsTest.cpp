// The program's small windows driven offscreen: printing into a PDF file (read back with pdftoppm), the
// exception dialog, the about box's fade, the system information window, the help viewer with the
// what's-this mode, the splash and the utility side menu. With ZARNSAMPLE_WINDOWS_SHOT=<folder> the
// system information window, the about box, the print window and the help viewer are written there as
// PNG files (run under xvfb-run with QT_QPA_PLATFORM=xcb to see them as the desktop draws them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "NamedControl.h"
#include "core/HelpAndAbout.h"
#include "core/MainCommands.h"
#include "core/Printing.h"
#include "core/SaveRecall.h"
#include "core/UserDataFolders.h"
#include "framework/HandlerKinds.h"
#include "gui/core/AboutBox.h"
#include "gui/core/ExceptionDialog.h"
#include "gui/core/HelpViewer.h"
#include "gui/core/Printing.h"
#include "gui/core/SplashScreen.h"
#include "gui/core/SystemInfoWindow.h"
#include "gui/core/TabOrder.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ControlFormFixture.h"
#include "gui/signal/UtilSideMenu.h"
#include "instrument/Connection.h"
#include "instrument/LanTransport.h"
#include "peer/PeerServer.h"

namespace zs::test {
namespace {

using WindowsTest = ControlFormFixture;

// A window with a scope screen: red left half, blue right half, on a black background, inside a green frame.
class TFakeScreen : public QWidget {
public:
    using QWidget::QWidget;
    QColor Background = Qt::black;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Background);
        p.fillRect(QRect(20, 20, width() / 2 - 40, height() - 40), Qt::red);
        p.fillRect(QRect(width() / 2 + 20, 20, width() / 2 - 40, height() - 40), Qt::blue);
    }
};

struct TFakeMainWindow {
    TFakeMainWindow() {
        window.resize(500, 300);
        auto* central = new QWidget(&window);
        central->setAutoFillBackground(true);
        QPalette pal = central->palette();
        pal.setColor(QPalette::Window, Qt::green);
        central->setPalette(pal);
        screen = new TFakeScreen(central);
        screen->setObjectName("ScopeCRT");
        screen->setGeometry(50, 50, 400, 200);
        window.setCentralWidget(central);
        window.show();
        QApplication::processEvents();
    }
    QMainWindow window;
    TFakeScreen* screen;
};

// The page of a one-page PDF as an image, or a null image when pdftoppm is missing.
QImage RenderPdf(const std::string& pdf, const std::string& prefix) {
    const std::string cmd = "pdftoppm -r 40 -png -singlefile '" + pdf + "' '" + prefix + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    return QImage(QString::fromStdString(prefix + ".png"));
}

// The box of the pixels that are not white.
QRect InkBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)).lightness() < 240) box |= QRect(x, y, 1, 1);
    return box;
}

int CountNear(const QImage& img, QColor c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p(img.pixel(x, y));
            if (std::abs(p.red() - c.red()) < 60 && std::abs(p.green() - c.green()) < 60 &&
                std::abs(p.blue() - c.blue()) < 60)
                ++n;
        }
    return n;
}

TEST_F(WindowsTest, PrintingIntoAPdfPutsTheScreenOnThePageAndTheRunStateComesBack) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    TFakeMainWindow main;
    std::unique_ptr<gui::TfrmPrint> form = std::make_unique<gui::TfrmPrint>(*st, &main.window);
    const std::string pdf = dir / "scope.pdf";
    form->SetPdfFile(QString::fromStdString(pdf));
    form->AcqPrinterMetricsAndFillMemo();
    st->Root().Exec("Print:PrintIndex " + std::to_string(st->Core.Print.PrintIndex->GetValueForProgram()), false);
    st->Root().Exec("Print:Source Scope;Margins Min", false);
    SetRunControlState(*st, rcsRun);

    gui::PrintCapture(*st, &main.window, main.screen, false, form);
    EXPECT_EQ(GetRunControlState(*st), rcsRun) << "acquisition runs on after the print";
    EXPECT_FALSE(st->Core.MainWindow.AcquisitionSuspended);
    EXPECT_FALSE(form->HasSnapshot()) << "a print without the dialog lets the snapshot go";

    const QImage page = RenderPdf(pdf, dir / "page");
    ASSERT_FALSE(page.isNull()) << "the PDF could not be read back";
    const QRect ink = InkBox(page);
    ASSERT_TRUE(ink.isValid());
    // The screen alone, 2:1 and across the printable width, at the top left of the printable area.
    EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(), 2.0, 0.1);
    EXPECT_GT(ink.width(), page.width() * 0.7);
    EXPECT_LT(ink.top(), page.height() * 0.2);
    EXPECT_GT(CountNear(page, Qt::red), 100);
    EXPECT_GT(CountNear(page, Qt::blue), 100);
    EXPECT_EQ(CountNear(page, Qt::green), 0) << "the window around the screen is not printed";
    // Red on the left, blue on the right.
    const QImage shot = page.copy(ink);
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 4, shot.height() / 2)).red() > 150, true);
    EXPECT_EQ(QColor(shot.pixel(shot.width() * 3 / 4, shot.height() / 2)).blue() > 150, true);
}

TEST_F(WindowsTest, ColorInversionPrintsTheScreenBackgroundWhite) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    TFakeMainWindow main;
    const uint32_t c = st->Signal.Colors.ScreenElementColor(63);
    main.screen->Background = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    main.screen->update();
    QApplication::processEvents();
    std::unique_ptr<gui::TfrmPrint> form = std::make_unique<gui::TfrmPrint>(*st, &main.window);
    const std::string pdf = dir / "inverted.pdf";
    form->SetPdfFile(QString::fromStdString(pdf));
    st->Root().Exec("Print:Source Scope;Margins Large;InvertColor ON", false);
    gui::PrintCapture(*st, &main.window, main.screen, false, form);
    const QImage page = RenderPdf(pdf, dir / "inverted");
    ASSERT_FALSE(page.isNull());
    const QRect ink = InkBox(page);
    ASSERT_TRUE(ink.isValid());
    // Only the two inverted blocks are ink; the background between and around them is white.
    const QImage shot = page.copy(ink);
    EXPECT_GT(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)).lightness(), 240);
    EXPECT_GT(ink.left(), page.width() * 0.1) << "large margins";
}

TEST_F(WindowsTest, APrinterThatRefusesTheJobSaysSoAndLeavesTheRunStateAsItWas) {
    TFakeMainWindow main;
    std::unique_ptr<gui::TfrmPrint> form = std::make_unique<gui::TfrmPrint>(*st, &main.window);
    form->SetPdfFile(QString::fromStdString(dir / "no such folder/x.pdf"));
    SetRunControlState(*st, rcsRun);
    EXPECT_NO_THROW(gui::PrintCapture(*st, &main.window, main.screen, false, form));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("could not be written"), std::string::npos) << dialogs.messages[0];
    EXPECT_EQ(GetRunControlState(*st), rcsRun);
    EXPECT_FALSE(st->Core.MainWindow.AcquisitionSuspended);
}

TEST_F(WindowsTest, PrintingIntoAPdfThatNobodyCanNameSaysSoAndEnds) {
    // A run without dialogs: no file dialog names the PDF file the print would go into.
    ASSERT_FALSE(st->Core.SaveRecall.Hooks.RunSaveDialog);
    TFakeMainWindow main;
    std::unique_ptr<gui::TfrmPrint> form = std::make_unique<gui::TfrmPrint>(*st, &main.window);
    form->AcqPrinterMetricsAndFillMemo();
    // The PDF entry is the last one, after the system's printers.
    const auto pdf = QPrinterInfo::availablePrinterNames().size();
    st->Root().Exec("Print:PrintIndex " + std::to_string(pdf), false);
    ASSERT_EQ(form->Printer().outputFormat(), QPrinter::PdfFormat);
    SetRunControlState(*st, rcsRun);
    EXPECT_NO_THROW(gui::PrintCapture(*st, &main.window, main.screen, false, form));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "There is no printer to print on and no PDF file was chosen to print into: nothing was printed.");
    EXPECT_EQ(GetRunControlState(*st), rcsRun);
    EXPECT_FALSE(st->Core.MainWindow.AcquisitionSuspended);
}

// The print window as its user drives it: it opens with the snapshot in its preview, the Print button
// asks for the PDF file (named without ".pdf" here) and prints what the preview shows, then closes.
TEST_F(WindowsTest, ThePrintWindowsPrintButtonPrintsWhatItsPreviewShows) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    struct TCase {
        const char* Source;
        bool WholeWindow;  // the page holds the window with its status bar, not only the client part
    };
    for (const TCase& c : {TCase{"Client", false}, TCase{"Window", true}}) {
        SCOPED_TRACE(c.Source);
        TFakeMainWindow main;
        auto* bar = new QStatusBar;
        bar->setFixedHeight(100);
        main.window.setStatusBar(bar);
        QApplication::processEvents();
        const QSize client = main.window.centralWidget()->size(), whole = main.window.frameGeometry().size();
        ASSERT_NE(client, whole);
        std::unique_ptr<gui::TfrmPrint> form = std::make_unique<gui::TfrmPrint>(*st, &main.window);
        form->AcqPrinterMetricsAndFillMemo();
        st->Root().Exec("Print:PrintIndex " + std::to_string(QPrinterInfo::availablePrinterNames().size()), false);
        st->Root().Exec(std::string("Print:Source ") + c.Source + ";Margins Min", false);
        const std::string named = dir / (std::string("page-") + c.Source);
        int asked = 0;
        st->Core.SaveRecall.Hooks.RunSaveDialog = [&](const TFileDialogSpec& spec, std::string& path, int& filter) {
            ++asked;
            EXPECT_EQ(spec.Filter, "PDF file (*.pdf)|*.pdf");
            path = named;
            filter = 1;
            return true;
        };
        int previewInk = -1;
        QTimer drive;
        drive.setInterval(20);
        QObject::connect(&drive, &QTimer::timeout, [&] {
            if (!form->isVisible()) return;
            drive.stop();
            const TPrintRect z = form->PreviewZone();
            const QImage preview = form->grab(QRect(z.Left, z.Top, z.Width, z.Height)).toImage();
            previewInk = CountNear(preview, Qt::red);
            QTest::mouseClick(test::Control<QPushButton>(form.get(), "btnPrint"), Qt::LeftButton);
            // A print that fails leaves the window open: it goes, so that the test ends.
            if (form->isVisible()) form->reject();
        });
        drive.start();
        gui::PrintCapture(*st, &main.window, main.screen, true, form);
        EXPECT_GT(previewInk, 0) << "the preview shows the picture";
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(form->isVisible());
        ASSERT_TRUE(std::filesystem::exists(named + ".pdf")) << "a name without the extension gets \".pdf\"";
        const QImage page = RenderPdf(named + ".pdf", named + "-png");
        ASSERT_FALSE(page.isNull());
        const QRect ink = InkBox(page);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GT(CountNear(page, Qt::red), 100);
        EXPECT_GT(CountNear(page, Qt::blue), 100);
        EXPECT_GT(CountNear(page, Qt::green), 100);
        const QSize shown = c.WholeWindow ? whole : client;
        EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(),
                    static_cast<double>(shown.width()) / shown.height(), 0.05);
        st->Core.SaveRecall.Hooks.RunSaveDialog = nullptr;
        dialogs.messages.clear();
    }
}

// The screen can still show, for a moment, what lay over the window (the menu that chose the print,
// closed but not yet painted over): a full-window print shows the window as it is now.
TEST_F(WindowsTest, AFullWindowPrintShowsTheWindowAsItIsNotWhatTheScreenShowedOverIt) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    TFakeMainWindow main;
    // The window changes after the screen showed it last; nothing has painted it since.
    QWidget* central = main.window.centralWidget();
    QPalette pal = central->palette();
    pal.setColor(QPalette::Window, Qt::magenta);
    central->setPalette(pal);
    std::unique_ptr<gui::TfrmPrint> form = std::make_unique<gui::TfrmPrint>(*st, &main.window);
    const std::string pdf = dir / "whole.pdf";
    form->SetPdfFile(QString::fromStdString(pdf));
    st->Root().Exec("Print:Source Window;Margins Min", false);
    gui::PrintCapture(*st, &main.window, main.screen, false, form);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
    EXPECT_EQ(PrintSource(*st), psWindow) << "the screen gave the whole window";
    const QImage page = RenderPdf(pdf, dir / "whole");
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(CountNear(page, Qt::magenta), 100);
    EXPECT_EQ(CountNear(page, Qt::green), 0) << "the window as the screen showed it before";
}

TEST_F(WindowsTest, TheExceptionDialogShowsEvenAnEmptyMessageAndGrowsForItsDetails) {
    gui::TExceptionDialog empty("", "frame 1\n", nullptr);
    EXPECT_FALSE(empty.Message()->text().isEmpty());
    gui::TExceptionDialog dlg("Disk full!", "frame 1\nframe 2\n", nullptr);
    EXPECT_EQ(dlg.Message()->text(), "Disk full!");
    EXPECT_TRUE(dlg.Details()->toPlainText().startsWith("ZarnSample 4 SW ver. 4.5.131.0\nframe 1"));
    dlg.show();
    QApplication::processEvents();
    const int before = dlg.height();
    QTest::mouseClick(dlg.DetailsButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.DetailsButton()->isEnabled());
    EXPECT_TRUE(dlg.Details()->isVisible());
    EXPECT_GE(dlg.height(), before + 290);

    // The acquisition waits while the dialog is open, and the old hold comes back.
    bool suspendedMeanwhile = false;
    QTimer::singleShot(0, [&] {
        suspendedMeanwhile = st->Core.MainWindow.AcquisitionSuspended;
        if (auto* d = dynamic_cast<gui::TExceptionDialog*>(QApplication::activeModalWidget()))
            QTest::mouseClick(d->ContinueButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(gui::ShowExceptionDialog(*st, nullptr, "boom", "stack"));
    EXPECT_TRUE(suspendedMeanwhile);
    EXPECT_FALSE(st->Core.MainWindow.AcquisitionSuspended);
}

TEST_F(WindowsTest, TheAboutBoxFadesOutBeforeItClosesAndHidesTcpIpOnSmallModels) {
    gui::TAboutForm about(*st, nullptr);
    about.show();
    QApplication::processEvents();
    EXPECT_TRUE(about.windowTitle().startsWith("About "));
    if (!IsFourChannelModel(st->Core.Identity.ModelCode)) {
        EXPECT_FALSE(about.TcpIpButton()->isVisible());
        EXPECT_EQ(about.InfoButton()->y(), about.OkButton()->y());
    }
    about.FadeTick();
    about.close();
    EXPECT_TRUE(about.isVisible()) << "a close while fading in starts the fade-out first";
    int ticks = 0;
    while (about.isVisible() && ticks < 20) {
        about.FadeTick();
        ++ticks;
    }
    EXPECT_FALSE(about.isVisible());
    EXPECT_GE(ticks, 2);
}

TEST_F(WindowsTest, TheSystemInformationWindowShowsTheIdentityAndTheModelChoiceOnlyInDemo) {
    st->Core.Identity.InstrumentIdentity.Year = 1999;
    gui::TSysInfoFrm info(*st, nullptr);
    info.show();
    QApplication::processEvents();
    EXPECT_EQ(info.windowTitle(), "Instrument Info");
    EXPECT_EQ(info.Field("Year")->text(), "2007");
    EXPECT_EQ(info.Field("SwVersion")->text(), "4.5.131  (2020, Jun 25)");
    EXPECT_EQ(info.Field("Interface")->text(), "Instrument not connected");
    EXPECT_TRUE(info.Field("Temperature")->text().endsWith("°C"));
    EXPECT_TRUE(info.ChangeModelButton()->isVisible());
    EXPECT_EQ(gui::OpenSysInfoWindow(), &info) << "a reconnection finds the open window";
    st->Instrument.Selection.Current = {"USB", ""};
    info.UpdateInfo();
    EXPECT_FALSE(info.ChangeModelButton()->isVisible());
    EXPECT_EQ(info.Field("Interface")->text(), "USB");
    // A link in error keeps the last temperature shown.
    info.Field("Temperature")->setText("kept");
    st->Core.Link.CommErrorFlag = true;
    info.RefreshTemperature();
    EXPECT_EQ(info.Field("Temperature")->text(), "kept");
}

// With an instrument the window reads its temperature every 300 ms without waiting for it: a late answer
// leaves each refresh at once, and the reading shows once it has come.
TEST_F(WindowsTest, TheSystemInformationWindowTakesALateTemperatureWhenItComes) {
    peer::TPeerInstrument peer;
    peer.SetAnswer("Info:GetTemp?", "41.5");
    peer::TPeerServer server(peer, 254);
    ASSERT_EQ(ConnectInstrument(*st, false, server.Address()), crConnected);
    peer.AddFault(peer::TFaultRule{"Info:GetTemp?", peer::TFault::Late, "", 1500, 1});
    gui::TSysInfoFrm info(*st, nullptr);
    info.Field("Temperature")->setText("before");
    std::chrono::steady_clock::duration longest{};
    const auto t0 = std::chrono::steady_clock::now();
    while (info.Field("Temperature")->text() == "before" &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
        const auto start = std::chrono::steady_clock::now();
        info.RefreshTemperature();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(info.Field("Temperature")->text(), "41.50°C");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1400));
    EXPECT_LT(longest, std::chrono::milliseconds(500)) << "a refresh waited for the answer";
    EXPECT_FALSE(IsCommError(*st));
    CloseLanLink(*st);
}

TEST_F(WindowsTest, HelpOpensThePageOfAContextAndWhatsThisSwallowsKeys) {
    st->Core.Startup.HelpFileName = ProgramResourcesFolder() + "Help/TavikScope_1K_2K.html";
    st->Core.Startup.ProductCaption = "Tavik IV";
    gui::THelpService help(*st);
    ASSERT_TRUE(help.ShowHtmlHelpTopic(kHelpPrint));
    EXPECT_TRUE(help.Viewer()->isVisible());
    EXPECT_TRUE(help.Viewer()->Browser()->source().toString().endsWith("Print.html"));
    EXPECT_EQ(help.Viewer()->windowTitle(), "Tavik IV Help");
    EXPECT_FALSE(help.ShowHtmlHelpTopic(4242));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back(), "Unable to show help for context 4242");

    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* screen = new QWidget(&window);
    screen->setGeometry(0, 40, 200, 100);
    gui::SetHelpContext(screen, kHelpScopeScreen);
    window.resize(200, 140);
    window.show();
    QApplication::processEvents();
    edit->setFocus();
    help.SetWhatsThisMode(true);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_TRUE(edit->text().isEmpty()) << "the key only ends the mode";
    EXPECT_FALSE(help.WhatsThisMode());
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->text(), "b");

    help.SetWhatsThisMode(true);
    auto* child = new QWidget(screen);
    child->setGeometry(10, 10, 50, 50);
    child->show();
    QApplication::processEvents();
    EXPECT_EQ(gui::HelpContextOf(child), kHelpScopeScreen) << "the nearest context up the parent chain";
    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(help.WhatsThisMode());
    EXPECT_TRUE(help.Viewer()->Browser()->source().toString().endsWith("ScopeScreen.html"));

    st->Core.Startup.HelpFileName = dir / "missing.html";
    EXPECT_FALSE(help.ShowHtmlHelpTopic(kHelpContents));
    EXPECT_EQ(dialogs.messages.back(), "Error opening Tavik IV Help. Help file may be missing.");
}

TEST_F(WindowsTest, TheSplashTakesStatusTextsOnlyWhileItExists) {
    gui::TSplash splash;
    splash.SetStatusText("before");  // nothing to write to yet
    splash.Pause(10000);             // returns at once without a splash
    splash.Show();
    ASSERT_NE(splash.Form(), nullptr);
    EXPECT_EQ(splash.Form()->size(), QSize(610, 400));
    EXPECT_EQ(splash.Form()->StatusLabel()->text(), "Initializing...");
    splash.SetStatusText("Start in Demo Mode...");
    EXPECT_EQ(splash.Form()->StatusLabel()->text(), "  Start in Demo Mode...");
    EXPECT_TRUE(splash.Form()->VersionMemo()->toPlainText().startsWith(
        "Tavik IV - PC Oscilloscope software version: 4.5.131.0"));
    splash.Hide();
    EXPECT_EQ(splash.Form(), nullptr);
    splash.SetStatusText("after");
    splash.Pause(10000);
}

TEST_F(WindowsTest, TheUtilityMenusDemoPageFollowsItsChannelAndTheCableMode) {
    QWidget owner;
    owner.resize(300, 800);
    auto* form = new gui::TUtil_SM_Apple(*st, &owner);
    form->Prepare(SMUtility, somLeft, 1, 0);
    form->setGeometry(0, 0, 230, 780);
    owner.show();
    QApplication::processEvents();
    EXPECT_EQ(form->DemoPage()->GroupMnemonics(), ":GSS:Ch1");
    // Changed by the program and by a command line: the page follows each change as it ends.
    dynamic_cast<TRadioSwApplHandler*>(st->Root().FindHandlerOfFullMnemonic("Shadow:GSS:Channel"))
        ->ChangeValueFromProgram(1);
    st->Root().Exec("GSS:Ch2:CableMode Phase", false);
    EXPECT_EQ(form->DemoPage()->GroupMnemonics(), ":GSS:Ch2");
    EXPECT_EQ(form->Binding().CableCaption, "Ch2 Cable");
    auto* cable = form->findChild<gui::TApplEditorWidget*>("edCable");
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(cable->Switcher().MyHandler(), st->Root().FindHandlerOfFullMnemonic("GSS:Ch2:CablePhase"));
    auto* amplitude = form->findChild<gui::TApplEditorWidget*>("edAmplitude");
    ASSERT_NE(amplitude, nullptr);
    // Channel 2 starts on generator B: its level editors are B's for channel 2.
    EXPECT_EQ(amplitude->Switcher().MyHandler(), st->Root().FindHandlerOfFullMnemonic("GSS:B:Vert:Ch2:Amplitude"));
    st->Root().Exec("GSS:Ch2:Generator D", false);
    EXPECT_EQ(amplitude->Switcher().MyHandler(), st->Root().FindHandlerOfFullMnemonic("GSS:D:Vert:Ch2:Amplitude"));
    // The frame orders the Tab chain of a side menu's form when it shows a page: the form is a container.
    EXPECT_NO_THROW(gui::SetTabStopOrderForContainer(form, false));
    delete form;
}

// Pictures of the windows for a person to look at.
TEST_F(WindowsTest, Screenshots) {
    const char* folder = std::getenv("ZARNSAMPLE_WINDOWS_SHOT");
    if (!folder) GTEST_SKIP() << "set ZARNSAMPLE_WINDOWS_SHOT to a folder to write the pictures";
    const std::string out = folder;
    auto save = [&](QWidget& w, const char* name) {
        w.show();
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(150);
        w.grab().save(QString::fromStdString(out + "/" + name));
    };
    gui::TSysInfoFrm info(*st, nullptr);
    save(info, "system-info.png");
    gui::TAboutForm about(*st, nullptr);
    for (int i = 0; i < 6; ++i) about.FadeTick();
    save(about, "about.png");
    st->Core.Startup.HelpFileName = ProgramResourcesFolder() + "Help/TavikScope_1K_2K.html";
    gui::THelpService help(*st);
    help.ShowHtmlHelpTopic(kHelpSystemInfo);
    save(*help.Viewer(), "help-viewer.png");
    TFakeMainWindow main;
    gui::TfrmPrint print(*st, &main.window);
    print.AcqPrinterMetricsAndFillMemo();
    QWidget* client = main.window.centralWidget();
    print.SnapShotAllProgramWindow(client->grab().toImage(), main.screen->geometry(), QImage());
    save(print, "print-window.png");
}

}  // namespace
}  // namespace zs::test

#pragma once
// The program's small windows and what they serve: the splash of the start, the about box, the system
// information, the help viewer with the what's-this mode, the exception dialog and printing. Made by
// the program shell; it installs their hooks and takes them out again when it goes.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

namespace zs {
struct TProgramState;
struct TStartupUi;
}  // namespace zs

namespace zs::gui {

class TSplash;
class THelpService;
class TfrmPrint;
class TInstrumentWindows;

class TWindowServices {
public:
    // Without interaction nothing modal is shown: the windows open without waiting and an exception's
    // message goes to the dialog service.
    TWindowServices(TProgramState& st, bool interactive);
    ~TWindowServices();
    TWindowServices(const TWindowServices&) = delete;
    TWindowServices& operator=(const TWindowServices&) = delete;

    // The splash's services of the start-up.
    void InstallStartup(TStartupUi& ui);
    // The services that need the main window (owner of the dialogs, the what's-this mode).
    void AttachMainWindow(QWidget* window);

    void ShowAboutBox();
    void ShowInstrumentInfo();
    bool ShowHelpContext(int context);
    void SetWhatsThisMode(bool on);
    // An exception that reached the message loop.
    void ShowException(const std::string& what);
    // The main window's print commands.
    void Print(bool withDialog);
    void PrinterSetup();

    THelpService& Help() { return *FHelp; }
    TSplash& Splash() { return *FSplash; }
    TfrmPrint* PrintForm() const { return FPrint.get(); }

private:
    QWidget* ScreenArea() const;

    TProgramState& FState;
    bool FInteractive;
    QPointer<QWidget> FWindow;
    std::unique_ptr<TSplash> FSplash;
    std::unique_ptr<THelpService> FHelp;
    std::unique_ptr<TfrmPrint> FPrint;
    QPointer<TfrmPrint> FPrintAlive;  // FPrint while its owner window has not freed it
    std::unique_ptr<TInstrumentWindows> FInstrumentWindows;
};

}  // namespace zs::gui

#pragma once
// The print window: the "Print:" settings, a preview of the page, and the print itself through Qt's
// print support, on a system printer or into a PDF file. The picture comes from the window itself
// (rendered, never through the clipboard).
#include <QDialog>
#include <QImage>
#include <QPrinter>
#include <QRect>
#include <QString>
#include <memory>
#include <string>

#include "core/Printing.h"

class QCheckBox;
class QPlainTextEdit;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TfrmPrint : public QDialog {
public:
    TfrmPrint(TProgramState& st, QWidget* owner);
    ~TfrmPrint() override;

    // The printers into "Print:PrintIndex" (the system's printers, then a PDF file), the orientation
    // into "Print:Orientation", and the page metrics of the current printer.
    void AcqPrinterMetricsAndFillMemo();
    // The client image of the main window with the screen rectangle in it, and the whole window's image
    // (may be null).
    void SnapShotAllProgramWindow(const QImage& client, const QRect& crtRect, const QImage& wholeWindow);
    // Prints the chosen picture. What cannot be printed (no picture, no printer and no PDF file named, a
    // printer that refuses the job) is said through the dialog service and gives false; the run state
    // is back either way.
    bool PrintToCurrentPrinter(bool withoutDialog);
    // The Print button and Enter: prints what the preview shows while the snapshot is still held (hiding
    // lets it go), and closes with OK only when the page went out.
    void accept() override;
    void RefreshPrintPreview();
    void CalcZoneAndPaintPreview();

    // Prints into this PDF file instead of a printer (the last entry of the printer list); a name
    // without ".pdf" gets it.
    void SetPdfFile(const QString& path) { FPdfFile = path; }
    QPrinter& Printer() { return *FPrinter; }
    const TPrinterMetrics& Metrics() const { return FMetrics; }
    const TPrintRect& PreviewZone() const { return FPreviewZone; }
    QImage PrintedImage();  // what a print now puts on the page, and the preview shows
    bool HasSnapshot() const { return !FClientBMP.isNull(); }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void PreparePrintedPicture();
    void SelectPrinter(int index);
    bool SetOrientation(int orientation);
    void ReleaseSnapshot();
    bool CannotPrint(const std::string& why);

    TProgramState& FState;
    std::unique_ptr<QPrinter> FPrinter;
    QStringList FPrinterNames;
    QString FPdfFile;
    QImage FClientBMP, FPrintedBMP, FPreviewBMP, FWholeWindow;
    QRect FScopeRect;
    TPrinterMetrics FMetrics;
    TPrintRect FPreviewPlace{0, 0, 100, 100};
    TPrintRect FPreviewZone;
    QWidget* FPanel = nullptr;
    class TDropDownListBox* FPrinterList = nullptr;
    QCheckBox* FDebug = nullptr;
    QPlainTextEdit* FMemo = nullptr;
};

// The main window's print commands: a snapshot of the window (the screen area inside it) and either
// the print window, modal, or a print at once. The acquisition is held and the run state comes back.
void PrintCapture(TProgramState& st, QWidget* mainWindow, QWidget* screenArea, bool withDialog,
                  std::unique_ptr<TfrmPrint>& form);
// The printer set-up: the system's page set-up dialog of the current printer.
void PrinterSetup(TProgramState& st, QWidget* owner, std::unique_ptr<TfrmPrint>& form);

}  // namespace zs::gui

/*
 * Takes pictures of the main window and prints them, through a dialog with a live preview or
 * straight away, on a printer or into a PDF file. PrintCapture grabs the client part and the whole
 * framed window, hands both to the form, then runs the dialog or prints at once. Inside the form
 * the printer is read into a list and page metrics, the grabbed picture is prepared for the chosen
 * source and colours, and preview and print place it with the same page calculation. The settings
 * live in the shared program state and reach the form through hooks that it sets while it exists.
 * The caller owns the form, so one QPrinter serves later prints and the page setup too.
 */
#include "gui/core/Printing.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include "common/DialogService.h"
#include "common/RegularFile.h"
#include "common/ScopedValue.h"
#include "core/HelpAndAbout.h"
#include "framework/HandlerKinds.h"
#include "gui/core/QtText.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/framework/PlaceControl.h"
#include "gui/framework/ScrollPanelWidgets.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

// Serves both as the text in the printer list and as the key SelectPrinter compares with, so both
// uses must keep the same string.
constexpr const char* kPdfEntry = "PDF File";
constexpr int kBackgroundElement = 63;

TPrintPicture ToPicture(const QImage& image) {
    // Format_RGB32 guarantees one 32-bit value per pixel; the row cast below depends on it.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    TPrintPicture p;
    p.Width = img.width();
    p.Height = img.height();
    p.Pixels.resize(static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height));
    for (int y = 0; y < p.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        // Rows are packed without gaps: at a width of 800, row 2 starts at index 1600.
        std::copy(row, row + p.Width, p.Pixels.begin() + static_cast<ptrdiff_t>(y) * p.Width);
    }
    return p;
}

QImage FromPicture(const TPrintPicture& p) {
    QImage img(p.Width, p.Height, QImage::Format_RGB32);
    for (int y = 0; y < p.Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        // Format_RGB32 expects 0xFF in the top byte, while ColorToPixel, for one, leaves that byte
        // zero.
        for (int x = 0; x < p.Width; ++x) row[x] = p.At(x, y) | 0xFF000000u;
    }
    return img;
}

// The display's colours are stored with red in the low byte; the picture's pixels have blue there.
uint32_t ColorToPixel(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

TfrmPrint::TfrmPrint(TProgramState& st, QWidget* owner)
    : QDialog(owner), FState(st), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName("frmPrint");
    setWindowTitle("TavikScope 1k/2k Print");
    setProperty("helpContext", kHelpPrint);
    FPrinter->setDocName("TavikScope 1k/2k Print");
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent first
    // runs when the panel and the memo exist.
    resize(860, 560);

    TSettingsEnv& env = st.Env();
    auto* panel = PlaceControl(new TApplMenuPanelWidget(this), "pnlPrint", 0, 0, 230, height());
    panel->SetGroupMnemonics("Print");
    FPanel = panel;
    auto* printers = PlaceControl(new TDropDownListBox(panel, env), "ddPrinter", 10, 30, 210, 24);
    FPrinterList = printers;
    // A placeholder until AcqPrinterMetricsAndFillMemo puts in the real printer names.
    printers->SetItems({"Default"});
    printers->SetMnemonics("PrintIndex");
    printers->ApplCompLabel()->SetText("Printer");
    auto* orientation = PlaceControl(new TApplRadioBtnsGridWidget(env, panel), "grdOrientation", 10, 90, 210, 24);
    orientation->SetItems({"Portrait", "Landscape"});
    orientation->Control().SetColumns(2);
    orientation->SetMnemonics("Orientation");
    orientation->ApplCompLabel()->SetText("Orientation");
    auto* source = PlaceControl(new TApplRadioBtnsGridWidget(env, panel), "grdSource", 10, 150, 210, 66);
    source->SetItems({"Full Window", "Client Part", "Screen"});
    source->Control().SetColumns(1);
    source->SetMnemonics("Source");
    source->ApplCompLabel()->SetText("Source");
    auto* invert = PlaceControl(new TApplOnOffButtonWidget(env, panel), "btnInvert", 10, 226, 210, 24);
    invert->SetCaption("Color Inversion ");
    invert->SetMnemonics("InvertColor");
    auto* margins = PlaceControl(new TApplRadioBtnsGridWidget(env, panel), "grdMargins", 10, 286, 210, 24);
    margins->SetItems({"Min", "Normal", "Large"});
    margins->Control().SetColumns(3);
    margins->SetMnemonics("Margins");
    margins->ApplCompLabel()->SetText("Margins");

    auto* print = PlaceControl(new QPushButton("Print", panel), "btnPrint", 10, 330, 100, 28);
    auto* cancel = PlaceControl(new QPushButton("Cancel", panel), "btnCancel", 120, 330, 100, 28);
    print->setDefault(true);  // Enter prints and closes with OK
    // Goes through the overridden accept(), which prints first and closes the dialog only if that
    // succeeded.
    connect(print, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    FDebug = PlaceControl(new QCheckBox("Debug", panel), "chkDebug", 10, 370, 100, 24);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("memoDebug");
    FMemo->setReadOnly(true);
    FMemo->hide();
    connect(FDebug, &QCheckBox::toggled, this, [this](bool on) {
        FMemo->setVisible(on);
        CalcZoneAndPaintPreview();
    });

    // The hooks capture this form, so they may not outlive it; the destructor empties them.
    TPrintHooks& h = st.Core.Print.Hooks;
    h.SelectPrinter = [this](int index) { SelectPrinter(index); };
    h.SetOrientation = [this](int o) { return SetOrientation(o); };
    h.RefreshPrintPreview = [this] { RefreshPrintPreview(); };
    // The change procedures run once, as the window is made.
    if (auto* o = st.Core.Print.Orientation) SetOrientation(o->GetValueForProgram());
    // The whole window is printed as grabbed, without passing through PreparePrintedPicture, so
    // inversion would have no effect on it.
    if (auto* s = st.Core.Print.InvertColor) s->SetDisabled(PrintSource(st) == psWindow);
}

// Uses FState, so the program state must outlive the form.
TfrmPrint::~TfrmPrint() {
    TPrintHooks& h = FState.Core.Print.Hooks;
    h.SelectPrinter = nullptr;
    h.SetOrientation = nullptr;
    h.RefreshPrintPreview = nullptr;
}

// The index counts in FPrinterNames, which AcqPrinterMetricsAndFillMemo fills; an index outside
// that list changes nothing.
void TfrmPrint::SelectPrinter(int index) {
    if (index < 0 || index >= FPrinterNames.size()) return;
    if (FPrinterNames[index] == kPdfEntry) {
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
    } else {
        FPrinter->setOutputFormat(QPrinter::NativeFormat);
        FPrinter->setPrinterName(FPrinterNames[index]);
    }
}

// 1 is Landscape, matching the second item of the orientation grid, and other values mean
// Portrait. The result is false when Qt does not accept the orientation for the page.
bool TfrmPrint::SetOrientation(int orientation) {
    return FPrinter->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// Brings the list, the orientation setting, FMetrics and the memo in line with the printer's
// present state. Run it after anything that may alter the printer or its page, since CalcPageRect
// works from FMetrics.
void TfrmPrint::AcqPrinterMetricsAndFillMemo() {
    FPrinterNames = QPrinterInfo::availablePrinterNames();
    FPrinterNames << kPdfEntry;
    // Starts at the PDF entry, which is last: with two printers the list has three names and
    // current is 2. A native printer moves it to its own place; if its name is no longer in the
    // list, PDF output remains the choice.
    int current = static_cast<int>(FPrinterNames.size()) - 1;
    if (FPrinter->outputFormat() == QPrinter::NativeFormat) {
        const qsizetype i = FPrinterNames.indexOf(FPrinter->printerName());
        if (i >= 0) current = static_cast<int>(i);
    }
    std::vector<std::string> names;
    for (const QString& n : FPrinterNames) names.push_back(n.toStdString());
    // Select before the list changes, so that the change procedure finds the printer it names.
    SelectPrinter(current);
    // The list's items first: the control then follows the new items of its setting.
    FPrinterList->SetItems(names);
    SetPrinterList(FState, names, current);
    // The page layout decides here, because the page setup dialog can turn the page without
    // touching the setting. Comparing first avoids starting a change for an equal value.
    if (auto* o = FState.Core.Print.Orientation) {
        const int orientation = FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
        if (o->GetValueForProgram() != orientation) o->ChangeValueFromProgram(orientation);
    }
    // Both rectangles are in printer pixels, the unit in which the picture is later drawn.
    const QRect paper = FPrinter->paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = FPrinter->pageRect(QPrinter::DevicePixel).toRect();
    FMetrics.FullPageWidth = paper.width();
    FMetrics.FullPageHeight = paper.height();
    FMetrics.PrintableWidth = page.width();
    FMetrics.PrintableHeight = page.height();
    FMetrics.ScalingX = FPrinter->logicalDpiX();
    FMetrics.ScalingY = FPrinter->logicalDpiY();
    // Taken as a difference, so the offset does not depend on where the paper rectangle has its
    // origin: paper at 0 and page at 100 give 100.
    FMetrics.MarginX = page.left() - paper.left();
    FMetrics.MarginY = page.top() - paper.top();
    FMemo->setPlainText(QString("Printer: %1\nPage: %2 x %3\nPrintable: %4 x %5\nDPI: %6 x %7\nOffset: %8, %9")
                            .arg(FPrinterNames.value(current))
                            .arg(FMetrics.FullPageWidth)
                            .arg(FMetrics.FullPageHeight)
                            .arg(FMetrics.PrintableWidth)
                            .arg(FMetrics.PrintableHeight)
                            .arg(FMetrics.ScalingX)
                            .arg(FMetrics.ScalingY)
                            .arg(FMetrics.MarginX)
                            .arg(FMetrics.MarginY));
}

// Expects crtRect in the coordinates of the client image. The images stay until ReleaseSnapshot,
// so a change of settings can prepare the picture again without a new grab.
void TfrmPrint::SnapShotAllProgramWindow(const QImage& client, const QRect& crtRect, const QImage& wholeWindow) {
    FClientBMP = client.convertToFormat(QImage::Format_RGB32);
    FScopeRect = crtRect;
    FWholeWindow = wholeWindow;
    PreparePrintedPicture();
}

void TfrmPrint::PreparePrintedPicture() {
    // No snapshot means no prepared picture either; an old one must not remain to be printed.
    if (FClientBMP.isNull()) {
        FPrintedBMP = QImage();
        return;
    }
    // The conversion swaps the outer bytes: a stored 0x0000FF, pure red, becomes the pixel
    // 0xFF0000.
    const uint32_t background = ColorToPixel(FState.Signal.Colors.ScreenElementColor(kBackgroundElement));
    const TPrintRect scope{FScopeRect.x(), FScopeRect.y(), FScopeRect.width(), FScopeRect.height()};
    FPrintedBMP = FromPicture(zs::PreparePrintedPicture(ToPicture(FClientBMP), scope, PrintSource(FState),
                                                        PrintInvertColor(FState), background));
}

// Gives the image for the current source, or a null image when there is no snapshot. Preview and
// print both ask here instead of reading FPrintedBMP, because the call may still change the source
// and prepare the picture again.
QImage TfrmPrint::PrintedImage() {
    // Without a whole-window image the source Window becomes Client, for the preview as for the print;
    // the picture is then prepared for the new source. Without a snapshot there is nothing to choose.
    if (FClientBMP.isNull()) return {};
    const int before = PrintSource(FState);
    const int source = ChoosePrintSource(FState, !FWholeWindow.isNull());
    if (source != before) PreparePrintedPicture();
    return source == psWindow ? FWholeWindow : FPrintedBMP;
}

// Returns false so that a failing step can report and leave in one return statement.
bool TfrmPrint::CannotPrint(const std::string& why) {
    FState.Env().DialogService().ShowMessage(why);
    return false;
}

// Returns true only when the painter has finished the job. The picture and, for PDF output, the
// file name are settled before the painter begins, so a refusal up to there starts no print job.
bool TfrmPrint::PrintToCurrentPrinter(bool withoutDialog) {
    TRunStateGuard runState(FState);
    // Source and inversion may have changed since the snapshot, so the picture is made anew from
    // the present settings.
    PreparePrintedPicture();
    const QImage image = PrintedImage();
    if (image.isNull()) return CannotPrint("There is no picture to print.");
    if (FPrinter->outputFormat() == QPrinter::PdfFormat) {
        // A file name already set in FPdfFile skips the save dialog.
        QString file = FPdfFile;
        // Without a file of its own the user names one; a cancelled choice prints nothing.
        if (file.isEmpty() && FState.Core.SaveRecall.Hooks.RunSaveDialog) {
            std::string path;
            int filter = 1;
            const TFileDialogSpec spec{"Print to PDF File", "PDF file (*.pdf)|*.pdf", QDir::homePath().toStdString(), 1,
                                       "TS_1k-2k_Print.pdf"};
            // An empty path counts as a cancel as well. No message follows, and false keeps the
            // print dialog open.
            if (!FState.Core.SaveRecall.Hooks.RunSaveDialog(spec, path, filter) || path.empty()) return false;
            file = QString::fromStdString(path);
        }
        // The file is a PDF whatever the name typed: the dialog offers "*.pdf" files only.
        if (!file.isEmpty() && !file.endsWith(".pdf", Qt::CaseInsensitive)) file += ".pdf";
        // Nobody can name a file here (a run without dialogs): say so rather than fail later.
        if (file.isEmpty())
            return CannotPrint(
                "There is no printer to print on and no PDF file was chosen to print into: nothing was printed.");
        // A folder, a named pipe or a device of that name would take (or hold up) the print: refused.
        if (const std::string why = NotRegularFileReasonAt(file.toStdString()); !why.empty())
            return CannotPrint("The PDF file \"" + file.toStdString() + "\" could not be written (" + why +
                               "): nothing was printed.");
        FPrinter->setOutputFileName(file);
    }
    // Printer, orientation or page may have changed since the last reading, and the page rectangle
    // must fit the printer as it is now.
    AcqPrinterMetricsAndFillMemo();
    const TPrintRect r = CalcPageRect(FMetrics, PrintMargins(FState), image.width(), image.height());
    QPainter painter;
    // This is where an unwritable file or a refused job shows itself; the output format decides
    // which message fits.
    if (!painter.begin(FPrinter.get())) {
        if (FPrinter->outputFormat() == QPrinter::PdfFormat)
            return CannotPrint("The PDF file \"" + FPrinter->outputFileName().toStdString() +
                               "\" could not be written: nothing was printed.");
        return CannotPrint("The printer \"" + FPrinter->printerName().toStdString() + "\" refused the print job.");
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(r.Left, r.Top, r.Width, r.Height), image);
    if (!painter.end()) return CannotPrint("The print job could not be finished.");
    // Without the dialog no hideEvent comes to drop the images, so they are released here.
    if (withoutDialog) ReleaseSnapshot();
    return true;
}

// After a failed or cancelled print the dialog stays open with its snapshot, so the user can
// choose again. Printing comes before the base call because closing hides the form, and hideEvent
// releases the images.
void TfrmPrint::accept() {
    if (PrintToCurrentPrinter(false)) QDialog::accept();
}

void TfrmPrint::RefreshPrintPreview() {
    // A hidden form needs no preview; showEvent makes up for skipped calls.
    if (!isVisible()) return;
    // The order matters: the preview zone is computed from the metrics, and the drawing uses the
    // prepared picture.
    AcqPrinterMetricsAndFillMemo();
    PreparePrintedPicture();
    CalcZoneAndPaintPreview();
}

void TfrmPrint::CalcZoneAndPaintPreview() {
    FPreviewZone = CalcPreviewZone(FMetrics, FPreviewPlace);
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    FPreviewBMP = QImage(std::max(1, FPreviewZone.Width), std::max(1, FPreviewZone.Height), QImage::Format_RGB32);
    FPreviewBMP.fill(Qt::white);
    const QImage image = PrintedImage();
    if (!image.isNull()) {
        // The same calculation as in PrintToCurrentPrinter, in printer pixels, then mapped to the
        // preview, so the sheet shows the picture where it will be printed. Without an image the
        // sheet stays white.
        const TPrintRect page = CalcPageRect(FMetrics, PrintMargins(FState), image.width(), image.height());
        const TPrintRect r = MapPageRectToPreview(FMetrics, page, FPreviewZone.Width, FPreviewZone.Height);
        QPainter p(&FPreviewBMP);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(r.Left, r.Top, r.Width, r.Height), image);
    }
    update();
}

void TfrmPrint::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    FPanel->setGeometry(0, 0, 230, height());
    // At a width of 860 the panel leaves 630, so the memo gets the right 315 pixels from x 545.
    // The preview then has 545 - 30 - 260 = 255 pixels with the memo shown and 570 without it.
    const int rest = width() - 230;
    FMemo->setGeometry(width() - rest / 2, 0, rest / 2, height());
    const int right = FMemo->isVisible() ? width() - rest / 2 : width();
    FPreviewPlace = {260, 20, std::max(1, right - 30 - 260), std::max(1, height() - 40)};
    CalcZoneAndPaintPreview();
}

void TfrmPrint::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    // Nothing is drawn until a preview zone has been calculated.
    if (FPreviewZone.Width <= 0) return;
    QPainter p(this);
    // A shadow shifted by 4 pixels; it is painted first so that the sheet covers all but its right
    // and lower edges.
    p.fillRect(QRect(FPreviewZone.Left + 4, FPreviewZone.Top + 4, FPreviewZone.Width, FPreviewZone.Height), Qt::gray);
    p.drawImage(QPoint(FPreviewZone.Left, FPreviewZone.Top), FPreviewBMP);
}

void TfrmPrint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt already reports the form as visible here, so the check in RefreshPrintPreview lets the
    // call through.
    RefreshPrintPreview();
}

void TfrmPrint::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    ReleaseSnapshot();
}

// Null images are the sign for "no snapshot" that PreparePrintedPicture and PrintedImage test.
void TfrmPrint::ReleaseSnapshot() {
    FClientBMP = QImage();
    FPrintedBMP = QImage();
    FWholeWindow = QImage();
}

namespace {

// Fills the form with fresh images. The loop that closes popups stops after eight tries, so a
// popup that refuses to close cannot hold up the program.
void TakeSnapshot(QWidget* mainWindow, QWidget* screenArea, TfrmPrint& form) {
    // A menu still open is closed, and what it covered painted again, before the window is read.
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
    // Lets pending repaints run, but keeps clicks and keys from starting something new in the
    // middle of the snapshot.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The client part is rendered from the widgets themselves; the whole window with its frame is what
    // the screen shows there (none where the platform has no screen to read).
    auto* main = qobject_cast<QMainWindow*>(mainWindow);
    QWidget* clientWidget = main && main->centralWidget() ? main->centralWidget() : mainWindow;
    const QImage client = clientWidget->grab().toImage();
    QRect crt;
    // mapTo requires clientWidget to be a parent, direct or not, of screenArea. Without a screen
    // area the rectangle stays empty.
    if (screenArea) crt = QRect(screenArea->mapTo(clientWidget, QPoint(0, 0)), screenArea->size());
    QImage whole;
    if (QScreen* sc = mainWindow->screen()) {
        const QRect fg = mainWindow->frameGeometry();
        whole = sc->grabWindow(0, fg.x(), fg.y(), fg.width(), fg.height()).toImage();
        // The screen may still show there what lay over the window a moment ago (the menu that chose
        // the print, closed but not yet painted over): inside its frame the window is drawn from itself.
        if (!whole.isNull()) {
            QPainter p(&whole);
            // The offset is the frame's thickness: a frame at (100, 100) around contents at (104,
            // 130) puts the drawing at (4, 30), and the title bar from the screen remains.
            p.drawPixmap(mainWindow->geometry().topLeft() - fg.topLeft(), mainWindow->grab());
        }
    }
    form.SnapShotAllProgramWindow(client, crt, whole);
}

}  // namespace

void PrintCapture(TProgramState& st, QWidget* mainWindow, QWidget* screenArea, bool withDialog,
                  std::unique_ptr<TfrmPrint>& form) {
    // Holds from before the snapshot until the function returns, which includes the whole time the
    // dialog is open.
    TScopedValue<bool> suspended(st.Core.MainWindow.AcquisitionSuspended, true);
    if (!form) form = std::make_unique<TfrmPrint>(st, mainWindow);
    form->AcqPrinterMetricsAndFillMemo();
    TakeSnapshot(mainWindow, screenArea, *form);
    if (!withDialog) {
        // The result is not needed, as failures have already been reported through CannotPrint.
        form->PrintToCurrentPrinter(true);
        return;
    }
    form->exec();  // its Print button prints
}

// Works on the form's own QPrinter, so the page chosen here also applies to later prints from the
// same form.
void PrinterSetup(TProgramState& st, QWidget* owner, std::unique_ptr<TfrmPrint>& form) {
    if (!form) form = std::make_unique<TfrmPrint>(st, owner);
    form->AcqPrinterMetricsAndFillMemo();
    QPageSetupDialog dlg(&form->Printer(), owner);
    // Accepting may have changed paper, margins or orientation, so metrics and setting are read
    // again; a cancel leaves them as they were.
    if (dlg.exec() == QDialog::Accepted) form->AcqPrinterMetricsAndFillMemo();
}

}  // namespace zs::gui

#pragma once
// The window of one jitter plot: the text screen the engine draws on, the sample count, and for the
// composite plots and the DDJ-versus-bit plot three colour buttons that choose what lies on top (or
// undo a zoom). Its events go to the main window as queued messages, which ask the engine to redraw.
#include <QWidget>

#include <array>
#include <memory>

#include "display/ScanLinesScreen.h"
#include "gui/display/QtTextRasterizer.h"
#include "integrity/JitterGraphs.h"

class QLabel;
class QPushButton;
class QTimer;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TJitterGraphFrm : public QWidget {
public:
    TJitterGraphFrm(TProgramState& st, int kind, QWidget* owner);
    ~TJitterGraphFrm() override;

    // The caption (the model's and the plot's name), the plot kind and whether it is the DDJ-versus-bit plot.
    void SetParams(const std::string& caption, int kind, bool ddjVsBit);
    int Kind() const { return FBtnNum; }
    TJitterGraphView& View() { return FView; }
    TScanLinesTextScreen* Screen() const { return FScreen.get(); }
    bool TimerRunning() const;
    // Where the screen stands in the window.
    QRect ScreenRect() const { return {FGrLeft, FGrTop, FGrWidth, FGrHeight}; }
    QPushButton* ColorButton(int i) const { return FBtns[static_cast<size_t>(i)]; }
    QLabel* SamplesLabel() const { return FLabel; }
    QWidget* ComboPanel() const { return FCombo; }
    QLabel* ComboLabel(int i) const { return FComboLabels[static_cast<size_t>(i)]; }
    // Frees the window without reporting its closing (the setting was unchecked).
    void Release();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void RebuildScreen();
    void Post(int code, int param);
    void ShowViewState();
    void LayOutCombo();

    TProgramState& FState;
    int FBtnNum = 0;
    int FGrTop = 3, FGrLeft = 3, FGrHeight = 0, FGrWidth = 0;
    bool FReleased = false;
    TJitterGraphView FView;
    std::unique_ptr<TScanLinesTextScreen> FScreen;
    TQtTextRasterizer FText;
    QLabel* FLabel = nullptr;
    QPushButton* FClose = nullptr;
    QWidget* FCombo = nullptr;
    std::array<QPushButton*, 3> FBtns{};
    std::array<QLabel*, 3> FComboLabels{};
    QTimer* FTimer = nullptr;
};

// Installs the jitter unit's window hooks: a plot window opens owned by the main window, in a place of
// its own kind apart from the others, and is freed when its plot is unchecked.
void InstallJitterWindows(TProgramState& st, QWidget* owner);

}  // namespace zs::gui

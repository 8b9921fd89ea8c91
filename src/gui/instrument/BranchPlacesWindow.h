#pragma once
// "Branch Places": a service window that draws the eight converter branches of channel 1 as bars
// around their middle value, with the decimation it runs at. Made once, owned by the main window.
#include <QTimer>
#include <QWidget>

#include "instrument/BranchPlaces.h"

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TBranchPaintBox : public QWidget {
public:
    explicit TBranchPaintBox(QWidget* parent) : QWidget(parent) {}
    void SetGraph(const TBranchGraph& g) {
        FGraph = g;
        update();
    }
    const TBranchGraph& Graph() const { return FGraph; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TBranchGraph FGraph;
};

class TfrmBranchPlaces : public QWidget {
public:
    TfrmBranchPlaces(TProgramState& st, QWidget* owner);
    ~TfrmBranchPlaces() override;
    // Stores the values and repaints.
    void ShowGraph(const std::array<double, 8>& BrA, int Mid, int value);
    TBranchPaintBox* PaintBox() const { return FBox; }
    const TBranchPlacesSession& Session() const { return FSession; }
    // Takes the branches of channel 1's last record (the window's timer does it while shown).
    void TakeBranchesOfChannel1();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The main window's close hides this window first: its closing stores the set-up, which must not
    // keep the test set-up of channel 1.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TProgramState& FState;
    TBranchPlacesSession FSession;
    TBranchPaintBox* FBox;
    QTimer FFollow;
};

// Creates the window when needed (beside the main window) and shows it.
TfrmBranchPlaces* ShowBranchPlacesForm(TProgramState& st, QWidget* owner);
TfrmBranchPlaces* BranchPlacesForm();

}  // namespace zs::gui

#pragma once
// The two windows of segmented acquisition: the table of segment trigger times ("Tavik IV Segments
// Timing", not modal, made once) and the segment finder ("Segment Finder "), a binary search in which
// the user says whether the anomaly is visible in the segments shown.
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zs {
struct TProgramState;
class TSegmentFinderSession;
}  // namespace zs

namespace zs::gui {

class TSegmentTimeWindow : public QWidget {
public:
    TSegmentTimeWindow(TProgramState& st, QWidget* owner);
    void SetReport(const std::string& text);
    QPlainTextEdit* Memo() const { return FMemo; }

protected:
    void hideEvent(QHideEvent* e) override;

private:
    TProgramState& FState;
    QPlainTextEdit* FMemo;
};

// Made on first use, owned by `owner` (the main window).
TSegmentTimeWindow* ShowSegmentTimeWindow(TProgramState& st, QWidget* owner);
void RefreshSegmentTimeWindow(const std::string& report);
void HideSegmentTimeWindow();
void FreeSegmentTimeWindow();
TSegmentTimeWindow* SegmentTimeWindow();

class TSegmentFinderDialog : public QDialog {
public:
    TSegmentFinderDialog(TProgramState& st, QWidget* owner);
    ~TSegmentFinderDialog() override;
    QPushButton* Yes() const { return FYes; }
    QPushButton* No() const { return FNo; }
    QPushButton* Ok() const { return FOk; }
    QLabel* Intro() const { return FIntro; }
    QLabel* Question() const { return FQuestion; }
    QLabel* StageLabel() const { return FStage; }
    const TSegmentFinderSession& Session() const { return *FSession; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void Answer(bool visible);
    TProgramState& FState;
    std::unique_ptr<TSegmentFinderSession> FSession;
    QLabel *FIntro, *FQuestion, *FStage;
    QPushButton *FYes, *FNo, *FOk, *FCancel;
    QTimer FPoll, FAutoClose;
    bool FFinished = false;
};

// Modal when interactive; otherwise shown without waiting. The window keeps its offset from the main
// window between openings.
void ShowSegmentFinder(TProgramState& st, QWidget* owner, bool modal);

}  // namespace zs::gui

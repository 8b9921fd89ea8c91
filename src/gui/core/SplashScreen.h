#pragma once
// The splash window of the start: a picture drawn in code, the version lines and a status line that
// the start-up and the connection write to.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// A language form: with the program's state it takes the current language's texts when it is made.
class TSplashForm : public QWidget {
public:
    explicit TSplashForm(TProgramState* st = nullptr);
    QLabel* StatusLabel() const { return FStatus; }
    QLabel* Picture() const { return FPicture; }
    QPlainTextEdit* VersionMemo() const { return FMemo; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QLabel* FPicture;
    QLabel* FStatus;
    QPlainTextEdit* FMemo;
};

// The splash's services for the start-up: they act only while the splash exists.
class TSplash {
public:
    explicit TSplash(TProgramState* st = nullptr) : FState(st) {}
    ~TSplash() { Hide(); }
    void Show();
    void SetStatusText(const std::string& text);  // two blanks and the text, painted at once
    void Pause(int ms);                           // sleeps only while the splash exists
    void Hide();
    TSplashForm* Form() const { return FForm; }

private:
    TProgramState* FState;
    QPointer<TSplashForm> FForm;
};

// The picture of the splash and the about box, drawn here so that the program ships no image file.
QPixmap MakeSplashPicture(int width, int height);
QPixmap MakeProgramIcon(int size);

}  // namespace zs::gui

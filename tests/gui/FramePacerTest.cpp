// The frame pacer of a top-level window: update requests that come faster than a frame are painted
// together, and the last one is never lost.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>

#include "gui/core/FramePacer.h"

namespace zs {
namespace {

class TCountingWidget : public QWidget {
public:
    int Paints = 0;
    int Value = 0, PaintedValue = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        ++Paints;
        PaintedValue = Value;
    }
};

TEST(FramePacer, FastUpdatesArePaintedAtTheFramePaceAndTheLastOneIsPainted) {
    QWidget window;
    window.resize(80, 60);
    auto* child = new TCountingWidget;
    child->setParent(&window);
    child->setGeometry(0, 0, 80, 60);
    gui::TFramePacer pacer(&window, 40);
    window.show();
    QElapsedTimer giveUp;
    giveUp.start();
    while (child->Paints == 0 && giveUp.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_GT(child->Paints, 0);

    // A change every millisecond or so for a quarter of a second: at most one paint per 40 ms frame.
    const int before = child->Paints;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 250) {
        ++child->Value;
        child->update();
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const qint64 took = t.elapsed();
    const int painted = child->Paints - before;
    EXPECT_LE(painted, took / 40 + 2) << "painted once per change instead of once per frame";
    EXPECT_GT(pacer.Deferred(), 0);

    // The last change reaches the screen without any further request.
    giveUp.restart();
    while (child->PaintedValue != child->Value && giveUp.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(child->PaintedValue, child->Value);
}

}  // namespace
}  // namespace zs

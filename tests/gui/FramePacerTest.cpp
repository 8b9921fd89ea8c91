// The frame pacer of a top-level window: update requests that come faster than a frame are painted
// together, the last one is never lost, and each paint it lets through is prepared first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>

#include <algorithm>

#include "gui/core/FramePacer.h"

namespace zs {
namespace {

class TCountingWidget : public QWidget {
public:
    int Paints = 0;
    int Value = 0, PaintedValue = -1;
    int PreparedValue = -1, Unprepared = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++Paints;
        PaintedValue = Value;
        Unprepared += PreparedValue != Value;
    }
};

// A shown window with one counting child, paced at frameMs, after its first paint.
struct TPacedWindow {
    explicit TPacedWindow(int frameMs) : pacer(&window, frameMs) {
        window.resize(80, 60);
        child = new TCountingWidget;
        child->setParent(&window);
        child->setGeometry(0, 0, 80, 60);
        window.show();
        WaitFor([this] { return child->Paints > 0; });
    }
    // Runs the loop until the condition holds (20 s at most).
    template <class F>
    static void WaitFor(F&& done) {
        QElapsedTimer giveUp;
        giveUp.start();
        while (!done() && giveUp.elapsed() < 20000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // A change every millisecond or so for `ms`, then until the last one is painted.
    qint64 ChangeFast(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            ++child->Value;
            child->update();
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return t.elapsed();
    }
    void WaitForTheLastChange() {
        WaitFor([this] { return child->PaintedValue == child->Value; });
    }
    QWidget window;
    TCountingWidget* child = nullptr;
    gui::TFramePacer pacer;
};

TEST(FramePacer, FastUpdatesArePaintedAtTheFramePaceAndTheLastOneIsPainted) {
    TPacedWindow w(40);
    ASSERT_GT(w.child->Paints, 0);
    // A change every millisecond or so for a quarter of a second: at most one paint per 40 ms frame.
    const int before = w.child->Paints;
    const qint64 took = w.ChangeFast(250);
    const int painted = w.child->Paints - before;
    EXPECT_LE(painted, took / 40 + 2) << "painted once per change instead of once per frame";
    EXPECT_GT(w.pacer.Deferred(), 0);
    // The last change reaches the screen without any further request.
    w.WaitForTheLastChange();
    EXPECT_EQ(w.child->PaintedValue, w.child->Value);
}

TEST(FramePacer, EveryPaintItLetsThroughIsPreparedFirstAndPreparingDoesNotNest) {
    TPacedWindow w(20);
    ASSERT_GT(w.child->Paints, 0);
    int prepared = 0, depth = 0, deepest = 0;
    w.pacer.BeforePaint = [&] {
        ++prepared;
        deepest = std::max(deepest, ++depth);
        w.child->PreparedValue = w.child->Value;
        // What runs here may let the loop run (a remote line): a paint asked for now is not prepared
        // inside this preparation.
        w.child->update();
        QApplication::processEvents();
        --depth;
    };
    w.child->Unprepared = 0;
    const int before = w.child->Paints;
    w.ChangeFast(200);
    w.WaitForTheLastChange();
    EXPECT_GT(w.child->Paints, before);
    EXPECT_GE(prepared, 1);
    EXPECT_EQ(w.child->Unprepared, 0) << "a paint showed a state that was not prepared";
    EXPECT_EQ(deepest, 1);
}

}  // namespace
}  // namespace zs

// The frame pacer of a top-level window: update requests that come faster than a frame are painted
// together, the last one is never lost, and each paint it lets through is prepared first; while nobody
// can see the window nothing is prepared or painted, yet a grab or a copy gets the current picture.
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
    // seen: whether the pacer takes the window for one somebody sees (the offscreen platform's is not).
    explicit TPacedWindow(int frameMs, bool seen = true) : pacer(&window, frameMs) {
        if (seen) pacer.Seen = [this] { return Visible; };
        window.resize(80, 60);
        child = new TCountingWidget;
        child->setParent(&window);
        child->setGeometry(0, 0, 80, 60);
        window.show();
        if (seen) WaitFor([this] { return child->Paints > 0; });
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
    bool Visible = true;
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

TEST(FramePacer, NothingIsPreparedOrPaintedOnTheOffscreenPlatformYetAGrabShowsTheLastChange) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    TPacedWindow w(10, false);
    QApplication::processEvents();
    // (Showing it exposes it once: that paint is the platform's own.)
    const int shown = w.child->Paints;
    int prepared = 0;
    w.pacer.BeforePaint = [&] {
        ++prepared;
        w.child->PreparedValue = w.child->Value;
    };
    w.ChangeFast(150);
    QApplication::processEvents();
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(w.child->Paints, shown) << "painted a window nobody can see";
    EXPECT_EQ(w.pacer.Painted(), 0);
    EXPECT_GT(w.pacer.Unseen(), 0);
    // A grab paints the widgets themselves, with what they hold now.
    w.window.grab();
    EXPECT_EQ(w.child->PaintedValue, w.child->Value);
    // A copy of the screen asks for the owed paint: prepared, then painted with the last change.
    ++w.child->Value;
    w.child->update();
    QApplication::processEvents();
    w.pacer.PaintOwedNow();
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(w.child->PreparedValue, w.child->Value);
    EXPECT_EQ(w.child->PaintedValue, w.child->Value);
    // Nothing owed: nothing more.
    w.pacer.PaintOwedNow();
    EXPECT_EQ(prepared, 1);
}

TEST(FramePacer, AWindowSeenAgainGetsItsOwedPaintAndIsPaintedAsBeforeFromThenOn) {
    TPacedWindow w(10);
    int prepared = 0;
    w.pacer.BeforePaint = [&] { ++prepared; };
    // Minimized, say: the changes meanwhile are neither prepared nor painted.
    w.Visible = false;
    const int paints = w.child->Paints;
    prepared = 0;
    w.ChangeFast(100);
    QApplication::processEvents();
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(w.child->Paints, paints);
    // Seen again: the last change is painted without a further request...
    w.Visible = true;
    w.WaitForTheLastChange();
    EXPECT_EQ(w.child->PaintedValue, w.child->Value);
    EXPECT_GE(prepared, 1);
    // ... and the window's requests reach the pacer again (its repaint manager is not left waiting).
    const int after = w.child->Paints;
    w.ChangeFast(100);
    w.WaitForTheLastChange();
    EXPECT_GT(w.child->Paints, after);
    EXPECT_EQ(w.child->PaintedValue, w.child->Value);
}

}  // namespace
}  // namespace zs

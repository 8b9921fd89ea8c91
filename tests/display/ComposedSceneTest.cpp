// A whole scene on one screen, step by step: several signals (vectors with persistence, dots with the
// simple ink, dots with colour grading, a 3 x 3 record), the histogram's bars, window and label, a marker,
// a mask and its error points, their colours, order, removal and ageing. Painted twice: once with releases
// held back inside the screen's bracket, each persistence tick aged in one pass and the window copying
// what it was told of only at the end of each step (so the screen composes its changed pixels then); once
// with every release finished at once, each tick aged in small parts and the window copying every change
// as it hears of it (so each change is composed at once). The two screens must agree byte for byte after
// every step, each must show what a plain composition of its layers gives at every pixel, and the copies
// to the window must have carried every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayEnv.h"
#include "display/GraticLayer.h"
#include "display/HistLayer.h"
#include "display/LabelOfSignalLayer.h"
#include "display/MarkerLayers.h"
#include "display/ParamLayers.h"
#include "display/SignalScreen.h"
#include "display/TotalSignalLayer.h"
#include "support/BitmapFont.h"

namespace zs::test {
namespace {

constexpr int kW = 160, kH = 129;  // plotting columns and rows

// The blend as the screen defines it, written out plainly: every registered layer from the front, each
// word weighted by its opacity and what the layers in front leave, the background behind them all.
uint32_t PlainComposition(const TSignalScreen& s, int X, int y) {
    auto div255 = [](uint32_t p) { return (p + (p >> 8) + 1) >> 8; };
    const int x = X - s.Margin(), H = s.Height();
    uint32_t r = 0, g = 0, b = 0, t = 255;
    bool hidden = false;
    for (int i = 0; i < s.LayerCount() && !hidden; ++i) {
        const uint32_t w = s.LayerRec(i).LayerObject->GetColorOfPoint(x * H + y, x, y);
        if (w == 0) continue;
        const uint32_t a = w >> 24, weight = div255(a * t);
        t = div255(t * (255 - a));
        r += div255((w & 0xFF) * weight);
        g += div255(((w >> 8) & 0xFF) * weight);
        b += div255(((w >> 16) & 0xFF) * weight);
        hidden = t < 3;
    }
    if (!hidden) {
        r += div255((s.Color() & 0xFF) * t);
        g += div255(((s.Color() >> 8) & 0xFF) * t);
        b += div255(((s.Color() >> 16) & 0xFF) * t);
    }
    return std::min(r, 255u) | std::min(g, 255u) << 8 | std::min(b, 255u) << 16;
}

// Two rectangles of mask and one of margins (x 0..4000, y 0..32768 from the bottom).
class TBoxMask : public IMaskImage {
public:
    TTypeOfPoint GetTypeOfPoint(int x, int y) const override {
        if (x > 300 && x < 900 && y > 25000) return topMask;
        if (x > 2800 && x < 3600 && y < 6000) return topMask;
        if (x > 1800 && x < 2300 && y > 14000 && y < 19000) return topMargins;
        return topNone;
    }
    void GetCoordinateOfPolygonCenter(int n, double& x, double& y) const override {
        x = n == 1 ? 600 : 0;
        y = n == 1 ? 920 : 0;
    }
};

// One screen with everything on it, driven by the same steps as its twin.
struct TScene {
    // ageParts: the persistence tick in parts of that many pixels (0: in one pass); copyAtOnce: the window
    // copies a change as it hears of it, else it notes the rectangles and copies them in Show.
    TScene(bool hold, size_t ageParts, bool copyAtOnce) : Hold(hold), AgeParts(ageParts), CopyAtOnce(copyAtOnce) {
        env.Clock.SetSource([this] { return now; });
        env.Clock.Start();
        env.Text = &font;
        scr.SetColor(0x102030);
        scr.SetDimensionAndScreenColor(0, 0, kW + 36, kH);
        scr.SetGraticleWidth(kW);
        scr.OnUpdateRect = [this](int l, int t, int r, int b) {
            if (CopyAtOnce)
                Copy(l, t, r, b);
            else
                Told.push_back({l, t, r, b});
        };
        window.assign(static_cast<size_t>(kW + 36) * kH, 0);
        Run([&] {
            gratic = std::make_unique<TGraticLayer>(&env, "Grig", kW, kH, lrGratic, false);
            gratic->SetSignalScreenAndRegisterSelfInIt(&scr);
            gratic->SetLayerColorAndOpacity(0xFF406040);
            gratic->SetGratic(tgFull);
            const uint32_t colours[4] = {0xFF00FFFF, 0xC000FF00, 0xFFFF8000, 0xFFFFFFFF};
            for (int ch = 0; ch < 4; ++ch) {
                auto& l = signal[ch];
                l = std::make_unique<TTotalSignalLayer>(&env, "SignalLayer_" + std::to_string(ch), kW, kH,
                                                        lrChannel1 + ch, false);
                l->SetSignalOfLayer(ch);
                l->SetSignalScreenAndRegisterSelfInIt(&scr);
                l->SetLayerColorAndOpacity(colours[ch]);
            }
            signal[0]->ChangeKindOfSignalLayer(tpkVector, 1.0, tikPersist, 0);
            signal[1]->ChangeKindOfSignalLayer(tpkPoint, 1.0, tikSimple, 0);
            signal[2]->ChangeKindOfSignalLayer(tpkPoint, 1.0, tikGradient, 0);
            signal[3]->SetEnPoint3x3(true);
            signal[3]->ChangeKindOfSignalLayer(tpkPoint, 0.5, tikPersist, 0);
            hist = std::make_unique<THistLayer>(&env, "Hist Layer", kW, kH, lrHist, false);
            hist->SetSignalScreenAndRegisterSelfInIt(&scr);
            hist->SetLayerColorAndOpacity(0x90FF4080);
            histWindow = std::make_unique<THistWindowLayer>(&env, "HistWindow", kW, kH, lrMarker1, false);
            histWindow->SetSignalScreenAndRegisterSelfInIt(&scr);
            histWindow->SetLayerColorAndOpacity(0xFFFFFF00);
            label = std::make_unique<TLabelOfSignalLayer>(&env, "Label", kW, kH, lrHistLabel, false);
            label->SetSignalScreenAndRegisterSelfInIt(&scr);
            label->SetLayerColorAndOpacity(0xFFE0E0E0);
            marker = std::make_unique<T_X_MarkerLayer>(&env, "Marker", kW, kH, lrMarker2, false);
            marker->SetSignalScreenAndRegisterSelfInIt(&scr);
            marker->SetLayerColorAndOpacity(0xFF8080FF);
            mask = std::make_unique<TMaskLayer>(&env, "Mask", kW, kH, lrMask, false);
            mask->SetSignalScreenAndRegisterSelfInIt(&scr);
            mask->SetLayerColorAndOpacity(0x80FF0000);
            errors = std::make_unique<TMaskErrorLayer>(&env, "MaskErrors", kW, kH, lrMaskError, false);
            errors->SetSignalScreenAndRegisterSelfInIt(&scr);
            errors->SetLayerColorAndOpacity(0xFFFF00FF);
        });
    }
    void Copy(int l, int t, int r, int b) {
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                window[static_cast<size_t>(y) * (kW + 36) + x] = scr.Bitmap().GetSLPixels(x, y);
    }
    // The window's paint after a step: what it was told of, copied.
    void Show() {
        for (const TScreenRect& r : Told) Copy(r.Left, r.Top, r.Right, r.Bottom);
        Told.clear();
    }
    // What a step does, with the held releases as the scene says.
    void Run(const std::function<void()>& step) {
        // A window that looks only after the step: from an unseen bracket on, as after an acquisition
        // nobody looked at, the step's changes wait to be composed.
        if (!CopyAtOnce) {
            scr.BeginUpdate();
            scr.EndUpdate();
        }
        const bool was = TTotalSignalLayer::HoldReleases;
        TTotalSignalLayer::HoldReleases = Hold;
        step();
        TTotalSignalLayer::HoldReleases = was;
    }
    // A noisy sine of n points across the screen; the noise differs from pass to pass.
    double Value(int ch, int i, int n, int pass) const {
        uint32_t h = static_cast<uint32_t>(i * 2654435761u) ^ static_cast<uint32_t>(pass * 40503 + ch * 977);
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        const double noise = (static_cast<double>(h % 1000) / 1000 - 0.5) * 0.25;
        return 2.5 * std::sin(6.2831853 * (i + ch * 7.0) / n * (1 + ch)) + noise + (ch - 1.5) * 0.8;
    }
    // One acquisition of the signals as the acquisition paints them: begun, their points interleaved inside
    // one bracket of the screen, finished. Record lengths per signal; 0 leaves that signal out.
    void Acquire(int pass, const std::vector<int>& points) {
        Run([&] {
            scr.BeginUpdate();
            int most = 0;
            for (int ch = 0; ch < 4; ++ch) {
                if (!points[static_cast<size_t>(ch)]) continue;
                // 16 value units a division, the record across the 10 divisions.
                signal[ch]->NewBeginSignalPainting(points[static_cast<size_t>(ch)], true, 1, 0, 0,
                                                   points[static_cast<size_t>(ch)] / 10.0, 0.5, 1, 0, 0);
                signal[ch]->FillAbscissDensityArray(ch);
                most = std::max(most, points[static_cast<size_t>(ch)]);
            }
            for (int i = 0; i < most; ++i)
                for (int ch = 0; ch < 4; ++ch) {
                    const int n = points[static_cast<size_t>(ch)];
                    if (i < n)
                        signal[ch]->NewAddPoint_Or_NaN_OfSignal(i, i % 97 == 13 ? std::nan("") : Value(ch, i, n, pass),
                                                                i);
                }
            for (int ch = 0; ch < 4; ++ch)
                if (points[static_cast<size_t>(ch)]) signal[ch]->FinishOfSignal(0);
            scr.EndUpdate();
        });
    }
    // The persistence tick as the panel runs it.
    void Tick(std::chrono::milliseconds d) {
        Run([&] {
            now += d;
            scr.BeginUpdate();
            env.Clock.Tick();
            for (auto& l : signal)
                if (AgeParts == 0)
                    l->SostaritjTochki(false);
                else
                    while (!l->AgeSome(AgeParts)) {}
            scr.EndUpdate();
        });
    }
    void Bars(int phase) {
        std::vector<uint32_t> bins(1024);
        for (size_t i = 0; i < bins.size(); ++i)
            bins[i] = static_cast<uint32_t>(50 + 45 * std::sin(0.013 * static_cast<double>(i) + phase));
        Run([&] {
            scr.BeginUpdate();
            hist->HistPainting(false, 1024, 4000, bins, false, 0, 0.25, 100);
            scr.EndUpdate();
        });
    }

    bool Hold;
    size_t AgeParts;
    bool CopyAtOnce;
    std::vector<TScreenRect> Told;
    std::chrono::steady_clock::time_point now{};
    TBitmapFont font;
    TDisplayEnv env;
    TSignalScreen scr{&env};
    std::vector<uint32_t> window;
    std::unique_ptr<TGraticLayer> gratic;
    std::unique_ptr<TTotalSignalLayer> signal[4];
    std::unique_ptr<THistLayer> hist;
    std::unique_ptr<THistWindowLayer> histWindow;
    std::unique_ptr<TLabelOfSignalLayer> label;
    std::unique_ptr<T_X_MarkerLayer> marker;
    std::unique_ptr<TMaskLayer> mask;
    std::unique_ptr<TMaskErrorLayer> errors;
};

class ComposedScene : public ::testing::Test {
protected:
    // The same step on both screens, then the checks.
    void Step(const std::string& what, const std::function<void(TScene&)>& step) {
        for (TScene* s : {&held, &plain}) {
            s->Run([&] { step(*s); });
            s->Show();
        }
        SCOPED_TRACE(what);
        const TSLBMP& a = held.scr.Bitmap();
        const TSLBMP& b = plain.scr.Bitmap();
        ASSERT_EQ(std::memcmp(a.Bits(), b.Bits(), static_cast<size_t>(a.BytesPerLine()) * a.Height()), 0)
            << "the held and the plain releases drew different screens";
        int wrong = 0, stale = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const uint32_t shown = a.GetSLPixels(x, y);
                if (shown != PlainComposition(held.scr, x, y) && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
                stale += held.window[static_cast<size_t>(y) * a.Width() + x] != shown;
            }
        EXPECT_EQ(wrong, 0) << "pixels that differ from the composition of the layers, the first at " << firstX << ", "
                            << firstY;
        EXPECT_EQ(stale, 0) << "pixels changed but never copied to the window";
    }

    TScene held{true, 0, false};
    TScene plain{false, 37, true};
};

TEST_F(ComposedScene, HeldReleasesDrawWhatTheLayersHoldPixelForPixel) {
    const TBoxMask box;
    Step("the layers made", [](TScene&) {});
    Step("the first acquisition", [](TScene& s) { s.Acquire(1, {480, 320, 640, 40}); });
    Step("the histogram, its window, its label and a marker", [&](TScene& s) {
        s.Bars(0);
        s.histWindow->PaintFrame4000(800, 900, 2600, 300);
        s.label->DrawLabelText("Hist Ch1", 1, 0);
        s.marker->PaintXMarkerInMarkerPos(0.3);
        s.mask->PaintMaskObject(&box);
        for (int k = 0; k < 40; ++k) s.errors->PaintErrorPoint4000(100 * k, 512 + 300 * std::sin(k));
    });
    for (int pass = 2; pass <= 6; ++pass) {
        Step("acquisition " + std::to_string(pass), [pass](TScene& s) { s.Acquire(pass, {480, 320, 640, 40}); });
        Step("a persistence tick", [](TScene& s) { s.Tick(std::chrono::milliseconds(120)); });
    }
    Step("the histogram changes", [](TScene& s) { s.Bars(2); });
    Step("the marker and the window move", [](TScene& s) {
        s.marker->PaintXMarkerInMarkerPos(0.7);
        s.histWindow->PaintFrame4000(1500, 700, 3200, 100);
    });
    Step("the colours change", [](TScene& s) {
        s.signal[0]->SetLayerColorAndOpacity(0xA0FFFF00);
        s.signal[1]->SetLayerColorAndOpacity(0xFF0000FF);
        for (int z = 1; z <= 5; ++z)
            s.signal[2]->SetZoneColors(z, 0xFF000000u | (0x203040u * static_cast<uint32_t>(z)));
        s.hist->SetLayerColorAndOpacity(0xFFFFFFFF);
    });
    Step("a shorter acquisition of some signals", [](TScene& s) { s.Acquire(7, {300, 0, 640, 40}); });
    Step("one signal painted outside any bracket", [](TScene& s) {
        s.Run([&] {
            TTotalSignalLayer& l = *s.signal[1];
            l.NewBeginSignalPainting(320, true, 1, 0, 0, 32, 0.5, 1, 0, 0);
            for (int i = 0; i < 320; ++i) l.NewAddPoint_Or_NaN_OfSignal(i, s.Value(1, i, 320, 8), i);
            l.FinishOfSignal(0);
        });
    });
    Step("a layer brought to the front and back", [](TScene& s) {
        s.scr.SetExtraLayer(lrChannel1 + 2);
        s.scr.SetExtraLayer(0);
    });
    Step("the label taken off the screen and put back", [](TScene& s) {
        s.label->ClearMe();
        s.label->UnRegisterSelfFromScreen();
        s.label->SetSignalScreenAndRegisterSelfInIt(&s.scr);
        s.label->DrawLabelText("Hist M1", 2, 2);
    });
    Step("a signal with its trace taken off the screen", [](TScene& s) { s.signal[0]->UnRegisterSelfFromScreen(); });
    Step("and put back with its trace", [](TScene& s) { s.signal[0]->SetSignalScreenAndRegisterSelfInIt(&s.scr); });
    Step("the graticule taken off the screen and put back", [](TScene& s) {
        s.gratic->UnRegisterSelfFromScreen();
        s.gratic->SetSignalScreenAndRegisterSelfInIt(&s.scr);
    });
    Step("a new layer in front of them all, then gone", [](TScene& s) {
        T_X_MarkerLayer extra(&s.env, "Extra", kW, kH, lrZoneMarker1, false);
        extra.SetSignalScreenAndRegisterSelfInIt(&s.scr);
        extra.SetLayerColorAndOpacity(0xFF00FF80);
        extra.PaintXMarkerInMarkerPos(0.45);
        s.scr.SetExtraLayer(lrZoneMarker1);
        s.scr.SetExtraLayer(0);
        extra.UnRegisterSelfFromScreen();
    });
    Step("live points turned into trace", [](TScene& s) { s.signal[0]->FadeLiveGraph(); });
    Step("vectors become dots", [](TScene& s) { s.signal[0]->ChangeKindOfSignalLayer(tpkPoint, 1.0, tikPersist, 0); });
    for (int pass = 9; pass <= 11; ++pass)
        Step("acquisition " + std::to_string(pass), [pass](TScene& s) { s.Acquire(pass, {480, 320, 640, 40}); });
    Step("the traces fade out", [](TScene& s) {
        for (int k = 0; k < 20; ++k) s.Tick(std::chrono::milliseconds(100));
    });
    Step("a signal cleared", [](TScene& s) { s.signal[2]->ClearMe(); });
    Step("the histogram cleared", [](TScene& s) { s.hist->ClearMe(); });
}

// A layer that shows one word everywhere inside the border.
class TFlatLayer : public TScreenLayer {
public:
    TFlatLayer(TDisplayEnv* env, int rank, uint32_t word)
        : TScreenLayer(env, "flat", kW, kH, rank, false), FWord(word) {}
    uint32_t GetColorOfPoint(int, int x, int) const override { return x > 0 && x < FXLast ? FWord : 0; }

private:
    uint32_t FWord;
};

// The pixels a signal layer in front changes are blended from the word the layer gives for them, at once
// and once they have waited for a look: at the opacities where that blend ends early (opaque; above 252,
// hiding what is behind; 0, leaving an opaque word behind as it is) and between, over none, one and two
// layers behind, the screen shows the plain composition everywhere, and a window copying what it is told
// of shows the same.
TEST(SignalLayerInFront, ShowsThePlainCompositionAtEveryOpacityOverWhatIsBehind) {
    const std::vector<std::vector<uint32_t>> behinds = {{},
                                                        {ColorWordOf(0x20C040, 255)},
                                                        {ColorWordOf(0xC02040, 128)},
                                                        {ColorWordOf(0xC02040, 128), ColorWordOf(0x20C040, 255)}};
    for (const uint32_t a : {0u, 1u, 128u, 252u, 253u, 254u, 255u})
        for (const std::vector<uint32_t>& behind : behinds) {
            SCOPED_TRACE(::testing::Message() << "opacity " << a << ", layers behind " << behind.size());
            TDisplayEnv env;
            TSignalScreen scr(&env);
            scr.SetDimensionAndScreenColor(0, 0, kW + 36, kH);
            scr.SetGraticleWidth(kW);
            scr.SetColor(0x102030);
            const size_t W = static_cast<size_t>(scr.Width());
            std::vector<uint32_t> window(W * kH, 0);
            scr.OnUpdateRect = [&](int l, int t, int r, int b) {
                for (int y = t; y <= b; ++y)
                    for (int x = l; x <= r; ++x)
                        window[static_cast<size_t>(y) * W + static_cast<size_t>(x)] = scr.Bitmap().GetSLPixels(x, y);
            };
            std::vector<std::unique_ptr<TFlatLayer>> flats;
            for (size_t k = 0; k < behind.size(); ++k) {
                flats.push_back(std::make_unique<TFlatLayer>(&env, 40 + static_cast<int>(k), behind[k]));
                flats.back()->SetSignalScreenAndRegisterSelfInIt(&scr);
            }
            TTotalSignalLayer signal(&env, "SignalLayer_Ch1", kW, kH, 18, false);
            signal.SetSignalOfLayer(0);
            signal.SetSignalScreenAndRegisterSelfInIt(&scr);
            signal.ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
            signal.SetLayerColorAndOpacity(ColorWordOf(0x4080F0, a));
            scr.RecomposeAll();
            // Column t, row 64 - v; the second pass moves every point, into the screen's bracket.
            for (int pass = 0; pass < 2; ++pass) {
                if (pass) scr.BeginUpdate();
                signal.NewBeginSignalPainting(kW - 2, false, 1, 0, 0, 16, 0, 16, 0, 0);
                for (int i = 0; i < kW - 2; ++i)
                    signal.NewAddPoint_Or_NaN_OfSignal(i, (i * 7 + pass * 13) % 100 - 50, i + 1);
                signal.FinishOfSignal(0);
                if (pass) scr.EndUpdate();
                const TSLBMP& shown = scr.Bitmap();
                for (int X = 0; X < scr.Width(); ++X)
                    for (int y = 0; y < kH; ++y) {
                        ASSERT_EQ(shown.GetSLPixels(X, y), PlainComposition(scr, X, y))
                            << "pass " << pass << " at " << X << "," << y;
                        ASSERT_EQ(window[static_cast<size_t>(y) * W + static_cast<size_t>(X)], shown.GetSLPixels(X, y))
                            << "the window, pass " << pass << " at " << X << "," << y;
                    }
            }
        }
}

}  // namespace
}  // namespace zs::test

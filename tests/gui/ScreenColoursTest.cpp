// The colours of what the program started on the demo shows around its screens, read in the window's
// pictures: the bars of the "Color Grade" legend are the colours the trace is drawn in, for colour grading
// and for grey scaling; a new screen colour is taken by the top-text strip and the measurement area while
// the strips keep theirs and every text stays readable; a channel's new colour reaches its top-text zone
// and the trigger zone's cells of its source, and the defaults bring the old one back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "StartedWindow.h"
#include "core/ModelTable.h"
#include "display/ColorModel.h"
#include "display/DisplayPages.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/SignalScreen.h"
#include "display/StatusTexts.h"
#include "display/TopTexts.h"
#include "gui/core/MainWindow.h"
#include "gui/display/DisplaySideMenu.h"
#include "gui/display/ResultPageWidgets.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/program/SideMenuFrame.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"

namespace zs {
namespace {

using test::Remote;
using test::WaitFor;

// A $00BBGGRR colour as the window's pictures hold it ($00RRGGBB).
uint32_t Rgb(uint32_t bgr) { return (bgr & 0xFFu) << 16 | (bgr & 0xFF00u) | (bgr >> 16 & 0xFFu); }

QImage Picture(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The colours of a rectangle of a picture with the number of their pixels.
std::map<uint32_t, int> Colours(const QImage& img, int left, int top, int right, int bottom) {
    std::map<uint32_t, int> n;
    for (int y = std::max(top, 0); y <= bottom && y < img.height(); ++y)
        for (int x = std::max(left, 0); x <= right && x < img.width(); ++x) ++n[img.pixel(x, y) & 0xFFFFFFu];
    return n;
}

// The colours of the trace inside the first screen's plotting area, as $00RRGGBB with their pixels: the
// screen's own colour, the graticule's and the live points of the last acquisition (drawn in the source's
// own colour) left out.
std::map<uint32_t, int> TraceColours(TProgramState& st) {
    std::map<uint32_t, int> n;
    const TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(1) : nullptr;
    if (!s) return n;
    const TSLBMP& b = s->Bitmap();
    const uint32_t screen = Rgb(st.Signal.Colors.ScreenElementColor(63) & 0xFFFFFFu),
                   gratic = Rgb(st.Display.Panel->GraticColor()), live = Rgb(st.Signal.Colors.SignalColor(Ch1, false));
    for (int y = 2; y < b.Height() - 2; ++y)
        for (int x = 21 + 2; x < b.Width() - 15 - 2; ++x) {
            const uint32_t c = Rgb(b.GetSLPixels(x, y));
            if (c != screen && c != gratic && c != live) ++n[c];
        }
    return n;
}

// The bars of the legend page's first line, columns 1..5 (zones 1..5, the sparsest first), each the colour
// most of its pixels have other than the page's background.
std::array<uint32_t, 5> LegendBars(QWidget* area, const TBottomPage& page, uint32_t background) {
    const QImage img = Picture(area);
    const TPixelRect b = page.Bounds();
    std::array<uint32_t, 5> bars{};
    for (int col = 1; col <= 5; ++col) {
        const int left = b.Left + page.GetColumnLeft(col);
        const int right = col < 5 ? b.Left + page.GetColumnLeft(col + 1) - 1 : b.Right - 10;
        int most = 0;
        for (const auto& [c, n] : Colours(img, left, b.Top, right, b.Top + kPageLineHeight - 1))
            if (c != background && n > most) {
                most = n;
                bars[static_cast<size_t>(col - 1)] = c;
            }
    }
    return bars;
}

std::string Hex(uint32_t c) {
    char t[16];
    std::snprintf(t, sizeof t, "#%06X", c);
    return t;
}

int Lightness(uint32_t rgb) {
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return std::max({r, g, b}) + std::min({r, g, b});
}

TEST(ScreenColours, TheLegendsBarsAreTheColoursTheTraceIsDrawnIn) {
    struct TCase {
        const char* Mode;
        bool Grey;
    };
    for (const TCase& c : {TCase{"IColorGrad", false}, TCase{"InfGrayScal", true}}) {
        SCOPED_TRACE(c.Mode);
        test::WithStartedWindow([&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
            window.resize(1280, 730);
            TMyPageControl& pc = st.Display.Pages.PageControl;
            // As a user meets it: the scales page is there when the trace's persistence is chosen.
            ASSERT_TRUE(WaitFor([&] { return pc.GetPage("Scales") != nullptr; }));
            Remote(st, std::string("Header OFF;:Displ:Ch1:Persistence ") + c.Mode);
            ASSERT_TRUE(WaitFor([&] { return pc.ActivePage() && pc.ActivePage()->Caption() == "Color Grade"; }));
            // Enough acquisitions for the trace to reach several zones.
            WaitFor([&] { return TraceColours(st).size() >= 4; });
            QApplication::processEvents();
            QWidget* area = window.findChild<QWidget*>("page_ctrl_MeasurementArea");
            ASSERT_NE(area, nullptr);
            const std::array<uint32_t, 5> bars = LegendBars(area, *pc.ActivePage(), 0x000000);
            const std::map<uint32_t, int> trace = TraceColours(st);
            std::string seen;
            for (const auto& [colour, n] : trace) seen += " " + Hex(colour) + " (" + std::to_string(n) + ")";
            std::string shown;
            for (uint32_t b : bars) shown += " " + Hex(b);
            SCOPED_TRACE("trace:" + seen + "; bars:" + shown);
            EXPECT_GE(trace.size(), 3u) << "the trace spans several zones";
            for (const auto& [colour, n] : trace)
                EXPECT_TRUE(std::count(bars.begin(), bars.end(), colour))
                    << Hex(colour) << " of the trace is none of the bars";
            if (c.Grey) {
                // Shades of the trace's own colour, from the darkest (the sparsest zone) to the lightest.
                for (size_t z = 1; z < bars.size(); ++z) EXPECT_LT(Lightness(bars[z - 1]), Lightness(bars[z]));
            } else {
                // The palette of the grade colours: GradeClr1 is the densest zone (the last bar).
                for (int z = 1; z <= 5; ++z) {
                    const uint32_t grade =
                        static_cast<uint32_t>(std::stoul(Remote(st, "Displ:GradeClr" + std::to_string(6 - z) + "?")));
                    EXPECT_EQ(Hex(bars[static_cast<size_t>(z - 1)]), Hex(Rgb(grade))) << "zone " << z;
                }
                EXPECT_EQ(Hex(bars[3]), "#FFB700") << "25-50 % of the densest is orange";
            }
        });
    }
}

// The colour most pixels of a rectangle of a picture have.
uint32_t MostOf(const QImage& img, int left, int top, int right, int bottom) {
    uint32_t colour = 0;
    int most = 0;
    for (const auto& [c, n] : Colours(img, left, top, right, bottom))
        if (n > most) {
            most = n;
            colour = c;
        }
    return colour;
}

TEST(ScreenColours, TheTopTextsAndTheMeasurementAreaTakeTheScreensColour) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        TMyPageControl& pc = st.Display.Pages.PageControl;
        ASSERT_TRUE(WaitFor([&] { return pc.ActivePage() != nullptr; }));
        Remote(st, "Header OFF;:Displ:TransColor:Screen 16777215");
        auto* strip = dynamic_cast<TTopTextStripWidget*>(window.findChild<QWidget*>("TopTextZones"));
        QWidget* area = window.findChild<QWidget*>("page_ctrl_MeasurementArea");
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            const TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(1) : nullptr;
            return s && s->Bitmap().GetSLPixels(2, 2) == 0xFFFFFFu;
        })) << "the scope panel is white";
        // The widgets look at the colour on their timers.
        WaitFor([] { return false; }, 300);
        const QImage top = Picture(strip);
        EXPECT_EQ(Hex(MostOf(top, 0, 0, 12, top.height() - 1)), "#FFFFFF") << "left of the first zone";
        for (int z = 0; z < kTopTextZoneCount; ++z) {
            if (!strip->ZoneShown(z)) continue;
            const int left = strip->ZoneLeft(z);
            EXPECT_EQ(Hex(MostOf(top, left, 2, left + TopTextZonePlacement(z).Width - 1, top.height() - 3)), "#FFFFFF")
                << "inside zone " << z;
        }
        const QImage pages = Picture(area);
        const TPixelRect b = pc.ActivePage()->Bounds();
        EXPECT_EQ(Hex(MostOf(pages, b.Left, b.Top, b.Right - 1, b.Bottom - 1)), "#FFFFFF")
            << "inside the " << pc.ActivePage()->Caption() << " page";
        EXPECT_EQ(Hex(MostOf(pages, 0, 0, pages.width() - 1, pages.height() - 1)), "#FFFFFF")
            << "the measurement area around it";
    });
}

// How many pixels of a rectangle of a picture have exactly the colour ($00RRGGBB).
int CountOf(const QImage& img, const QRect& r, uint32_t rgb) {
    const std::map<uint32_t, int> n = Colours(img, r.left(), r.top(), r.right(), r.bottom());
    const auto it = n.find(rgb);
    return it == n.end() ? 0 : it->second;
}

// A zone's place in the strip's picture (2 pixels from the top, 4 less high than the strip).
QRect ZoneRect(const TTopTextStripWidget& strip, int zone) {
    return QRect(strip.ZoneLeft(zone), 2, TopTextZonePlacement(zone).Width, strip.height() - 4);
}

TEST(ScreenColours, AChannelsNewColourReachesItsTopTextZoneAndTheTriggerZone) {
    test::WithStartedWindow(
        [](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
            window.resize(1280, 730);
            Remote(st, "Header OFF;:Ch2:Display ON;:Trig:Analog:Source Ch1");
            auto* strip = dynamic_cast<TTopTextStripWidget*>(window.findChild<QWidget*>("TopTextZones"));
            ASSERT_NE(strip, nullptr);
            const uint32_t yellow = Rgb(0x80FFFF), cyan = Rgb(0xFFFF80), red = Rgb(0x0000FF);
            // What the zones show now: Ch1's zone and the trigger zone's source cells in Ch1's yellow.
            auto shows = [&](int zone, uint32_t rgb) {
                return WaitFor([&] { return CountOf(Picture(strip), ZoneRect(*strip, zone), rgb) > 20; }, 5000);
            };
            ASSERT_TRUE(shows(ttzCh1, yellow));
            ASSERT_TRUE(shows(ttzTrig, yellow));
            ASSERT_TRUE(shows(ttzCh2, cyan));

            // Two roads to a new colour: a remote line, and the Display menu's "Set Color" with Ch1 chosen.
            const std::vector<std::pair<std::string, std::function<void()>>> roads = {
                {"a remote line", [&] { Remote(st, "Displ:TransColor:Ch1 255"); }},
                {"Set Color",
                 [&] {
                     Remote(st, "Gui:SideMenu:Left:Menu Displ");
                     auto* form = dynamic_cast<gui::TDispl_SM_Apple*>(window.SideMenus().Form(somLeft));
                     ASSERT_NE(form, nullptr);
                     auto* button =
                         dynamic_cast<gui::TApplePassiveBtnWidget*>(form->findChild<QWidget*>("ApplePassiveBtn1"));
                     ASSERT_NE(button, nullptr);
                     for (int page = 1; page <= form->PageCount() && !button->isVisible(); ++page)
                         Remote(st, "Gui:SideMenu:Left:Page " + std::to_string(page));
                     ASSERT_TRUE(button->isVisible());
                     st.Display.Settings.ColorItem->ChangeValueFromProgram(Ch1);
                     form->PickColor = [](unsigned, unsigned& chosen) {
                         chosen = 0x0000FF;
                         return true;
                     };
                     QTest::mouseClick(button, Qt::LeftButton);
                     ASSERT_EQ(st.Display.Settings.TransColor[0]->GetValueForProgram(), 255);
                 }},
            };
            for (const auto& [name, road] : roads) {
                SCOPED_TRACE(name);
                road();
                if (HasFatalFailure()) return;
                EXPECT_TRUE(shows(ttzCh1, red)) << "Ch1's zone in its new colour";
                EXPECT_TRUE(shows(ttzTrig, red)) << "the trigger zone's source cells too";
                const QImage after = Picture(strip);
                EXPECT_EQ(CountOf(after, ZoneRect(*strip, ttzCh1), yellow), 0);
                EXPECT_EQ(CountOf(after, ZoneRect(*strip, ttzTrig), yellow), 0);
                EXPECT_GT(CountOf(after, ZoneRect(*strip, ttzCh2), cyan), 20) << "Ch2's zone keeps its own";
                EXPECT_EQ(CountOf(after, ZoneRect(*strip, ttzCh2), red), 0);
                // The defaults take it back, on the zones as well.
                Remote(st, "Displ:DefaultClr:All");
                EXPECT_TRUE(shows(ttzCh1, yellow));
                EXPECT_TRUE(shows(ttzTrig, yellow));
                EXPECT_EQ(CountOf(Picture(strip), ZoneRect(*strip, ttzCh1), red), 0);
            }
            // An undo of the colour is one more road.
            Remote(st, "Displ:TransColor:Ch1 255");
            ASSERT_TRUE(shows(ttzCh1, red));
            Remote(st, "*Undo");
            EXPECT_TRUE(shows(ttzCh1, yellow));
        },
        tou_TS5045);  // two channels
}

// How many pixels of a rectangle stand out from the ground by the contrast a text needs.
int ReadablePixels(const QImage& img, const QRect& r, uint32_t groundRgb) {
    int n = 0;
    const uint32_t ground = Rgb(groundRgb);  // the same swap turns $00RRGGBB back into $00BBGGRR
    for (int y = std::max(r.top(), 0); y <= r.bottom() && y < img.height(); ++y)
        for (int x = std::max(r.left(), 0); x <= r.right() && x < img.width(); ++x)
            if (ColourContrast(Rgb(img.pixel(x, y) & 0xFFFFFFu), ground) >= kReadableContrast) ++n;
    return n;
}

// On a white, a black and a mid-grey screen: the system strip, the toolbar and the permanent strip keep
// their own colours, and the texts of the top zones, the page buttons, the stopped marker and the logo
// read on the screen's colour.
TEST(ScreenColours, EveryTextReadsOnAnyScreenColourAndTheStripsKeepTheirOwn) {
    test::WithStartedWindow(
        [](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
            window.resize(1400, 760);
            TMyPageControl& pc = st.Display.Pages.PageControl;
            ASSERT_TRUE(WaitFor([&] { return pc.ActivePage() != nullptr; }));
            Remote(st, "Header OFF;:Ch2:Display ON;:*RunControl Stop");
            auto* strip = dynamic_cast<TTopTextStripWidget*>(window.findChild<QWidget*>("TopTextZones"));
            QWidget* area = window.findChild<QWidget*>("page_ctrl_MeasurementArea");
            ASSERT_NE(strip, nullptr);
            ASSERT_NE(area, nullptr);
            std::map<std::string, uint32_t> strips;
            for (const char* name : {"SystemStrip", "Toolbar", "PermanentStrip"}) {
                const QImage img = Picture(window.Part(name));
                strips[name] = MostOf(img, 0, 0, img.width() - 1, img.height() - 1);
            }
            for (const uint32_t screen : {0xFFFFFFu, 0x000000u, 0x808080u}) {
                SCOPED_TRACE("screen " + Hex(screen));
                Remote(st, "Displ:TransColor:Screen " + std::to_string(screen));
                ASSERT_TRUE(
                    WaitFor([&] { return MostOf(Picture(strip), 0, 0, 12, strip->height() - 1) == screen; }, 5000));
                WaitFor([] { return false; }, 300);  // the widgets look at the colour on their timers
                for (const auto& [name, own] : strips) {
                    const QImage img = Picture(window.Part(QString::fromStdString(name)));
                    EXPECT_EQ(Hex(MostOf(img, 0, 0, img.width() - 1, img.height() - 1)), Hex(own)) << name;
                }
                const QImage top = Picture(strip);
                for (int z : {ttzCh1, ttzCh2, ttzAcqTB, ttzTrig}) {
                    // Inside the frame: the texts alone.
                    const QRect inner = ZoneRect(*strip, z).adjusted(3, 3, -3, -3);
                    EXPECT_GT(ReadablePixels(top, inner, screen), 40) << "zone " << z;
                }
                QWidget* stopped = strip->findChild<QWidget*>("StoppedMarker");
                ASSERT_NE(stopped, nullptr);
                EXPECT_GT(ReadablePixels(top, stopped->geometry(), screen), 20) << "the STOPPED marker";
                const QImage pages = Picture(area);
                const auto& bounds = pc.BoundOfBtns();
                for (int i = 0; i < pc.PageCount(); ++i) {
                    const TPixelRect& b = bounds[static_cast<size_t>(i)];
                    EXPECT_GT(
                        ReadablePixels(pages, QRect(b.Left + 3, b.Top + 3, b.Width() - 6, b.Height() - 6), screen), 10)
                        << "the page button " << pc.Page(i)->Caption();
                }
                const TPixelRect pb = pc.ActivePage()->Bounds();
                EXPECT_GT(ReadablePixels(pages, QRect(pb.Left, pb.Top, pb.Width(), pb.Height()), screen), 40)
                    << "the " << pc.ActivePage()->Caption() << " page";
                QWidget* logo = window.Part("ResultPageArea")->findChild<QWidget*>("The_Logo_Img");
                if (logo && logo->isVisible()) {
                    const QImage l = Picture(logo);
                    EXPECT_EQ(Hex(l.pixel(0, 0) & 0xFFFFFFu), Hex(screen)) << "the logo's ground is the screen's";
                    EXPECT_GT(ReadablePixels(l, l.rect(), screen), 100) << "the logo's name";
                }
            }
        },
        tou_TS5045);  // two channels
}

}  // namespace
}  // namespace zs

// The main window's texts and areas as a user sees them, on the program started on the simulated
// instrument: the top-text zones of the channels the model has, the measurement area with its pages and
// the logo at the window's start size, and the side-menu headers and the permanent strip's values, whose
// texts must fit their controls. The ctest entry "ScreenTexts.AtScaleFactor2" runs the fitting test again
// with QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>

#include <string>
#include <vector>

#include "CaptionFit.h"
#include "StartedWindow.h"
#include "core/ModelTable.h"
#include "display/DisplayState.h"
#include "display/StatusTexts.h"
#include "display/TextRasterizer.h"
#include "display/TopTexts.h"
#include "framework/controls/ThemaLayout.h"
#include "gui/core/FramePacer.h"
#include "gui/core/MainWindow.h"
#include "gui/display/ResultPageWidgets.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ControlPictures.h"
#include "gui/program/SideMenuFrame.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "signal/ChannelSettings.h"

namespace zs {
namespace {

using test::Remote;

using test::SparePixels;

// The window at its own start size (the offscreen screen is smaller than a desktop's).
void ShowAtSize(gui::TMainWindow& window, int width, int height) {
    window.resize(width, height);
    QApplication::processEvents();
}

TTopTextStripWidget* TopTexts(gui::TMainWindow& window) {
    return dynamic_cast<TTopTextStripWidget*>(window.Part("TopTextStrip")->findChild<QWidget*>("TopTextZones"));
}

// The pixels of a zone's place on the top-text strip that are not black.
int InkOfZone(const QImage& strip, int zone) {
    const TTopTextPlacement at = TopTextZonePlacement(zone);
    const double dpr = strip.devicePixelRatio();
    const int left = static_cast<int>(at.Left * dpr), right = static_cast<int>((at.Left + at.Width) * dpr);
    int n = 0;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = left; x < right && x < strip.width(); ++x)
            if ((strip.pixel(x, y) & 0xFFFFFF) != 0) ++n;
    return n;
}

TEST(ScreenTexts, TheTopTextsShowTheZonesOfTheChannelsTheModelHas) {
    struct TCase {
        int Model;  // 0: the first start's model
        int Channels;
    } cases[] = {{0, 1}, {tou_TS5045, 2}};  // the simulated instrument offers one- and two-channel models
    for (const TCase& c : cases) {
        test::WithStartedWindow(
            [&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
                SCOPED_TRACE("model " + std::to_string(st.Core.Identity.ModelCode));
                if (c.Model == 0) {
                    ASSERT_EQ(st.Core.Identity.ModelCode, tou_TS4044);
                }
                ASSERT_EQ(ModelChannelCount(st), c.Channels);
                ShowAtSize(window, 1280, 730);
                TTopTextStripWidget* zones = TopTexts(window);
                ASSERT_NE(zones, nullptr);
                zones->repaint();
                const QImage shot = zones->grab().toImage();
                for (int ch = 0; ch < 4; ++ch) {
                    const bool has = ch < c.Channels;
                    EXPECT_EQ(zones->ZoneShown(ttzCh1 + ch), has) << "Ch" << ch + 1;
                    const int ink = InkOfZone(shot, ttzCh1 + ch);
                    EXPECT_EQ(ink > 0, has) << "Ch" << ch + 1 << ": " << ink << " pixels in its zone's place";
                }
                EXPECT_GT(InkOfZone(shot, ttzAcqTB), 0);
                EXPECT_TRUE(zones->ZoneShown(ttzDisplay));
            },
            c.Model);
    }
}

// The display zone ("Dots Persist 2 s") on narrow windows: shown wherever the zones before it leave it
// room, closed up after them, and hidden only where even that does not fit; its frame is whole, the
// right side the mirror of the left, on the strip as painted.
TEST(ScreenTexts, TheDisplayZoneShowsWhereverItFitsWithItsFrameWhole) {
    test::WithStartedWindow([&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        ASSERT_EQ(ModelChannelCount(st), 1);
        const struct {
            int Width, Height;
            const char* Sides;
            bool Shown;
        } cases[] = {
            {1280, 730, "None", true}, {1024, 700, "Left", true}, {1280, 730, "Both", true}, {800, 600, "Left", false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + ", side menus " + c.Sides);
            Remote(st, std::string("Displ:SideMenu ") + c.Sides);
            ShowAtSize(window, c.Width, c.Height);
            TTopTextStripWidget* zones = TopTexts(window);
            ASSERT_NE(zones, nullptr);
            EXPECT_EQ(zones->ZoneShown(ttzDisplay), c.Shown) << "strip " << zones->width() << " wide";
            zones->repaint();
            const QImage shot = zones->grab().toImage();
            const double dpr = shot.devicePixelRatio();
            const int left = zones->ZoneLeft(ttzDisplay), width = TopTextZonePlacement(ttzDisplay).Width;
            int frame = 0, ink = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = static_cast<int>(left * dpr); x < static_cast<int>((left + width) * dpr); ++x)
                    if (x < shot.width() && (shot.pixel(x, y) & 0xFFFFFF) != 0) ++ink;
                // The frame's left and right columns, device pixels in from each side.
                for (int k = 0; k < static_cast<int>(3 * dpr); ++k) {
                    const int l = static_cast<int>(left * dpr) + k, r = static_cast<int>((left + width) * dpr) - 1 - k;
                    if (l < 0 || r >= shot.width() || (shot.pixel(l, y) & 0xFFFFFF) == 0) continue;
                    ++frame;
                    EXPECT_NE(shot.pixel(r, y) & 0xFFFFFF, 0u) << "right side broken at y " << y;
                }
            }
            if (c.Shown) {
                EXPECT_GT(frame, 30 * dpr);
                EXPECT_LE(left + width, zones->width() - 4);
                EXPECT_GT(ink, 0);
            }
            EXPECT_NE(GetTopTextZone(st, ttzDisplay).StrVal(0, 1), "") << "the persistence time";
        }
    });
}

// Paints of the top-text strip, by the part of it each one covers.
class TPaintRegions : public QObject {
public:
    std::vector<QRegion> Regions;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) Regions.push_back(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
};

// A zone's text changed while the program is stopped, and the strip is painted only in part at once (a
// label shown over it does that): the new text still reaches the window, by a paint of the zone's place.
TEST(ScreenTexts, AZoneChangedUnderAPartialPaintIsShownSoonAfter) {
    test::WithStartedWindow([&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        // What is painted is looked at here: the window counts as seen (offscreen, nobody sees it).
        auto* pacer = window.findChild<gui::TFramePacer*>("FramePacer");
        ASSERT_NE(pacer, nullptr);
        pacer->Seen = [] { return true; };
        ShowAtSize(window, 1280, 730);
        Remote(st, "*RunControl Stop");
        TTopTextStripWidget* zones = TopTexts(window);
        ASSERT_NE(zones, nullptr);
        auto spin = [](int ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        spin(300);
        TPaintRegions paints;
        zones->installEventFilter(&paints);
        std::string respond;
        st.Root().ExecuteStringOfCommands("Ch1:Scale 0.05", false, respond);
        zones->repaint(QRect(0, 0, 4, 4));
        const TTopTextPlacement at = TopTextZonePlacement(ttzCh1);
        const QRect place(at.Left, 2, at.Width, zones->height() - 4);
        auto shown = [&] {
            for (const QRegion& r : paints.Regions)
                if (QRegion(place).subtracted(r).isEmpty()) return true;
            return false;
        };
        QElapsedTimer t;
        t.start();
        while (!shown() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
        zones->removeEventFilter(&paints);
        EXPECT_GE(paints.Regions.size(), 2u);
        EXPECT_TRUE(shown()) << "the change was never painted where the zone is";
        EXPECT_EQ(GetTopTextZone(st, ttzCh1).StrVal(0, 0), "50 mV/div");
    });
}

// The pixels that are not black in a rectangle of a zone, in the zone's coordinates.
int InkInZone(const QImage& strip, int zone, const TPixelRect& r) {
    const TTopTextPlacement at = TopTextZonePlacement(zone);
    const double dpr = strip.devicePixelRatio();
    int n = 0;
    for (int y = static_cast<int>((r.Top + 2) * dpr); y < static_cast<int>((r.Bottom + 2) * dpr); ++y)
        for (int x = static_cast<int>((at.Left + r.Left) * dpr); x < static_cast<int>((at.Left + r.Right) * dpr); ++x)
            if (x < strip.width() && y < strip.height() && (strip.pixel(x, y) & 0xFFFFFF) != 0) ++n;
    return n;
}

// With a band chosen, the channel's zone shows the whole scale and the band, each readable: beside each other
// while both fit the first row, the band beside the offset where the scale ("149.93 mV/div") needs the row.
TEST(ScreenTexts, AChannelZoneShowsTheWholeScaleBesideItsBand) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        ShowAtSize(window, 1280, 730);
        Remote(st, "*RunControl Stop");
        Remote(st, "Ch1:Band Narrow");
        const TTopTextZone& z = GetTopTextZone(st, ttzCh1);
        const std::string band = z.StrVal(0, 1) + z.StrVal(1, 1);
        ASSERT_EQ(band.substr(band.size() - 3), "MHz");
        TTopTextStripWidget* zones = TopTexts(window);
        ASSERT_NE(zones, nullptr);
        const struct {
            const char* Scale;
            const char* Shown;
            bool Below;  // the band in the second row
        } cases[] = {{"Ch1:Scale 0.05", "50 mV/div", false}, {"Ch1:Scale 0.14993", "149.93 mV/div", true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Scale);
            Remote(st, c.Scale);
            ASSERT_EQ(z.StrVal(0, 0), c.Shown);
            EXPECT_EQ(z.StrVal(0, 1), c.Below ? "" : band);
            EXPECT_EQ(z.StrVal(1, 1), c.Below ? band : "");
            zones->repaint();
            const QImage shot = zones->grab().toImage();
            // The scale as the zone draws it, and what lies right of it in its row: the band, or nothing.
            TTextFont f{.Family = "Arial", .PixelHeight = 11, .Bold = true};
            const int scaleEnd = z.TextRect(0, 0).Left + st.Display.Env.Text->Measure(f, c.Shown).Width;
            const TPixelRect rightOfScale{scaleEnd + 2, z.TextRect(0, 0).Top, z.Width() - 3, z.TextRect(0, 0).Bottom};
            const TPixelRect secondCell{z.TextRect(1, 1).Left, z.TextRect(1, 1).Top, z.Width() - 3,
                                        z.TextRect(1, 1).Bottom};
            EXPECT_LE(scaleEnd, z.Width() - 3) << "the scale runs out of the zone";
            EXPECT_EQ(InkInZone(shot, ttzCh1, rightOfScale) > 0, !c.Below);
            EXPECT_EQ(InkInZone(shot, ttzCh1, secondCell) > 0, c.Below);
            if (!c.Below) {
                EXPECT_LE(scaleEnd, z.TextRect(0, 1).Left) << "the scale runs under the band";
            }
        }
    });
}

// Stopped, the trigger counter's result reaches the trigger zone when it is taken, not with the next
// acquisition: a client's "Trig:Freq:Meas?" measures afresh, and the zone names the same frequency.
TEST(ScreenTexts, TheTriggerZoneNamesTheCountersResultWhileStopped) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        ShowAtSize(window, 1280, 730);
        for (const char* line :
             {"Header OFF", "GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Horiz:Frequency 33.333e6",
              "GSS:A:Vert:Ch1:Amplitude 0.4", "Trig:Analog:Source Ch1", "Trig:Analog:Ch1:Level 0", "*RunControl Stop"})
            Remote(st, line);
        QElapsedTimer t;
        t.start();
        while (st.Instrument.AcqStreamingFlag && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(st.Instrument.AcqStreamingFlag);
        const TTopTextZone& z = GetTopTextZone(st, ttzTrig);
        // The zone as it stood before the counter was asked: a stale reading, shown the way any is.
        SetTriggerFrequency(st, 0);
        TTopTextStripWidget* zones = TopTexts(window);
        ASSERT_NE(zones, nullptr);
        zones->repaint();
        const QImage before = zones->grab().toImage();
        ASSERT_EQ(z.StrVal(1, 2), "f<0.05 Hz");

        const std::string reply = Remote(st, "Trig:Freq:Meas?");
        ASSERT_NE(reply.find("33.33"), std::string::npos) << reply;
        t.restart();
        while (z.StrVal(1, 2).find("33.33") == std::string::npos && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_NE(z.StrVal(1, 2).find("f=33.33"), std::string::npos) << z.StrVal(1, 2);
        EXPECT_NE(z.StrVal(1, 2).find("MHz"), std::string::npos) << z.StrVal(1, 2);
        EXPECT_EQ(Remote(st, "*RunControl?"), "STOP") << "no acquisition brought it";
        // And the composed strip shows the new text where the zone's second row names the frequency.
        zones->repaint();
        const QImage after = zones->grab().toImage();
        const TPixelRect cell{z.TextRect(1, 2).Left, z.TextRect(1, 2).Top, z.Width() - 3, z.TextRect(1, 2).Bottom};
        const TTopTextPlacement at = TopTextZonePlacement(ttzTrig);
        const double dpr = after.devicePixelRatio();
        int changed = 0;
        for (int y = static_cast<int>((cell.Top + 2) * dpr); y < static_cast<int>((cell.Bottom + 2) * dpr); ++y)
            for (int x = static_cast<int>((at.Left + cell.Left) * dpr);
                 x < static_cast<int>((at.Left + cell.Right) * dpr); ++x)
                if (x < after.width() && y < after.height() && after.pixel(x, y) != before.pixel(x, y)) ++changed;
        EXPECT_GT(changed, 20) << "the frequency's cell was not redrawn";
        EXPECT_GT(InkInZone(after, ttzTrig, cell), 0);
    });
}

TEST(ScreenTexts, TheStartLayoutShowsTheMeasurementAreaAndTheLogo) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        for (const QSize size : {QSize(1280, 730), QSize(1600, 1000)}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
            ShowAtSize(window, size.width(), size.height());
            Remote(st, "Header OFF");
            ASSERT_EQ(Remote(st, "Displ:MeasArea?"), "ON");
            QWidget* area = window.Part("ResultPageArea");
            ASSERT_NE(area, nullptr);
            EXPECT_TRUE(area->isVisible());
            EXPECT_GT(area->height(), 0);
            EXPECT_TRUE(window.Layout().ResultPages.Visible);
            EXPECT_EQ(area->y() + area->height(), window.Part("PermanentStrip")->y()) << "right above the strips";
            QWidget* pages = area->findChild<QWidget*>("page_ctrl_MeasurementArea");
            ASSERT_NE(pages, nullptr);
            EXPECT_TRUE(pages->isVisible());
            EXPECT_EQ(pages->width(), 807);
            ASSERT_NE(st.Display.Pages.PageControl.ActivePage(), nullptr);
            EXPECT_EQ(st.Display.Pages.PageControl.ActivePage()->Caption(), "Scales");
            // The area is the whole centre part wide: the logo stands right of the pages.
            QWidget* logo = area->findChild<QWidget*>("The_Logo_Img");
            ASSERT_NE(logo, nullptr);
            EXPECT_TRUE(logo->isVisible());
            EXPECT_GE(logo->x(), pages->width());
            EXPECT_GT(logo->width(), 0);
        }
        // The size buttons at the pages' right end stay inside the area and clear of the logo, on a
        // narrow window too (a side menu open at 1024 and at 800 pixels).
        Remote(st, "Displ:SideMenu Left");
        for (const QSize size : {QSize(1600, 1000), QSize(1280, 730), QSize(1024, 700), QSize(800, 600)}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " with a side menu");
            ShowAtSize(window, size.width(), size.height());
            QWidget* area = window.Part("ResultPageArea");
            QWidget* pages = area->findChild<QWidget*>("page_ctrl_MeasurementArea");
            ASSERT_NE(pages, nullptr);
            pages->repaint();  // every paint lays the tabs and buttons out
            QWidget* logo = area->findChild<QWidget*>("The_Logo_Img");
            const auto& bounds = st.Display.Pages.PageControl.BoundOfBtns();
            for (size_t j = 0; j < st.Display.Pages.PageControl.RightBtns.size(); ++j) {
                const TPixelRect& b = bounds[bounds.size() - 1 - j];
                const QRect inArea(pages->mapTo(area, QPoint(b.Left, b.Top)), QSize(b.Width(), b.Height()));
                EXPECT_TRUE(area->rect().contains(inArea)) << st.Display.Pages.PageControl.RightBtns[j];
                if (logo && logo->isVisible()) {
                    EXPECT_FALSE(logo->geometry().intersects(inArea)) << st.Display.Pages.PageControl.RightBtns[j];
                }
            }
        }
        Remote(st, "Displ:SideMenu None");
        // The setting hides the area and brings it back.
        Remote(st, "Displ:MeasArea OFF");
        EXPECT_FALSE(window.Part("ResultPageArea")->isVisible());
        EXPECT_FALSE(window.Layout().ResultPages.Visible);
        Remote(st, "Displ:MeasArea ON");
        EXPECT_TRUE(window.Part("ResultPageArea")->isVisible());
    });
}

// Every text of a side menu's header: the caption before the help button, the help button's caption
// beside its picture, and each page name in its button of the page selector.
void ExpectTheHeaderFits(gui::TAppleSideMenuForm& form, const std::string& name) {
    QWidget* hot = form.HotPanel();
    ASSERT_NE(hot, nullptr) << name;
    auto* caption = hot->findChild<QLabel*>("MenuCaption");
    auto* help = dynamic_cast<gui::TApplePassiveBtnWidget*>(hot->findChild<QWidget*>("Help_Button"));
    ASSERT_NE(caption, nullptr) << name;
    ASSERT_NE(help, nullptr) << name;
    const QFontMetrics fm(caption->font(), caption);
    EXPECT_LE(caption->x() + fm.horizontalAdvance(caption->text()), help->x())
        << name << ": the caption \"" << caption->text().toStdString() << "\" runs under the help button";

    const TApplePassiveBtn& b = help->Control();
    const TButtonCaption face = b.Face();
    const bool picture = !face.Picture.empty() && gui::ControlPicture(face.Picture);
    const TCaptionLayout l = LayoutCaption(face.Caption, b.FaceRect(), picture, false);
    ASSERT_TRUE(l.DrawLine1) << name;
    EXPECT_GE(SparePixels(help, l.Line1, l.Line1Rect, l.Line1LeftAligned), 0)
        << name << ": the help button's \"" << l.Line1 << "\" is cut";

    auto* selector = dynamic_cast<gui::TApplRadioBtnsGridWidget*>(hot->findChild<QWidget*>("Panels_Selector"));
    if (form.PageCount() < 2) return;
    ASSERT_NE(selector, nullptr) << name;
    test::ExpectGridCaptionsFit(selector, selector->Grid(), name + ", the page selector");
}

TEST(ScreenTexts, HeadersAndValuesFitTheirControls) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        ShowAtSize(window, 1280, 730);
        int opened = 0;
        for (int menu = 0; menu < SMNone; ++menu) {
            if (!gui::SideMenuFormRegistered(menu)) continue;
            const std::string name = SideMenuKinds()[static_cast<size_t>(menu)].Caption;
            AddNewMenu(st, menu, 1, somLeft, 1);
            QApplication::processEvents();
            gui::TAppleSideMenuForm* form = window.SideMenus().Form(somLeft);
            ASSERT_NE(form, nullptr) << name;
            ExpectTheHeaderFits(*form, name);
            ++opened;
        }
        EXPECT_GT(opened, 10);
        CloseSideMenu(st, true, true);

        // The permanent strip's values, each in its editor's value box after the 5-pixel indent.
        // 0.14997 V is a scale autoscale gives: "149.97 mV/div", the longest a channel scale reads.
        for (const char* line : {"Ch1:Scale 0.1", "Ch1:Scale 0.25", "Ch1:Scale 0.14997", "Ch1:Position -4.5",
                                 "INSTR:TimeBase:ScaleT 2e-7", "Trig:Analog:Ch1:Level -0.125"}) {
            Remote(st, line);
            // The control classes have no meta-object of their own: findChildren<T> would take any widget.
            for (QWidget* w : window.Part("PermanentStrip")->findChildren<QWidget*>()) {
                auto* e = dynamic_cast<gui::TApplEditorWidget*>(w);
                if (!e || !e->isVisible()) continue;
                const TScreenRect& box = e->Kind().Geometry().ValueBox;
                const TRectA text{box.Left + 5, box.Top, box.Right, box.Bottom};
                const std::string shown = e->Editor().Caption();
                EXPECT_GE(SparePixels(e, shown, text, true), 0)
                    << e->objectName().toStdString() << ": \"" << shown << "\" is cut (after " << line << ")";
            }
        }
    });
}

}  // namespace
}  // namespace zs

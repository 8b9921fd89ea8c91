// The texts of the system information and its report, the place of a printed picture on the page and
// in the preview, the picture cut out of the window with the screen's background turned white, the
// about box's fade, the exception dialog's message and the help pages by context.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/HelpAndAbout.h"
#include "core/Printing.h"
#include "core/SysInfoReport.h"
#include "core/UserDataFolders.h"
#include "support/TempDir.h"

namespace zs {
namespace {

TSHW_Ver Ver(std::array<int16_t, 4> no, std::array<int16_t, 3> ymd) {
    TSHW_Ver v;
    v.VerNo = no;
    v.YMD = ymd;
    return v;
}

TEST(SysInfoTexts, VersionTextsInBothForms) {
    struct {
        TSHW_Ver v;
        int form;
        const char* text;
    } cases[] = {
        {Ver({4, 5, 131, -1}, {2020, 6, 25}), 1, "4.5.131"},
        {Ver({4, 5, 131, -1}, {2020, 6, 25}), 2, "4.5.131  (2020, Jun 25)"},
        {Ver({3, 4, -1, 7}, {-1, -1, -1}), 2, "3.4"},                    // stops at the first missing number; no date
        {Ver({1, 2, 3, 4}, {2019, 13, 2}), 2, "1.2.3.4  (2019, 13 2)"},  // a month past December as its number
        {Ver({1, 0, -1, -1}, {2019, 12, -1}), 2, "1.0  (2019, Dec)"},    // a missing day closes early
        {Ver({1, 0, -1, -1}, {2019, -1, 5}), 2, "1.0  (2019)"},
    };
    for (const auto& c : cases) EXPECT_EQ(VersionText(c.v, c.form), c.text) << c.text;
    EXPECT_EQ(VersionText(ProgramVersionRecord(), 2), "4.5.131  (2020, Jun 25)");
}

TEST(SysInfoTexts, MacYearAndTemperature) {
    EXPECT_EQ(MacAddressText({0x0A, 0x55, 0x01, 0x7E, 0x08, 0xFF}), "0a-55-01-7e-08-ff");
    EXPECT_EQ(ShownYear(2001), 2007);
    EXPECT_EQ(ShownYear(2018), 2018);
    EXPECT_EQ(TemperatureText(23.456), "23.46°C");
}

TEST(SysInfoReport, GeneralDataLinesEndInCrLfAndTheMacOnlyOnFourChannelModels) {
    TGeneralInfo g;
    g.Model = "ZX";
    g.Year = 2018;
    g.SerialNumber = "Nr.00001";
    g.Temperature = 41.5;
    g.Interface = "USB";
    g.Mac = {1, 2, 3, 4, 5, 0xAB};
    std::string two = GeneralDataText(g);
    EXPECT_EQ(two.substr(0, 32), "\r\n                GENERAL DATA\r\n");
    EXPECT_NE(two.find("\r\nSerial Number:   Nr.00001\r\n"), std::string::npos);
    EXPECT_NE(two.find("\r\nTemperature: 41.50°C\r\nCurrent Interface:   USB\r\n"), std::string::npos);
    EXPECT_EQ(two.find("MAC Address"), std::string::npos);
    g.FourChannels = true;
    EXPECT_NE(GeneralDataText(g).find("\r\nMAC Address: 01-02-03-04-05-ab\r\n"), std::string::npos);
    // No bare line feed anywhere.
    for (size_t i = 0; i < two.size(); ++i) {
        if (two[i] == '\n') {
            EXPECT_TRUE(i > 0 && two[i - 1] == '\r') << i;
        }
    }
}

TEST(SysInfoReport, CoefficientSectionsFormatTheirValues) {
    TAdjustmentCoefficients c;
    c.StrobeParams = {12, 34};
    c.Channels[0].OffsetGain = {1.0, 0.123456789, -2.5};
    c.Channels[3].TrigZero = 77;
    c.TuneVcxo = 5;
    c.FreqCountTuning = 1.23456;
    c.PhasePoint = 3.14159;
    c.DeltaTimeBw = {1.5, -0.25};
    c.ChCalVoltage = 0.5;
    c.InstallCdr = true;
    const std::string t = CoefficientSectionsText(&c, 4);
    EXPECT_EQ(t.substr(0, 3), "\r\r\n") << "a section opens with CR, CR LF";
    EXPECT_NE(t.find("Strobe Params: 12,  34\r\n"), std::string::npos);
    EXPECT_NE(t.find("Offset Gain: 1, 0.12345679, -2.5\r\n"), std::string::npos);
    EXPECT_NE(t.find("Tune VCXO, FrC  : 5,  1.2346\r\n"), std::string::npos);
    EXPECT_NE(t.find("Phase Point     :   3.1416\r\n"), std::string::npos);
    EXPECT_NE(t.find("dTime BW        :   1.5000,  -0.2500\r\n"), std::string::npos);
    EXPECT_NE(t.find("Ch Cal Voltage  : 0.500\r\n"), std::string::npos);
    EXPECT_NE(t.find("\r\n\r\nInstall CDR     : 1\r\n"), std::string::npos);
    EXPECT_NE(t.find("Br. Offs (Narrow BW): 0, 0, 0, 0, 0, 0, 0, 0\r\n"), std::string::npos);
    // "Future" belongs to channels 1..3 only.
    size_t futures = 0;
    for (size_t at = t.find("Future     : "); at != std::string::npos; at = t.find("Future     : ", at + 1)) ++futures;
    EXPECT_EQ(futures, 3u);
    // Only the model's channels.
    EXPECT_EQ(CoefficientSectionsText(&c, 2).find("Channel 3"), std::string::npos);
    // Without the modules the report says so rather than writing zeros.
    const std::string none = CoefficientSectionsText(nullptr, 4);
    EXPECT_EQ(none.find("Strobe"), std::string::npos);
    EXPECT_NE(none.find("not read"), std::string::npos);
}

TPrinterMetrics Letter600() {
    TPrinterMetrics m;
    m.FullPageWidth = 5100;
    m.FullPageHeight = 6600;
    m.PrintableWidth = 4800;
    m.PrintableHeight = 6360;
    m.ScalingX = m.ScalingY = 600;
    m.MarginX = 150;
    m.MarginY = 120;
    return m;
}

TEST(PrintLayout, PageRectOfEachMargin) {
    const TPrinterMetrics m = Letter600();
    // Large: 8.5 - 3 = 5.5 inches wide, 2.75 high, 1.5 inches from the page's left and top edges.
    const TPrintRect large = CalcPageRect(m, pmLarge, 1000, 500);
    EXPECT_EQ(large, (TPrintRect{900 - 150, 900 - 120, 3300, 1650}));
    // Min: the printable area itself, no further margin.
    EXPECT_EQ(CalcPageRect(m, pmMin, 1000, 500), (TPrintRect{0, 0, 4800, 2400}));
    // Normal: 0.8 inch; a tall image touches the top and bottom of the area.
    EXPECT_EQ(CalcPageRect(m, pmNormal, 100, 1000), (TPrintRect{480 - 150, 480 - 120, 564, 5640}));
    // Nothing to place: an empty rectangle, no division by zero.
    EXPECT_EQ(CalcPageRect(m, pmNormal, 0, 10), TPrintRect{});
    EXPECT_EQ(CalcPageRect(TPrinterMetrics{}, pmNormal, 10, 10), TPrintRect{});
}

TEST(PrintLayout, PreviewZoneKeepsThePageShapeCentred) {
    const TPrinterMetrics m = Letter600();
    // A wide place: the zone is as high as the place and centred across.
    const TPrintRect z = CalcPreviewZone(m, {260, 20, 600, 440});
    EXPECT_EQ(z.Height, 440);
    EXPECT_EQ(z.Width, 340);
    EXPECT_EQ(z.Left, 260 + (600 - 340) / 2);
    EXPECT_EQ(z.Top, 20);
    // The page rectangle maps proportionally, with the printable area's offset.
    const TPrintRect r = MapPageRectToPreview(m, CalcPageRect(m, pmLarge, 1000, 500), 340, 440);
    EXPECT_EQ(r.Left, 60);  // 1.5 of 8.5 inches
    EXPECT_EQ(r.Top, 60);   // 1.5 of 11 inches
    EXPECT_EQ(r.Width, 220);
}

TPrintPicture Filled(int w, int h, uint32_t c) {
    TPrintPicture p;
    p.Width = w;
    p.Height = h;
    p.Pixels.assign(static_cast<size_t>(w * h), c);
    return p;
}

TEST(PrintLayout, InversionTurnsTheScreenBackgroundWhiteOnlyInsideTheScreen) {
    constexpr uint32_t black = 0xFF000000u, grey = 0xFF808080u, trace = 0xFF00FF00u;
    TPrintPicture client = Filled(8, 6, grey);  // the window around the screen
    for (int y = 1; y < 5; ++y)
        for (int x = 2; x < 7; ++x) client.Pixels[static_cast<size_t>(y * 8 + x)] = black;
    client.Pixels[3 * 8 + 4] = trace;
    const TPrintRect screen{2, 1, 5, 4};

    const TPrintPicture scope = PreparePrintedPicture(client, screen, psScope, true, 0x000000);
    ASSERT_EQ(scope.Width, 5);
    ASSERT_EQ(scope.Height, 4);
    EXPECT_EQ(scope.At(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "the black background prints white";
    EXPECT_EQ(scope.At(2, 2) & 0xFFFFFF, 0xFF00FFu) << "a trace is inverted against the background";

    const TPrintPicture whole = PreparePrintedPicture(client, screen, psClient, true, 0x000000);
    EXPECT_EQ(whole.At(0, 0), grey) << "outside the screen nothing changes";
    EXPECT_EQ(whole.At(3, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(PreparePrintedPicture(client, screen, psClient, false, 0).Pixels, client.Pixels);

    // A screen rectangle reaching out of the image is clipped to it.
    const TPrintPicture clipped = PreparePrintedPicture(client, {6, 4, 10, 10}, psScope, false, 0);
    EXPECT_EQ(clipped.Width, 2);
    EXPECT_EQ(clipped.Height, 2);
    const TPrintPicture window = PreparePrintedPicture(client, screen, psWindow, true, 0);
    EXPECT_EQ(window.Width, 10);
    EXPECT_EQ(window.At(5, 5) & 0xFFFFFF, 0xFF0000u);
}

TEST(AboutFade, FadesInThenOutBeforeClosing) {
    TAboutFade f;
    EXPECT_EQ(f.Alpha(), 22);
    EXPECT_FALSE(f.CloseQuery()) << "still visible: the close waits for the fade-out";
    EXPECT_TRUE(f.TimerRunning());
    // The fade-out starts from the current value, even while fading in.
    EXPECT_TRUE(f.Tick());
    EXPECT_EQ(f.Alpha(), 0);
    EXPECT_TRUE(f.CloseQuery());

    TAboutFade g;
    g.Start();
    std::vector<int> in;
    while (g.TimerRunning()) {
        g.Tick();
        in.push_back(g.Alpha());
    }
    EXPECT_EQ(in, (std::vector<int>{72, 122, 172, 222, 233}));
    EXPECT_FALSE(g.CloseQuery());
    std::vector<int> out;
    while (!g.CloseQuery()) {
        g.Tick();
        out.push_back(g.Alpha());
    }
    EXPECT_EQ(out, (std::vector<int>{183, 133, 83, 33, 0}));
}

TEST(ExceptionTexts, DotOnlyAfterACharacterAbove46) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Disk full!", "Disk full!"}, {"Disk full", "Disk full."}, {"Done.", "Done."}, {"a,", "a,"}, {"x-", "x-"},
        {"ends ", "ends "},           {"code 7", "code 7."}};
    for (const auto& c : cases) EXPECT_EQ(ExceptionMessageText(c.in), c.out) << c.in;
    // An empty message still says something, and nothing reads past its end.
    EXPECT_FALSE(ExceptionMessageText("").empty());
    EXPECT_EQ(ExceptionDetailsText("frame").rfind("ZarnSample 4 SW ver. " + FileVersionText(0) + "\n", 0), 0u);
    EXPECT_EQ(FileVersionText(0), "4.5.131.0");
    EXPECT_EQ(FileVersionText(1), "4.5.131");
    EXPECT_NE(CaptureStackTrace(0).find('\n'), std::string::npos);
}

TEST(HelpContexts, EveryPageOfTheTableIsShippedAndErrorsNameTheCause) {
    const std::string help = ProgramResourcesFolder() + "Help/TavikScope_1K_2K.html";
    for (int context : HelpContexts()) {
        const THelpTarget t = ResolveHelpContext(help, "Tavik IV", context);
        EXPECT_TRUE(t.Error.empty()) << context << ": " << t.Error;
        EXPECT_TRUE(std::filesystem::is_regular_file(t.Path)) << context;
    }
    EXPECT_EQ(ResolveHelpContext(help, "Tavik IV", 4242).Error, "Unable to show help for context 4242");
    EXPECT_EQ(ResolveHelpContext("/nonexistent/help.html", "Tavik IV", 1).Error,
              "Error opening Tavik IV Help. Help file may be missing.");
    // A help file whose page is missing.
    test::TempDir dir;
    test::TempDir::WriteFile(dir / "TavikScope_1K_2K.html", "<html></html>");
    EXPECT_EQ(ResolveHelpContext(dir / "TavikScope_1K_2K.html", "Tavik IV", kHelpPrint).Error,
              "Unable to show help for context " + std::to_string(kHelpPrint));
}

}  // namespace
}  // namespace zs

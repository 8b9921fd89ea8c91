// Remote waveform transfer through the command language: the points of the chosen source, the
// preamble that scales them, and the parts of a complex spectrum.
#include <gtest/gtest.h>

#include "instrument/WfmCommands.h"
#include "support/SettingsFixture.h"

namespace zs::test {
namespace {

class WfmCommandsTest : public SettingsFixture {
protected:
    WfmCommandsTest() {
        RegisterWfmCommands(state);
        TSignalObj& o = state.Signal.YT(Ch1);
        o.SetKolPointsAbs(3);
        o.SetReAbs(0, 0.5);
        o.SetReAbs(1, -0.125);
        o.SetReAbs(2, 1.0 / 3);
        o.SetArgNaTchkMain(2e-10);
        o.SetFactFirstPointTime(-5e-9);
        o.SetDimens_X_Main("s");
        o.Set_Non_TDR_OsnEdinicaY("V");
        // The points are those of a completed acquisition.
        state.Instrument.Acq.Completed[0].LiveComplete = true;
    }
};

TEST_F(WfmCommandsTest, DataListsThePointsWithFiveDigits) {
    EXPECT_EQ(exec("Wfm:Data?"), "WFM:DATA 0.5, -0.125, 0.33333");
    headerOff();
    EXPECT_EQ(exec("Wfm:Data?"), "0.5, -0.125, 0.33333");
}

TEST_F(WfmCommandsTest, DisabledSourceIsAbsent) {
    headerOff();
    exec("Wfm:Source Ch2");
    EXPECT_EQ(exec("Wfm:Data?"), "SIGNAL IS ABSENT");
    exec("Wfm:Source XY");
    EXPECT_EQ(exec("Wfm:Data?"), "SIGNAL IS ABSENT");
}

// Before its first acquisition completes, a channel's signal holds only the absent points it was laid
// out with: the transfer answers as for an absent signal, and the preamble counts no points.
TEST_F(WfmCommandsTest, AChannelWithoutACompletedAcquisitionIsAbsent) {
    TSignalObj& o = state.Signal.YT(Ch1);
    o.SetKolPointsAbs(512);
    for (int i = 0; i < 512; ++i) o.SetReAbs(i, NoPointValue);
    state.Instrument.Acq.Completed[0].LiveComplete = false;
    headerOff();
    EXPECT_EQ(exec("Wfm:Data?"), "SIGNAL IS ABSENT");
    EXPECT_EQ(exec("Wfm:Preamb? POIN"), "0");
    EXPECT_EQ(exec("Wfm:Preamb?").rfind("0, ", 0), 0u);
    exec("Header ON");
    EXPECT_EQ(exec("Wfm:Data?"), "WFM:DATA SIGNAL IS ABSENT");
}

TEST_F(WfmCommandsTest, PreambleItems) {
    headerOff();
    const struct {
        const char* cmd;
        const char* answer;
    } cases[] = {
        {"Wfm:Preamb? xinc", "2E-10"},  {"Wfm:Preamb? POIN", "3"}, {"Wfm:Preamb?  xorg ", "-5E-9"},
        {"Wfm:Preamb? XU", "s"},        {"Wfm:Preamb? YU", "V"},   {"Wfm:Preamb?", "3, 2E-10, -5E-9, s, V"},
        {"Wfm:Preamb? Volts", "ERROR"},
    };
    for (const auto& c : cases) EXPECT_EQ(exec(c.cmd), c.answer) << c.cmd;
}

TEST_F(WfmCommandsTest, PreambleWithHeaderCarriesLabels) {
    EXPECT_EQ(exec("Wfm:Preamb?"), "WFM:PREAMB: Points = 3, XInc = 2E-10, XOrig = -5E-9, XU = s, YU = V");
    EXPECT_EQ(exec("Wfm:Preamb? xinc"), "WFM:PREAMB:XINC XInc = 2E-10");
    EXPECT_EQ(exec("Wfm:Preamb? abc"), "WFM:PREAMB:ABC ERROR");
}

TEST_F(WfmCommandsTest, ComplexSpectrumParts) {
    headerOff();
    TSignalObj& f = state.Signal.YT(snF1);
    f.SetKolPointsAbs(2);
    f.SetSpectrum(true);
    f.SetSpectrFormat(sfComplex);
    f.SetReAbs(0, 0);
    f.SetImAbs(0, 1);
    f.SetReAbs(1, -1);
    f.SetImAbs(1, -1);
    state.Signal.SignalSources.SetEnablity(snF1, true);
    state.Signal.SignalStatus.SetSigStatus(snF1, ssCalculated);  // a computed function, not an absent one
    exec("Wfm:Source F1");
    const struct {
        const char* part;
        const char* answer;
    } cases[] = {{"Mod", "1, 1.4142"}, {"Ph", "0, -135"}, {"Re", "0, -1"}, {"Im", "1, -1"}};
    for (const auto& c : cases) {
        exec(std::string("Wfm:Complex ") + c.part);
        EXPECT_EQ(exec("Wfm:Data?"), c.answer) << c.part;
    }
}

// The preamble's unit is that of the values the data query gives, not the display's: a magnitude shown in
// dB is given as the magnitude, in volts, and a complex spectrum gives the part chosen for the transfer.
TEST_F(WfmCommandsTest, TheUnitIsThatOfTheValuesGiven) {
    headerOff();
    TSignalObj& f = state.Signal.YT(snF1);
    f.SetKolPointsAbs(1);
    f.SetSpectrum(true);
    f.Set_Non_TDR_OsnEdinicaY("V");
    f.SetReAbs(0, 100);
    f.SetImAbs(0, 0);
    state.Signal.SignalSources.SetEnablity(snF1, true);
    state.Signal.SignalStatus.SetSigStatus(snF1, ssCalculated);
    exec("Wfm:Source F1");
    const struct {
        TSpectrFormat format;
        TSpectrScale shown;
        bool dB;
        const char* part;
        const char* data;
        const char* unit;
    } cases[] = {
        {sfModul, csMagnitude, false, "Mod", "100", "V"},
        {sfModul, csMagnitude, true, "Mod", "100", "V"},  // shown as 40 dBV, given as 100 V
        {sfPhase, csMagnitude, false, "Mod", "100", "°"},
        {sfComplex, csMagnitude, true, "Mod", "100", "V"},
        {sfComplex, csMagnitude, true, "Ph", "0", "°"},
        {sfComplex, csPhase, false, "Re", "100", "V"},
        {sfComplex, csPhase, false, "Ph", "0", "°"},
    };
    for (const auto& c : cases) {
        f.SetSpectrFormat(c.format);
        f.SetSpectrScale(c.shown);
        f.SetVertScale_is_Logarithmic(c.dB);
        exec(std::string("Wfm:Complex ") + c.part);
        const std::string what =
            std::to_string(c.format) + "/" + std::to_string(c.shown) + (c.dB ? " dB " : " ") + c.part;
        EXPECT_EQ(exec("Wfm:Data?"), c.data) << what;
        EXPECT_EQ(exec("Wfm:Preamb? YU"), c.unit) << what;
    }
}

TEST_F(WfmCommandsTest, NotUndoneAndNotInSetups) {
    headerOff();
    const int index = undo().Index(), last = undo().LastWriteInd();
    exec("Wfm:Source Ch3");
    exec("Wfm:Complex Im");
    std::vector<std::string> setup;
    root().FillSetupStringList(setup, 0);
    for (const auto& line : setup) EXPECT_EQ(line.find("WFM"), std::string::npos) << line;
    EXPECT_EQ(undo().Index(), index);
    EXPECT_EQ(undo().LastWriteInd(), last);
}

}  // namespace
}  // namespace zs::test

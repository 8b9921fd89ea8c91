// Signal objects: defaults, the conversions to and from screen quanta, segments, point access, the
// displayed value of spectra, the TDR/TDT unit conversion and copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "common/Assert.h"
#include "program/ProgramState.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"

namespace zs::test {
namespace {

// Each test builds its own object, so no points, scales or flags carry over between tests. The TDR
// and segment tests pass Ch1 in place of the default function signal.
std::unique_ptr<TSignalObj> MakeSignal(TSignalNameWithNone sn = snF1) { return std::make_unique<TSignalObj>(sn); }

// Times and quanta pass through several roundings.
#define EXPECT_CLOSE(a, b) EXPECT_NEAR((a), (b), 1e-9 * (1 + std::fabs(b)))

// The defaults are compared exactly because they are stored as given and not computed. The points
// start at 0.0 and not at NoPointValue, so a fresh record counts as fully present. Tests about
// missing points therefore call ClearAllPoints first.
TEST(SignalObj, FreshObjectDefaults) {
    auto o = MakeSignal();
    EXPECT_EQ(o->KolPointsAbs(), 512);
    EXPECT_EQ(o->TimeFreq_ToDiv(), 1e-6);
    EXPECT_EQ(o->ArgNaTchkMain(), 1e-6);
    EXPECT_EQ(o->Dimens_X_Main(), "x?");
    EXPECT_EQ(o->Dimens_X_Auxiliary(), "x?");
    EXPECT_EQ(o->OsnEdinicaYAbs(), "y?");
    EXPECT_EQ(o->VoltNaDelenieAbs(), 0.5);
    EXPECT_EQ(o->VerticalZoom(), 1.0);
    EXPECT_EQ(o->dB_Scale(), 6.0);
    EXPECT_EQ(o->ScalePhase(), 1.0);
    EXPECT_EQ(o->KSecToAux(), 1.0);
    EXPECT_FALSE(o->Spectrum());
    EXPECT_FALSE(o->SegmentedSignal());
    // Before a first NewSegmentStartAcq the current segment is -1, yet point access works from
    // index 0, as the two reads below show.
    EXPECT_EQ(o->CurrentSegment(), -1);
    EXPECT_EQ(o->GetReAbs(0), 0.0);
    EXPECT_EQ(o->GetReAbs(kSignalCapacity - 1), 0.0);
}

// EraseSignal puts record length and scale back (1000 to 512, 2 to 0.5) but leaves the samples,
// the full name and the two "old" flags. Code that needs an empty record must call ClearAllPoints
// as well.
TEST(SignalObj, EraseSignalKeepsPointsNameAndResultFlags) {
    auto o = MakeSignal();
    o->SetSignalFullName("Mine");
    o->SetReAbs(7, 3.5);
    o->SetKolPointsAbs(1000);
    o->SetVoltNaDelenieAbs(2);
    o->SostaritjOldMeasurementsAndEye();
    o->EraseSignal();
    EXPECT_EQ(o->KolPointsAbs(), 512);
    EXPECT_EQ(o->VoltNaDelenieAbs(), 0.5);
    EXPECT_EQ(o->SignalFullName(), "Mine");
    EXPECT_EQ(o->GetReAbs(7), 3.5);
    EXPECT_TRUE(o->MeasureIsOld());
    EXPECT_TRUE(o->EyeIsOld());
}

// The screen is 10 divisions of 400 quanta. With 2 us per division and the left edge at 1 ms, 20
// us after the edge is 20 / 2 * 400 = 4000, the right edge.
TEST(SignalObj, HorizontalQuanta) {
    auto o = MakeSignal();
    o->SetTime_LeftScreen_Main(1e-3);
    o->SetTimeFreq_ToDiv(2e-6);
    EXPECT_CLOSE(o->Get_X_QuantumOf_MainTime(1e-3), 0);
    EXPECT_CLOSE(o->Get_X_QuantumOf_MainTime(1e-3 + 10 * 2e-6), 4000);
    EXPECT_CLOSE(o->GetMainTimeOf_X_Quantum(400), 1e-3 + 2e-6);
    // A 0..1 marker is a fraction of the whole width, so 0.5 lies 5 divisions, or 10 us, after the
    // left edge.
    EXPECT_CLOSE(o->GetMainTimeOf_X_Marker_0_1(0.5), 1e-3 + 5 * 2e-6);
    // Auxiliary times are main times multiplied by this factor: 1 ms becomes 1e6, 20 us becomes
    // 20000 and one 2 us division becomes 2000. The quanta stay the same in either unit.
    o->SetKSecToAux(1e9);  // nanoseconds
    EXPECT_CLOSE(o->Get_X_QuantumOf_AuxTime(1e6 + 20000), 4000);
    EXPECT_CLOSE(o->GetAuxTimeOf_X_Quantum(0), 1e6);
    EXPECT_CLOSE(o->Time_LeftScreen_Aux(), 1e6);
    EXPECT_CLOSE(o->GetAuxSec_Div_Without_Zoom(), 2000);

    // Putting the first point on the left edge makes quantum 0 and point 0 coincide, so the point
    // and quantum conversions below are plain ratios with no offset.
    o->SetFactFirstPointTime(1e-3);
    o->SetArgNaTchkMain(1e-9);
    EXPECT_CLOSE(o->GetMainTimeOf_PointOfSignal(10), 1e-3 + 1e-8);
    EXPECT_CLOSE(o->GetPointOfSignal_for_MainTime(1e-3 + 1e-8), 10);
    EXPECT_CLOSE(o->GetAuxTimeOf_PointOfSignal(0), 1e6);
    EXPECT_CLOSE(o->GetPointOfSignal_for_AuxTime(1e6 + 5), 5);
    // 400 quanta are one division of 2 us, which holds 2000 points of 1 ns.
    EXPECT_CLOSE(o->GetPointOfSignal_for_X_Quantum(400), 2000);
    EXPECT_CLOSE(o->GetX_Quantum_for_PointOfSignal(2000), 400);
    EXPECT_CLOSE(o->KolPointsByDivAbs(), 2000);
}

// The height is 1024 quanta for 8 divisions, 128 each, with the middle value at 512. At 0.5 V per
// division around 1 V the top is 1 + 4 * 0.5 = 3 V and the bottom is -1 V.
TEST(SignalObj, VerticalQuanta) {
    auto o = MakeSignal();
    o->SetMiddle_Y_Value(1);
    o->SetVoltNaDelenieAbs(0.5);
    EXPECT_DOUBLE_EQ(o->Get_Y_MarkerOfVoltZoom(1 + 4 * 0.5), 1024);
    EXPECT_DOUBLE_EQ(o->Get_Y_MarkerOfVoltZoom(1), 512);
    EXPECT_DOUBLE_EQ(o->Get_Y_Marker_0_1_OfVoltZoom(1 - 4 * 0.5), 0);
    // NoPointValue passes through unscaled, in quanta and in the 0..1 form, so a missing point can
    // still be told apart after the conversion.
    EXPECT_EQ(o->Get_Y_MarkerOfVoltZoom(NoPointValue), NoPointValue);
    EXPECT_EQ(o->Get_Y_Marker_0_1_OfVoltZoom(NoPointValue), NoPointValue);
    // Values far off the screen stop at plus or minus 2147483647, which still fits a signed 32-bit
    // integer.
    EXPECT_EQ(o->Get_Y_MarkerOfVoltZoom(1e300), 2147483647.0);
    EXPECT_EQ(o->Get_Y_MarkerOfVoltZoom(-1e300), -2147483647.0);
    EXPECT_DOUBLE_EQ(o->GetVoltOf_Y_MarkerZoom(1024), 3);
    EXPECT_DOUBLE_EQ(o->GetVoltOf_Y_MarkerZoom_0_1(0.5), 1);
    // Position in divisions moves the offset line; zoom scales the units per division.
    o->SetVerticalPosition(1);
    // Units per division become 0.5 * 2 = 1 V. Quantum 768 is two divisions above the middle; less
    // the one division of position, that leaves 1 V above the middle value, so 2 V.
    o->SetVerticalZoom(2);
    EXPECT_DOUBLE_EQ(o->Get_Y_MarkerOfVoltZoom(1), 512 + 128);
    EXPECT_DOUBLE_EQ(o->GetVoltOf_Y_MarkerZoom(512 + 256), 1 + 1.0);
}

TEST(SignalObj, AuxiliaryFactorSetter) {
    auto o = MakeSignal();
    // KAuxToSec is the reciprocal of this factor, so a zero is replaced by 1.0 and both directions
    // remain finite.
    o->SetKSecToAux(0);
    EXPECT_EQ(o->KSecToAux(), 1.0);
    EXPECT_EQ(o->KAuxToSec(), 1.0);
    o->SetKSecToAux(4);
    EXPECT_EQ(o->KAuxToSec(), 0.25);
    // A factor this close to zero is treated like zero. It resets the pair to 1.0 and does not
    // keep the 4 set before.
    o->SetKSecToAux(-1e-16);
    EXPECT_EQ(o->KSecToAux(), 1.0);
}

// Each segment takes KolPointsAbs places in one shared array, so segment n starts at n * 1000
// here. The record length has to be set before the first segment, since the start indices follow
// from it.
TEST(SignalObj, SegmentsShareTheArrayInOrder) {
    auto o = MakeSignal(Ch1);
    o->SetKolPointsAbs(1000);
    o->SetSegmentedSignal(true);
    EXPECT_EQ(o->NumberOfSegment(), 0);
    o->NewSegmentStartAcq(0, 1.5e-6);
    EXPECT_EQ(o->NumberOfSegment(), 1);
    // First point time and points before the left edge belong to the segment that is current when
    // they are set. SetCurrentSegment brings them back further down, so they must be set before
    // the next segment starts.
    o->SetFactFirstPointTime(-1e-6);
    o->SetPointsBeforeLeft(11);
    o->NewSegmentStartAcq(1, 2.5e-6);
    o->SetFactFirstPointTime(-2e-6);
    o->NewSegmentStartAcq(2, 3.5e-6);
    // SetReAbs and GetReAbs count from the start of the current segment, while ReVAW exposes the
    // whole array. Point 0 of segment 2 is therefore array index 2 * 1000.
    o->SetReAbs(0, 7.0);
    EXPECT_EQ(o->ReVAW()[2000], 7.0);
    EXPECT_EQ(o->GetReAbs(0), 7.0);
    EXPECT_EQ(o->NumberOfSegment(), 3);
    EXPECT_EQ(o->GetCurrSegmentTriggerTime(), 3.5e-6);

    o->SetCurrentSegment(0);
    EXPECT_EQ(o->FactFirstPointTime(), -1e-6);
    EXPECT_EQ(o->PointsBeforeLeft(), 11);
    EXPECT_EQ(o->CurrSegmentFirstIndex(), 0);
    EXPECT_EQ(o->GetCurrSegmentTriggerTime(), 1.5e-6);
    o->SetCurrentSegment(1);
    EXPECT_EQ(o->FactFirstPointTime(), -2e-6);

    // Out of order, and beyond the array or the segment table: nothing changes.
    EXPECT_THROW(o->NewSegmentStartAcq(3, 0), EAssertionFailed);
    // Segment 250 would start at 250 * 1000 = 250000, the first index past the array. The failed
    // selections must leave segment 1 and its start at 1000 in force.
    EXPECT_THROW(o->SetCurrentSegment(250), std::out_of_range);
    EXPECT_THROW(o->SetCurrentSegment(1024), std::out_of_range);
    EXPECT_EQ(o->CurrentSegment(), 1);
    EXPECT_EQ(o->CurrSegmentFirstIndex(), 1000);
}

// Writes and interpolated reads reject an index outside the array. GetReAbs is more lenient with a
// negative index and answers with point 0.
TEST(SignalObj, PointIndexOutsideTheArrayIsARangeError) {
    auto o = MakeSignal();
    EXPECT_THROW(o->SetReAbs(kSignalCapacity, 1), std::out_of_range);
    EXPECT_THROW(o->SetImAbs(-1, 1), std::out_of_range);
    EXPECT_THROW(o->GetReAbs_LinInterp(kSignalCapacity), std::out_of_range);
    EXPECT_THROW(o->SetKolPointsAbs(kSignalCapacity + 1), std::out_of_range);
    o->SetReAbs(0, 4);
    EXPECT_EQ(o->GetReAbs(-5), 4);
    o->SetKolPointsAbs(100000);
    o->SetSegmentedSignal(true);
    o->NewSegmentStartAcq(0, 0);
    o->NewSegmentStartAcq(1, 0);
    // The limit applies to segment start plus index: 100000 + 150000 = 250000 is one too far,
    // while 100000 + 149999 is the last place. The index may exceed the record length of 100000.
    EXPECT_THROW(o->SetReAbs(150000, 1), std::out_of_range);
    EXPECT_NO_THROW(o->SetReAbs(149999, 1));
}

// Segment calls on the database object raise an assertion instead of being ignored, so a caller
// must know which kind of object it holds before it starts a segmented acquisition.
TEST(SignalObj, BaseClassHasNoSegments) {
    TDataBaseObj db(snDB);
    EXPECT_FALSE(db.SegmentedSignal());
    EXPECT_THROW(db.SetSegmentedSignal(true), EAssertionFailed);
    EXPECT_THROW(db.NewSegmentStartAcq(0, 0), EAssertionFailed);
    EXPECT_EQ(db.CalcVoltageZoomForTime(0), -0.000555);
    // Points per division is the time per division over the point step (2e-6 / 1e-9 = 2000 in
    // HorizontalQuanta). A step this near zero raises the assertion instead of giving a huge
    // count.
    db.SetArgNaTchkMain(1e-16);
    EXPECT_THROW(db.KolPointsByDivAbs(), EAssertionFailed);
}

TEST(SignalObj, DerivedSpectrumScale) {
    auto o = MakeSignal();
    // The setter stores csPhase even though the getter reports magnitude for a waveform. The
    // stored value shows once the object is a complex spectrum, which the first case below relies
    // on.
    o->SetSpectrScale(csPhase);
    EXPECT_EQ(o->SpectrScale(), csMagnitude);  // a waveform
    o->SetSpectrum(true);
    // For sfComplex the stored scale decides; the other formats carry one kind of value and fix
    // the scale themselves, whatever was stored.
    const std::pair<TSpectrFormat, TSpectrScale> cases[] = {
        {sfComplex, csPhase}, {sfModul, csMagnitude}, {sfPhase, csPhase}, {sfRe, csReal}, {sfIm, csImaginary}};
    for (const auto& [format, scale] : cases) {
        o->SetSpectrFormat(format);
        EXPECT_EQ(o->SpectrScale(), scale) << int(format);
    }
    // Going through the other formats has not overwritten the stored scale, so csPhase is in force
    // again.
    o->SetSpectrFormat(sfComplex);
    EXPECT_TRUE(o->IsPhase());
    EXPECT_FALSE(o->IsModule());
    o->SetSpectrScale(csMagnitude);
    EXPECT_TRUE(o->IsModule());
    EXPECT_TRUE(o->IsComplexSpectrum());
}

// The getters choose among the volt, dB and phase settings by signal kind, format and the
// logarithmic flag. All three settings hold different values here, so picking the wrong one shows
// up in the result.
TEST(SignalObj, ActiveVerticalScale) {
    auto o = MakeSignal();
    o->Set_Non_TDR_OsnEdinicaY("V");
    o->SetVoltNaDelenieAbs(0.5);
    o->SetVerticalZoom(2);
    o->SetdB_Scale(10);
    o->SetScalePhase(2);
    o->SetVertScale_is_Logarithmic(true);
    // Volts per division times vertical zoom, 0.5 * 2. The logarithmic flag is already set but
    // waits until the object is a spectrum.
    EXPECT_EQ(o->VoltByDivZoom(), 1.0);  // a waveform is never logarithmic
    EXPECT_EQ(o->OsnEdinicaYZoom(), "V");
    o->SetSpectrum(true);
    o->SetSpectrFormat(sfModul);
    // In dB the scale is dB_Scale as it stands; the vertical zoom of 2 is not multiplied in.
    EXPECT_EQ(o->VoltByDivZoom(), 10);
    EXPECT_EQ(o->OsnEdinicaYZoom(), "dBV");
    o->SetSpectrFormat(sfPhase);
    // The logarithmic flag is still set, but phase is shown in degrees, with its own scale,
    // position and offset.
    EXPECT_EQ(o->VoltByDivZoom(), 90);
    EXPECT_EQ(o->OsnEdinicaYZoom(), "°");
    o->SetPhasePosition(1.5);
    o->SetPhaseOffset(-30);
    EXPECT_EQ(o->SmartVertPosition(), 1.5);
    EXPECT_EQ(o->SmartVertOffset(), -30);
}

TEST(SignalObj, DisplayedValuesOfAComplexSpectrum) {
    auto o = MakeSignal();
    o->SetSpectrum(true);
    o->SetSpectrFormat(sfComplex);
    o->SetSpectrScale(csPhase);
    struct Case {
        double re, im, degrees;
    };
    // The quadrant comes from the signs of both parts, so (-1, -1) gives -135 and not 45. A real
    // part of zero, or as small as 1e-70, gives 0 degrees, where atan2 would give 90.
    const Case cases[] = {{1e-70, 1, 0}, {1, 1, 45}, {-1, 1, 135}, {-1, -1, -135}, {1, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        o->SetReAbs(3, c.re);
        o->SetImAbs(3, c.im);
        EXPECT_NEAR(o->GetZoomPointValue(3), c.degrees, 1e-12) << c.re << " " << c.im;
    }
    o->SetReAbs(3, 3);
    o->SetImAbs(3, 4);
    o->SetSpectrScale(csMagnitude);
    EXPECT_DOUBLE_EQ(o->GetZoomPointValue(3), 5);
    o->SetSpectrScale(csReal);
    EXPECT_EQ(o->GetZoomPointValue(3), 3);
    o->SetSpectrScale(csImaginary);
    EXPECT_EQ(o->GetZoomPointValue(3), 4);

    // The dB view of a power spectrum is half the dB of the same magnitude in volts.
    o->SetSpectrScale(csMagnitude);
    o->SetVertScale_is_Logarithmic(true);
    o->Set_Non_TDR_OsnEdinicaY("V");
    const double dbV = o->GetZoomPointValue(3);
    EXPECT_DOUBLE_EQ(dbV, 20 * std::log10(5.0));
    // The unit string selects the factor: volts use 20 * log10, about 13.98 dB for a magnitude of
    // 5, and watts use 10 * log10, about 6.99 dB.
    o->Set_Non_TDR_OsnEdinicaY("W");
    EXPECT_DOUBLE_EQ(o->GetZoomPointValue(3), dbV / 2);

    // With sfModul the magnitude is the stored real part alone. The unit is still watts, so 100
    // gives 10 * log10(100) = 20.
    o->SetSpectrFormat(sfModul);
    o->SetReAbs(4, 100);
    EXPECT_DOUBLE_EQ(o->GetZoomPointValue(4), 20);  // 40 dB in watts
    // A missing point is passed on before the logarithm is taken, so it stays recognisable in the
    // dB view.
    o->SetReAbs(5, NoPointValue);
    EXPECT_EQ(o->GetZoomPointValue(5), NoPointValue);
}

// Point 0 holds 100, far above the rest, and must not win. In complex format point 5 counts as
// sqrt(3 * 3 + 4 * 4) = 5 and beats the 4.5 at point 7.
TEST(SignalObj, MaximumOfASpectrumSkipsTheDcTerm) {
    auto o = MakeSignal();
    o->SetKolPointsAbs(20);
    o->SetSpectrum(true);
    o->SetSpectrFormat(sfComplex);
    o->SetReAbs(0, 100);
    o->SetReAbs(5, 3);
    o->SetImAbs(5, 4);
    o->SetReAbs(7, 4.5);
    o->CalcMaxOfModul();
    EXPECT_DOUBLE_EQ(o->GetMaxModul(), 5);
    o->SetSpectrFormat(sfModul);
    // The search runs again because the format changes what is compared: with sfModul the
    // imaginary part is left out, point 5 counts as 3 and point 7 wins.
    o->CalcMaxOfModul();
    EXPECT_DOUBLE_EQ(o->GetMaxModul(), 4.5);
}

TEST(SignalObj, LinearInterpolationOverMissingPoints) {
    auto o = MakeSignal();
    o->SetKolPointsAbs(40);
    // A fresh object holds zeros, which count as measured points. The clear turns them into gaps
    // that interpolation has to bridge.
    o->ClearAllPoints();
    o->SetReAbs(10, 1);
    o->SetReAbs(14, 5);
    // Between 1 at point 10 and 5 at point 14 the slope is 1 per point, so point 12 gives 1 + 2 =
    // 3.
    EXPECT_DOUBLE_EQ(o->GetReAbs_LinInterp(12), 3);
    EXPECT_DOUBLE_EQ(o->GetReAbs_LinInterp(11), 2);
    EXPECT_EQ(o->GetReAbs_LinInterp(10), 1);
    // Only one present point within 10 places.
    EXPECT_EQ(o->GetReAbs_LinInterp(25), NoPointValue);
    // At the start both found points lie above.
    o->SetReAbs(1, 2);
    // The line through (1, 2) and (2, 4) has slope 2 and is extended downwards to point 0: 2 - 2 =
    // 0. Point 0 itself is missing, so the 0 is not a stored value.
    o->SetReAbs(2, 4);
    EXPECT_DOUBLE_EQ(o->GetReAbs_LinInterp(0), 0);
}

TEST(SignalObj, VoltageAtATime) {
    auto o = MakeSignal();
    o->SetKolPointsAbs(10);
    // With one second per point and the first point at time 0, a time can be read directly as a
    // fractional index.
    o->SetArgNaTchkMain(1);
    o->ClearAllPoints();
    EXPECT_EQ(o->CalcVoltageZoomForTime(4.5), NoPointValue);
    o->SetReAbs(2, 1);
    o->SetReAbs(6, 9);
    // From 1 at point 2 to 9 at point 6 the slope is 2 per second, so 4.5 s gives 1 + 2.5 * 2 = 6.
    EXPECT_DOUBLE_EQ(o->CalcVoltageZoomForTime(4.5), 6);
    EXPECT_DOUBLE_EQ(o->CalcVoltageZoomForTime(0.5), 1);  // nothing below: the one above
    EXPECT_DOUBLE_EQ(o->CalcVoltageZoomForTime(8.5), 9);  // nothing above: the one below
    EXPECT_DOUBLE_EQ(o->CalcVoltageZoomForTime(500), 9);  // past the record
    EXPECT_FALSE(o->AllapointsPresent());
    for (int i = 0; i < 10; ++i) o->SetReAbs(i, i);
    EXPECT_TRUE(o->AllapointsPresent());
}

// A clear leaves no point anywhere, whichever way the points were written since the one before (a clear
// reaches only as far as they were written): each way writes near the start and far out, then a clear,
// then the same again after a second clear.
TEST(SignalObj, AClearLeavesNoPointHoweverThePointsWereWritten) {
    // The const reference selects the read-only ReVAW. The writable one is among the ways of
    // writing below, so checking through it could extend what the next clear covers.
    const auto cleared = [](const TSignalObj& o) {
        const auto p = o.ReVAW();
        return std::all_of(p.begin(), p.end(), [](double v) { return v == NoPointValue; });
    };
    struct TWay {
        const char* Name;
        std::function<void(TSignalObj&, int32_t, double)> Write;
    };
    // The writable array gives the object no sight of the index used, so handing it out has to
    // count as writing the whole array. The entries after it state an extent, which the clear may
    // rely on.
    const TWay ways[] = {
        {"one point at a time", [](TSignalObj& o, int32_t i, double v) { o.SetReAbs(i, v); }},
        {"the writable array", [](TSignalObj& o, int32_t i, double v) { o.ReVAW()[static_cast<size_t>(i)] = v; }},
        {"a writer that tells how far",
         [](TSignalObj& o, int32_t i, double v) { o.RePointsToWrite(static_cast<size_t>(i) + 1)[i] = v; }},
        {"a writer that tells of a point past its extent",
         [](TSignalObj& o, int32_t i, double v) {
             // The extent of 10 is too small for the far points. NoteReWritten widens it before
             // the write, and the pointer obtained earlier remains usable.
             double* p = o.RePointsToWrite(10);
             o.NoteReWritten(static_cast<size_t>(i) + 1);
             p[i] = v;
         }},
        {"a copy of a longer record",
         [](TSignalObj& o, int32_t i, double v) {
             TSignalObj src(snF2);
             // A copy takes over just the record, so the source must be i + 1 points long for
             // point i to be included.
             src.SetKolPointsAbs(i + 1);
             src.SetReAbs(i, v);
             o.SetKolPointsAbs(i + 1);
             o.CopySignalIntoMe(src);
         }},
    };
    for (const TWay& w : ways) {
        SCOPED_TRACE(w.Name);
        auto o = MakeSignal();
        // A fresh object is all zeros without any write, so the first clear has to reach the whole
        // array and not rely on a recorded extent.
        o->ClearAllPoints();
        ASSERT_TRUE(cleared(*o));
        // The second round starts from a cleared object, so it shows that the extent is tracked
        // afresh after a clear. Its far point is the last place in the array.
        for (const int32_t far : {3999, kSignalCapacity - 1}) {
            w.Write(*o, 5, 1.5);
            w.Write(*o, far, 2.5);
            // The const view matters here: taking the writable array would itself count as a write
            // and could hide an extent that was recorded too short.
            EXPECT_EQ(std::as_const(*o).ReVAW()[static_cast<size_t>(far)], 2.5);
            o->ClearAllPoints();
            EXPECT_TRUE(cleared(*o)) << "after writing point " << far;
        }
    }
}

// ClearAllPoints touches the real array alone. A spectrum that is cleared this way still holds its
// old imaginary values.
TEST(SignalObj, ClearAllPointsLeavesTheImaginaryPart) {
    auto o = MakeSignal();
    o->SetImAbs(3, 2);
    o->ClearAllPoints();
    EXPECT_EQ(o->ReVAW()[kSignalCapacity - 1], NoPointValue);
    EXPECT_EQ(o->GetImAbs(3), 2);
}

// A reflection step: 0.2 V before the reference plane at 5 ns, 0.3 V from it on, 0.1 ns per point.
std::unique_ptr<TSignalObj> TdrStep(TTDRTDT_Vert_Scale scale) {
    auto o = MakeSignal(Ch1);
    o->Set_Non_TDR_OsnEdinicaY("V");
    o->SetKolPointsAbs(100);
    o->SetArgNaTchkMain(1e-10);
    o->SetTDR_RefPlaneTime(5e-9);
    o->SetTDRTDT_AmplitudeWithPolarity(0.4);
    o->SetTDRTDT_Vert_Scale(scale);
    // The voltage changes at point 45, or 4.5 ns, while the plane at 5 ns is point 50. Point 45
    // closes the reference zone, so one 0.3 goes into the mean that the tests below work out.
    for (int i = 0; i < 100; ++i) o->SetReAbs(i, i < 45 ? 0.2 : 0.3);
    return o;
}

TEST(SignalObj, RhoAndOhmConversion) {
    auto o = TdrStep(tvsRho);
    EXPECT_EQ(o->OsnEdinicaYAbs(), "Rho");
    // The 50-ohm zone runs from 1 ns to 0.5 ns before the plane: points 40..45.
    EXPECT_EQ(o->GetReAbs(44), 0);
    EXPECT_EQ(o->TDRZone50OhmBegin(), 40);
    EXPECT_EQ(o->TDRZone50OhmEnd(), 45);
    EXPECT_EQ(o->TDRTDT_CalculatedReferVolt(), NoPointValue);
    // Points 40..44 hold 0.2 V and point 45 holds 0.3 V, so the mean is 1.3 / 6, about 0.2167 V.
    // Divided by the 0.4 V amplitude, the remaining 0.0833 V gives a rho of about 0.208.
    const double ref = (5 * 0.2 + 0.3) / 6;
    const double rho = (0.3 - ref) / 0.4;
    EXPECT_DOUBLE_EQ(o->GetReAbs(45), rho);
    EXPECT_DOUBLE_EQ(o->TDRTDT_CalculatedReferVolt(), ref);
    EXPECT_DOUBLE_EQ(o->GetReAbs(80), rho);

    o->SetTDRTDT_Vert_Scale(tvsOhm);
    EXPECT_EQ(o->OsnEdinicaYAbs(), "Ω");
    EXPECT_DOUBLE_EQ(o->GetReAbs(10), 50);  // inside the reference zone
    // With rho at about 0.208 this is 50 * 1.208 / 0.792, or about 76.3 ohm. The stored volts do
    // not change with the scale; the conversion happens on reading.
    EXPECT_DOUBLE_EQ(o->GetReAbs(60), 50 * (1 + rho) / (1 - rho));

    // Without subtracting a measured reference.
    o->SetTDRTDT_SuppressZero_Gain_or_RhoOhm(true);
    o->SetTDRTDT_Vert_Scale(tvsRho);
    // Here rho is the voltage over the amplitude minus 2, so 0.2 V gives -1.5. No points of the
    // record enter into it.
    EXPECT_DOUBLE_EQ(o->GetReAbs(10), 0.2 / 0.4 - 2);
    o->SetTDRTDT_Vert_Scale(tvsOhm);
    // The plain formula would give 50 * 1.99995 / 0.00005, almost 2e6 ohm. Close to rho = 1 the
    // result is held at 1e6, which also avoids dividing by zero.
    o->SetReAbs(10, 0.4 * 2.99995);  // rho = 0.99995: an open end
    EXPECT_DOUBLE_EQ(o->GetReAbs(10), 1e6);
    // Above 1 the plain formula turns negative, 50 * 4 / -2 = -100. The result goes above 1e6
    // instead, so a larger rho does not show as a negative resistance.
    o->SetReAbs(10, 0.4 * 5);  // rho = 3
    EXPECT_DOUBLE_EQ(o->GetReAbs(10), 1e6 + 100);
    // Suppression makes reads return the stored volts and the original unit while the chosen ohm
    // scale stays set.
    o->SetTDRTDT_SuppressionVerticalScale(true);
    EXPECT_EQ(o->GetReAbs(60), 0.3);
    EXPECT_EQ(o->OsnEdinicaYAbs(), "V");
}

// A whole record is read in place only where every point shows as it is stored; the values read there
// are the displayed ones, point for point.
TEST(SignalObj, ARecordIsReadInPlaceOnlyWhereItShowsAsStored) {
    struct TCase {
        const char* Name;
        TTDRTDT_Vert_Scale Scale;
        bool Suppressed, Spectrum, Segmented;
        int Points;
        bool InPlace;
    };
    // The last case fails on length: the second segment starts at 100, so a full array's worth of
    // points from there would run past the end.
    const TCase cases[] = {
        {"volts", tvsVAW, false, false, false, 100, true},
        {"rho", tvsRho, false, false, false, 100, false},
        {"ohm with the unit held back", tvsOhm, true, false, false, 100, true},
        {"a spectrum", tvsVAW, false, true, false, 100, false},
        {"the second segment", tvsVAW, false, false, true, 100, true},
        {"past the array", tvsVAW, false, false, true, kSignalCapacity, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto o = TdrStep(c.Scale);
        o->SetTDRTDT_SuppressionVerticalScale(c.Suppressed);
        if (c.Spectrum) {
            o->SetSpectrum(true);
            o->SetSpectrFormat(sfModul);
            // In dB the stored 0.2 V shows as about -14, so a pointer to the stored values would
            // give wrong figures.
            o->SetVertScale_is_Logarithmic(true);
        }
        if (c.Segmented) {
            o->SetSegmentedSignal(true);
            o->NewSegmentStartAcq(0, 0);
            o->NewSegmentStartAcq(1, 0);
            // The ramp differs from the 0.2 and 0.3 V of the first segment, so a pointer to the
            // wrong segment fails the comparison.
            for (int i = 0; i < 100; ++i) o->SetReAbs(i, 0.01 * i - 0.3);
        }
        // A null result means that the caller must fetch the points one by one through
        // GetZoomPointValue.
        const double* shown = o->ShownPointsAsStored(c.Points);
        ASSERT_EQ(shown != nullptr, c.InPlace);
        if (!shown) continue;
        for (int i = 0; i < c.Points; ++i) ASSERT_EQ(shown[i], o->GetZoomPointValue(i)) << i;
    }
}

TEST(SignalObj, GainConversion) {
    auto o = TdrStep(tvsGane);
    EXPECT_EQ(o->OsnEdinicaYAbs(), "");
    EXPECT_EQ(o->GetReAbs(44), 0);
    // The zero is the mean of points 1..22.
    EXPECT_CLOSE(o->GetReAbs(45), (0.3 - 0.2) / 0.4);
    // The zero is available after the reads above have needed it. Gain at point 45 is (0.3 - 0.2)
    // / 0.4 = 0.25, and without subtracting the zero it is 0.75.
    EXPECT_DOUBLE_EQ(o->TDRTDT_CalculatedZero(), 0.2);
    o->SetTDRTDT_SuppressZero_Gain_or_RhoOhm(true);
    EXPECT_DOUBLE_EQ(o->GetReAbs(45), 0.3 / 0.4);
}

// A record arriving in interleaved parts: the reference is the mean of the points present, none at all is no
// level (not a reference of NoPointValue volts), and a reference taken from a part is forgotten on request.
TEST(SignalObj, TdrConversionOfARecordStillBeingWritten) {
    auto o = TdrStep(tvsRho);
    o->ClearAllPoints();
    EXPECT_EQ(o->TdrValueOfStored(0.3, 45), NoPointValue);  // no point of the zone 40..45 yet
    o->SetReAbs(40, 0.2);
    o->SetReAbs(42, 0.1);
    // Two of the six zone points are present, so the reference is 0.15 V and the result 0.15 / 0.4
    // = 0.375.
    EXPECT_DOUBLE_EQ(o->TdrValueOfStored(0.3, 45), (0.3 - (0.2 + 0.1) / 2) / 0.4);
    for (int i = 40; i < 45; ++i) o->SetReAbs(i, 0.2);
    o->SetReAbs(45, 0.3);
    // The reference of 0.15 V was taken from a partial zone. It has to be dropped once the zone
    // has filled up, before the next conversion, or later points would be measured against it.
    o->ForgetTdrReferences();
    const double ref = (5 * 0.2 + 0.3) / 6;
    EXPECT_DOUBLE_EQ(o->TdrValueOfStored(0.3, 45), (0.3 - ref) / 0.4);
    EXPECT_EQ(o->TdrValueOfStored(NoPointValue, 45), NoPointValue);
    o->SetTDRTDT_SuppressionVerticalScale(true);  // the record reads volts, the screen still takes rho
    EXPECT_DOUBLE_EQ(o->TdrValueOfStored(0.3, 45), (0.3 - ref) / 0.4);

    auto g = TdrStep(tvsGane);
    g->ClearAllPoints();
    EXPECT_EQ(g->TdrValueOfStored(0.3, 60), NoPointValue);  // the zero is the mean of points 1..22
    // One present point is enough for a zero: point 5 alone gives 0.2 V and a gain of 0.25.
    g->SetReAbs(5, 0.2);
    EXPECT_DOUBLE_EQ(g->TdrValueOfStored(0.3, 60), (0.3 - 0.2) / 0.4);
}

// The copy takes the record, scales and epsilon. The target keeps its own name, and its points
// before the left edge end up at 0, not the source's 9.
TEST(SignalObj, CopyTakesLabelsPointsAndState) {
    TSignalState st;
    TSignalObj& src = st.YT(Ch1);
    TSignalObj& dst = st.YT(snM1);
    src.SetKolPointsAbs(100);
    src.SetVoltNaDelenieAbs(0.05);
    src.SetEpsilon(0.25);
    src.SetPointsBeforeLeft(9);
    src.SetReAbs(99, 1.25);
    src.SetReAbs(100, 8);  // past the record: not copied
    const std::string dstName = dst.SignalFullName();

    st.SignalStatus.SetSigStatus(Ch1, ssMustRecalc);
    st.SignalStatus.SetSigStatus(snM1, ssPainted);
    CopySignalBetween(st, snM1, Ch1);
    // A source still waiting for recalculation has no valid data to hand on, so the target becomes
    // absent even though it was painted before.
    EXPECT_EQ(st.SignalStatus.GetSigStatus(snM1), ssIsAbsent);
    EXPECT_EQ(dst.KolPointsAbs(), 100);
    EXPECT_EQ(dst.VoltNaDelenieAbs(), 0.05);
    EXPECT_EQ(dst.Epsilon(), 0.25);
    EXPECT_EQ(dst.GetReAbs(99), 1.25);
    EXPECT_EQ(dst.GetReAbs(100), 0);
    EXPECT_EQ(dst.SignalFullName(), dstName);
    EXPECT_EQ(dst.PointsBeforeLeft(), 0);

    st.SignalStatus.SetSigStatus(Ch1, ssPainted);
    CopySignalBetween(st, snM1, Ch1);
    // From a painted source the target gets ssCalculated and not ssPainted: its data is ready but
    // has yet to be drawn.
    EXPECT_EQ(st.SignalStatus.GetSigStatus(snM1), ssCalculated);

    // A spectrum brings its imaginary part; a work signal leaves the states alone.
    TSignalObj work(snNone);
    work.SetKolPointsAbs(20);
    work.SetSpectrum(true);
    work.SetSpectrFormat(sfRe);
    work.SetImAbs(19, -3);
    st.SignalStatus.SetSigStatus(snM1, ssPainted);
    // The member function copies between objects without a TSignalState, so marking the target for
    // repainting is left to the caller.
    dst.CopySignalIntoMe(work);
    EXPECT_EQ(dst.GetImAbs(19), -3);
    EXPECT_EQ(st.SignalStatus.GetSigStatus(snM1), ssPainted);

    // This copies the labels alone: the target becomes a spectrum while its points stay at their
    // initial 0.
    CopySignalEtiketkaBetween(st, snM2, snM1);
    EXPECT_TRUE(st.YT(snM2).Spectrum());
    EXPECT_EQ(st.YT(snM2).GetImAbs(19), 0);
}

TEST(SignalState, CreatesTheSignalsWithTheirDefaults) {
    TSignalState st;
    // Both tables point at the same objects, so a change made through one is seen through the
    // other. Slot 12, the X/Y source, has no object, and YT refuses it.
    for (int i = 0; i < kYTSignalCount; ++i) {
        ASSERT_NE(st.SignalObjects[static_cast<size_t>(i)], nullptr);
        EXPECT_EQ(st.SignalObjects[static_cast<size_t>(i)], st.YTSignalObjects[static_cast<size_t>(i)]);
        EXPECT_EQ(st.YT(i).GetSignal(), i);
    }
    EXPECT_EQ(st.SignalObjects[12], nullptr);
    ASSERT_NE(st.DataBaseObj(), nullptr);
    EXPECT_EQ(st.SignalObjects[13], st.DataBaseObj());
    EXPECT_EQ(st.DataBaseObj()->SignalFullName(), "Signal Database");

    // Channels get real units and 0.2 V per division, whereas functions keep the "y?" placeholder
    // of a fresh object.
    const TSignalObj& ch = st.YT(snCh4);
    EXPECT_EQ(ch.OsnEdinicaYAbs(), "V");
    EXPECT_EQ(ch.VoltNaDelenieAbs(), 0.2);
    EXPECT_EQ(ch.Dimens_X_Main(), "s");
    EXPECT_EQ(ch.Dimens_X_Auxiliary(), "s");
    EXPECT_EQ(ch.ArgNaTchkMain(), 1e-10);
    EXPECT_EQ(st.YT(snF1).OsnEdinicaYAbs(), "y?");

    EXPECT_EQ(st.YT(Ch1).SignalFullName(), "Channel 1");
    EXPECT_EQ(st.YT(snF2).SignalFullName(), "Function 2");
    EXPECT_EQ(st.YT(snM3).SignalFullName(), "Memory 3");
    const char* shortNames[] = {"Ch1", "Ch2", "Ch3", "Ch4", "F1",  "F2", "F3",        "F4",
                                "M1",  "M2",  "M3",  "M4",  "X/Y", "DB", "Histogram", "Constant"};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(st.SignalNames[static_cast<size_t>(i)], shortNames[i]);
    EXPECT_THROW(st.YT(snXY), std::out_of_range);
    // A table index is the low 7 bits of the signal index.
    EXPECT_EQ(&st.YT(0x80 | snF3), &st.YT(snF3));
}

TEST(SignalState, NamesFollowTheLanguage) {
    TProgramState ps;
    // The language function must be in place before InitSignalUnit, which builds the names from
    // it. Keys without a translation come back unchanged.
    ps.Env().LanguageText = [](const std::string& key) -> std::string {
        if (key == "Channel_") return "Kanal ";
        if (key == "Fn") return "Fn%d";
        if (key == "Function") return "Funktion";
        return key;
    };
    InitSignalUnit(ps);
    EXPECT_EQ(ps.Signal.YT(snCh2).SignalFullName(), "Kanal 2");
    // A short name is a format with the one-based number filled in, so "Fn%d" gives "Fn4". The
    // full names instead have the number appended to the translated word.
    EXPECT_EQ(ps.Signal.SignalNames[snF4], "Fn4");
    EXPECT_EQ(ps.Signal.YT(snF4).SignalFullName(), "Funktion 4");
}

}  // namespace
}  // namespace zs::test

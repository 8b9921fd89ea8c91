// The three file forms of a signal, byte for byte against their layout, their round trips, and bad
// files, which are refused with a message and leave the signal as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "signal/DataBaseObj.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"

namespace zs::test {
namespace {

// ---- the expected bytes, written from the layout table with explicit offsets ----
struct Bytes {
    // Zero-filled at construction, so a byte that no call writes, such as the padding behind a
    // short text, is expected to be zero. The checked at() throws when an offset lies outside the
    // buffer, so a wrong offset ends the test instead of writing past the end.
    std::vector<uint8_t> b;
    explicit Bytes(size_t n) : b(n, 0) {}
    void u8(size_t at, uint8_t v) { b.at(at) = v; }
    // Low byte first, whatever the byte order of the machine that runs the test: 'H', 0x0048,
    // becomes 48 00.
    void u16(size_t at, uint16_t v) {
        u8(at, static_cast<uint8_t>(v & 0xFF));
        u8(at + 1, static_cast<uint8_t>(v >> 8));
    }
    void i32(size_t at, int32_t v) {
        // The shifts work on the unsigned form, where -1 is FF FF FF FF and 20 becomes 14 00 00
        // 00.
        const auto u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) u8(at + k, static_cast<uint8_t>(u >> (8 * k)));
    }
    void f64(size_t at, double v) {
        // Takes the bit pattern, not the numeric value: 1.5 is 0x3FF8000000000000 and is laid down
        // as six zero bytes, then F8, then 3F.
        const auto u = std::bit_cast<uint64_t>(v);
        for (int k = 0; k < 8; ++k) u8(at + k, static_cast<uint8_t>(u >> (8 * k)));
    }
    // Writes neither a length nor a terminator. Whatever follows a short string is the zero fill
    // of the buffer, and a string that fills its field ends without a zero.
    void units(size_t at, const std::u16string& s) {
        for (size_t i = 0; i < s.size(); ++i) u16(at + 2 * i, s[i]);
    }
    // A 64-byte text field.
    void text(size_t at, const std::u16string& s) { units(at, s.substr(0, 32)); }
};

// Built from the iterators, so the many zero bytes of a binary file stay in the string; a
// conversion through a C string would stop at the first one.
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// EXPECT rather than ASSERT, because ASSERT macros return without a value and so need a void
// function. After a failed store the bytes written so far are still returned, and the caller's
// comparison fails as well.
std::string WriteBin(const TSignalObj& o) {
    std::ostringstream out(std::ios::binary);
    std::string error;
    EXPECT_TRUE(o.StoreSignalIntoBinFile(out, &error)) << error;
    return out.str();
}

// The signal is not const here, unlike in WriteBin: storing a segmented signal as text moves its
// current segment, as SegmentedTextRoundTrip checks.
std::string WriteText(TSignalObj& o, bool valuesOnly) {
    std::ostringstream out(std::ios::binary);
    std::string error;
    EXPECT_TRUE(o.StoreSignalIntoTextFile(out, valuesOnly, &error)) << error;
    return out.str();
}

// Several tests pass no error string, so the loader has to accept a null pointer for it.
bool LoadBin(TSignalObj& o, const std::string& bytes, std::string* error = nullptr) {
    std::istringstream in(bytes, std::ios::binary);
    return o.LoadSignalFromBinFile(in, error);
}

bool LoadText(TSignalObj& o, const std::string& text, std::string* error = nullptr) {
    std::istringstream in(text, std::ios::binary);
    return o.LoadSignalFromTextFile(in, error);
}

// Everything a load may change, and a checksum of both whole point arrays.
std::string Fingerprint(const TSignalObj& o) {
    std::ostringstream s;
    // 17 significant digits tell any two different doubles apart, so a field that changes in its
    // last bit still changes the text.
    s.precision(17);
    s << o.KolPointsAbs() << '|' << o.Spectrum() << int(o.SpectrFormat()) << int(o.StoredSpectrScale()) << '|'
      << o.Time_LeftScreen_Main() << '|' << o.TimeFreq_ToDiv() << '|' << o.FactFirstPointTime() << '|'
      << o.Dimens_X_Main() << '|' << o.Dimens_X_Auxiliary() << '|' << o.ArgNaTchkMain() << '|' << o.KSecToAux() << '|'
      << o.Get_Non_TDR_OsnEdinicaY() << '|' << o.Middle_Y_Value() << '|' << o.VerticalPosition() << '|'
      << o.VoltNaDelenieAbs() << '|' << o.VerticalZoom() << '|' << o.VertScale_is_Logarithmic() << '|' << o.dB_Scale()
      << o.dB_Offset() << o.dB_Position() << '|' << o.ScalePhase() << o.PhaseOffset() << o.PhasePosition() << '|'
      << o.FirstPointTimeBeforeFFT() << o.ScreenLeftBeforeFFT() << o.SecByDivBeforeFFT() << '|' << int(o.WindowFnc())
      << '|' << o.Epsilon() << '|' << int(o.TDRTDT_Vert_Scale()) << '|' << o.TDRTDT_AmplitudeWithPolarity()
      << o.TDRTDT_Zero() << o.TDRTDT_SuppressionVerticalScale() << '|' << o.SegmentedSignal() << o.NumberOfSegment()
      << o.CurrentSegment() << '|' << o.SignalFullName();
    // The points enter the checksum as bit patterns, so 0.0 and -0.0 count as different. Xor
    // followed by multiply makes the result depend on the order of the values, and the product
    // simply wraps modulo 2^64, which is defined for unsigned types.
    uint64_t h = 1469598103934665603ull;
    // Runs over the capacity and not over KolPointsAbs(): a refused load that had already written
    // points behind the record would otherwise go unnoticed.
    for (int i = 0; i < kSignalCapacity; ++i) {
        h = (h ^ std::bit_cast<uint64_t>(o.ReVAW()[i])) * 1099511628211ull;
        h = (h ^ std::bit_cast<uint64_t>(o.ImVAW()[i])) * 1099511628211ull;
    }
    s << '|' << h;
    return s.str();
}

// A signal whose every header and tail field differs from the defaults.
void FillBinaryFixture(TSignalObj& o) {
    // 20 is the shortest record the binary form takes; BadBinaryFiles has 19 refused.
    o.SetKolPointsAbs(20);
    o.SetSpectrum(true);
    // Together with the spectrum flag this makes the writer add the imaginary block; with either
    // one changed the file ends after the real points.
    o.SetSpectrFormat(sfComplex);
    o.SetSpectrScale(csPhase);
    o.SetTime_LeftScreen_Main(1.5);
    o.SetTimeFreq_ToDiv(2.5);
    o.SetFactFirstPointTime(-0.25);
    o.SetDimens_X_Main("Hz");
    o.SetDimens_X_Auxiliary("kHz");
    o.SetArgNaTchkMain(0.125);
    o.SetKSecToAux(0.001);
    o.Set_Non_TDR_OsnEdinicaY("Ω");
    o.SetMiddle_Y_Value(0.75);
    o.SetVerticalPosition(-1);
    o.SetVoltNaDelenieAbs(0.5);
    o.SetVerticalZoom(2);
    o.SetVertScale_is_Logarithmic(true);
    o.SetdB_Scale(10);
    o.SetdB_Offset(20);
    o.SetdB_Position(1.5);
    o.SetScalePhase(2);
    o.SetPhaseOffset(30);
    o.SetPhasePosition(-0.5);
    o.SetFirstPointTimeBeforeFFT(1e-9);
    o.SetScreenLeftBeforeFFT(2e-9);
    o.SetSecByDivBeforeFFT(3e-9);
    o.SetWindowFnc(wfHanning);
    o.SetEpsilon(0.01);
    o.SetTDRTDT_Vert_Scale(tvsRho);
    o.SetTDRTDT_AmplitudeWithPolarity(-0.4);
    o.SetTDRTDT_Zero(0.05);
    o.SetTDRTDT_SuppressionVerticalScale(true);
    // Halves and whole numbers are exact in binary. The minus in -i acts on an int, so point 0 is
    // +0.0; ExpectedBinaryFixture negates the same way, and a negated double there would differ in
    // the sign bit.
    for (int i = 0; i < 20; ++i) {
        o.SetReAbs(i, i * 0.5);
        o.SetImAbs(i, -i);
    }
}

// Repeats the values of FillBinaryFixture at fixed offsets without asking the signal classes, so a
// change to the fixture has to be made in both places.
std::vector<uint8_t> ExpectedBinaryFixture() {
    const int n = 20;
    // 451 bytes come before the points, and each complex point takes 8 bytes for the real and 8
    // for the imaginary part: 451 + 16 * 20 = 771.
    Bytes e(451 + 16 * n);
    // The 38 characters take 76 bytes. Bytes 76 to 79 stay zero and the record length starts at
    // 80.
    e.units(0, u"{0DA3DE5C-8A67-40A3-A5B3-D0A33E2C1778}");
    e.i32(80, n);
    e.u8(84, 1);
    // The selectors are given as plain numbers and not through the enums, so renumbering an enum,
    // which would change the meaning of stored files, makes the comparison fail.
    e.u8(85, 0);  // sfComplex
    e.u8(86, 1);  // csPhase
    e.f64(87, 1.5);
    e.f64(95, 2.5);
    e.f64(103, -0.25);
    // Text fields are 64 bytes wide whatever their content: this one covers 111 to 174, the next
    // starts at 175 and the double behind that at 239.
    e.text(111, u"Hz");
    e.text(175, u"kHz");
    e.f64(239, 0.125);
    e.f64(247, 0.001);
    e.text(255, u"Ω");
    e.f64(319, 0.75);
    e.f64(327, -1);
    e.f64(335, 0.5);
    e.f64(343, 2);
    e.u8(351, 1);
    e.f64(352, 10);
    e.f64(360, 20);
    e.f64(368, 1.5);
    e.f64(376, 2);
    e.f64(384, 30);
    e.f64(392, -0.5);
    e.f64(400, 1e-9);
    e.f64(408, 2e-9);
    e.f64(416, 3e-9);
    e.u8(424, 2);  // wfHanning
    // Fields are packed without alignment: the window takes the single byte 424 and this double
    // starts right behind it, at an odd offset. A structure with ordinary padding would not give
    // this layout.
    e.f64(425, 0.01);
    e.u8(433, 1);  // tvsRho
    e.f64(434, -0.4);
    e.f64(442, 0.05);
    e.u8(450, 1);
    for (int i = 0; i < n; ++i) {
        e.f64(451 + 8 * i, i * 0.5);
        // The imaginary parts form a block of their own behind all the real parts and are not
        // interleaved with them. For 20 points the block starts at 451 + 160 = 611.
        e.f64(451 + 8 * n + 8 * i, -i);
    }
    return e.b;
}

class WaveformFileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so settings made on a channel or
    // memory here do not carry over to the next test.
    TSignalState st;
};

TEST_F(WaveformFileTest, BinaryFormMatchesTheLayoutByteForByte) {
    TSignalObj& o = st.YT(Ch1);
    FillBinaryFixture(o);
    EXPECT_EQ(WriteBin(o), Str(ExpectedBinaryFixture()));

    // A waveform has no imaginary block.
    o.SetSpectrum(false);
    // 451 + 160 = 611 bytes. The format is still sfComplex at this point, so the spectrum flag
    // alone decides that the imaginary block is left out.
    EXPECT_EQ(WriteBin(o).size(), 451u + 8 * 20);
    o.SetSpectrum(true);
    // The opposite case: the flag is set again, but a modulus has no imaginary part to store.
    o.SetSpectrFormat(sfModul);
    EXPECT_EQ(WriteBin(o).size(), 451u + 8 * 20);
}

TEST_F(WaveformFileTest, BinaryRoundTrip) {
    TSignalObj& src = st.YT(Ch1);
    FillBinaryFixture(src);
    TSignalObj& dst = st.YT(snM2);
    std::string error;
    // Loads the bytes built by hand and not the output of WriteBin, so an error made alike in the
    // writer and the reader cannot cancel out.
    ASSERT_TRUE(LoadBin(dst, Str(ExpectedBinaryFixture()), &error)) << error;
    // The name and the segment state are not in the file.
    dst.SetSignalFullName(src.SignalFullName());
    EXPECT_EQ(Fingerprint(dst), Fingerprint(src));
    // The file holds just the factor 0.001, at offset 247. Its reciprocal has no field there and
    // has to follow from the loaded factor.
    EXPECT_EQ(dst.KAuxToSec(), 1000);
    // Stored values come back without a TDR conversion applied.
    EXPECT_EQ(dst.ReVAW()[3], 1.5);
}

TEST_F(WaveformFileTest, LoadsKeepThePointsPastTheRecord) {
    TSignalObj& src = st.YT(Ch1);
    TSignalObj& dst = st.YT(snM4);
    // Markers in the last slot of both arrays. The record lengths below must stay under the
    // capacity, or a load would rightly overwrite them: with 249999 points the last index written
    // is 249998.
    dst.SetReAbs(kSignalCapacity - 1, 42);
    dst.SetImAbs(kSignalCapacity - 1, 43);
    // Long and short records alternate so that each load meets the remains of a different length.
    // The one odd length, 249999, is stored as a complex spectrum; the even ones have no imaginary
    // block.
    for (const int n : {200000, 20, 249999, 130000}) {
        src.SetKolPointsAbs(n);
        src.SetSpectrum(true);
        src.SetSpectrFormat(n % 2 ? sfComplex : sfModul);
        for (int i = 0; i < n; ++i) {
            // The values depend on n, so points left from an earlier load cannot pass for new
            // ones. For n = 20 the record runs from 20 to 39, which is 2 * n - 1; the imaginary
            // parts end at 1 - 2 * n.
            src.SetReAbs(i, n + i);
            src.SetImAbs(i, -n - i);
        }
        ASSERT_TRUE(LoadBin(dst, WriteBin(src))) << n;
        EXPECT_EQ(dst.GetReAbs(0), n);
        EXPECT_EQ(dst.GetReAbs(n - 1), 2 * n - 1);
        // For the even lengths the file brings no imaginary parts, so there is nothing to compare.
        if (n % 2) {
            EXPECT_EQ(dst.GetImAbs(n - 1), 1 - 2 * n);
        }
        EXPECT_EQ(dst.ReVAW()[kSignalCapacity - 1], 42) << n;
        EXPECT_EQ(dst.ImVAW()[kSignalCapacity - 1], 43) << n;
    }
}

TEST_F(WaveformFileTest, LongUnitKeepsItsFirst32Characters) {
    TSignalObj& o = st.YT(Ch1);
    o.SetKolPointsAbs(20);
    // 40 plain ASCII characters, each one 16-bit unit in the file, so characters and units can be
    // counted alike.
    const std::string unit40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    o.Set_Non_TDR_OsnEdinicaY(unit40);
    const std::string bytes = WriteBin(o);
    // The 32 units fill the field from 255 to 318 completely, leaving no room for a terminator.
    // The loader therefore has to stop at the field width and not look for a zero; otherwise it
    // would run into the double at 319.
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(bytes[255 + 2 * i]), static_cast<uint8_t>(unit40[i]));
        EXPECT_EQ(bytes[255 + 2 * i + 1], '\0');
    }
    TSignalObj& back = st.YT(snM1);
    ASSERT_TRUE(LoadBin(back, bytes));
    EXPECT_EQ(back.Get_Non_TDR_OsnEdinicaY(), unit40.substr(0, 32));
}

TEST_F(WaveformFileTest, DatabaseHeaderRoundTrip) {
    TDataBaseObj& db = *st.DataBaseObj();
    db.SetKolPointsAbs(1000);
    db.SetDimens_X_Main("s");
    db.SetVoltNaDelenieAbs(0.125);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(db.StoreHeaderIntoBinFile(out));
    // Equal to the stretch from the record length at 80 to the window byte at 424 in a signal
    // file, 424 - 80 = 344. Without the identifier the record length stands at offset 0, which the
    // damaged copy below relies on.
    EXPECT_EQ(out.str().size(), 344u);
    TDataBaseObj other(snDB);
    std::istringstream in(out.str(), std::ios::binary);
    ASSERT_TRUE(other.LoadHeaderFromBinFile(in));
    EXPECT_EQ(other.KolPointsAbs(), 1000);
    EXPECT_EQ(other.Dimens_X_Main(), "s");
    EXPECT_EQ(other.VoltNaDelenieAbs(), 0.125);

    // A bad record length leaves the object as it was.
    std::string bad = out.str();
    // All four bytes have to be set. 1000 is stored as E8 03 00 00, so changing the first byte
    // alone would give 0x0305, or 773, instead of 5.
    bad[0] = 5;
    bad[1] = bad[2] = bad[3] = 0;
    std::istringstream badIn(bad, std::ios::binary);
    std::string error;
    EXPECT_FALSE(other.LoadHeaderFromBinFile(badIn, &error));
    EXPECT_EQ(other.KolPointsAbs(), 1000);
    EXPECT_NE(error.find("record length 5"), std::string::npos) << error;
}

TEST_F(WaveformFileTest, RecordLengthLimitsOfTheBinaryForm) {
    TSignalObj& o = st.YT(Ch1);
    o.SetKolPointsAbs(20);
    // Accepts the lower limit itself; the refusals just outside the limits, 19 and 250001, are
    // among the cases of BadBinaryFiles.
    EXPECT_TRUE(LoadBin(st.YT(snM1), WriteBin(o)));
    EXPECT_EQ(st.YT(snM1).KolPointsAbs(), 20);
}

// A bad binary file: the bytes and a part of the message expected.
struct BadBinary {
    // Printed with a failed check, as all cases run in one loop and would otherwise look alike.
    const char* name;
    std::string bytes;
    const char* message;
};

std::vector<BadBinary> BadBinaryFiles() {
    // Each case except the empty one starts from the same good file of 771 bytes with one thing
    // spoiled, so the expected message can be traced to that one defect.
    const std::string good = Str(ExpectedBinaryFixture());
    auto with = [&](size_t at, uint8_t v) {
        std::string s = good;
        s[at] = static_cast<char>(v);
        return s;
    };
    // Exchanges bytes 80 to 83 and leaves the rest alone, so the length no longer fits the points.
    // With 30 the header promises 451 + 16 * 30 = 931 bytes while 771 are there.
    auto withInt = [&](int32_t n) {
        Bytes b(4);
        b.i32(0, n);
        return good.substr(0, 80) + Str(b.b) + good.substr(84);
    };
    // Replaces 8 bytes by 8, so the fields behind keep their offsets.
    auto withDouble = [&](size_t at, double v) {
        Bytes b(8);
        b.f64(0, v);
        std::string s = good;
        s.replace(at, 8, Str(b.b));
        return s;
    };
    // The cuts fall in different sections: 50 in the identifier, 200 in the header, 430 inside the
    // double at 425, and 491 after five real points. The surplus byte is added as the character
    // '\0'; a string literal "\0" would add nothing. Offset 2 is the low byte of the identifier's
    // second character.
    return {
        {"empty", "", "truncated"},
        {"in the identifier", good.substr(0, 50), "truncated"},
        {"in the header", good.substr(0, 200), "truncated"},
        {"in the description", good.substr(0, 430), "truncated"},
        {"in the points", good.substr(0, 451 + 40), "truncated"},
        {"one byte short", good.substr(0, good.size() - 1), "truncated"},
        {"one byte too many", good + '\0', "longer"},
        {"longer record length than points", withInt(30), "truncated"},
        {"wrong identifier", with(2, 'X'), "identifier"},
        {"record length 19", withInt(19), "record length 19"},
        {"record length 250001", withInt(250001), "record length 250001"},
        {"negative record length", withInt(-1), "record length -1"},
        {"spectrum format 5", with(85, 5), "unknown spectrum format 5 at offset 85"},
        {"spectrum scale 4", with(86, 4), "unknown spectrum scale 4 at offset 86"},
        {"FFT window 6", with(424, 6), "unknown FFT window 6 at offset 424"},
        {"unit conversion 200", with(433, 200), "unknown vertical unit conversion 200 at offset 433"},
        {"spectrum flag 2", with(84, 2), "offset 84"},
        {"logarithmic flag 7", with(351, 7), "offset 351"},
        {"suppression flag 3", with(450, 3), "offset 450"},
        {"not a number", withDouble(95, std::numeric_limits<double>::quiet_NaN()), "offset 95"},
        {"infinite zoom", withDouble(343, std::numeric_limits<double>::infinity()), "offset 343"},
        {"zero sample interval", withDouble(239, 0), "sample interval"},
    };
}

TEST_F(WaveformFileTest, BadBinaryFilesLeaveTheSignalAsItWas) {
    TSignalObj& target = st.YT(snM3);
    // The target gets values other than those of the good file, in the header, the tail and both
    // arrays, so that a partly applied load shows up in the fingerprint.
    target.SetKolPointsAbs(777);
    target.Set_Non_TDR_OsnEdinicaY("A");
    target.SetVoltNaDelenieAbs(3);
    target.SetWindowFnc(wfFlattop);
    for (int i = 0; i < 777; ++i) target.SetReAbs(i, 1000 + i);
    target.SetImAbs(5, 9);
    // Taken once, after the last setter and before the first load. The target is not reset between
    // cases, so a change made by one bad file also fails the cases after it; the first name
    // reported is the one to look at.
    const std::string before = Fingerprint(target);
    for (const BadBinary& c : BadBinaryFiles()) {
        std::string error;
        EXPECT_FALSE(LoadBin(target, c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(Fingerprint(target), before) << c.name;
    }
}

// ---- text forms ----
const char* const kPointZero = "     0.00000000000000000E+0000";

// The last line gets its CR LF too, so extra lines can be appended to the result directly.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

void FillTextFixture(TSignalObj& o) {
    // 32 points is the shortest record accepted here, against 20 in the binary form; BadTextFiles
    // has 31 refused.
    o.SetKolPointsAbs(32);
    o.SetFactFirstPointTime(-1e-9);
    o.SetDimens_X_Main("s");
    o.SetDimens_X_Auxiliary("ns");
    o.SetArgNaTchkMain(1e-10);
    o.SetKSecToAux(1e9);
    o.Set_Non_TDR_OsnEdinicaY("V");
    o.SetMiddle_Y_Value(0.5);
    o.SetTime_LeftScreen_Main(-2e-9);
    o.SetTimeFreq_ToDiv(5e-10);
    o.SetVoltNaDelenieAbs(0.2);
    o.SetVerticalPosition(-1.5);
    o.SetReAbs(0, 0.1);
    o.SetReAbs(1, -2.5);
    // The marker for a missing point is written like any other number. In the expected lines it is
    // the negative of the largest float, -3.40282346638528860E+0038.
    o.SetReAbs(2, NoPointValue);
    // Needs an exponent of three digits, which shows that the exponent field is four digits wide
    // for all numbers.
    o.SetReAbs(3, 1e-300);
    for (int i = 4; i < 32; ++i) o.SetReAbs(i, 0);
}

std::vector<std::string> ExpectedTextFixtureLines() {
    std::vector<std::string> l = {
        "This is text form of saved signal",
        "Format 4",
        "Channel 1",
        "Signal's parameters:",
        "    32        (Record Length)",
        "Waveform",
        "",
        "",
        "-1.00000000000000E-0009        (X-Value of the first point, Main unit)",
        "s        (Dimension of horizontal axes)",
        "ns        (Dimension of horizontal axes)",
        " 1.00000000000000E-0010        (Sample interval, Main unit)",
        " 1.00000000000000E+0009        (X-Axis Auxiliary coeffitient)",
        "V        (Dimension of vertical axes)",
        " 5.00000000000000E-0001        (Vertical offset)",
        "Display's parameters:",
        "-2.00000000000000E-0009        (X-Value of left side of the screen)",
        " 5.00000000000000E-0010        (X-Value/div)",
        " 2.00000000000000E-0001        (Vertical Scale per division)",
        "-1.50000000000000E+0000        (Vertical Pozition)",
        "",
        "",
        "",
        "(The following date points are showed in their real value)",
        "     1.00000000000000006E-0001",
        "    -2.50000000000000000E+0000",
        "    -3.40282346638528860E+0038",
        "     1.00000000000000003E-0300",
    };
    // Fills up points 4 to 31, which makes 24 + 32 = 56 lines in all.
    for (int i = 4; i < 32; ++i) l.push_back(kPointZero);
    return l;
}

TEST_F(WaveformFileTest, VerboseTextMatchesTheLayout) {
    TSignalObj& o = st.YT(Ch1);
    FillTextFixture(o);
    EXPECT_EQ(WriteText(o, false), Lines(ExpectedTextFixtureLines()));
}

TEST_F(WaveformFileTest, ValuesOnlyTextIsTheBodyAlone) {
    TSignalObj& o = st.YT(Ch1);
    FillTextFixture(o);
    const auto all = ExpectedTextFixtureLines();
    // Skips the 24 header lines, including the heading directly above the points.
    EXPECT_EQ(WriteText(o, true), Lines(std::vector<std::string>(all.begin() + 24, all.end())));

    // A complex spectrum: two blank-padded numbers per line.
    o.SetSpectrum(true);
    o.SetSpectrFormat(sfComplex);
    o.SetImAbs(0, -0.5);
    const std::string text = WriteText(o, true);
    // Two columns of 30 characters and the CR LF make 62.
    EXPECT_EQ(text.substr(0, 62), "     1.00000000000000006E-0001    -5.00000000000000000E-0001\r\n");
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 32u);
    // Since each column has a fixed width, the total of 32 * 62 = 1984 bytes confirms that no line
    // is longer or shorter than the first.
    EXPECT_EQ(text.size(), 32u * 62);
}

TEST_F(WaveformFileTest, VerboseTextRoundTrip) {
    TSignalObj& src = st.YT(Ch1);
    FillTextFixture(src);
    const std::string text = WriteText(src, false);
    TSignalObj& dst = st.YT(snM1);
    std::string error;
    ASSERT_TRUE(LoadText(dst, text, &error)) << error;
    EXPECT_EQ(dst.KolPointsAbs(), 32);
    // An exact comparison works because the header values of the fixture need few digits. A third
    // would be written as 3.33333333333333E-0001 and come back as a different double.
    EXPECT_EQ(dst.FactFirstPointTime(), -1e-9);
    EXPECT_EQ(dst.Dimens_X_Auxiliary(), "ns");
    EXPECT_EQ(dst.KSecToAux(), 1e9);
    EXPECT_EQ(dst.Get_Non_TDR_OsnEdinicaY(), "V");
    EXPECT_EQ(dst.VerticalPosition(), -1.5);
    // 18 significant digits give every double back exactly, the missing-point marker included.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(dst.GetReAbs(i), src.GetReAbs(i)) << i;
    EXPECT_EQ(dst.GetReAbs(2), NoPointValue);
    // The name is not taken over.
    EXPECT_EQ(dst.SignalFullName(), "Memory 1");
    // Blank lines after the points are no harm.
    ASSERT_TRUE(LoadText(dst, text + "\r\n  \r\n", &error)) << error;
}

TEST_F(WaveformFileTest, SpectrumTextRestoresWindowAndFormat) {
    TSignalObj& src = st.YT(snF1);
    FillTextFixture(src);
    src.SetSpectrum(true);
    src.SetSpectrFormat(sfPhase);
    src.SetWindowFnc(wfKaiserBess);
    const std::string text = WriteText(src, false);
    // The components line takes the place of the first blank line after "Waveform", and the window
    // and format lines below replace two of the three blank ones before the heading. The later
    // lines so keep their numbers in both kinds of file.
    EXPECT_NE(text.find("\r\nSpectrum\r\nPhase        (Spectrum components)\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nWindow:       Kaiser-Bessel\r\nSpectrFormat: Phase\r\n\r\n"), std::string::npos);
    TSignalObj& dst = st.YT(snM1);
    ASSERT_TRUE(LoadText(dst, text));
    EXPECT_TRUE(dst.Spectrum());
    EXPECT_EQ(dst.SpectrFormat(), sfPhase);
    EXPECT_EQ(dst.WindowFnc(), wfKaiserBess);
}

TEST_F(WaveformFileTest, RhoSignalIsWrittenConvertedAndReadsBackAsRho) {
    TSignalObj& o = st.YT(Ch1);
    FillTextFixture(o);
    for (int i = 0; i < 32; ++i) o.SetReAbs(i, 0.3);
    o.SetTDRTDT_Vert_Scale(tvsRho);
    o.SetTDRTDT_SuppressZero_Gain_or_RhoOhm(true);
    o.SetTDRTDT_AmplitudeWithPolarity(0.1);
    const std::string text = WriteText(o, false);
    EXPECT_NE(text.find("\r\nRho        (Dimension of vertical axes)\r\n"), std::string::npos);
    TSignalObj& back = st.YT(snM1);
    ASSERT_TRUE(LoadText(back, text));
    EXPECT_EQ(back.OsnEdinicaYAbs(), "Rho");
    // The points in the file are already converted and "Rho" is read as an ordinary unit. Keeping
    // tvsRho on the loaded signal would have the conversion applied a second time.
    EXPECT_EQ(back.TDRTDT_Vert_Scale(), tvsVAW);
    // With an amplitude of 0.1 and this flag set, 0.3 is written as 0.3 / 0.1 - 2, about 1. The
    // division rounds, hence the comparison with a small tolerance.
    EXPECT_DOUBLE_EQ(back.GetReAbs(5), 0.3 / 0.1 - 2);
}

TEST_F(WaveformFileTest, UnitsOutsideTheWesternCodePageReadBack) {
    TSignalObj& o = st.YT(Ch1);
    FillTextFixture(o);
    o.Set_Non_TDR_OsnEdinicaY("Ω");
    o.SetDimens_X_Main("µs");
    const std::string text = WriteText(o, false);
    TSignalObj& back = st.YT(snM1);
    ASSERT_TRUE(LoadText(back, text));
    EXPECT_EQ(back.Get_Non_TDR_OsnEdinicaY(), "Ω");
    EXPECT_EQ(back.Dimens_X_Main(), "µs");

    // The ohm unit of the TDR conversion as well.
    o.Set_Non_TDR_OsnEdinicaY("V");
    o.SetTDRTDT_Vert_Scale(tvsOhm);
    ASSERT_TRUE(LoadText(back, WriteText(o, false)));
    EXPECT_EQ(back.OsnEdinicaYAbs(), "Ω");

    // An 8-bit file of the western code page still reads: "\xB5" is the micro sign there.
    auto lines = ExpectedTextFixtureLines();
    // Index 9 is the main horizontal unit. The hex escape ends before the 's' because that is no
    // hex digit; a unit starting with a letter from a to f would be drawn into the escape.
    lines[9] = "\xB5s        (Dimension of horizontal axes)";
    ASSERT_TRUE(LoadText(back, Lines(lines)));
    EXPECT_EQ(back.Dimens_X_Main(), "µs");
}

TEST_F(WaveformFileTest, SegmentedTextRoundTrip) {
    TSignalObj& o = st.YT(Ch1);
    FillTextFixture(o);
    o.SetSegmentedSignal(true);
    // The header form keeps 15 significant digits: times that need no more.
    const double firstTimes[3] = {-1e-9, -2e-9, -3e-9};
    const double triggerTimes[3] = {1e-6, 2e-6, 3e-6};
    for (int k = 0; k < 3; ++k) {
        // Opens segment k and makes it current, so the first-point time and the points set next
        // belong to it. Swapping these calls would put them into the segment before.
        o.NewSegmentStartAcq(k, triggerTimes[k]);
        o.SetFactFirstPointTime(firstTimes[k]);
        // The hundreds digit names the segment: point 31 is 31, 131 and 231, so points read from
        // the wrong segment are noticed.
        for (int i = 0; i < 32; ++i) o.SetReAbs(i, k * 100 + i);
    }
    // Starts away from the last segment, so the value 2 expected after the store can only come
    // from the writer stepping through the segments.
    o.SetCurrentSegment(0);
    const std::string text = WriteText(o, false);
    EXPECT_EQ(o.CurrentSegment(), 2);  // the last segment stays selected
    // The line for the first X-value is left blank in the header, since each segment has its own
    // and carries it in its block.
    EXPECT_NE(text.find("\r\nSegmented signal\r\n\r\ns        (Dimension"), std::string::npos);
    // Segments count from 1 in the file and from 0 in the calls. The blank line stands before each
    // segment block, between the count and the first index as well as between two segments.
    EXPECT_NE(text.find("(The following date points are showed in their real value)\r\n"
                        "3                         (Count of Segments)\r\n"
                        "\r\n"
                        "1                         (Segment Index)\r\n"
                        "-1.00000000000000E-0009                           (X-Value of the first point, Main unit)\r\n"
                        " 1.00000000000000E-0006                           (Trigger Time, Main unit)\r\n"
                        "     0.00000000000000000E+0000\r\n"),
              std::string::npos);

    TSignalObj& back = st.YT(snM1);
    std::string error;
    ASSERT_TRUE(LoadText(back, text, &error)) << error;
    EXPECT_TRUE(back.SegmentedSignal());
    EXPECT_EQ(back.NumberOfSegment(), 3);
    for (int k = 0; k < 3; ++k) {
        // The getters below read the current segment, so it has to be selected first.
        back.SetCurrentSegment(k);
        EXPECT_EQ(back.FactFirstPointTime(), firstTimes[k]);
        EXPECT_EQ(back.GetCurrSegmentTriggerTime(), triggerTimes[k]);
        EXPECT_EQ(back.GetReAbs(31), k * 100 + 31);
    }
}

// A bad text file: how to spoil the good lines, and a part of the message expected.
struct BadText {
    const char* name;
    std::string text;
    const char* message;
};

std::vector<BadText> BadTextFiles(const std::vector<std::string>& good, const std::vector<std::string>& segmented) {
    auto with = [](std::vector<std::string> l, size_t line, const std::string& s) {
        l.at(line - 1) = s;
        return Lines(l);
    };
    auto first = [](const std::vector<std::string>& l, size_t n) {
        return Lines(std::vector<std::string>(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(n)));
    };
    return {
        {"empty", "", "truncated"},
        {"not a waveform text", with(good, 1, "Hello"), "Line 1"},
        {"format 3", with(good, 2, "Format 3"), "Format 4"},
        {"record length 31", with(good, 5, "    31        (Record Length)"), "record length 31"},
        {"record length 250001", with(good, 5, "250001        (Record Length)"), "record length 250001"},
        {"record length not a number", with(good, 5, "  abc        (Record Length)"), "Line 5"},
        {"sample interval malformed", with(good, 12, " 1.0E-00x0        (Sample interval, Main unit)"), "Line 12"},
        {"truncated header", first(good, 15), "truncated"},
        {"truncated points", first(good, good.size() - 3), "truncated"},
        {"malformed point", with(good, 30, "     1.2.3"), "Line 30"},
        {"more points than the record", Lines(good) + kPointZero + "\r\n", "more lines"},
        {"second segment index 3", with(segmented, 63, "3                         (Segment Index)"),
         "segment index should be 2"},
        {"too many segments", with(segmented, 25, "8000                         (Count of Segments)"),
         "more than a signal can hold"},
        {"negative segment count", with(segmented, 25, "-1                         (Count of Segments)"),
         "more than a signal can hold"},
    };
}

TEST_F(WaveformFileTest, BadTextFilesLeaveTheSignalAsItWas) {
    TSignalObj& src = st.YT(Ch1);
    FillTextFixture(src);
    const std::vector<std::string> good = ExpectedTextFixtureLines();
    // The good lines describe the plain waveform; from here the same signal is turned into two
    // segments to get a segmented file to spoil.
    src.SetSegmentedSignal(true);
    src.NewSegmentStartAcq(0, 0);
    src.NewSegmentStartAcq(1, 0);
    std::vector<std::string> segmented;
    {
        const std::string text = WriteText(src, false);
        std::string line;
        for (char c : text) {
            if (c == '\n') {
                // Drops the CR in front of the LF, because Lines() adds both again when a case is
                // put together.
                segmented.push_back(line.substr(0, line.size() - 1));
                line.clear();
            } else {
                line += c;
            }
        }
    }
    // Proves that the file still loads after being split and joined, so a refusal of a segmented
    // case comes from the line exchanged in it.
    ASSERT_TRUE(LoadText(st.YT(snM2), Lines(segmented)));

    TSignalObj& target = st.YT(snM3);
    target.SetKolPointsAbs(777);
    target.SetSpectrum(true);
    target.SetWindowFnc(wfHamming);
    target.SetTDRTDT_Vert_Scale(tvsGane);
    for (int i = 0; i < 777; ++i) target.SetReAbs(i, -i);
    const std::string before = Fingerprint(target);
    for (const BadText& c : BadTextFiles(good, segmented)) {
        std::string error;
        EXPECT_FALSE(LoadText(target, c.text, &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(Fingerprint(target), before) << c.name;
    }
}

TEST_F(WaveformFileTest, AnOverlongLineIsRefused) {
    auto lines = ExpectedTextFixtureLines();
    // Index 2 is the channel line, the third of the file. The refusal has to name its length, not
    // its content.
    lines[2] = std::string(100000, 'x');
    std::string error;
    EXPECT_FALSE(LoadText(st.YT(snM1), Lines(lines), &error));
    EXPECT_NE(error.find("Line 3"), std::string::npos) << error;
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

TEST_F(WaveformFileTest, TextHeaderAlone) {
    TSignalObj& o = st.YT(Ch1);
    FillTextFixture(o);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(o.StoreHeaderIntoTextFile(out));
    const auto all = ExpectedTextFixtureLines();
    // The header form ends with the vertical position, the 20th line; the three blank lines and
    // the heading above the points belong to the full form. Loading it must therefore not ask for
    // anything behind that line.
    EXPECT_EQ(out.str(), Lines(std::vector<std::string>(all.begin(), all.begin() + 20)));
    TSignalObj& back = st.YT(snM4);
    std::istringstream in(out.str(), std::ios::binary);
    ASSERT_TRUE(back.LoadHeaderFromTextFile(in));
    EXPECT_EQ(back.TimeFreq_ToDiv(), 5e-10);
    EXPECT_EQ(back.Middle_Y_Value(), 0.5);
}

TEST_F(WaveformFileTest, FailedWritesAreReported) {
    TSignalObj& o = st.YT(Ch1);
    std::ostringstream out(std::ios::binary);
    // With badbit set, each insertion into the stream fails without writing, which stands for a
    // full or vanished disk. The store has to notice this from the stream state, since nothing is
    // thrown by default.
    out.setstate(std::ios::badbit);
    std::string error;
    EXPECT_FALSE(o.StoreSignalIntoBinFile(out, &error));
    EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
    EXPECT_FALSE(o.StoreSignalIntoTextFile(out, true, &error));
}

}  // namespace
}  // namespace zs::test

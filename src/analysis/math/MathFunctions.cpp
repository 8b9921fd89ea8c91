/*
 * Creates the settings of the math functions, keeps their controls enabled to suit the chosen
 * operation, and computes the function signals from their operands. The category and the item
 * picked in its list are turned into one operation code, which is written to the Operation
 * setting; CalculateFunction reads that code and picks a worker by its operand count. Point
 * workers read operands as spans and write into the result signal's own arrays, and labels and
 * scales follow once a worker succeeds. A changed setting marks the signal for recalculation, and
 * the hooks installed at creation let the signal side call back. Operand buffers, formula texts,
 * histicon histories and low-jitter state live in the shared math state, whose Creating flag holds
 * calculation back until the settings exist.
 */
#include "analysis/math/MathFunctions.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisTier.h"
#include "analysis/MeasAlgorithms.h"
#include "analysis/MeasLevels.h"
#include "analysis/Measurements.h"
#include "analysis/math/DebugFunctions.h"
#include "analysis/math/FunctionFormula.h"
#include "analysis/math/PointCalculators.h"
#include "analysis/math/Spectrum.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "framework/SettingsAccess.h"
#include "signal/Recalculation.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalPainter.h"
#include "signal/SignalSources.h"

namespace zs {

namespace {

// The masks below count bits by the position of an item here: XY is 12, Constant 15 and Don't Care
// 16. An item inserted or moved would make them disable the wrong entries.
const char kMathSourceItems[] = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Constant,\"Don't Care\"";
constexpr uint64_t kBit12to16 = 0x1F000;         // XY, DB, Hist, Constant, Don't Care
// Bits 12, 13, 14 and 16 are set and bit 15 is left clear, so Constant can be chosen as the second
// operand.
constexpr uint64_t kSource2Disabled = 0x17000;   // XY, DB, Hist, Don't Care
// Here bit 16 is the clear one: the third and fourth operands may be left out with Don't Care but
// cannot be a constant.
constexpr uint64_t kSource34Disabled = 0x0F000;  // XY, DB, Hist, Constant

// Indexed by category code. One index serves this table, kListItems, kListOps and the OpList
// handlers, so the rows of all of them must stay in the same order.
const char* const kListNames[kOperationListCount] = {"ArithmOp", "AlgebraOp", "TrigonOp",  "FFTOp",
                                                     "BitOp",    "MiscOp",    "DebugFncOp"};
// Item i of a row selects entry i of the same row in kListOps. For example item 8 of the second
// row, Square, gives t1oSquare; an item added here needs its operation at the same place there.
const char* const kListItems[kOperationListCount] = {
    "Add,Subtract,Multiply,Divide,Ceil,Floor,Fix,Round,Absolute,Invert,Common,Rescale",
    "ExpE,LogE,Exp10,Log10,ExpA,LogA,Differentiate,Integrate,Square,SqRoot,Cube,PowerA,Inverse,SqRtOfSum",
    "Sine,ASine,Cosine,ACosine,Tangent,ATangent,Cotangent,ACotangent,HSine,HCosine,HTangent,HCotangent",
    "Fft,IFFT,FftMagn,FftPhase,FftReal,FftIm",
    "AND,NAND,OR,NOR,XOR,NXOR,NOT",
    "LinInterp,SinXInterp,Trend,Smooth",
    "DbgHist,DbgBranchDef,LowJitter"};

// The operations of each list's items, in item order.
const std::vector<TOperations> kListOps[kOperationListCount] = {
    {t2oAdd, t2oSubtr, t2oMult, t2oDiv, t1oCeil, t1oFloor, t1oFix, t1oRound, t1oAbs, t1oInvert, t2oCommon, t1oRescale},
    {t1oExp, t1oLn, t1oExp10, t1oLg, t1oExpA, t1oLogA, t1oDiff, t1oIntegr, t1oSquare, t1oSqRt, t1oCube, t1oPower,
     t1oArg_1, t2oRtOfSum2},
    {t1oSin, t1oASin, t1oCos, t1oACos, t1oTan, t1oATan, t1oCotan, t1oACotan, t1oSinH, t1oCosH, t1oTanH, t1oCotanH},
    {t1oFftCompl, t1oIFFT, t1oFftMagn, t1oFftPhase, t1oFftReal, t1oFftIm},
    {t4oAND, t4oNAND, t4oOR, t4oNOR, t4oXOR, t4oNXOR, t1oNOT},
    {t1oLinInterp, t1oSinXInterp, t1oTrend, t1oSmooth},
    {t1oAutocorrTempHistogram, t1oADC_BranchDefect, t3o_LowJitter}};

// Display names; a starred name of the catalogue is a language key, looked up when shown.
const char* const kOperationNames[kOperationCount] = {"Add",
                                                      "Subtract",
                                                      "Multiply",
                                                      "Divide",
                                                      "Common",
                                                      "SqrtSum2",
                                                      "Correlat",
                                                      "Conv",
                                                      "Empty 2",
                                                      "AND",
                                                      "NAND",
                                                      "OR",
                                                      "NOR",
                                                      "XOR",
                                                      "NXOR",
                                                      "Empty 4",
                                                      "Absolute",
                                                      "Invert",
                                                      "Rescale",
                                                      "Inversion",
                                                      "Cube",
                                                      "Power",
                                                      "Square",
                                                      "SqRt",
                                                      "Ceil",
                                                      "Fix",
                                                      "Floor",
                                                      "Round",
                                                      "Differentiate",
                                                      "Integrate",
                                                      "Exponent_e",
                                                      "Exponent10",
                                                      "Exponent_a",
                                                      "Logarithm_e",
                                                      "Logarithm10",
                                                      "Logarithm_a",
                                                      "Sine",
                                                      "Asine",
                                                      "Cosine",
                                                      "ACosine",
                                                      "Tangent",
                                                      "Atangent",
                                                      "Cotangent",
                                                      "ACotangent",
                                                      "SineH",
                                                      "CosineH",
                                                      "TangentH",
                                                      "CotangentH",
                                                      "FFT",
                                                      "InverseFFT",
                                                      "FFT Magn",
                                                      "FFT Phase",
                                                      "FFT Re",
                                                      "FFT Im",
                                                      "Group Delay",
                                                      "Butterw",
                                                      "FIR",
                                                      "Bessel",
                                                      "NOT",
                                                      "IntLinear",
                                                      "IntSinx_x",
                                                      "Trend",
                                                      "Smoothing",
                                                      "Autocorr",
                                                      "",
                                                      "Histicon",
                                                      "Track",
                                                      "Normalize",
                                                      "LowJitter",
                                                      "Low Jitter",
                                                      ""};

TMathState& MathSt(TAnalysisTier& st) { return st.Analysis.Math; }
// n counts from zero, and at() throws when it lies outside the functions, so an index that may be
// wrong has to be checked before it gets here.
TMathFunctionState& MathFS(TAnalysisTier& st, int n) { return st.Analysis.Math.F.at(static_cast<size_t>(n)); }
TMathFunctionHandlers& FH(TAnalysisTier& st, int n) { return MathFS(st, n).H; }
// The setting names count from one: n = 0 gives "F1:".
std::string Prefix(int n) { return "F" + std::to_string(n + 1) + ":"; }
// Relies on the function signals having consecutive numbers starting at snF1.
int SignalOf(int n) { return snF1 + n; }

// True while a setup is being restored. Settings then arrive one by one, so recalculation, the
// clearing of formulas and the opening of the formula editor are held back.
bool Replaying(TAnalysisTier& st) { return st.Env().RestoreFlag != 0; }

// Takes a null handler without complaint, so the enablement rules can name a control without
// testing first whether it was created.
void MathDisable(TAppleHandler* h, bool disabled) {
    if (h) h->SetDisabled(disabled);
}

// The fallback passed by a caller repeats the setting's initial value, such as 2000 for SignalLen;
// if one is changed, the other has to follow.
int Int(const TIntEditApplHandler* h, int fallback) { return ValueOr(h, fallback); }
double Real(const TDoubleEditApplHandler* h, double fallback) { return ValueOr(h, fallback); }

// Both bounds count as inside. The ranges tested with it rest on the numeric order of the
// operation codes, so moving a code changes which controls and workers apply to it.
bool InRange(int op, int lo, int hi) { return op >= lo && op <= hi; }

// ---- the recalculation after a setting changed ----
void MarkForRecalculation(TAnalysisTier& st, int n) {
    // Creation runs the category handlers once for each function and so arrives here too; nothing
    // may be computed before the settings and hooks are in place.
    if (MathSt(st).Creating) return;
    const int sn = SignalOf(n);
    TStatusSignalov& ss = st.Signal.SignalStatus;
    // A signal that is switched off or absent keeps its status, so an absent result is not passed
    // off as one that merely needs refreshing.
    if (st.Signal.SignalSources.GetEnablity(sn) && ss.GetSigStatus(sn) != ssIsAbsent) ss.SetSigStatus(sn, ssMustRecalc);
    // A setup replay sets many settings in a row: the next acquisition computes the result once.
    if (Replaying(st)) return;
    SostaritjIliOtklFuncSpectrGdeNado(st.Signal);
    ReCalculateFuncAndSpectrGdeNado(st.Signal);
}

// ---- operands and results ----
}  // namespace

// Describes a signal as worker input: its points, scales, units and time axis. The spans point
// either straight into the signal or into the shared buffer of the given slot, so the operand
// holds until that buffer is filled again or the signal's points are replaced. Operands used
// together need different slots.
TMathOperand MathOperandOfSignal(TAnalysisTier& st, int sn, size_t slot, int resultSn) {
    const TSignalObj& o = st.Signal.YT(sn);
    // A negative point count becomes an empty operand; cast directly to size_t it would turn into
    // a huge length.
    const auto n = static_cast<size_t>(std::max(o.KolPointsAbs(), 0));
    const bool complex = o.IsComplexSpectrum();
    TMathOperand a;
    // The stored points are read in place only for an unsegmented signal whose vertical scale is
    // tvsVAW or suppressed. A function that is its own operand needs a copy as well: the worker
    // writes into the same array, and with F1 = F1 + Ch1 it could read points it had already
    // replaced.
    const bool direct = !o.SegmentedSignal() && sn != resultSn &&
                        (o.TDRTDT_Vert_Scale() == tvsVAW || o.TDRTDT_SuppressionVerticalScale());
    if (direct) {
        a.Re = std::span<const double>(o.ReVAW()).first(n);
        if (complex) a.Im = std::span<const double>(o.ImVAW()).first(n);
    } else {
        // The buffers belong to the math state and keep their capacity between calls, so repeated
        // calculations allocate again only when a longer signal arrives.
        std::vector<double>& re = MathSt(st).OperandRe.at(slot);
        re.resize(n);
        for (size_t i = 0; i < n; ++i) re[i] = o.GetReAbs(static_cast<int32_t>(i));
        a.Re = re;
        // For a real signal Im stays an empty span, here as in the direct case.
        if (complex) {
            std::vector<double>& im = MathSt(st).OperandIm.at(slot);
            im.resize(n);
            for (size_t i = 0; i < n; ++i) im[i] = o.GetImAbs(static_cast<int32_t>(i));
            a.Im = im;
        }
    }
    a.VoltNaDelenie = o.VoltNaDelenieAbs();
    a.Middle = o.Middle_Y_Value();
    a.Unit = o.OsnEdinicaYAbs();
    a.UnitX = o.Dimens_X_Auxiliary();
    a.Dt = o.ArgNaTchkMain();
    a.SecToAux = o.KSecToAux();
    a.FirstTime = o.FactFirstPointTime();
    a.LeftTime = o.Time_LeftScreen_Main();
    return a;
}

namespace {

TMathOperand OperandOf(TAnalysisTier& st, int sn, size_t slot, int resultSn) {
    return MathOperandOfSignal(st, sn, slot, resultSn);
}

// The spans cover the signal's arrays and not just its present points, because the worker decides
// the new length. It reports that length in KolPoints, which StoreResult then sets on the signal.
TMathResult ResultOf(TSignalObj& r) { return TMathResult(std::span<double>(r.ReVAW()), std::span<double>(r.ImVAW())); }

// The worker's result into the function's signal: labels and scales of A, then what the worker set.
void StoreResult(TAnalysisTier& st, int n, TSignalObj& res, const TSignalObj& A, const TMathResult& R) {
    // The labels are copied first so that the unit, time axis and scale set below win over those
    // of A. A function that is its own operand already carries them.
    if (&res != &A) CopySignalEtiketka(res, A);
    res.SetTDRTDT_SuppressionVerticalScale(true);
    res.SetKolPointsAbs(R.KolPoints);
    if (R.Complex) {
        res.SetSpectrum(true);
        res.SetSpectrFormat(sfComplex);
    } else if (res.IsComplexSpectrum()) {
        // A complex format may remain from the labels of A or from an earlier operation; a real
        // result has to give it up.
        res.SetSpectrFormat(sfRe);
    }
    res.Set_Non_TDR_OsnEdinicaY(R.Unit);
    if (R.UnitX != res.Dimens_X_Auxiliary()) res.SetDimens_X_Auxiliary(R.UnitX);
    res.SetArgNaTchkMain(R.Dt);
    res.SetFactFirstPointTime(R.FirstTime);
    res.SetVoltNaDelenieAbs(R.VoltNaDelenie);
    res.SetMiddle_Y_Value(R.Middle);
    // The function's own scale settings are told the centre and scale per division too; the result
    // signal alone is not enough for them.
    ApplyFunctionScale(st, n, R.Middle, R.VoltNaDelenie);
}

// ---- the workers by operand count ----
bool CalcTwoOperandFunction(TAnalysisTier& st, int n, int op) {
    TMathFunctionHandlers& h = FH(st, n);
    const int s1 = ValueOr(h.Source[0], Ch1), s2 = ValueOr(h.Source[1], snCh2);
    // The first operand has to be a signal, because its labels and point data shape the result.
    // The second may be the constant, which has no points and goes to a worker of its own.
    if (!IsYTSignal(s1) || !(IsYTSignal(s2) || s2 == snConst)) return false;
    const int sn = SignalOf(n);
    TSignalObj& res = st.Signal.YT(sn);
    const TSignalObj& A = st.Signal.YT(s1);
    res.SetTDRTDT_SuppressionVerticalScale(true);
    if (op == t2oCorrelat || op == t2oConv) {
        CopySignalEtiketka(res, A);
        return false;
    }
    if (op > t2oRtOfSum2) return false;  // "Empty 2" gives no result
    const TMathOperand a = OperandOf(st, s1, 0, sn);
    TMathResult R = ResultOf(res);
    bool ok;
    if (s2 == snConst) {
        ok = CalcConstantArithmetic(a, Real(h.Const, 0.4), R, static_cast<TOperations>(op));
    } else {
        // Slot 1 keeps this operand's buffer apart from that of the first, which is still in use.
        // Both operands may even be the same signal.
        const TMathOperand b = OperandOf(st, s2, 1, sn);
        ok = CalcTwoOperandArithmetic(a, b, R, static_cast<TOperations>(op));
    }
    // On failure the labels and scales stay as they were, and CalculateFunction marks the signal
    // as absent.
    if (ok) StoreResult(st, n, res, A, R);
    return ok;
}

// Hands up to four sources to the bit worker as an array of pointers, in which null stands for a
// source that takes no part. With Ch1 and Ch2 chosen and the last two on Don't Care, the worker
// gets two operands and two nulls. Source 1 is required because the result takes its labels.
bool CalcFourOperandFunction(TAnalysisTier& st, int n, int op) {
    if (!InRange(op, t4oAND, t4oNXOR)) return false;
    TMathFunctionHandlers& h = FH(st, n);
    const int sn = SignalOf(n);
    std::array<TMathOperand, 4> ops;
    std::array<const TMathOperand*, 4> present{};
    std::array<double, 4> thresholds{};
    const int s1 = ValueOr(h.Source[0], Ch1);
    if (!IsYTSignal(s1)) return false;
    for (size_t k = 0; k < 4; ++k) {
        const int s = k == 0 ? s1 : ValueOr(h.Source[k], snNone);
        thresholds[k] = Real(h.Thresh[k], 0.05);
        if (!IsYTSignal(s)) continue;  // "Don't Care"
        // Each source fills the slot of its own index. The pointers stored next refer into ops, so
        // that array must stay in place until the worker has returned.
        ops[k] = OperandOf(st, s, k, sn);
        present[k] = &ops[k];
    }
    TSignalObj& res = st.Signal.YT(sn);
    TMathResult R = ResultOf(res);
    // Bit 0 stands for source 1 and bit 3 for source 4, so Src2 checked alone gives 2.
    const auto invert = static_cast<unsigned>(ValueOr(h.SorceInvert, uint64_t{0}));
    if (!CalcBitOperation(present, thresholds, invert, R, static_cast<TOperations>(op))) return false;
    StoreResult(st, n, res, st.Signal.YT(s1), R);
    return true;
}

// The sources are, in this order, the data, the reference sine and its delayed copy. Swapping the
// last two would change the sign of the phase between them.
bool CalcThreeOperandFunction(TAnalysisTier& st, int n, int op) {
    if (op != t3o_LowJitter) return false;
    TMathFunctionHandlers& h = FH(st, n);
    const int s1 = ValueOr(h.Source[0], Ch1), s2 = ValueOr(h.Source[1], snCh3), s3 = ValueOr(h.Source[2], snCh4);
    // The low-jitter calculation takes the channels and functions, source numbers 0..7. The source
    // lists offer memories as well, so such a choice has to be turned down here.
    for (int s : {s1, s2, s3})
        if (s < Ch1 || s > snF4) return false;
    return CalcLowJitter(st, s1, s2, s3, n, st.Signal.YT(SignalOf(n)));
}

// Works on the signals themselves instead of going through an operand and StoreResult: it computes
// the complex spectrum, applies suppression and conversion, then sets the format that shows the
// chosen component. Labels, format and scale are therefore set along the way, and both ways out
// refresh the FFT hint.
bool FftOperation(TAnalysisTier& st, int n, int op, const TSignalObj& A, TSignalObj& res) {
    TMathFunctionHandlers& h = FH(st, n);
    const int32_t count = A.KolPointsAbs();
    // A spectrum cannot be computed across missing points. The result then gets the operand's
    // length with its points marked as missing, and the flag makes the hint appear if an FFT
    // function is switched on.
    if (!A.AllapointsPresent()) {
        if (&res != &A) CopySignalEtiketka(res, A);
        res.SetKolPointsAbs(count);
        std::fill_n(res.ReVAW().begin(), count, NoPointValue);
        MathSt(st).FftPointsMissing = true;
        UpdateFftHint(st);
        return false;
    }
    CalcSignalSpectrum(res, A, ValueOr(h.Window, 0));
    const auto suppress = static_cast<unsigned>(ValueOr(h.Suppress, uint64_t{0}));
    // The count is taken after the transform, since that decides how many points the result has;
    // the operand's count may not be used here.
    const auto m = static_cast<size_t>(res.KolPointsAbs());
    // A complex FFT with no suppression button checked is finished at this stage and skips the
    // pass.
    if (op != t1oFftCompl || suppress != 0) {
        const std::span<double> re = std::span<double>(res.ReVAW()).first(m),
                                im = std::span<double>(res.ImVAW()).first(m);
        // The largest modulus is worked out as an argument, before the call starts, so it belongs
        // to the spectrum as it was before suppression changes it.
        SpectrumPostProcess(re, im, static_cast<TOperations>(op), suppress, Real(h.SupprLevel, -50),
                            MaxModulOfSpectrum(re, im));
    }
    // The complex FFT falls to the default and keeps the format that the transform has set.
    switch (op) {
        case t1oFftMagn: res.SetSpectrFormat(sfModul); break;
        case t1oFftPhase: res.SetSpectrFormat(sfPhase); break;
        case t1oFftReal: res.SetSpectrFormat(sfRe); break;
        case t1oFftIm: res.SetSpectrFormat(sfIm); break;
        default: break;
    }
    // The phase needs its own unit in place of the operand's. At 45 degrees per division a full
    // circle of 360 degrees takes eight divisions.
    if (op == t1oFftPhase) {
        res.Set_Non_TDR_OsnEdinicaY("Degrees");
        res.SetVoltNaDelenieAbs(45);
    }
    // The post-processing above may have altered the points, so the stored maximum is worked out
    // again from the final ones.
    res.CalcMaxOfModul();
    // With the flag cleared, the update that follows takes a hint shown earlier off the screen.
    MathSt(st).FftPointsMissing = false;
    UpdateFftHint(st);
    ApplyFunctionScale(st, n, res.Middle_Y_Value(), res.VoltNaDelenieAbs());
    return true;
}

// Uses the measurement engine on the operand: levels, then top and base, then thresholds, then the
// table of edges, from which the trend is filled. The order is fixed, because edges are found
// where the signal crosses the thresholds and the thresholds lie between base and top.
bool TrendOperation(TAnalysisTier& st, int n, int s1, TSignalObj& res) {
    const TSignalObj& A = st.Signal.YT(s1);
    // The measurement engine's levels of the operand: without its settings there are none to find.
    if (!st.Analysis.Meas.H.Src.at(static_cast<size_t>(s1)).Method) return false;
    // A trend has the unit of the measured quantity, such as time for a period, and not that of
    // the operand. The copied labels would overwrite it, so it is saved and put back.
    const std::string unit = res.Get_Non_TDR_OsnEdinicaY();
    CopySignalEtiketka(res, A);
    res.Set_Non_TDR_OsnEdinicaY(unit);
    if (CheckLevelsFound(st, s1)) return false;  // true: no levels in the operand
    CountGlobalTopBase(st, s1);
    CountThresholds(st, s1);
    BuildEdgeTable(st, s1);
    return FillTrendFunction(st, n, s1, static_cast<TTrend>(ValueOr(FH(st, n).TrendMeas, n)));
}

// Adds one value to the history per call. It looks for the measurement slot whose row name equals
// the remembered name, so the choice does not depend on the slot's number. When no slot matches,
// or no name is remembered, there is no result and the function becomes absent.
bool HisticonOperation(TAnalysisTier& st, int n, TSignalObj& res) {
    TMathFunctionState& f = MathFS(st, n);
    const TMeasState& m = st.Analysis.Meas;
    for (size_t k = 0; k < m.Slots.size(); ++k) {
        if (!m.Slots[k] || f.HisticonParamName.empty()) continue;
        if (MeasParamRowName(st, static_cast<int>(k)) != f.HisticonParamName) continue;
        const double v = m.Slots[k]->Resultat();
        // A measurement without a valid value adds no point, so a gap in the results does not
        // enter the history as a number.
        if (!std::isfinite(v) || v == NoPointValue) return false;
        static const int kFactors[] = {1, 2, 5, 10};
        // The clamp keeps the index within the four factors. Item 2, hs5Sigm, selects 5.
        const int scale = std::clamp(ValueOr(f.H.HistScale, 0), 0, 3);
        f.Histicon.AddPointToFunction(res, m.Slots[k]->Razmernostj(), kFactors[scale], v);
        return true;
    }
    return false;
}

// Returns an empty text when the operand suits the operation. The inverse FFT needs a complex
// spectrum, and the other operations need a signal that is not one.
std::string ArgumentError(TAnalysisTier& st, int op, const TSignalObj& A, int s1) {
    if (A.IsComplexSpectrum() && op != t1oIFFT)
        return FormatTextWithString(SignalText(&st.Env(), "FuncErr1"), OperationDisplayName(st, op));
    // This message names both the operation and the operand, so it is formatted twice: the inner
    // call fills in the operation, the outer one the signal.
    if (!A.IsComplexSpectrum() && op == t1oIFFT)
        return FormatTextWithString(
            FormatTextWithString(SignalText(&st.Env(), "FuncErr2"), OperationDisplayName(st, op)),
            st.Signal.SignalNames.at(static_cast<size_t>(s1)));
    return {};
}

// Checks the operand once for the whole group, then branches by operation. Point workers go
// through the run helper, which prepares the operand and stores the result; FFT, trend, histicon
// and other operations that need whole signals are called directly and set labels and scales on
// their own.
bool CalcOneOperandFunction(TAnalysisTier& st, int n, int op) {
    if (!InRange(op, t1oAbs, t1oAdditionLowJit)) return false;
    TMathFunctionState& f = MathFS(st, n);
    TMathFunctionHandlers& h = f.H;
    const int s1 = ValueOr(h.Source[0], Ch1);
    if (!IsYTSignal(s1)) return false;
    const int sn = SignalOf(n);
    const TSignalObj& A = st.Signal.YT(s1);
    TSignalObj& res = st.Signal.YT(sn);

    const std::string error = ArgumentError(st, op, A, s1);
    // The calculation is repeated for new data, so the message is shown when it changes and not on
    // each pass. A valid operand resets the stored text to empty, and the same mistake made later
    // is reported again.
    if (error != f.LastArgumentError) {
        f.LastArgumentError = error;
        if (!error.empty()) ShowErrorMessage(st.Signal, error);
    }
    if (!error.empty()) return false;
    // Trend and histicon are left out because they have units of their own. TrendOperation saves
    // the unit found in the result, and setting the operand's unit here would make it save the
    // wrong one.
    if (op != t1oTrend && op != t1oHisticon) {
        res.SetTDRTDT_SuppressionVerticalScale(true);
        res.Set_Non_TDR_OsnEdinicaY(A.OsnEdinicaYAbs());
    }
    // Takes any callable with the operand and the result as parameters. A result is stored only if
    // the worker returns true, so a worker can refuse its input by returning false.
    auto run = [&](auto worker) {
        const TMathOperand a = OperandOf(st, s1, 0, sn);
        TMathResult R = ResultOf(res);
        if (!worker(a, R)) return false;
        StoreResult(st, n, res, A, R);
        return true;
    };
    const auto o = static_cast<TOperations>(op);
    switch (o) {
        case t1oAbs:
        case t1oInvert:
        case t1oArg_1:
        case t1oCube:
        case t1oSquare:
        case t1oSqRt:
            return run([&](const TMathOperand& a, TMathResult& R) { return DoOneArgSimpleOp(a, R, o, 0, 1); });
        case t1oRescale:
            // The last two arguments are the offset and the factor. The simple operations above
            // pass 0 and 1 in their place.
            return run([&](const TMathOperand& a, TMathResult& R) {
                return DoOneArgSimpleOp(a, R, o, Real(h.ResOffset, 0), Real(h.ResMult, 1));
            });
        case t1oPower:
            // The exponent travels in the argument that carries the factor for Rescale.
            return run([&](const TMathOperand& a, TMathResult& R) {
                return DoOneArgSimpleOp(a, R, o, 0, Real(h.PowerExp, 0));
            });
        case t1oCeil:
        case t1oFix:
        case t1oFloor:
        case t1oRound:
            return run(
                [&](const TMathOperand& a, TMathResult& R) { return DoRoundingOp(a, R, o, Real(h.RoundTo, 0.01)); });
        case t1oDiff:
        case t1oIntegr: return run([&](const TMathOperand& a, TMathResult& R) { return DoDiffItegral(a, R, o); });
        case t1oExp:
        case t1oExp10:
        case t1oExpA:
        case t1oLn:
        case t1oLg:
        case t1oLogA:
            // The base is passed for the whole group, but its control is enabled just for ExpA and
            // LogA, which work with a chosen base.
            return run([&](const TMathOperand& a, TMathResult& R) { return DoExpLog(a, R, o, Real(h.LogBase, 2)); });
        case t1oFftCompl:
        case t1oFftMagn:
        case t1oFftPhase:
        case t1oFftReal:
        case t1oFftIm: return FftOperation(st, n, op, A, res);
        case t1oIFFT:
            // StoreResult is bypassed here, so the centre and scale found by the inverse transform
            // are passed on to the function's scale settings by hand.
            if (!InverseFFTSignal(A, res)) return false;
            ApplyFunctionScale(st, n, res.Middle_Y_Value(), res.VoltNaDelenieAbs());
            return true;
        case t1oNOT:
            // NOT has a single operand and uses the threshold of source 1, the one left enabled
            // for it by the parameter rules.
            return run([&](const TMathOperand& a, TMathResult& R) { return DoNotOp(a, R, Real(h.Thresh[0], 0.05)); });
        case t1oLinInterp:
            return run(
                [&](const TMathOperand& a, TMathResult& R) { return InterpolateLinear(a, R, Int(h.SignalLen, 2000)); });
        case t1oSinXInterp:
            return run(
                [&](const TMathOperand& a, TMathResult& R) { return InterpolateSinX(a, R, Int(h.SignalLen, 2000)); });
        case t1oTrend: return TrendOperation(st, n, s1, res);
        case t1oSmooth:
            // The setting k stands for a window of 2k + 3 points, which is odd and so has a centre
            // point: the initial 2 gives 7, and the largest value 24 gives 51.
            return run(
                [&](const TMathOperand& a, TMathResult& R) { return SmoothSignal(a, R, 2 * Int(h.SmoothLen, 2) + 3); });
        case t1oADC_BranchDefect: return CalcBranchDefect(st, A, res, n);
        case t1oAutocorrTempHistogram: return DevelopSignal(st, s1, A, res);
        case t1oHisticon: return HisticonOperation(st, n, res);
        case t1oTrack:
        case t1oAdditionLowJit: CopySignalEtiketka(res, A); return false;
        case t1oAdditionNorm:
            // Only F1 and F2 carry a TDR/TDT correction.
            {
                // The calculation is supplied from elsewhere through a hook. While the hook is not
                // set, the operation gives no result.
                const auto& normalize = st.Analysis.Meas.Hooks.CalcNormalizedTdrSignal;
                return n <= 1 && normalize && normalize(n);
            }
        default:
            // The trigonometric operations are recognised by range and not by labels, so their
            // codes must stay together between t1oSin and t1oCotanH.
            if (op >= t1oSin && op <= t1oCotanH)
                return run([&](const TMathOperand& a, TMathResult& R) {
                    return DoTrigonometricOp(a, R, o, Real(h.YScaleRad, 1));
                });
            // The filters (54..57) have no worker: they give no result.
            return false;
    }
}

// ---- the enablement rules ----
void ApplyConstRule(TAnalysisTier& st, int n) {
    TMathFunctionHandlers& h = FH(st, n);
    // The constant can be edited while the second source is enabled and set to Constant. A source
    // disabled by a one-operand operation may still hold that value, hence the test of both.
    MathDisable(h.Const, !(h.Source[1] && !h.Source[1]->Disabled() && h.Source[1]->GetValueForProgram() == snConst));
}

// Looks after thresholds 3 and 4 and the matching invert buttons; the first two thresholds depend
// on the operation alone and are set in ApplyParameterRules. With a bit operation, source 3 on a
// channel and source 4 on Don't Care, threshold 4 is disabled and the button mask is 1 << 3 = 8.
void ApplyThresholdRule(TAnalysisTier& st, int n) {
    TMathFunctionHandlers& h = FH(st, n);
    const int op = GetFunctionOperation(st, n);
    const bool bit = InRange(op, t4oAND, t4oNXOR);
    uint64_t disabledInvert = 0;
    for (size_t k = 2; k < 4; ++k) {
        const bool off = !bit || ValueOr(h.Source[k], snNone) == snNone;
        MathDisable(h.Thresh[k], off);
        if (off) disabledInvert |= uint64_t{1} << k;
    }
    if (h.SorceInvert) h.SorceInvert->SetDisableBtns(disabledInvert);
}

// Tells what the category and its list ask for, while GetFunctionOperation reads the code already
// stored. WriteOperation brings the second in line with the first.
int CurrentOperation(TAnalysisTier& st, int n) {
    TMathFunctionHandlers& h = FH(st, n);
    const int code = GetFunctionCategory(st, n);
    // Formula has no operation list, so it has to be dealt with before the list is looked up by
    // category code.
    if (code == mcFormula) return tFormulaEditor;
    return OperationOfCategoryItem(code, ValueOr(h.OpList.at(static_cast<size_t>(code)), 0));
}

// Writes the code only if it differs, so an unchanged operation does not set off the handling of a
// change.
void WriteOperation(TAnalysisTier& st, int n, int op) {
    TMathFunctionHandlers& h = FH(st, n);
    if (h.Operation && h.Operation->GetValueForProgram() != op) h.Operation->ChangeValueFromProgram(op);
}

// Works out the enabled state of the parameters from the stored operation code, so a new code must
// be written before this is called. It sets every state afresh instead of adjusting the previous
// one, and can be repeated at any time.
void ApplyParameterRules(TAnalysisTier& st, int n) {
    TMathFunctionHandlers& h = FH(st, n);
    const int op = GetFunctionOperation(st, n);
    const int count = OperandCountOfOperation(op);
    const bool spec = h.SpecOperat && h.SpecOperat->GetValueForProgram();
    // The special mode locks the second source even though its operation may take two operands.
    MathDisable(h.Source[1], count < 2 || spec);
    MathDisable(h.Source[2], count < 3);
    MathDisable(h.Source[3], count < 4);
    MathDisable(h.RoundTo, !InRange(op, t1oCeil, t1oRound));
    MathDisable(h.ResMult, op != t1oRescale);
    MathDisable(h.ResOffset, op != t1oRescale);
    MathDisable(h.LogBase, op != t1oExpA && op != t1oLogA);
    MathDisable(h.PowerExp, op != t1oPower);
    MathDisable(h.YScaleRad, !InRange(op, t1oSin, t1oCotanH));
    const bool fft = op == t1oFftCompl || op == t1oFftMagn || op == t1oFftPhase;
    MathDisable(h.Window, !fft);
    MathDisable(h.Suppress, !fft);
    const bool bit = InRange(op, t4oAND, t4oNXOR);
    MathDisable(h.Thresh[0], !(bit || op == t1oNOT));
    MathDisable(h.Thresh[1], !bit);
    MathDisable(h.SorceInvert, !bit);
    MathDisable(h.SmoothLen, op != t1oSmooth);
    MathDisable(h.SignalLen, op != t1oLinInterp && op != t1oSinXInterp);
    MathDisable(h.TrendMeas, op != t1oTrend);
    MathDisable(h.MeasParams, op != t1oHisticon);
    MathDisable(h.HistScale, op != t1oHisticon);
    // Suppression buttons: bit 0 DC, bit 1 Phase.
    uint64_t suppressOff = 0;
    // The value 2 is bit 1 and removes Phase for the complex and magnitude FFT; the value 1 is bit
    // 0 and removes DC for the phase FFT.
    if (op == t1oFftCompl || op == t1oFftMagn) suppressOff = 2;
    if (op == t1oFftPhase) suppressOff = 1;
    if (h.Suppress) h.Suppress->SetDisableBtns(suppressOff);
    const bool phaseChecked = (ValueOr(h.Suppress, uint64_t{0}) & 2) != 0;
    // The level counts when the Phase button is both available and checked. By the mask above that
    // comes down to the phase FFT with Phase checked.
    MathDisable(h.SupprLevel, !(fft && !(suppressOff & 2) && phaseChecked));
    // These two come last: the constant's rule reads whether the second source was disabled above.
    ApplyThresholdRule(st, n);
    ApplyConstRule(st, n);
}

// Brings the source list, the Visible box, the scale controls and the calculation in line with the
// On box. A disabled On counts as off whatever value it holds, so locking the box is enough to
// stop the function.
void OnOffAction(TAnalysisTier& st, int n) {
    TMathFunctionHandlers& h = FH(st, n);
    bool v = h.On && h.On->GetValueForProgram() && !h.On->Disabled();
    // The special mode locks the On box, which the line above reads as off; for the second
    // function the mode itself switches it on.
    if (n == 1 && h.SpecOperat && h.SpecOperat->GetValueForProgram()) v = true;
    const int sn = SignalOf(n);
    // Only a real change goes to the source list (its listeners rearrange the screens).
    if (st.Signal.SignalSources.GetEnablity(sn) != v) st.Signal.SignalSources.SetEnablity(sn, v);
    // Switching a function on also shows it; otherwise it would be calculated with nothing to see.
    if (v && h.Visible && !h.Visible->GetValueForProgram()) h.Visible->ChangeValueFromProgram(true);
    MathDisable(h.Visible, !v || (h.On && h.On->Disabled()));
    // The histicon begins a new history here, so values gathered before the switch are not mixed
    // with later ones.
    if (GetFunctionOperation(st, n) == t1oHisticon) MathFS(st, n).Histicon.StartNewHisticon();
    NewStatOfFunction(st, n);
    UpdateFunctionScaleControls(st, sn);
    // During creation the controls are set up, but neither a calculation nor a change of the
    // screens may start.
    if (MathSt(st).Creating) return;
    if (v) {
        MarkForRecalculation(st, n);
    } else {
        SostaritjIliOtklFuncSpectrGdeNado(st.Signal);
    }
}

// Follows a new choice in an operation list. Here list is the category code, and changed is the
// control that moved, or null when CategoryChanged calls; null suppresses the settings hint and
// the picking of a histicon measurement. The code is written before the rules run, because they
// read it.
void OperationChanged(TAnalysisTier& st, int n, int list, TAppleHandler* changed) {
    TMathFunctionState& f = MathFS(st, n);
    TMathFunctionHandlers& h = f.H;
    const int op = CurrentOperation(st, n);
    WriteOperation(st, n, op);
    ApplyMathEnablementRules(st);
    // Choosing low jitter starts a fresh capture of the phase offset, and puts the data on channel
    // 1, the reference on 3 and the delayed reference on 4.
    if (op == t3o_LowJitter) {
        MathSt(st).LowJitter.PhaseOffset = kLowJitterOffsetUnset;
        const int srcs[] = {Ch1, snCh3, snCh4};
        for (size_t k = 0; k < 3; ++k)
            if (h.Source[k]) h.Source[k]->ChangeValueFromProgram(srcs[k]);
    }
    // The hint appears when the choice was made with the switcher, and not for a change made by
    // the program.
    if (list == mcDebug && op == t1oADC_BranchDefect && changed &&
        changed->GetWhoChangedVariableWithoutAssert() == wcvFromSwitcherA)
        ShowBranchDefectSettingsHint(st);
    if (op == t1oHisticon && changed) {
        const TWhoChangedVariable who = changed->GetWhoChangedVariableWithoutAssert();
        // The measurement shown in the list is taken over for a choice from the switcher or GPIB,
        // or when no name is remembered yet. In other cases the remembered name stays, so a change
        // made by the program does not replace it.
        if ((who == wcvFromSwitcherA || who == wcvFromGPIBA || f.HisticonParamName.empty()) && h.MeasParams)
            f.HisticonParamName = h.MeasParams->GetCurrentString();
    }
    MarkForRecalculation(st, n);
}

// Switches a function to the operation list of its category. The code is written first, then the
// lists are enabled, and the remaining work goes to OperationChanged. Formula has no list and goes
// straight to the rules and the recalculation.
void CategoryChanged(TAnalysisTier& st, int n) {
    TMathFunctionState& f = MathFS(st, n);
    TMathFunctionHandlers& h = f.H;
    const int code = GetFunctionCategory(st, n);
    WriteOperation(st, n, CurrentOperation(st, n));
    // For bit operations the second source must be a signal, so Constant is disabled there as
    // well; the other categories leave it open.
    if (h.Source[1]) h.Source[1]->SetIndividualDisableBtns(code == mcBitOp ? kBit12to16 : kSource2Disabled);
    // Just the list of the current category stays enabled. Formula matches no index, so it
    // disables all the lists.
    for (int k = 0; k < kOperationListCount; ++k) MathDisable(h.OpList.at(static_cast<size_t>(k)), k != code);
    MathDisable(h.Formula, code != mcFormula);
    if (code == mcFormula) {
        ApplyMathEnablementRules(st);
        MarkForRecalculation(st, n);
    } else {
        // The null tells OperationChanged that no list control was moved.
        OperationChanged(st, n, code, nullptr);
    }
    // A replay skips this, so a formula being restored is not lost while the category still has
    // another value.
    if (!Replaying(st) && code != mcFormula) ClearFunctionFormula(st, n, false);
    // A function entering the Formula category without a formula asks for one at once.
    if (!Replaying(st) && !MathSt(st).Creating && code == mcFormula && f.FormulaText.empty() &&
        st.Analysis.Meas.Hooks.OpenFormulaEditor) {
        st.Analysis.Meas.Hooks.OpenFormulaEditor(n);
        // The On box of a Formula function depends on whether a formula exists, so the rules are
        // applied again after the editor was opened.
        ApplyMathEnablementRules(st);
    }
}

// Here k counts from zero. The second source is the one that can be the constant, and the third
// and fourth are those whose thresholds switch off with Don't Care, so other rules need not run.
void SourceChanged(TAnalysisTier& st, int n, int k) {
    TMathFunctionHandlers& h = FH(st, n);
    if (k == 1) ApplyConstRule(st, n);
    if (k >= 2) ApplyThresholdRule(st, n);
    UpdateFunctionOperandUnits(st);
    NewStatOfFunction(st, n);
    (void)h;
    MarkForRecalculation(st, n);
}

void SpecOperatChanged(TAnalysisTier& st, int n) {
    TMathFunctionState& f = MathFS(st, n);
    TMathFunctionHandlers& h = f.H;
    const bool on = h.SpecOperat->GetValueForProgram();
    // SpecOperatBefore was noted by the handler that runs before the change. Writing the same
    // value again ends here and does not reset the category or the On box.
    if (on == f.SpecOperatBefore) return;
    if (h.On) {
        // Entering the mode switches the function on and locks the box; leaving it switches the
        // function off and unlocks it.
        h.On->ChangeValueFromProgram(on);
        h.On->SetDisabled(on);
    }
    if (h.Visible) h.Visible->ChangeValueFromProgram(true);
    if (h.Category) {
        // Set in both directions, so the function is in Arithmetic during the mode and also after
        // it.
        h.Category->ChangeValueFromProgram(mcArithm);
        h.Category->SetDisabled(on);
    }
    MathDisable(h.OpList[mcArithm], on);
    MathDisable(h.Source[0], on);
    MathDisable(h.Source[1], on);
    if (on) {
        MathDisable(h.Visible, true);
    } else {
        // The name in the chosen language, as the signal names are built.
        st.Signal.YT(SignalOf(n))
            .SetSignalFullName(FormatTextWithInt(SignalText(&st.Env(), "Function") + " %d", n + 1));
    }
    // The shared rules run last, with the new value of the mode, and work out the remaining states
    // from it.
    ApplyMathEnablementRules(st);
}

// ---- creating the settings ----
void CreateFunctionCommands(TAnalysisTier& st, int n) {
    TRootTreeSpider& root = st.Root();
    // The handlers keep this pointer and copies of n and sn after the function has returned, so
    // the tier must outlive the settings, and the locals must not be captured by reference.
    TAnalysisTier* p = &st;
    TMathFunctionHandlers& h = FH(st, n);
    const std::string pre = Prefix(n);
    const int sn = SignalOf(n);
    const uint64_t bits = SignalColorBits(sn, true, false);
    // Shared by the parameters that change the computed values but no other control. Settings that
    // also enable something or restart a history have handlers of their own.
    auto recalc = [p, n](TAppleHandler*) { MarkForRecalculation(*p, n); };

    h.Select =
        root.AddSourceButtonCommand("SHADOW:Select:Func" + std::to_string(n + 1), n == 1, nullptr, nullptr, bits);
    h.On = root.AddOnOffCommand(pre + "On", false, nullptr, [p, n](TAppleHandler*) { OnOffAction(*p, n); });
    h.Visible = root.AddOnOffCommand(pre + "Visible", false, nullptr, [p, sn](TAppleHandler* c) {
        TSignalSources& sources = p->Signal.SignalSources;
        sources.SetHidden(sn, !static_cast<TOnOffAppleHandler*>(c)->GetValueForProgram());
        double format = -1;
        // Showing or hiding a signal rearranges the screens only when Displ:Format is 0, the
        // automatic format. In other formats the layout stays and a repaint is enough.
        if (SettingNumber(&p->Env(), "Displ:Format", format) && format == 0)
            CallHook(sources.Hooks.ApplyAutoScreenFormat, sn);
        SetMustRepaintEverywhere(p->Signal, sn);
    });
    h.Category =
        root.AddRadioSwCommand(pre + "Category", {.AfterChange = [p, n](TAppleHandler*) { CategoryChanged(*p, n); },
                                                  .ItemMnemonics = "Arithm,Algebra,Trigonom,FFT,BitOp,Misc,Formula"});
    for (int k = 0; k < kOperationListCount; ++k) {
        TRadioSwSpec spec{.AfterChange = [p, n, k](TAppleHandler* c) { OperationChanged(*p, n, k, c); },
                          .ItemMnemonics = kListItems[k]};
        h.OpList.at(static_cast<size_t>(k)) =
            k == mcDebug ? root.AddRadioSwHandler(pre + kListNames[k], "DebugFunc", std::move(spec))
                         : root.AddRadioSwCommand(pre + kListNames[k], std::move(spec));
    }
    h.Operation = root.AddIntNewEditSwCommand("SHADOW:" + pre + "Meas:Operation",
                                              {.AfterChange =
                                                   [p, n](TAppleHandler*) {
                                                       // A code written straight to this setting does not
                                                       // pass through OperationChanged, so the handler
                                                       // itself restarts the histicon or the phase capture,
                                                       // applies the rules and asks for a recalculation. It
                                                       // leaves the sources as they are.
                                                       const int op = GetFunctionOperation(*p, n);
                                                       if (op == t1oHisticon) MathFS(*p, n).Histicon.StartNewHisticon();
                                                       // The debug operations are chosen here only (their list is never
                                                       // the category's): the low-jitter phase offset is to be captured
                                                       // anew.
                                                       if (op == t3o_LowJitter)
                                                           MathSt(*p).LowJitter.PhaseOffset = kLowJitterOffsetUnset;
                                                       ApplyParameterRules(*p, n);
                                                       MarkForRecalculation(*p, n);
                                                   },
                                               .CoarseStep = 1,
                                               .Max = 1000});
    // The special mode exists for the first two functions. For the others the handler stays null,
    // which is why it is tested wherever the loops run over all functions.
    if (n < 2) {
        h.SpecOperat = root.AddOnOffCommand(
            pre + "SpecOperat", false,
            [p, n](TAppleHandler*) {
                // Runs before the new value is stored and keeps the old one for SpecOperatChanged
                // to compare with.
                TMathFunctionState& f = MathFS(*p, n);
                f.SpecOperatBefore = f.H.SpecOperat->GetValueForProgram();
                f.SpecOperatWasNorm = GetFunctionOperation(*p, n) == t1oAdditionNorm;
            },
            [p, n](TAppleHandler*) { SpecOperatChanged(*p, n); });
    }
    // The first source must be a signal, so both Constant and Don't Care are disabled for it.
    // CategoryChanged later swaps the mask of the second source; those of the third and fourth
    // stay, and these two start at Don't Care.
    const uint64_t individual[4] = {kBit12to16, kSource2Disabled, kSource34Disabled, kSource34Disabled};
    const int initial[4] = {Ch1, snCh2, snNone, snNone};
    for (int k = 0; k < 4; ++k)
        h.Source.at(static_cast<size_t>(k)) =
            root.AddSourceListBoxHandler(pre + "Source" + std::to_string(k + 1),
                                         {.InitVal = initial[k],
                                          .DisabledItems = individual[k],
                                          .AfterChange = [p, n, k](TAppleHandler*) { SourceChanged(*p, n, k); },
                                          .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                          .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                          .ItemMnemonics = kMathSourceItems});
    h.Const = root.AddDoubleNewEditSwCommand(pre + "Const", {.AfterChange = recalc,
                                                             .FineStep = 0.001,
                                                             .CoarseStep = 0.1,
                                                             .Max = 1e8,
                                                             .Mid = 0,
                                                             .Min = -1e8,
                                                             .ResultDigits = 6,
                                                             .SourceBits = bits,
                                                             .InitVal = 0.4});
    // The minimum stays above zero because rounding to a multiple of zero has no meaning. The unit
    // given here is just a start: UpdateFunctionOperandUnits replaces it with that of the first
    // source.
    h.RoundTo = root.AddDoubleNewEditSwCommand(pre + "RoundTo", {.AfterChange = recalc,
                                                                 .Atom = 1e-12,
                                                                 .FineStep = 0.01,
                                                                 .FineStepMode = tasmAccurasy,
                                                                 .CoarseStepMode = tasm12510,
                                                                 .Max = 1e8,
                                                                 .Mid = 0.01,
                                                                 .Min = 1e-12,
                                                                 .ResultDigits = 4,
                                                                 .MegaMicro = ammBoth,
                                                                 .Dimension = "V",
                                                                 .SourceBits = bits,
                                                                 .InitVal = 0.01});
    h.ResMult = root.AddDoubleNewEditSwCommand(pre + "ResMult", {.AfterChange = recalc,
                                                                 .Atom = 1e-12,
                                                                 .FineStep = 0.01,
                                                                 .FineStepMode = tasmAccurasy,
                                                                 .CoarseStepMode = tasm12510,
                                                                 .Max = 1e12,
                                                                 .Mid = 1,
                                                                 .Min = 1e-12,
                                                                 .ResultDigits = 6,
                                                                 .MegaMicro = ammBoth,
                                                                 .SourceBits = bits,
                                                                 .InitVal = 1});
    h.ResOffset = root.AddDoubleNewEditSwCommand(pre + "ResOffset", {.AfterChange = recalc,
                                                                     .Atom = 1e-12,
                                                                     .FineStep = 0.01,
                                                                     .FineStepMode = tasmAccurasy,
                                                                     .CoarseStep = 0.1,
                                                                     .Max = 1e12,
                                                                     .Mid = 0,
                                                                     .Min = -1e12,
                                                                     .ResultDigits = 6,
                                                                     .MegaMicro = ammBoth,
                                                                     .SourceBits = bits});
    // The minimum of 1.01 keeps the base away from 1, where ln x / ln a would divide by zero.
    h.LogBase = root.AddDoubleNewEditSwCommand(pre + "LogBase", {.AfterChange = recalc,
                                                                 .FineStep = 0.0001,
                                                                 .CoarseStep = 0.01,
                                                                 .Max = 100,
                                                                 .Mid = 2,
                                                                 .Min = 1.01,
                                                                 .ResultDigits = 6,
                                                                 .SourceBits = bits,
                                                                 .InitVal = 2});
    h.PowerExp = root.AddDoubleNewEditSwCommand(pre + "PowerExp", {.AfterChange = recalc,
                                                                   .FineStep = 0.01,
                                                                   .CoarseStep = 0.05,
                                                                   .Max = 100,
                                                                   .Mid = 0,
                                                                   .Min = -100,
                                                                   .ResultDigits = 6,
                                                                   .SourceBits = bits});
    h.YScaleRad = root.AddDoubleNewEditSwCommand(pre + "YScaleRad", {.AfterChange = recalc,
                                                                     .FineStep = 0.001,
                                                                     .CoarseStep = 0.2,
                                                                     .Max = 100,
                                                                     .Mid = 1,
                                                                     .Min = -100,
                                                                     .ResultDigits = 6,
                                                                     .SourceBits = bits,
                                                                     .InitVal = 1});
    h.Window = root.AddRadioSwCommand(
        pre + "Window",
        {.AfterChange = recalc, .ItemMnemonics = "Rectang,Hamming,Hanning,Flattop,BlackHarr,KaiserBess"});
    h.Suppress = root.AddCheckSwCommand(pre + "Suppress", {.AfterChange =
                                                               [p, n, sn](TAppleHandler*) {
                                                                   // The signal's drawn layer is dropped before the new
                                                                   // calculation. The parameter rules are needed too,
                                                                   // since checking Phase is what enables the
                                                                   // suppression level.
                                                                   CallHook(p->Signal.Hooks.DestroySignalLayer, sn);
                                                                   ApplyParameterRules(*p, n);
                                                                   MarkForRecalculation(*p, n);
                                                               },
                                                           .ItemMnemonics = "DC,Phase"});
    // The level is a negative number of decibels; as an amplitude ratio, -50 dB is about 0.003.
    h.SupprLevel = root.AddDoubleNewEditSwCommand(pre + "SupprLevel", {.AfterChange = recalc,
                                                                       .FineStep = 1,
                                                                       .CoarseStep = 10,
                                                                       .Max = -10,
                                                                       .Mid = -50,
                                                                       .Min = -120,
                                                                       .ResultDigits = 4,
                                                                       .Dimension = "dB",
                                                                       .SourceBits = bits,
                                                                       .InitVal = -50});
    // The settings are named Thresh1 to Thresh4 while the array counts from 0. Their unit follows
    // the matching source once that is a signal.
    for (int k = 0; k < 4; ++k)
        h.Thresh.at(static_cast<size_t>(k)) =
            root.AddDoubleNewEditSwCommand(pre + "Thresh" + std::to_string(k + 1), {.AfterChange = recalc,
                                                                                    .FineStep = 0.001,
                                                                                    .CoarseStep = 0.05,
                                                                                    .Max = 1e8,
                                                                                    .Mid = 0,
                                                                                    .Min = -1e8,
                                                                                    .ResultDigits = 4,
                                                                                    .MegaMicro = ammBoth,
                                                                                    .Dimension = "V",
                                                                                    .SourceBits = bits,
                                                                                    .InitVal = 0.05});
    h.SorceInvert =
        root.AddCheckSwCommand(pre + "SorceInvert", {.AfterChange = recalc, .ItemMnemonics = "Src1,Src2,Src3,Src4"});
    h.SmoothLen = root.AddIntNewEditSwCommand(
        pre + "SmoothLen",
        {.InitVal = 2, .AfterChange = recalc, .FineStep = 1, .CoarseStep = 1, .Max = 24, .Mid = 2, .SourceBits = bits});
    // Shown and typed as the window length 2k + 3.
    h.SmoothLen->SetFuncVarToStr([](TAppleHandler*, double v) { return std::to_string(2 * std::lround(v) + 3); });
    h.SmoothLen->SetFuncStrToVar([](TAppleHandler*, const std::string& text, double& v) {
        int32_t w = 0;
        if (!TryStrToInt32(TrimBlanks(text), w)) return false;
        // Reverses the display: 7 gives (7 - 3) / 2 = 2. An even 8 gives 2.5, rounded down to 2,
        // so the window becomes 7 again.
        v = std::floor((w - 3) / 2.0);
        return true;
    });
    // The number of points that both interpolations are asked to produce.
    h.SignalLen = root.AddIntNewEditSwCommand(pre + "SignalLen", {.InitVal = 2000,
                                                                  .AfterChange = recalc,
                                                                  .FineStep = 1,
                                                                  .CoarseStep = 1,
                                                                  .CoarseStepMode = tasm12510,
                                                                  .Max = 250000,
                                                                  .Mid = 2000,
                                                                  .Min = 50,
                                                                  .SourceBits = bits});
    h.NComponents = root.AddIntNewEditSwCommand(
        pre + "NComponents",
        {.InitVal = 30, .FineStep = 1, .CoarseStep = 1, .Max = 1000, .Mid = 30, .Min = 1, .SourceBits = bits});
    h.NComponents->SetFuncVarToStr([](TAppleHandler*, double v) { return std::to_string(std::lround(v)) + " x 2"; });
    h.NComponents->SetInvisible(true);
    // Starts at the function's own index, so F1 shows Period and F2 Freq without further setting.
    h.TrendMeas = root.AddRadioSwCommand(
        pre + "TrendMeas", {.InitVal = n,
                            .AfterChange =
                                [p, n](TAppleHandler*) {
                                    // The statistics start anew, so that values of two different
                                    // quantities are not mixed.
                                    NewStatOfFunction(*p, n);
                                    MarkForRecalculation(*p, n);
                                },
                            .ItemMnemonics = "Period,Freq,PosWidth,NegWidth,RiseTime,FallTime,PosDuty,NegDuty"});
    // Created without items; RefreshHisticonMeasLists fills the list with the names of the
    // measurements.
    h.MeasParams = root.AddFlyListBoxHandler("NOGPIB:" + pre + "MeasParams", "MathHistSource", 0, nullptr,
                                             [p, n](TAppleHandler* c) {
                                                 TMathFunctionState& f = MathFS(*p, n);
                                                 // The text is kept and not its index, because the
                                                 // list changes with the measurements that are
                                                 // switched on.
                                                 f.HisticonParamName = f.H.MeasParams->GetCurrentString();
                                                 f.Histicon.StartNewHisticon();
                                                 (void)c;
                                             });
    // The factor goes in with each added point, so a new scale needs a new history.
    h.HistScale = root.AddRadioSwCommand(
        pre + "HistScale", {.AfterChange = [p, n](TAppleHandler*) { MathFS(*p, n).Histicon.StartNewHisticon(); },
                            .ItemMnemonics = "hs1Sigma,hs2Sigma,hs5Sigm,hs10Sigm"});
    auto nothing = [](TApplStringHandler*, const std::string&, bool, uint8_t) { return std::string(); };
    h.HistParamSrc = root.AddGpibStringHandler(pre + "HistParamSrc", nothing, 0);
    h.Formula = root.AddGpibStringHandler(pre + "Formula", nothing, 0);
    // Neither has a value to list in a query of the group.
    h.HistParamSrc->SetAnswersOnlyWithArgument(true);
    h.Formula->SetAnswersOnlyWithArgument(true);
    CreateLowJitterCommands(st, n);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
int OperandCountOfOperation(int op) {
    // Codes 0 to 7 take two operands, 8 to 14 four and low jitter three. Everything else counts as
    // one, even -1 or an unknown code, so a caller has to check the code itself.
    if (op >= 0 && op < 8) return 2;
    if (op >= 8 && op <= 14) return 4;
    if (op == t3o_LowJitter) return 3;
    return 1;
}

// Reads the operation from the table of the category: code 0 with item 2 gives t2oMult. A category
// or item outside the tables gives t1oNOT, so the result can be used as a code in every case.
TOperations OperationOfCategoryItem(int code, int item) {
    if (code < 0 || code >= kOperationListCount) return t1oNOT;
    const std::vector<TOperations>& ops = kListOps[code];
    if (item < 0 || item >= static_cast<int>(ops.size())) return t1oNOT;
    return ops[static_cast<size_t>(item)];
}

std::string OperationDisplayName(TAnalysisTier& st, int op) {
    // The code indexes the names directly, so the table must keep the order of the operation
    // codes.
    if (op < 0 || op >= kOperationCount) return {};
    return SignalText(&st.Env(), kOperationNames[op]);
}

// An index outside the functions gives -1, where the handler lookup would throw.
int GetFunctionOperation(TAnalysisTier& st, int n) {
    if (n < 0 || n >= kFunctionCount) return -1;
    return Int(FH(st, n).Operation, t2oAdd);
}

// The category switch has seven items, the last of them Formula. As a list index 6 would mean the
// debug list, so it is translated to mcFormula; the other items equal their list index.
int GetFunctionCategory(TAnalysisTier& st, int n) {
    const int item = ValueOr(FH(st, n).Category, 0);
    return item == 6 ? mcFormula : item;
}

// Here k counts from 1 to 4 while the source array counts from 0, so loops over the array pass k +
// 1. A wrong number throws.
int GetFunctionOperandSource(TAnalysisTier& st, int n, int k) {
    if (k < 1 || k > 4) throw std::out_of_range("неправильный номер аргумента");
    static const int defaults[4] = {Ch1, snCh2, snNone, snNone};
    return ValueOr(FH(st, n).Source.at(static_cast<size_t>(k - 1)), defaults[k - 1]);
}

// Gives 0 for a signal that is not a function, so a loop over its operands does nothing.
int GetFunctionSourceOperandCount(TAnalysisTier& st, int signal) {
    if (!IsFunctionSource(signal)) return 0;
    const int op = GetFunctionOperation(st, signal - snF1);
    return OperandCountOfOperation(op);
}

// A function that is switched off uses no source. A formula is taken to use every source, since
// its text is not examined here; a caller may then do needless work but does not miss a
// dependency.
bool FunctionUsesSource(TAnalysisTier& st, int n, int source) {
    TMathFunctionHandlers& h = FH(st, n);
    if (!h.On || !h.On->GetValueForProgram()) return false;
    const int op = GetFunctionOperation(st, n);
    if (op == tFormulaEditor) return true;
    const int k = OperandCountOfOperation(op);
    for (int i = 1; i <= k; ++i)
        if (GetFunctionOperandSource(st, n, i) == source) return true;
    return false;
}

bool AnyFunctionUsesSource(TAnalysisTier& st, int source) {
    for (int n = 0; n < kFunctionCount; ++n)
        if (FunctionUsesSource(st, n, source)) return true;
    return false;
}

// Calculates one function and tells whether its signal holds a new result. Whichever worker ran,
// success leads to the scaling and drawing, and failure marks the signal absent, so an earlier
// result does not pass for a current one.
bool CalculateFunction(TAnalysisTier& st, int n) {
    if (n < 0 || n >= kFunctionCount) return false;
    const int op = GetFunctionOperation(st, n);
    bool ok = false;
    if (op == tFormulaEditor) {
        ok = CalcFormulaFunction(st, n);
    } else if (op >= 0 && op < tFormulaEditor) {
        // The range test above is needed because an unknown code would count as having one
        // operand.
        switch (OperandCountOfOperation(op)) {
            case 2: ok = CalcTwoOperandFunction(st, n, op); break;
            case 4: ok = CalcFourOperandFunction(st, n, op); break;
            case 3: ok = CalcThreeOperandFunction(st, n, op); break;
            default: ok = CalcOneOperandFunction(st, n, op); break;
        }
    }
    if (ok)
        AfterFunctionCalculated(st, SignalOf(n));
    else
        st.Signal.SignalStatus.SetSigStatus(SignalOf(n), ssIsAbsent);
    return ok;
}

// Finishes a computed signal. Any time signal has its measurements and eye marked as old and is
// repainted; the scale steps are for functions alone.
void AfterFunctionCalculated(TAnalysisTier& st, int signal) {
    if (!IsYTSignal(signal)) return;
    st.Signal.YT(signal).SostaritjOldMeasurementsAndEye();
    if (IsFunctionSignal(signal)) {
        // The scale has to be applied before the repaint below, or the signal would be drawn with
        // the previous one.
        ApplyFunctionScaleSettings(st, signal);
        UpdateFunctionScaleControls(st, signal);
    }
    // Drawn now: the recalculation counts a computed function as painted, so nothing later paints it.
    RepaintSignalAndZooms(st.Signal, signal);
}

// Runs two passes over the functions. The first settles which controls are disabled, including the
// On box, and the second acts on the result, since OnOffAction treats a disabled On as off. A
// Formula function without a formula cannot be switched on.
void ApplyMathEnablementRules(TAnalysisTier& st) {
    for (int n = 0; n < kFunctionCount; ++n) {
        TMathFunctionHandlers& h = FH(st, n);
        const bool spec = h.SpecOperat && h.SpecOperat->GetValueForProgram();
        if (spec)
            MathDisable(h.On, true);
        else
            MathDisable(h.On, GetFunctionCategory(st, n) == mcFormula && !FunctionHasFormula(st, n));
        MathDisable(h.Source[0], spec);
        ApplyParameterRules(st, n);
    }
    // Outside creation this marks the functions that are on for recalculation, and it restarts
    // histicon histories, so the call does more than refresh controls.
    for (int n = 0; n < kFunctionCount; ++n) OnOffAction(st, n);
}

// Creates the settings of every function before the first category handler runs, because that
// handler applies the rules to all functions and not just its own. The hooks are installed at the
// end, when there is something for them to reach.
void CreateMathCommands(TAnalysisTier& st) {
    TMathState& m = MathSt(st);
    m.Creating = true;
    for (int n = 0; n < kFunctionCount; ++n) {
        CreateFunctionCommands(st, n);
        CreateFunctionScaleCommands(st, n);
    }
    for (int n = 0; n < kFunctionCount; ++n) {
        CategoryChanged(st, n);
        EnableLowJitterParameters(st, n);
    }
    m.Creating = false;

    // The services the other modules reach the functions through.
    TAnalysisTier* p = &st;
    // The hooks hold a pointer to the tier, so they may be called only while it exists.
    TSignalHooks& sh = st.Signal.Hooks;
    sh.GetFunctionSourceOperandCount = [p](int signal) { return GetFunctionSourceOperandCount(*p, signal); };
    sh.GetFunctionOperandSource = [p](int n, int k) { return GetFunctionOperandSource(*p, n, k); };
    sh.CalculateFunction = [p](int n) { return CalculateFunction(*p, n); };
    // Gathers plain copies of the scale settings, the constant, the operation and the sources,
    // with a fallback for each, so the caller needs no access to the handlers.
    sh.FunctionSignatureInputs = [p](int n) {
        TMathFunctionHandlers& h = FH(*p, n);
        const TFunctionScaleHandlers& s = h.Scale;
        TFunctionSignatureInputs in;
        in.SpectrumComponent = ValueOr(s.ComplexScale, 0);
        in.Offset = Real(s.VoltOffset, 0);
        in.Position = Real(s.VoltPosit, 0);
        in.dBScale = Real(s.DBScale, 20);
        in.dBPosition = Real(s.DBPosit, 0);
        in.dBOffset = Real(s.DBOffset, 0);
        in.PhasePosition = Real(s.PhasePosit, 0);
        in.PhaseScale = Real(s.PhaseScale, 1);
        in.PhaseOffset = Real(s.PhaseOffset, 0);
        in.Scale = Real(s.VoltScale, 1);
        in.LogarithmicView = ValueOr(s.VScaleType, 0);
        in.Const = Real(h.Const, 0.4);
        in.Operation = GetFunctionOperation(*p, n);
        // The operand lookup counts from 1, hence k + 1.
        for (int k = 0; k < 4; ++k) in.Source.at(static_cast<size_t>(k)) = GetFunctionOperandSource(*p, n, k + 1);
        return in;
    };
    TCoreHooks& core = st.Core.Hooks;
    core.ResetEmptyFormulaFunctions = [p] { ResetMathSpecialModes(*p); };
    st.Core.SaveRecall.Hooks.RefreshFunctionScalesOfSource = [p](int source) {
        UpdateFunctionScaleControls(*p, source);
    };
    st.Display.Hooks.IsFunctionDisplayOn = [p](int n) {
        const TOnOffAppleHandler* on = FH(*p, n).On;
        return on && on->GetValueForProgram();
    };
    TMeasHooks& mh = st.Analysis.Meas.Hooks;
    mh.ApplyFunctionScale = [p](int n, double middle, double perDiv) { ApplyFunctionScale(*p, n, middle, perDiv); };
    mh.RefreshHisticonMeasLists = [p] { RefreshHisticonMeasLists(*p); };
    mh.ClearHisticonHistories = [p] {
        for (TMathFunctionState& f : MathSt(*p).F) f.Histicon.StartNewHisticon();
    };
}

void RefreshMathSettings(TAnalysisTier& st) {
    for (int n = 0; n < kFunctionCount; ++n) {
        ApplyMathEnablementRules(st);
        UpdateFunctionOperandUnits(st);
        // This writes the operation code anew from the category and its list, and applies the
        // rules to match.
        CategoryChanged(st, n);
        ApplyThresholdRule(st, n);
        EnableLowJitterParameters(st, n);
    }
}

// A function in Formula without a formula has nothing to compute and its On box is locked, so it
// goes back to Arithmetic; one that has a formula is left alone. The special mode is then switched
// off in the two functions that have it.
void ResetMathSpecialModes(TAnalysisTier& st) {
    for (int n = 0; n < kFunctionCount; ++n) {
        TMathFunctionHandlers& h = FH(st, n);
        if (GetFunctionCategory(st, n) == mcFormula && MathFS(st, n).FormulaText.empty() && h.Category)
            h.Category->ChangeValueFromProgram(mcArithm);
    }
    for (int n = 0; n < 2; ++n)
        if (TOnOffAppleHandler* s = FH(st, n).SpecOperat) s->ChangeValueFromProgram(false);
}

// A threshold is compared with its source, so it is shown in that source's unit, and RoundTo takes
// the unit of the first source. Where the source is the constant or Don't Care, the unit set last
// remains.
void UpdateFunctionOperandUnits(TAnalysisTier& st) {
    for (int n = 0; n < kFunctionCount; ++n) {
        TMathFunctionHandlers& h = FH(st, n);
        for (size_t k = 0; k < 4; ++k) {
            const int s = ValueOr(h.Source[k], snNone);
            if (!IsYTSignal(s) || !h.Thresh[k]) continue;
            const std::string unit = st.Signal.YT(s).OsnEdinicaYZoom();
            h.Thresh[k]->SetDimension(unit);
            if (k == 0 && h.RoundTo) h.RoundTo->SetDimension(unit);
        }
    }
}

// Unlocks the category, which the special mode may have disabled, and then runs the category
// handler for the value it already holds.
void SelectMathCategory(TAnalysisTier& st, int n) {
    MathDisable(FH(st, n).Category, false);
    CategoryChanged(st, n);
}

// Gaining or losing a formula decides whether the On box can be used, so the rules are applied
// again before the statistics restart.
void UpdateFormulaControls(TAnalysisTier& st, int n) {
    ApplyMathEnablementRules(st);
    NewStatOfFunction(st, n);
}

void RestartAllFunctionTrendStats(TAnalysisTier& st) {
    for (int n = 0; n < kFunctionCount; ++n) NewStatOfFunction(st, n);
}

// Shows one hint for all functions while a function of the FFT category is switched on and the
// points-missing flag is set. FftHintKey holds the key needed to remove the hint, or -1 while none
// is shown.
void UpdateFftHint(TAnalysisTier& st) {
    TMathState& m = MathSt(st);
    bool fftOn = false;
    for (int n = 0; n < kFunctionCount; ++n)
        fftOn = fftOn || (st.Signal.SignalSources.GetEnablity(SignalOf(n)) && GetFunctionCategory(st, n) == mcFFT);
    if (fftOn && m.FftPointsMissing) {
        // The test keeps repeated calls from adding a second hint, whose predecessor could then no
        // longer be removed.
        if (m.FftHintKey < 0)
            m.FftHintKey = st.Core.Hints.AddHint(SignalText(&st.Env(), "FFTMessage"), 0, true, htInfo);
    } else if (m.FftHintKey >= 0) {
        // Setting the key back to -1 afterwards keeps the next call from removing the same hint
        // again.
        st.Core.Hints.DelHint(m.FftHintKey);
        m.FftHintKey = -1;
    }
}

// Gives the functions the current measurement names and restores each selection by the remembered
// name, since the position of a name shifts when measurements are added or removed.
void RefreshHisticonMeasLists(TAnalysisTier& st) {
    const std::string names = MeasParamNamesList(st);
    for (int n = 0; n < kFunctionCount; ++n) {
        TMathFunctionState& f = MathFS(st, n);
        if (!f.H.MeasParams) continue;
        f.H.MeasParams->SetItemsDelimitedStrings(names);
        const bool histicon = GetFunctionOperation(st, n) == t1oHisticon;
        const int index = f.HisticonParamName.empty() ? -1 : f.H.MeasParams->GetNumberOfString(f.HisticonParamName);
        // The remembered measurement is gone or was never chosen. A histicon function then goes to
        // item 0 of its list, LinInterp, and is also switched off if there are no measurements at
        // all. If names remain, the first of them is selected.
        if (names.empty() || index < 0) {
            if (histicon && names.empty() && f.H.On) f.H.On->ChangeValueFromProgram(false);
            if (histicon && f.H.OpList[mcMisc]) f.H.OpList[mcMisc]->ChangeValueFromProgram(0);
            if (!names.empty()) f.H.MeasParams->ChangeValueFromProgram(0);
        } else {
            // Selects the same name at its new place: if it was item 3 and an earlier name was
            // removed, it is now item 2.
            f.H.MeasParams->ChangeValueFromProgram(index);
        }
    }
}

}  // namespace zs

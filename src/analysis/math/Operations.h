#pragma once
// The operation codes of the math functions, 0..70 in one byte. Below 8 they take two operands, 9..14
// four, 69 three, the others one.
#include <cstdint>

namespace zs {

enum TOperations : uint8_t {
    t2oAdd, t2oSubtr, t2oMult, t2oDiv, t2oCommon, t2oRtOfSum2, t2oCorrelat, t2oConv, t2oLastEmpty,
    t4oAND, t4oNAND, t4oOR, t4oNOR, t4oXOR, t4oNXOR, t4oLastEmpty,
    t1oAbs, t1oInvert, t1oRescale, t1oArg_1, t1oCube, t1oPower, t1oSquare, t1oSqRt,
    t1oCeil, t1oFix, t1oFloor, t1oRound,
    t1oDiff, t1oIntegr,
    t1oExp, t1oExp10, t1oExpA, t1oLn, t1oLg, t1oLogA,
    t1oSin, t1oASin, t1oCos, t1oACos, t1oTan, t1oATan, t1oCotan, t1oACotan, t1oSinH, t1oCosH, t1oTanH,
    t1oCotanH,
    t1oFftCompl, t1oIFFT, t1oFftMagn, t1oFftPhase, t1oFftReal, t1oFftIm,
    t1oGroopDelay, t1oButterworth, t1oFIR, t1oBessel,
    t1oNOT, t1oLinInterp, t1oSinXInterp, t1oTrend, t1oSmooth,
    t1oAutocorrTempHistogram, t1oADC_BranchDefect, t1oHisticon, t1oTrack, t1oAdditionNorm, t1oAdditionLowJit,
    t3o_LowJitter,
    tFormulaEditor,
};

inline constexpr int kOperationCount = 71;
static_assert(tFormulaEditor == kOperationCount - 1);

}  // namespace zs

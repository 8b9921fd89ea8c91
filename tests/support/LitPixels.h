#pragma once
// The pixels a signal's trace lights on its layer of the main screen, and in how many columns: what a test
// of a redraw compares with the acquisition's own drawing.
#include <utility>

#include "display/ScopeCRT.h"
#include "display/TotalSignalLayer.h"
#include "program/ProgramState.h"

namespace zs::test {

inline std::pair<int, int> LitPixels(const TProgramState& st, int signal) {
    const TTotalSignalLayer* l = st.Display.Panel ? st.Display.Panel->GetLayerOfSignal(signal) : nullptr;
    if (!l) return {0, 0};
    int pixels = 0, columns = 0;
    for (int x = 0; x <= l->XLast(); ++x) {
        int here = 0;
        for (int y = 0; y <= l->YLast(); ++y) here += l->Word(l->PixelIndex(x, y)) != 0;
        pixels += here;
        columns += here > 0;
    }
    return {pixels, columns};
}

}  // namespace zs::test

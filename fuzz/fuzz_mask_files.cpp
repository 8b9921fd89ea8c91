// User mask files: the input is a ".zcm" given to the user-mask reader. A file taken holds polygons of
// three vertices or more on the screen; the program's writer saves them (with the file's own scales)
// into a file that loads the same polygons again, and the mask's setup text keeps them as well. The
// same input read as a standard eye mask with margins and as a pulse mask is refused or built, never
// with a fault.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "integrity/MaskCurrent.h"

using namespace zs;

namespace {

std::string Polygons(const TMaskShape& m) {
    std::string t = std::to_string(m.FQuantityOfPolyGons) + " polygon(s):";
    for (int k = 0; k < m.FQuantityOfPolyGons; ++k) {
        const TMaskRow& r = m.FPolygons[static_cast<size_t>(k)];
        t += " [";
        for (int i = 0; i < r.N; ++i)
            t += std::to_string(r.X[static_cast<size_t>(i)]) + "," + std::to_string(r.Y[static_cast<size_t>(i)]) + " ";
        t += "]";
    }
    return t;
}

void CheckOnTheScreen(const TMaskShape& m) {
    if (m.FQuantityOfPolyGons < 1 || m.FQuantityOfPolyGons > 8) fuzz::Broken("a user mask taken without polygons");
    for (int k = 0; k < m.FQuantityOfPolyGons; ++k) {
        const TMaskRow& r = m.FPolygons[static_cast<size_t>(k)];
        if (r.N < 3 || r.X.size() != static_cast<size_t>(r.N) + 1 || r.Y.size() != r.X.size())
            fuzz::Broken("a user mask polygon of fewer than three vertices or without its end: " + Polygons(m));
        for (int i = 0; i < r.N; ++i) {
            const double x = r.X[static_cast<size_t>(i)], y = r.Y[static_cast<size_t>(i)];
            if (!(x >= 1 && x <= 3999 && y >= 1 && y <= 1023) || x != static_cast<int>(x) || y != static_cast<int>(y))
                fuzz::Broken("a user mask vertex off the screen's whole positions: " + Polygons(m));
        }
    }
}

bool SamePolygons(const TMaskShape& a, const TMaskShape& b) {
    if (a.FQuantityOfPolyGons != b.FQuantityOfPolyGons) return false;
    for (int k = 0; k < a.FQuantityOfPolyGons; ++k) {
        const TMaskRow &p = a.FPolygons[static_cast<size_t>(k)], &q = b.FPolygons[static_cast<size_t>(k)];
        if (p.N != q.N || p.X != q.X || p.Y != q.Y) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    const std::string path =
        fuzz::WriteScratchFile("fuzz.zcm", std::string_view(reinterpret_cast<const char*>(data), size));
    TMaskShape first;
    std::string error;
    bool taken = false;
    fuzz::AsRemoteRequest([&] { taken = BuildUserMask(path, first, error); });
    if (taken) {
        CheckOnTheScreen(first);
        const std::string saved = UserMaskFileText(first, first.FRazv, first.FVoltDiv, first.FVolt128);
        const std::string again = fuzz::WriteScratchFile("again.zcm", saved);
        TMaskShape second;
        if (!BuildUserMask(again, second, error))
            fuzz::Broken("a user mask the program saved does not load (" + error + "): " + Polygons(first));
        if (!SamePolygons(first, second))
            fuzz::Broken("a saved user mask loads other polygons: " + Polygons(first) + " then " + Polygons(second));
        TMaskShape fromSetup;
        if (!ReadMaskSetupText(MaskSetupText(first), fromSetup, error))
            fuzz::Broken("the setup text of a user mask does not read back (" + error + ")");
        if (!SamePolygons(first, fromSetup)) fuzz::Broken("the setup text of a user mask gives other polygons");
    } else if (!error.empty() && error.find(path) == std::string::npos) {
        fuzz::Broken("a damaged user mask is refused without its file name: " + error);
    }

    // The standard readers on the same file: an eye mask with square margins and a pulse mask.
    for (const TKindOfMask kind : {komStdEye, komStdPulse}) {
        TMaskRecord record;
        record.FKindOfMask = kind;
        record.FBitRate = 1e9;
        record.FTypeOfMargins = kind == komStdEye ? tomSquare : tomNone;
        TMaskShape shape;
        fuzz::AsRemoteRequest([&] {
            if (BuildStandardMask(path, record, kind == komStdEye ? 10 : 0, shape, error))
                for (int k = 0; k < shape.FQuantityOfPolyGons; ++k)
                    if (shape.FPolygons[static_cast<size_t>(k)].N < 3)
                        fuzz::Broken("a standard mask polygon of fewer than three vertices");
        });
    }
    return 0;
}

#pragma once
// Room for one point array of a signal (250,000 doubles) in zeroed pages straight from the system: a
// page is only backed once a point on it is written, so idle signals cost next to nothing.
#include <memory>

namespace zs {

struct TPointBlockFree {
    void operator()(double* p) const;
};
using TPointBlock = std::unique_ptr<double[], TPointBlockFree>;

TPointBlock AllocatePointBlock();

}  // namespace zs

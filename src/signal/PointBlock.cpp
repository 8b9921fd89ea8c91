/*
 * Maps whole anonymous pages for one point array and unmaps them with the same constant byte
 * count, since munmap needs a length that the pointer does not carry.
 */
#include "signal/PointBlock.h"

#include <new>

#include <sys/mman.h>

#include "signal/SignalTypes.h"

namespace zs {

namespace {
constexpr size_t kPointBlockBytes = static_cast<size_t>(kSignalCapacity) * sizeof(double);
}

void TPointBlockFree::operator()(double* p) const { ::munmap(p, kPointBlockBytes); }

TPointBlock AllocatePointBlock() {
    void* p = ::mmap(nullptr, kPointBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not as null.
    if (p == MAP_FAILED) throw std::bad_alloc();
    return TPointBlock(static_cast<double*>(p));
}

}  // namespace zs

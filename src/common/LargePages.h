#pragma once
// An allocator for the large arrays that are read and written at scattered places (the words of a screen
// layer's pixels, the screen's bitmap): a block of 1 MiB or more is rounded up to whole large pages of 2 MiB, aligned
// to them, and the kernel is asked to back it with large pages before it is first touched, so that a walk over
// scattered pixels misses the address translation caches far less often. Smaller blocks, and a kernel that declines,
// get ordinary memory; the contents are the same either way.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace zs {

inline constexpr size_t kLargePageBytes = size_t{2} << 20;

template <class T>
class TLargePageAllocator {
public:
    using value_type = T;
    TLargePageAllocator() noexcept = default;
    template <class U>
    TLargePageAllocator(const TLargePageAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < kLargePageBytes / 2) return static_cast<T*>(::operator new(bytes));
        const size_t rounded = (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
        void* p = std::aligned_alloc(kLargePageBytes, rounded);
        if (!p) throw std::bad_alloc();
        ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint only: refused, the pages stay small
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n * sizeof(T) < kLargePageBytes / 2)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <class U>
    bool operator==(const TLargePageAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace zs

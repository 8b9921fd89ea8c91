/*
 * Builds and throws the assertion exception, which keeps the file name as a bare pointer that must
 * outlive it.
 */
#include "common/Assert.h"

namespace zs {

EAssertionFailed::EAssertionFailed(const std::string& message, const char* file, int line)
    : std::logic_error(message), FMessage(message), FFile(file), FLine(line) {}

void AssertionFailure(const std::string& message, const char* file, int line) {
    throw EAssertionFailed(message, file, line);
}

}  // namespace zs

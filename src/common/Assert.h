#pragma once
// Assertions that are never compiled out. A failed assertion throws, so the change in progress is
// abandoned and the caller (a remote client, a setup replay, the exception dialog) sees the message.
#include <stdexcept>
#include <string>

namespace zs {

class EAssertionFailed : public std::logic_error {
public:
    EAssertionFailed(const std::string& message, const char* file, int line);
    // The message as the code raised it, without the source position.
    const std::string& Message() const { return FMessage; }
    const char* File() const { return FFile; }
    int Line() const { return FLine; }

private:
    std::string FMessage;
    const char* FFile;
    int FLine;
};

[[noreturn]] void AssertionFailure(const std::string& message, const char* file, int line);

}  // namespace zs

#define ZS_ASSERT(cond, msg)                                            \
    do {                                                                \
        if (!(cond)) ::zs::AssertionFailure((msg), __FILE__, __LINE__); \
    } while (0)

#define ZS_FAIL(msg) ::zs::AssertionFailure((msg), __FILE__, __LINE__)

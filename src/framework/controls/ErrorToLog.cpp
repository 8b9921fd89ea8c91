/*
 * Keeps the newest texts in arrival order, counts every one and hands each to an optional
 * callback.
 */
#include "framework/controls/ErrorToLog.h"

namespace zs {

void TErrorToLog::Add(const std::string& Error) {
    ++FTotal;
    if (FEntries.size() >= kKeptEntries) FEntries.erase(FEntries.begin());
    FEntries.push_back(Error);
    if (Echo) Echo(Error);
}

void TErrorToLog::Clear() {
    FEntries.clear();
    FTotal = 0;
}

}  // namespace zs

#pragma once
// The binding-error log: faults of binding a control to its setting (no mnemonic, no setting under the
// full mnemonic, a setting of the wrong kind, ...) and of a control's own resources (a picture that does
// not exist, an icon order that does not parse). The control stays usable; the text is kept here, so a
// developer (and every test) can read what went wrong instead of the fault passing unseen.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zs {

class TErrorToLog {
public:
    // The newest faults kept; older ones are counted, not kept, so a fault repeated in a loop cannot grow
    // the log without bound.
    static constexpr size_t kKeptEntries = 1000;

    void Add(const std::string& Error);
    const std::vector<std::string>& Entries() const { return FEntries; }
    // Every fault added since the last Clear, kept or not.
    size_t TotalCount() const { return FTotal; }
    void Clear();

    // Called with each fault as it arrives (a developer's console); empty by default.
    std::function<void(const std::string&)> Echo;

private:
    std::vector<std::string> FEntries;
    size_t FTotal = 0;
};

}  // namespace zs

#pragma once
// Which link to the instrument is in use: "USB", "LAN", "Demo" (the simulated instrument) or empty.
#include <string>

namespace zs {

struct TSettingsEnv;

class TCurrentInterface {
public:
    // Stores the interface, then sets the four simulated-generator selectors ("GSS:Ch<n>:Generator")
    // when they are registered: all Off with a real instrument, otherwise channel n on generator n with
    // Off disabled.
    void Define(const std::string& aInterface, TSettingsEnv* env);
    const std::string& Get() const { return FInterfaceType; }

private:
    std::string FInterfaceType;
};

}  // namespace zs

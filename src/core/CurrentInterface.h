#pragma once
// Which link to the instrument is in use: "USB", "LAN", "Demo" (the simulated instrument) or empty.
#include <string>

namespace zs {

class TCurrentInterface {
public:
    void Define(const std::string& aInterface) { FInterfaceType = aInterface; }
    const std::string& Get() const { return FInterfaceType; }

private:
    std::string FInterfaceType;
};

}  // namespace zs

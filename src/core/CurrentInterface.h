#pragma once
// Which link to the instrument is in use: "USB", "LAN", "Demo" (the simulated instrument) or empty.
// The name is kept as given (it is shown and stored); which kind of link it is, is decided once here.
#include <string>

namespace zs {

class TCurrentInterface {
public:
    enum class TKind { None, Usb, Lan, Demo };

    void Define(const std::string& aInterface) {
        FInterfaceType = aInterface;
        FKind = aInterface == "USB"    ? TKind::Usb
                : aInterface == "LAN"  ? TKind::Lan
                : aInterface == "Demo" ? TKind::Demo
                                       : TKind::None;
    }
    const std::string& Get() const { return FInterfaceType; }
    TKind Kind() const { return FKind; }
    bool IsUsb() const { return FKind == TKind::Usb; }
    bool IsLan() const { return FKind == TKind::Lan; }
    // The simulated instrument of demo mode.
    bool IsDemo() const { return FKind == TKind::Demo; }
    // A real instrument over USB or LAN.
    bool IsLink() const { return IsUsb() || IsLan(); }

private:
    std::string FInterfaceType;
    TKind FKind = TKind::None;
};

}  // namespace zs

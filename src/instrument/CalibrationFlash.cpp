#include "instrument/CalibrationFlash.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/DialogService.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "core/UserDataFolders.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "signal/TimeBaseSolver.h"

namespace zs {

namespace {

constexpr int kFineTimeEntries = 64;
constexpr const char* kCopyNames[] = {"Calibre", "Adjust", "SetInit"};
constexpr const char* kFlashBands[] = {"Full:", "Middle:", "Narrow:"};

TCalibrationFlashState& F(TInstrumentTier& st) { return st.Instrument.Flash; }

std::string Ch(int ch) { return "Ch" + std::to_string(ch + 1) + ":"; }

void Message(TInstrumentTier& st, const std::string& text) { st.Env().DialogService().ShowMessage(text); }

// Integers are taken from -2147483647 to 2147483647, reals inside +-1e100 (widened by a relative
// 1e-12); a value outside leaves the key as it was.
bool InAcceptedRange(TFlashValueKind kind, double v) {
    if (!std::isfinite(v)) return false;
    if (kind == TFlashValueKind::Int) return v >= -2147483647.0 && v <= 2147483647.0;
    if (kind == TFlashValueKind::Real) return std::fabs(v) <= 1e100 * (1 + 1e-12);
    return true;
}

// One value from the instrument; none when the exchange failed or the answer is the error value.
std::optional<double> QueryValue(TInstrumentTier& st, const std::string& path, TFlashValueKind kind) {
    switch (kind) {
        case TFlashValueKind::Int: {
            const auto v = TryQueryInt(st, path, 0, false, false);
            if (!v || *v == kQueryIntError) return std::nullopt;
            return static_cast<double>(*v);
        }
        case TFlashValueKind::Real: {
            const auto v = TryQueryDouble(st, path, false, false);
            if (!v || *v == kQueryDoubleError) return std::nullopt;
            return *v;
        }
        case TFlashValueKind::OnOff: {
            const auto v = TryQueryOnOff(st, path, false, false);
            if (!v) return std::nullopt;
            return *v ? 1.0 : 0.0;
        }
    }
    return std::nullopt;
}

double DemoValue(TMyIniFile& ini, const TFlashKey& k) {
    const std::string& s = ini.SectionPrefix();
    switch (k.Kind) {
        case TFlashValueKind::Int: return ini.ReadInteger(s, k.Key, static_cast<int>(k.Default));
        case TFlashValueKind::Real: return ini.ReadFloat(s, k.Key, k.Default);
        case TFlashValueKind::OnOff: {
            std::string v = ini.ReadString(s, k.Key, k.Default != 0 ? "On" : "Off");
            for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return v == "ON" ? 1.0 : 0.0;
        }
    }
    return k.Default;
}

void WriteDemoValue(TMyIniFile& ini, const TFlashKey& k, double v) {
    const std::string& s = ini.SectionPrefix();
    switch (k.Kind) {
        case TFlashValueKind::Int: ini.WriteInteger(s, k.Key, static_cast<int>(std::llround(v))); break;
        case TFlashValueKind::Real: ini.WriteFloat(s, k.Key, v); break;
        case TFlashValueKind::OnOff: ini.WriteString(s, k.Key, v != 0 ? "On" : "Off"); break;
    }
}

// What the rest of the program takes from a module just read.
void ApplyModuleValues(TInstrumentTier& st, int module) {
    if (module == camTB) {
        TInterpolatorState& ip = st.Instrument.Acq.Interpolator;
        ip.LowLvl = static_cast<int>(GetFlashValue(st, camTB, "Interp:LowLvl"));
        ip.HighLvl = static_cast<int>(GetFlashValue(st, camTB, "Interp:HighLvl"));
        ip.Inversion = GetFlashValue(st, camTB, "Interp:Inversion") != 0;
        ip.AutoAdjustOn = GetFlashValue(st, camTB, "Interp:AutoAdjust") != 0;
    }
}

}  // namespace

std::string FlashModulePrefix(int module) {
    // layers: not a setting, but the instrument's flash paths, after which the calibration names its own
    static const char* const p[] = {"Flash:Vertical:", "Flash:TB:", "Flash:Calibrat:", "Flash:All:"};
    return p[std::clamp(module, 0, 3)];
}

std::string FlashModuleName(int module) {
    static const char* const n[] = {"Vertical", "Timebase", "Calibrator", "All"};
    return n[std::clamp(module, 0, 3)];
}

std::string FlashModuleCommand(int module, int copy, bool write) {
    return FlashModulePrefix(module) + kCopyNames[std::clamp(copy, 0, 2)] + (write ? ":Write" : ":Read");
}

std::vector<TFlashKey> FlashModuleKeys(const TInstrumentTier& st, int module) {
    using K = TFlashValueKind;
    const TModelTables& m = st.Core.Identity.ModelTables;
    const int last = m.MaxChannelIndex();
    std::vector<TFlashKey> k;
    auto perChannelBand = [&](const char* name, K kind, double def) {
        for (int ch = 0; ch <= last; ++ch)
            for (const char* b : kFlashBands) k.push_back({Ch(ch) + b + name, kind, def});
    };
    switch (module) {
        case camVertical: {
            k.push_back({"StrobWidth", K::Int, 0});
            k.push_back({"StrobDly", K::Int, 0});
            perChannelBand("OffstZero", K::Int, 32768);
            perChannelBand("OffstGain", K::Real, 100.0);
            for (int ch = 0; ch <= std::min(last, 2); ++ch) k.push_back({Ch(ch) + "Future", K::Int, 32768});
            perChannelBand("AdcGain", K::Int, 0);
            perChannelBand("AdcRef", K::Int, 32);
            for (int ch = 0; ch <= last; ++ch)
                for (const char* b : kFlashBands)
                    for (int br = 0; br < 8; ++br)
                        for (const char* name : {"Gain", "Offset"})
                            k.push_back({Ch(ch) + b + "Brnch" + std::to_string(br + 1) + ":" + name, K::Int, 0});
            std::vector<int> trig;
            for (int ch = 0; ch <= last; ++ch) trig.push_back(ch);
            if (last < 3) trig.push_back(3);  // the trigger input
            for (int ch : trig) {
                k.push_back({Ch(ch) + "TrigLevel:Zero", K::Int, 32768});
                k.push_back({Ch(ch) + "TrigLevel:Gain", K::Real, 100.0});
            }
            break;
        }
        case camTB: {
            k.push_back({"Interp:LowLvl", K::Int, 10000});
            k.push_back({"Interp:HighLvl", K::Int, 50000});
            k.push_back({"Interp:ZeroVolt", K::Int, 32768});
            k.push_back({"Interp:Offset", K::Int, 32768});
            k.push_back({"Interp:Inversion", K::OnOff, 0});
            k.push_back({"Interp:AutoAdjust", K::OnOff, 0});
            k.push_back({"TuneVCXO", K::Int, 32768});
            if (FirmwareAtLeast421(st)) k.push_back({"DitherVCXO", K::Int, 32768});
            k.push_back({"TuneFCount", K::Real, 0});
            k.push_back({"DacPhasing", K::Int, 32768});
            k.push_back({"Future", K::Int, 32768});
            for (const char* name : {"PhasePoint", "dTimeMidBw", "dTimeNarrBw"}) k.push_back({name, K::Real, 0});
            for (int ch = 0; ch <= last; ++ch) k.push_back({"ZeroTime:Ch" + std::to_string(ch + 1), K::Real, 0});
            for (int slot = 1; slot <= 3; ++slot)
                if (slot == 3 || m.IsTrigChannel(slot))
                    k.push_back({"ZeroTime:Trig" + std::to_string(slot + 1), K::Real, 0});
            break;
        }
        case camCalibrator: {
            k.push_back({"CalVoltage", K::Real, 0.15});
            k.push_back({"OutCalZero", K::Int, 32768});
            k.push_back({"OutCal1V", K::Int, 58976});
            k.push_back({"InstallCDR", K::OnOff, 0});
            for (int ch = 0; ch <= last; ++ch) k.push_back({Ch(ch) + "ZeroCode", K::Int, 32768});
            for (int ch = 0; ch <= last; ++ch) k.push_back({Ch(ch) + "VoltageCode", K::Int, 44444});
            break;
        }
        default: break;
    }
    return k;
}

std::string FlashDemoSection(const TInstrumentTier& st, int module, int copy) {
    return GetModelNameStr(st.Core.Identity.ModelCode, false, nullptr) + "-" + FlashModulePrefix(module) +
           kCopyNames[std::clamp(copy, 0, 2)];
}

std::string FlashDemoFilePath(const TInstrumentTier& st) { return st.Core.Folders[OthersFolder] + "CalibrImit.ini"; }

float HalfToSingle(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    const int exp = (h >> 10) & 0x1F;
    uint32_t mant = h & 0x3FF;
    uint32_t bits;
    if (exp == 0) {
        if (mant == 0) {
            bits = sign;
        } else {
            int e = -1;
            do {
                ++e;
                mant <<= 1;
            } while (!(mant & 0x400));
            bits = sign | static_cast<uint32_t>(127 - 15 - e) << 23 | (mant & 0x3FF) << 13;
        }
    } else if (exp == 31) {
        bits = sign | 0x7F800000u | mant << 13;
    } else {
        bits = sign | static_cast<uint32_t>(exp - 15 + 127) << 23 | mant << 13;
    }
    return std::bit_cast<float>(bits);
}

bool HalfIsInfOrNaN(uint16_t code) { return (code & 0x7C00) == 0x7C00; }

// Rounds to nearest with halves away from zero, as the instrument's table writer does. Signed zeros and
// NaN payloads are kept, so every half code survives a trip through single precision.
uint16_t SingleToHalf(float value) {
    const uint32_t f = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (f >> 16) & 0x8000;
    const int biased = static_cast<int>((f >> 23) & 0xFF);
    const uint32_t mant = f & 0x7FFFFF;
    if (biased == 255) {
        uint32_t payload = mant >> 13;
        if (mant != 0 && payload == 0) payload = 0x200;  // a NaN stays a NaN
        return static_cast<uint16_t>(sign | 0x7C00 | payload);
    }
    const int e = biased - 112;  // the half's exponent
    if (e > 0) {
        // A carry out of the fraction raises the exponent (1.9999 becomes 2.0), and past 30 it is infinity.
        const uint32_t code = (static_cast<uint32_t>(e) << 10) + ((mant + 0x1000) >> 13);
        return static_cast<uint16_t>(sign | std::min<uint32_t>(code, 0x7C00));
    }
    if (e < -10) return static_cast<uint16_t>(sign);
    const uint32_t full = mant | 0x800000;
    const int shift = 14 - e;
    const uint32_t half = (full >> shift) + ((full >> (shift - 1)) & 1u);
    return static_cast<uint16_t>(sign | half);
}

uint16_t FineTimeCode(int i, double seconds) {
    const double period = RealTimeSamplePeriodOfIndex(i);
    return SingleToHalf(period > 0 ? static_cast<float>(seconds / period) : 0.0f);
}

double GetFlashValue(const TInstrumentTier& st, int module, const std::string& key) {
    if (module < 0 || module > 2) return 0;
    const auto& m = st.Instrument.Flash.Values[static_cast<size_t>(module)];
    const auto it = m.find(key);
    if (it != m.end()) return it->second;
    for (const TFlashKey& k : FlashModuleKeys(st, module))
        if (k.Key == key) return k.Default;
    return 0;
}

void SetFlashValue(TInstrumentTier& st, int module, const std::string& key, double value) {
    if (module < 0 || module > 2) return;
    F(st).Values[static_cast<size_t>(module)][key] = value;
    F(st).Changed[static_cast<size_t>(module)] = true;
}

bool ReadFlashModule(TInstrumentTier& st, int module, int copy) {
    if (module < 0 || module > 2) return false;
    TCalibrationFlashState& f = F(st);
    const auto m = static_cast<size_t>(module);
    const std::string name = FlashModuleName(module);
    const bool live = IsInstrumentConnected(st);
    f.LastError[m].clear();
    auto fail = [&](const std::string& why) {
        f.LastError[m] = why;
        Message(st, why);
        return false;
    };
    if (live) {
        const auto status = TryQueryInt(st, FlashModuleCommand(module, copy, false), 0, false, false);
        if (!status || *status == kQueryIntError)
            return fail(name +
                        " - Error Reading of Calibration memory: the instrument did not answer. "
                        "The previous calibration values are kept.");
        if (*status == 0)
            // The memory cannot be read: the values stay as they are. Stand-in values from the demo file
            // would be sent to the instrument by the calibration settings, so they are not taken.
            return fail(name +
                        " - Error Reading of Calibration memory!\r\n\r\nPlease do following steps:\r\n"
                        "    - Close this SW;\r\n    - Switch Off the TavikScope 1k/2k;\r\n"
                        "    - Wait 10 sec or more;\r\n    - Try again...");
        if (*status == 2)
            Message(st, name + " - readed only from FAT2");
        else if (*status != 1 && *status != 3)
            return fail(name + " - Error Reading of Calibration memory: unknown status " + std::to_string(*status) +
                        ". The previous calibration values are kept.");
    }
    std::unique_ptr<TMyIniFile> ini;
    // The user's dialog service sounds the tones of a value the file holds that is no number.
    if (!live)
        ini = std::make_unique<TMyIniFile>(FlashDemoFilePath(st), FlashDemoSection(st, module, copy),
                                           &st.Env().DialogService());

    // Read into a copy: the module's values change only when every value came.
    std::map<std::string, double> values = f.Values[m];
    for (const TFlashKey& k : FlashModuleKeys(st, module)) {
        if (module == camTB && !live && (k.Key == "Interp:LowLvl" || k.Key == "Interp:HighLvl")) {
            values[k.Key] = k.Default;
            continue;
        }
        // The simulated instrument counts its interpolator inverted, as the interpolator does by default: a
        // demo file's "off" would place every equivalent-time burst mirrored within its 2 ns.
        if (module == camTB && !live && k.Key == "Interp:Inversion") {
            values[k.Key] = 1;
            continue;
        }
        std::optional<double> v;
        if (live) {
            v = QueryValue(st, FlashModulePrefix(module) + k.Key, k.Kind);
            if (!v)
                return fail(name + " - Error Reading of Calibration memory: no valid answer for " + k.Key +
                            ". The previous calibration values are kept.");
        } else {
            v = DemoValue(*ini, k);
        }
        if (InAcceptedRange(k.Kind, *v)) values[k.Key] = *v;
    }
    std::vector<double> fine;
    if (module == camTB) {
        for (int i = 0; i < kFineTimeEntries; ++i) {
            const std::string key = "FineDTime" + std::to_string(i);
            double code;
            if (live) {
                const auto v = QueryValue(st, FlashModulePrefix(module) + key, TFlashValueKind::Int);
                if (!v)
                    return fail(name + " - Error Reading of Calibration memory: no valid answer for " + key +
                                ". The previous calibration values are kept.");
                code = *v;
            } else {
                code = ini->ReadInteger(ini->SectionPrefix(), key, kFineTimeEndMark);
            }
            if (code < 0 || code > 65535) code = kFineTimeEndMark;
            const auto c = static_cast<uint16_t>(code);
            if (HalfIsInfOrNaN(c)) break;
            const double period = RealTimeSamplePeriodOfIndex(i);  // -1 past the decimation table
            fine.push_back(period > 0 ? period * HalfToSingle(c) : 0.0);
        }
    }
    f.Values[m] = std::move(values);
    if (module == camTB) f.FineTimeTable = std::move(fine);
    ApplyModuleValues(st, module);
    f.Known[m] = true;
    if (copy == fcCalibre) f.Changed[m] = false;
    f.ChangedFactory[m] = false;
    CallHook(st.Instrument.Hooks.FlashModuleRead, module, copy);
    return true;
}

void ReadFlashModules(TInstrumentTier& st, int selector, int copy) {
    struct TReapply {
        TSettingsEnv& env;
        bool before;
        TReapply(TSettingsEnv& e, bool on) : env(e), before(e.ReapplyAllSettings) {
            if (on) env.ReapplyAllSettings = true;
        }
        ~TReapply() { env.ReapplyAllSettings = before; }
    } reapply(st.Env(), copy == fcAdjust);
    if (selector == camAll) {
        for (int m = camVertical; m <= camCalibrator; ++m) ReadFlashModule(st, m, copy);
    } else {
        ReadFlashModule(st, selector, copy);
    }
}

void ReadAllFlashModules(TInstrumentTier& st) { ReadFlashModules(st, camAll, fcCalibre); }

bool WriteFlashModule(TInstrumentTier& st, int module, int copy) {
    if (module < 0 || module > 2 || copy == fcSetInit) return false;
    TCalibrationFlashState& f = F(st);
    const auto m = static_cast<size_t>(module);
    const std::string name = FlashModuleName(module);
    f.LastError[m].clear();
    if (IsInstrumentConnected(st)) {
        const auto a = TryQueryInt(st, FlashModuleCommand(module, copy, true), 0, false, false);
        if (!a || *a == kQueryIntError) {
            f.LastError[m] = name + " - not stored: the instrument did not answer.";
            Message(st, f.LastError[m]);
            return false;
        }
        if (*a != 3) Message(st, name + " Stored only into FAT" + std::to_string(*a));
    } else {
        TMyIniFile ini(FlashDemoFilePath(st), FlashDemoSection(st, module, copy), &st.Env().DialogService());
        for (const TFlashKey& k : FlashModuleKeys(st, module)) WriteDemoValue(ini, k, GetFlashValue(st, module, k.Key));
        if (module == camTB) {
            const int n = static_cast<int>(std::min<size_t>(f.FineTimeTable.size(), kFineTimeEntries));
            for (int i = 0; i < n; ++i) {
                ini.WriteInteger(ini.SectionPrefix(), "FineDTime" + std::to_string(i),
                                 FineTimeCode(i, f.FineTimeTable[static_cast<size_t>(i)]));
            }
            if (n < kFineTimeEntries)
                ini.WriteInteger(ini.SectionPrefix(), "FineDTime" + std::to_string(n), kFineTimeEndMark);
        }
        ini.UpdateFile();
    }
    if (copy == fcCalibre)
        f.Changed[m] = false;
    else
        f.ChangedFactory[m] = false;
    return true;
}

void StoreChangedFlashModules(TInstrumentTier& st, int selector, int copy) {
    if (selector != camAll) {
        WriteFlashModule(st, selector, copy);
        return;
    }
    for (int m = camVertical; m <= camCalibrator; ++m) {
        if (F(st).Changed[static_cast<size_t>(m)]) WriteFlashModule(st, m, fcCalibre);
        if (F(st).ChangedFactory[static_cast<size_t>(m)]) WriteFlashModule(st, m, fcAdjust);
    }
}

bool AnyFlashModuleChanged(const TInstrumentTier& st) {
    const TCalibrationFlashState& f = st.Instrument.Flash;
    for (int m = 0; m < 3; ++m)
        if (f.Changed[static_cast<size_t>(m)] || f.ChangedFactory[static_cast<size_t>(m)]) return true;
    return false;
}

std::array<double, 4> ReadChannelZeroTimes(TInstrumentTier& st) {
    std::array<double, 4> t{};
    const int last = st.Core.Identity.ModelTables.MaxChannelIndex();
    for (int ch = 0; ch <= last && ch < 4; ++ch) {
        const auto v = QueryValue(st, "Flash:TB:ZeroTime:Ch" + std::to_string(ch + 1), TFlashValueKind::Real);
        t[static_cast<size_t>(ch)] = v ? *v : 0.0;
    }
    return t;
}

void InstallCalibrationFlash(TInstrumentTier& st) {
    TInstrumentTier* p = &st;
    // The change flags, the store at closing and the corrections the acquisition takes from the modules
    // are the adjustment tree's (its settings hold the values).
    st.Instrument.Hooks.ReadAllCalibrationFlash = [p] { ReadAllFlashModules(*p); };
}

}  // namespace zs

/*
 * Moves the three calibration modules between the instrument's flash memory, or a demo ini file
 * when no instrument is connected, and the values kept in the instrument state. A key list built
 * for the model drives both reading and demo writing, so reading, defaults and storing agree on
 * names and kinds. Reads and writes are step machines: a step returns false while an answer is
 * pending and true once the work is over, and success is asked for separately. Blocking callers
 * repeat the step with AwaitAnswers between; the "Then" variants hand the same object to the link
 * loop. Change flags decide what a store of all modules writes.
 */
#include "instrument/CalibrationFlash.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/DialogService.h"
#include "common/ScopedValue.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "core/UserDataFolders.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "signal/TimeBaseSolver.h"

namespace zs {

namespace {

// Upper limit of the fine time table, in the demo file as on the instrument; a table may end
// earlier at a code with all exponent bits set.
constexpr int kFineTimeEntries = 64;
// Indexed by the copy number, so the order must follow the fc constants.
constexpr const char* kCopyNames[] = {"Calibre", "Adjust", "SetInit"};
constexpr const char* kFlashBands[] = {"Full:", "Middle:", "Narrow:"};

TCalibrationFlashState& F(TInstrumentTier& st) { return st.Instrument.Flash; }

// Channels count from 0 in the code and from 1 in the keys: Ch(0) gives "Ch1:".
std::string Ch(int ch) { return "Ch" + std::to_string(ch + 1) + ":"; }

void Message(TInstrumentTier& st, const std::string& text) { st.Env().DialogService().ShowMessage(text); }

// Integers are taken from -2147483647 to 2147483647, reals inside +-1e100 (widened by a relative
// 1e-12); a value outside leaves the key as it was.
bool InAcceptedRange(TFlashValueKind kind, double v) {
    // Needed for the on/off kind too, which has no range of its own below and would otherwise
    // accept a NaN.
    if (!std::isfinite(v)) return false;
    if (kind == TFlashValueKind::Int) return v >= -2147483647.0 && v <= 2147483647.0;
    if (kind == TFlashValueKind::Real) return std::fabs(v) <= 1e100 * (1 + 1e-12);
    return true;
}

// One value from the instrument as a step the loop may carry: starts its query or looks at it, never waits;
// true once it is over, with no value when the exchange failed or the answer is the error value.
bool StepQueryValue(TInstrumentTier& st, TLinkExchange& x, const std::string& path, TFlashValueKind kind,
                    std::optional<double>& value) {
    // The caller must pass the same exchange again until this returns true, because the pending
    // query lives in it. The error values are turned into "no value" here, so callers have a
    // single failure case to test.
    switch (kind) {
        case TFlashValueKind::Int: {
            std::optional<int32_t> v;
            if (!StepQueryInt(st, x, path, false, false, v)) return false;
            value = v && *v != kQueryIntError ? std::optional<double>(*v) : std::nullopt;
            return true;
        }
        case TFlashValueKind::Real: {
            std::optional<double> v;
            if (!StepQueryDouble(st, x, path, false, false, v)) return false;
            value = v && *v != kQueryDoubleError ? v : std::nullopt;
            return true;
        }
        case TFlashValueKind::OnOff: {
            std::optional<bool> v;
            if (!StepQueryOnOff(st, x, path, false, false, v)) return false;
            value = v ? std::optional<double>(*v ? 1.0 : 0.0) : std::nullopt;
            return true;
        }
    }
    // A kind outside the three counts as over without a value, so a caller's loop cannot wait for
    // it endlessly.
    value.reset();
    return true;
}

// Reads one key from the section the ini object was opened with, giving the key's default where
// the file has none. On/off is compared without regard to case, and any text other than "on"
// counts as off.
double DemoValue(TMyIniFile& ini, const TFlashKey& k) {
    const std::string& s = ini.SectionPrefix();
    switch (k.Kind) {
        case TFlashValueKind::Int: return ini.ReadInteger(s, k.Key, static_cast<int>(k.Default));
        case TFlashValueKind::Real: return ini.ReadFloat(s, k.Key, k.Default);
        case TFlashValueKind::OnOff: {
            std::string v = ini.ReadString(s, k.Key, k.Default != 0 ? "On" : "Off");
            // The cast to unsigned char is required: toupper is undefined for negative char
            // values.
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
    // Only the time base module has values copied elsewhere, into the interpolator state. They are
    // fetched through GetFlashValue, so the module's new values must already be in the state when
    // this runs, and a key never received yields its default.
    if (module == camTB) {
        TInterpolatorState& ip = st.Instrument.Acq.Interpolator;
        ip.LowLvl = static_cast<int>(GetFlashValue(st, camTB, "Interp:LowLvl"));
        ip.HighLvl = static_cast<int>(GetFlashValue(st, camTB, "Interp:HighLvl"));
        ip.Inversion = GetFlashValue(st, camTB, "Interp:Inversion") != 0;
        ip.AutoAdjustOn = GetFlashValue(st, camTB, "Interp:AutoAdjust") != 0;
    }
}

}  // namespace

// The trailing colon is part of the prefix, as keys and copy names are appended directly. A number
// outside 0 to 3 is clamped to the nearest entry.
std::string FlashModulePrefix(int module) {
    // layers: not a setting, but the instrument's flash paths, after which the calibration names its own
    static const char* const p[] = {"Flash:Vertical:", "Flash:TB:", "Flash:Calibrat:", "Flash:All:"};
    return p[std::clamp(module, 0, 3)];
}

std::string FlashModuleName(int module) {
    static const char* const n[] = {"Vertical", "Timebase", "Calibrator", "All"};
    return n[std::clamp(module, 0, 3)];
}

// Module 1, copy 0 and write false give "Flash:TB:Calibre:Read".
std::string FlashModuleCommand(int module, int copy, bool write) {
    return FlashModulePrefix(module) + kCopyNames[std::clamp(copy, 0, 2)] + (write ? ":Write" : ":Read");
}

// Builds the list of a module's settings for the present model: the channel count, the trigger
// inputs and the firmware decide which keys exist. An instrument read asks for the keys in this
// order, and one key without a valid answer fails the whole module, so a key the instrument lacks
// must not be listed. A module outside the three gives an empty list.
std::vector<TFlashKey> FlashModuleKeys(const TInstrumentTier& st, int module) {
    using K = TFlashValueKind;
    const TModelTables& m = st.Core.Identity.ModelTables;
    const int last = m.MaxChannelIndex();
    std::vector<TFlashKey> k;
    // Adds one key per channel and band, such as "Ch2:Middle:AdcGain"; four channels make 12 keys.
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
            // At most the first three channels have this key, even on a four-channel model.
            for (int ch = 0; ch <= std::min(last, 2); ++ch) k.push_back({Ch(ch) + "Future", K::Int, 32768});
            perChannelBand("AdcGain", K::Int, 0);
            perChannelBand("AdcRef", K::Int, 32);
            // Eight branches with a gain and an offset each make 16 keys per channel and band, or
            // 192 for four channels, which is most of this module's read.
            for (int ch = 0; ch <= last; ++ch)
                for (const char* b : kFlashBands)
                    for (int br = 0; br < 8; ++br)
                        for (const char* name : {"Gain", "Offset"})
                            k.push_back({Ch(ch) + b + "Brnch" + std::to_string(br + 1) + ":" + name, K::Int, 0});
            // With two channels (last = 1) the list becomes 0, 1, 3, giving trigger keys for Ch1,
            // Ch2 and Ch4. With four channels, 3 is already in it and must not be added twice.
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
            // Slot 3 (key "ZeroTime:Trig4") is listed for every model, slots 1 and 2 only where
            // the model table names them as trigger channels.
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

// The section name joins the model name, the module prefix and the copy name, for example the
// model name followed by "-Flash:TB:Calibre". Each model, module and copy thus has its own values
// within one demo file.
std::string FlashDemoSection(const TInstrumentTier& st, int module, int copy) {
    return GetModelNameStr(st.Core.Identity.ModelCode, false, nullptr) + "-" + FlashModulePrefix(module) +
           kCopyNames[std::clamp(copy, 0, 2)];
}

std::string FlashDemoFilePath(const TInstrumentTier& st) { return st.Core.Folders[OthersFolder] + "CalibrImit.ini"; }

// Expands a 16-bit half (1 sign, 5 exponent, 10 fraction bits) to single precision, without loss
// since a single holds every half value. The exponent bias changes from 15 to 127, and the
// fraction moves up by 13 bits.
float HalfToSingle(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    const int exp = (h >> 10) & 0x1F;
    uint32_t mant = h & 0x3FF;
    uint32_t bits;
    if (exp == 0) {
        if (mant == 0) {
            bits = sign;
        } else {
            // A subnormal half has no implied leading one, so the fraction is shifted until one
            // reaches bit 10, and each extra shift lowers the exponent. For code 1 that takes ten
            // shifts, e ends at 9 and the exponent field is 103, which is 2^-24, the smallest
            // half.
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

// True when all five exponent bits are set, whatever the sign and fraction. The table reads take
// such a code as the end of the table.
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
    // 112 is the difference of the two biases, 127 - 15. A result above 0 is a normal half, 0 down
    // to -10 a subnormal one, and anything lower rounds to a signed zero.
    const int e = biased - 112;  // the half's exponent
    if (e > 0) {
        // A carry out of the fraction raises the exponent (1.9999 becomes 2.0), and past 30 it is infinity.
        const uint32_t code = (static_cast<uint32_t>(e) << 10) + ((mant + 0x1000) >> 13);
        return static_cast<uint16_t>(sign | std::min<uint32_t>(code, 0x7C00));
    }
    if (e < -10) return static_cast<uint16_t>(sign);
    // The implied one is made explicit, as a subnormal result has to carry it in its fraction. The
    // last bit shifted out is added back for the rounding: at e = -10 the shift is 24, the first
    // term is 0 and the added bit is 1, so 2^-25 becomes code 1.
    const uint32_t full = mant | 0x800000;
    const int shift = 14 - e;
    const uint32_t half = (full >> shift) + ((full >> (shift - 1)) & 1u);
    return static_cast<uint16_t>(sign | half);
}

// The table is stored as fractions of the sample period belonging to the entry's index, the
// inverse of the multiplication done when reading. Past the decimation table the period is not
// positive, and the code is that of 0.
uint16_t FineTimeCode(int i, double seconds) {
    const double period = RealTimeSamplePeriodOfIndex(i);
    return SingleToHalf(period > 0 ? static_cast<float>(seconds / period) : 0.0f);
}

// Looks in the module's held values first, then takes the default from the key list, and gives 0
// for an unknown key or module. The fallback builds the whole list on each call, which matters in
// a loop over many missing keys.
double GetFlashValue(const TInstrumentTier& st, int module, const std::string& key) {
    if (module < 0 || module > 2) return 0;
    const auto& m = st.Instrument.Flash.Values[static_cast<size_t>(module)];
    const auto it = m.find(key);
    if (it != m.end()) return it->second;
    for (const TFlashKey& k : FlashModuleKeys(st, module))
        if (k.Key == key) return k.Default;
    return 0;
}

// Neither the key nor the range is checked here. Only the flag for the Calibre copy is raised, not
// the factory one, and it is raised even when the value equals the old one.
void SetFlashValue(TInstrumentTier& st, int module, const std::string& key, double value) {
    if (module < 0 || module > 2) return;
    F(st).Values[static_cast<size_t>(module)][key] = value;
    F(st).Changed[static_cast<size_t>(module)] = true;
}

// Ends the read without touching the module's held values, since the values gathered so far exist
// only in this object. Returning true means "over", so a step can return this call directly; the
// failure shows in Ok and LastError.
bool TFlashModuleRead::Fail(TInstrumentTier& st, const std::string& why) {
    FX.Release();
    F(st).LastError[static_cast<size_t>(FModule)] = why;
    Message(st, why);
    FOk = false;
    FPhase = TPhase::Done;
    return true;
}

// Puts the gathered values into force. The move must precede ApplyModuleValues, which reads them
// back from the state, and the hook comes last so that its receiver finds values and flags already
// settled. Changed is cleared only for the Calibre copy: after another copy is read, a flag raised
// earlier stays up.
bool TFlashModuleRead::Finish(TInstrumentTier& st) {
    TCalibrationFlashState& f = F(st);
    const auto m = static_cast<size_t>(FModule);
    f.Values[m] = std::move(FValues);
    if (FModule == camTB) f.FineTimeTable = std::move(FFineTable);
    ApplyModuleValues(st, FModule);
    f.Known[m] = true;
    if (FCopy == fcCalibre) f.Changed[m] = false;
    f.ChangedFactory[m] = false;
    FOk = true;
    FPhase = TPhase::Done;
    CallHook(st.Instrument.Hooks.FlashModuleRead, FModule, FCopy);
    return true;
}

// Runs through Begin, Status, Values and, for the time base only, FineTable, as far as answers
// allow. A break out of the switch enters the next phase at once, while return false keeps phase,
// position and exchange for the next call. With the demo file everything is finished within the
// first call.
bool TFlashModuleRead::Step(TInstrumentTier& st) {
    const int module = FModule;
    const std::string name = FlashModuleName(module);
    const std::string prefix = FlashModulePrefix(module);
    auto noAnswer = [&](const std::string& key) {
        return Fail(st, name + " - Error Reading of Calibration memory: no valid answer for " + key +
                            ". The previous calibration values are kept.");
    };
    for (;;) {
        switch (FPhase) {
            case TPhase::Done: return true;
            case TPhase::Begin: {
                if (module < 0 || module > 2) {
                    FOk = false;
                    FPhase = TPhase::Done;
                    return true;
                }
                TCalibrationFlashState& f = F(st);
                f.LastError[static_cast<size_t>(module)].clear();
                // Read into a copy: the module's values change only when every value came.
                FValues = f.Values[static_cast<size_t>(module)];
                FKeys = FlashModuleKeys(st, module);
                FNext = 0;
                if (IsInstrumentConnected(st)) {
                    FPhase = TPhase::Status;
                    break;
                }
                // The demo file, all at once. The user's dialog service sounds the tones of a value the file
                // holds that is no number.
                TMyIniFile ini(FlashDemoFilePath(st), FlashDemoSection(st, module, FCopy), &st.Env().DialogService());
                for (const TFlashKey& k : FKeys) {
                    // These two levels take their defaults, 10000 and 50000, whatever the file
                    // holds.
                    if (module == camTB && (k.Key == "Interp:LowLvl" || k.Key == "Interp:HighLvl")) {
                        FValues[k.Key] = k.Default;
                        continue;
                    }
                    // The simulated instrument counts its interpolator inverted, as the interpolator does by
                    // default: a demo file's "off" would place every equivalent-time burst mirrored within its 2 ns.
                    if (module == camTB && k.Key == "Interp:Inversion") {
                        FValues[k.Key] = 1;
                        continue;
                    }
                    const double v = DemoValue(ini, k);
                    // A value out of range is passed over, leaving the one held before the read
                    // or, if there was none, the default that GetFlashValue supplies.
                    if (InAcceptedRange(k.Kind, v)) FValues[k.Key] = v;
                }
                if (module == camTB) {
                    for (int i = 0; i < kFineTimeEntries; ++i) {
                        double code =
                            ini.ReadInteger(ini.SectionPrefix(), "FineDTime" + std::to_string(i), kFineTimeEndMark);
                        if (code < 0 || code > 65535) code = kFineTimeEndMark;
                        const auto c = static_cast<uint16_t>(code);
                        // Leaves the loop over the entries, not the phase: the entries read so far
                        // form the table, which may be empty.
                        if (HalfIsInfOrNaN(c)) break;
                        const double period = RealTimeSamplePeriodOfIndex(i);  // -1 past the decimation table
                        FFineTable.push_back(period > 0 ? period * HalfToSingle(c) : 0.0);
                    }
                }
                return Finish(st);
            }
            case TPhase::Status: {
                std::optional<int32_t> status;
                // This query names the copy to read. The value paths asked for afterwards contain
                // no copy name, so it has to be answered before any of them is sent.
                if (!StepQueryInt(st, FX, FlashModuleCommand(module, FCopy, false), false, false, status)) return false;
                if (!status || *status == kQueryIntError)
                    return Fail(st, name +
                                        " - Error Reading of Calibration memory: the instrument did not answer. "
                                        "The previous calibration values are kept.");
                if (*status == 0)
                    // The memory cannot be read: the values stay as they are. Stand-in values from the demo file
                    // would be sent to the instrument by the calibration settings, so they are not taken.
                    return Fail(st, name +
                                        " - Error Reading of Calibration memory!\r\n\r\nPlease do following steps:\r\n"
                                        "    - Close this SW;\r\n    - Switch Off the TavikScope 1k/2k;\r\n"
                                        "    - Wait 10 sec or more;\r\n    - Try again...");
                // Status 2 is reported to the user but the read goes on; 1 and 3 go on silently,
                // and other values end it.
                if (*status == 2)
                    Message(st, name + " - readed only from FAT2");
                else if (*status != 1 && *status != 3)
                    return Fail(st, name + " - Error Reading of Calibration memory: unknown status " +
                                        std::to_string(*status) + ". The previous calibration values are kept.");
                FPhase = TPhase::Values;
                break;
            }
            case TPhase::Values: {
                // The position is a member because a pending answer leaves this function: the next
                // call resumes at the same key with the same exchange instead of starting over.
                for (; FNext < FKeys.size(); ++FNext) {
                    const TFlashKey& k = FKeys[FNext];
                    std::optional<double> v;
                    if (!StepQueryValue(st, FX, prefix + k.Key, k.Kind, v)) return false;
                    // A missing answer gives up the whole module, whereas an answer out of range,
                    // just below, only skips its key.
                    if (!v) return noAnswer(k.Key);
                    if (InAcceptedRange(k.Kind, *v)) FValues[k.Key] = *v;
                }
                if (module != camTB) return Finish(st);
                // The same counter now runs over table entries, so it must restart at 0.
                FNext = 0;
                FPhase = TPhase::FineTable;
                break;
            }
            case TPhase::FineTable: {
                for (; FNext < static_cast<size_t>(kFineTimeEntries); ++FNext) {
                    const int i = static_cast<int>(FNext);
                    const std::string key = "FineDTime" + std::to_string(i);
                    std::optional<double> v;
                    if (!StepQueryValue(st, FX, prefix + key, TFlashValueKind::Int, v)) return false;
                    if (!v) return noAnswer(key);
                    double code = *v;
                    if (code < 0 || code > 65535) code = kFineTimeEndMark;
                    const auto c = static_cast<uint16_t>(code);
                    if (HalfIsInfOrNaN(c)) break;
                    const double period = RealTimeSamplePeriodOfIndex(i);  // -1 past the decimation table
                    // Code 0x3800 is 0.5, so with a period of 2 ns the entry becomes 1 ns. An
                    // entry without a valid period is still added, as 0, to keep the later entries
                    // at their indexes.
                    FFineTable.push_back(period > 0 ? period * HalfToSingle(c) : 0.0);
                }
                return Finish(st);
            }
        }
    }
}

// Blocking form for one module: returns only when the read is over, with true if the values were
// taken over.
bool ReadFlashModule(TInstrumentTier& st, int module, int copy) {
    TFlashModuleRead r(st.Core.Link, module, copy);
    while (!r.Step(st)) AwaitAnswers(st);
    return r.Ok();
}

// Turns the selector into a range of modules; a single module is a range of one. This relies on
// the module constants being consecutive from camVertical to camCalibrator.
TFlashModulesRead::TFlashModulesRead(int selector, int copy)
    : FCopy(copy),
      FModule(selector == camAll ? camVertical : selector),
      FLast(selector == camAll ? camCalibrator : selector) {}

bool TFlashModulesRead::Step(TInstrumentTier& st) {
    // The factory copy is read as a whole set-up is applied: its values do not act on the settings around.
    const TScopedValue<bool> reapply(st.Env().ReapplyAllSettings, st.Env().ReapplyAllSettings || FCopy == fcAdjust);
    // The current module's read is kept between calls and dropped once it is over. Its result is
    // not looked at, so a module that fails has reported its own error and the next one is still
    // read.
    for (; FModule <= FLast; ++FModule) {
        if (!FRead) FRead.emplace(st.Core.Link, FModule, FCopy);
        if (!FRead->Step(st)) return false;
        FRead.reset();
    }
    return true;
}

void ReadFlashModules(TInstrumentTier& st, int selector, int copy) {
    TFlashModulesRead r(selector, copy);
    while (!r.Step(st)) AwaitAnswers(st);
}

void ReadAllFlashModules(TInstrumentTier& st) { ReadFlashModules(st, camAll, fcCalibre); }

void ReadFlashModulesThen(TInstrumentTier& st, int selector, int copy, std::function<void()> then) {
    CarryLinkWorkThen(st, std::make_shared<TFlashModulesRead>(selector, copy), std::move(then));
}

// Stores one copy of a module. The SetInit copy and unknown modules are refused without a message,
// with Ok false. FStarted keeps the demo file branch and the clearing of the last error to the
// first call, as later calls come only to look for the instrument's answer.
bool TFlashModuleWrite::Step(TInstrumentTier& st) {
    const int module = FModule, copy = FCopy;
    if (module < 0 || module > 2 || copy == fcSetInit) {
        FOk = false;
        return true;
    }
    TCalibrationFlashState& f = F(st);
    const auto m = static_cast<size_t>(module);
    const std::string name = FlashModuleName(module);
    if (!FStarted) {
        FStarted = true;
        f.LastError[m].clear();
        if (!IsInstrumentConnected(st)) {
            TMyIniFile ini(FlashDemoFilePath(st), FlashDemoSection(st, module, copy), &st.Env().DialogService());
            // Keys without a held value are written with their defaults, so the section always
            // receives the complete list.
            for (const TFlashKey& k : FlashModuleKeys(st, module))
                WriteDemoValue(ini, k, GetFlashValue(st, module, k.Key));
            if (module == camTB) {
                const int n = static_cast<int>(std::min<size_t>(f.FineTimeTable.size(), kFineTimeEntries));
                for (int i = 0; i < n; ++i) {
                    ini.WriteInteger(ini.SectionPrefix(), "FineDTime" + std::to_string(i),
                                     FineTimeCode(i, f.FineTimeTable[static_cast<size_t>(i)]));
                }
                // Closes a table shorter than 64 entries: with 10 entries the mark goes to
                // "FineDTime10", replacing whatever an earlier, longer table left there. A full
                // table needs no mark, as reading stops after 64.
                if (n < kFineTimeEntries)
                    ini.WriteInteger(ini.SectionPrefix(), "FineDTime" + std::to_string(n), kFineTimeEndMark);
            }
            ini.UpdateFile();
            FOk = true;
        }
    }
    // FOk is already true after a demo file store, which therefore skips the instrument command
    // and goes straight to clearing the flag.
    if (!FOk) {
        std::optional<int32_t> a;
        if (!StepQueryInt(st, FX, FlashModuleCommand(module, copy, true), false, false, a)) return false;
        // The work is over but the change flag stays set, so a later store of all changed modules
        // tries this one again.
        if (!a || *a == kQueryIntError) {
            f.LastError[m] = name + " - not stored: the instrument did not answer.";
            Message(st, f.LastError[m]);
            return true;
        }
        if (*a != 3) Message(st, name + " Stored only into FAT" + std::to_string(*a));
        FOk = true;
    }
    // Each copy has its own flag, and a store clears only the one for the copy it wrote.
    if (copy == fcCalibre)
        f.Changed[m] = false;
    else
        f.ChangedFactory[m] = false;
    return true;
}

bool WriteFlashModule(TInstrumentTier& st, int module, int copy) {
    TFlashModuleWrite w(module, copy);
    while (!w.Step(st)) AwaitAnswers(st);
    return w.Ok();
}

// A single selected module is written whether or not it was changed; with camAll only copies whose
// change flag is set are written.
bool TChangedFlashModulesStore::Step(TInstrumentTier& st) {
    if (FSelector != camAll) {
        if (!FWrite) FWrite.emplace(FSelector, FCopy);
        return FWrite->Step(st);
    }
    // Six turns cover three modules with two copies each: turn 3 gives module 1 and the factory
    // copy, written as fcAdjust. The flag is examined only when no write is under way, so a
    // pending write is carried on whatever happens to the flag meanwhile. A failed write does not
    // stop the turns after it.
    for (; FTurn < 6; ++FTurn) {
        const int m = FTurn / 2;
        const bool factory = FTurn % 2 == 1;
        if (!FWrite) {
            const TCalibrationFlashState& f = F(st);
            if (!(factory ? f.ChangedFactory : f.Changed)[static_cast<size_t>(m)]) continue;
            FWrite.emplace(m, factory ? fcAdjust : fcCalibre);
        }
        if (!FWrite->Step(st)) return false;
        FWrite.reset();
    }
    return true;
}

void StoreChangedFlashModules(TInstrumentTier& st, int selector, int copy) {
    TChangedFlashModulesStore s(selector, copy);
    while (!s.Step(st)) AwaitAnswers(st);
}

void StoreChangedFlashModulesThen(TInstrumentTier& st, int selector, int copy, std::function<void()> then) {
    CarryLinkWorkThen(st, std::make_shared<TChangedFlashModulesStore>(selector, copy), std::move(then));
}

bool AnyFlashModuleChanged(const TInstrumentTier& st) {
    const TCalibrationFlashState& f = st.Instrument.Flash;
    for (int m = 0; m < 3; ++m)
        if (f.Changed[static_cast<size_t>(m)] || f.ChangedFactory[static_cast<size_t>(m)]) return true;
    return false;
}

// Asks the instrument directly, past the held module values and without changing them, and waits
// for each answer in turn. Channels the model lacks and channels without a valid answer are 0.
std::array<double, 4> ReadChannelZeroTimes(TInstrumentTier& st) {
    std::array<double, 4> t{};
    const int last = st.Core.Identity.ModelTables.MaxChannelIndex();
    for (int ch = 0; ch <= last && ch < 4; ++ch) {
        TLinkExchange x;
        std::optional<double> v;
        while (!StepQueryValue(st, x, "Flash:TB:ZeroTime:Ch" + std::to_string(ch + 1), TFlashValueKind::Real, v))
            AwaitAnswers(st);
        t[static_cast<size_t>(ch)] = v ? *v : 0.0;
    }
    return t;
}

void InstallCalibrationFlash(TInstrumentTier& st) {
    // The hook keeps this pointer, so the tier must outlive any call of it.
    TInstrumentTier* p = &st;
    // The change flags, the store at closing and the corrections the acquisition takes from the modules
    // are the adjustment tree's (its settings hold the values).
    // At a link's set-up the read waits for each answer in place; after a system information report it
    // goes on with its answers.
    st.Instrument.Hooks.ReadAllCalibrationFlash = [p] { ReadFlashModulesThen(*p, camAll, fcCalibre, nullptr); };
}

}  // namespace zs

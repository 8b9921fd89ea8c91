/*
 * Fills the record that tells which instrument is in use, and derives version tests and the window
 * caption from it. QueryInstrumentVersions leads: in demo mode it takes an ini section and fixed
 * defaults, otherwise it sends queries one after another and parses each answer line. The model is
 * adopted after the version answers have been accepted, and the MAC address is asked for last. The
 * parsers cut fields off the front of a string, so the order of their calls is the order of the
 * fields in the text.
 */
#include "core/InstrumentIdentity.h"

#include <cctype>
#include <stdexcept>

#include "common/IniFileDot.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "core/CoreTier.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"

namespace zs {

namespace {

bool IdentityIsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A text without a digit becomes empty.
void DropLeadingNonDigits(std::string& s) {
    size_t i = 0;
    while (i < s.size() && !IdentityIsDigit(s[i])) ++i;
    s.erase(0, i);
}

// Reads up to `max` decimal numbers off the front of s, each followed by any run of the separators;
// stops at the end or when the next character is not a digit. Numbers past 16 bits saturate.
template <size_t N>
void ReadNumbers(std::string& s, const char* separators, std::array<int16_t, N>& out) {
    // Entries that are not reached stay -1, the mark for a missing number. From "4.2.2 (20 Jan
    // 2008)" with the version separators come 4, 2, 2, -1, and "(20 Jan 2008)" stays in s.
    out.fill(-1);
    size_t i = 0;
    for (size_t k = 0; k < N && i < s.size() && IdentityIsDigit(s[i]); ++k) {
        int v = 0;
        while (i < s.size() && IdentityIsDigit(s[i])) {
            // Limiting after each digit keeps v * 10 within int however long the run of digits is.
            v = std::min(v * 10 + (s[i] - '0'), 32767);
            ++i;
        }
        out[k] = static_cast<int16_t>(v);
        while (i < s.size() && std::string_view(separators).find(s[i]) != std::string_view::npos) ++i;
    }
    s.erase(0, i);
}

}  // namespace

TSHW_Ver DefaultVersionRecord() {
    TSHW_Ver r;
    r.Name = "Ver 4.2.2 (20 Jan 2008)";
    // ParseVersionRecord knows no month names and would read this date as 20, -1, -1, so the
    // numbers have to be set directly.
    r.VerNo = {4, 2, 2, -1};
    r.YMD = {2008, 1, 20};
    return r;
}

void SetDefaultMacAddress(TMACAdr& mac) { mac = {0x0A, 0x55, 0x01, 0x7E, 0x08, 0xFF}; }

// Name is the input and stays unchanged. "Ver 3.4.1 (2019-05-07) beta {## T5 }" gives VerNo 3, 4,
// 1, -1, YMD 2019, 5, 7, Comment "beta" and Target "T5".
void ParseVersionRecord(TSHW_Ver& record) {
    std::string s = record.Name;
    const size_t ver = UpperAscii(s).find("VER");
    if (ver != std::string::npos) s.erase(0, ver + 3);
    DropLeadingNonDigits(s);
    ReadNumbers(s, " ,-._", record.VerNo);
    const size_t paren = s.find('(');
    // Without a bracket the rest is dropped: the date stays missing, Comment is empty and Target
    // becomes "N/U".
    s.erase(0, paren == std::string::npos ? s.size() : paren);
    record.YMD.fill(-1);
    // A rest of five characters or fewer is not searched for a date and goes into the comment with
    // its bracket.
    if (s.size() > 5) {
        DropLeadingNonDigits(s);
        ReadNumbers(s, " ,-./_", record.YMD);
    }
    size_t lead = 0;
    while (lead < s.size() && (s[lead] == ' ' || s[lead] == ')' || s[lead] == '-' || s[lead] == '=')) ++lead;
    s.erase(0, lead);
    const size_t target = s.find(" {## ");
    if (target != std::string::npos) {
        std::string t = s.substr(target + 5);
        // The last two characters close the marker and are not part of the target.
        record.Target = t.size() >= 2 ? t.substr(0, t.size() - 2) : std::string();
        s.erase(target);
    } else {
        record.Target = "N/U";
    }
    record.Comment = s;
}

bool ParseMacAddress(const std::string& text, TMACAdr& mac) {
    std::string s = text;
    for (char& c : s)
        if (c == '.') c = ' ';
    // The caller's value is lost even when parsing fails, so pass a temporary if the old address
    // matters.
    mac.fill(255);
    size_t i = 0;
    for (size_t field = 0; field < 6; ++field) {
        while (i < s.size() && s[i] == ' ') ++i;
        // The sixth field takes the whole rest of the text, so anything after the address is
        // handed to the number conversion too.
        size_t end = field == 5 ? s.size() : s.find(' ', i);
        const bool lastBeforeMissingBlank = end == std::string::npos;
        if (lastBeforeMissingBlank) end = s.size();
        bool failed = false;
        const int32_t v = HexStrToInt(s.substr(i, end - i), failed);
        if (failed || v > 255) return false;
        mac[field] = static_cast<uint8_t>(v);
        if (field == 5) return true;
        // The text ended before the sixth field. Bytes read up to here stay in mac.
        if (lastBeforeMissingBlank) return false;
        i = end;
    }
    return false;
}

bool IsVersionAtLeast(const TSHW_Ver& record, std::initializer_list<int> numbers) {
    size_t k = 0;
    for (int n : numbers) {
        if (k >= record.VerNo.size()) break;
        const int have = record.VerNo[k++];
        // The first difference decides: 3.10 passes {3, 4} because 10 > 4, while 3.4.0 fails {3,
        // 4, 1}. A missing number is -1 and ranks below 0, so "3.1" fails {3, 1, 0, 0}.
        if (have != n) return have > n;
    }
    // Numbers that were not asked about don't count: 3.4.7 passes {3, 4}.
    return true;
}

bool IsVersionAtLeastA(const TInstrumentIdentity& id) { return IsVersionAtLeast(id.FW_Ver, {3, 1, 0, 0}); }
bool IsVersionAtLeastB(const TInstrumentIdentity& id) { return IsVersionAtLeast(id.FW_Ver, {3, 4}); }
bool IsVersionAtLeastC(const TInstrumentIdentity& id) { return IsVersionAtLeast(id.FW_Ver, {3, 4, 1}); }

// ---------------------------------------------------------------------------------------------------
std::string DemoUnitsFilePath(const TCoreTier& st) {
    const auto& folder = st.Core.Identity.OthersFolder;
    // Until the folder function is installed the path is empty, which ReadDemoUnitInfo answers
    // with its defaults.
    if (!folder) return {};
    std::string f = folder();
    if (f.empty()) return {};
    if (f.back() != '/') f += '/';
    return f + "DemoUnits.ini";
}

namespace {

const char* const kFlashKey = "Individual_Info_ModelFlashCode";
const char* const kYearKey = "Individual_Info_Year";
const char* const kMonthKey = "Individual_Info_Month";
const char* const kDayKey = "Individual_Info_Day";
const char* const kSerNoKey = "Individual_Info_SerNo";

void RequireRange(bool ok, const std::string& path, const std::string& section, const char* key, int32_t v) {
    if (!ok)
        throw std::range_error(path + ": [" + section + "] " + key + " = " + std::to_string(v) + " is out of range");
}

}  // namespace

TDemoUnitInfo ReadDemoUnitInfo(const std::string& iniPath, const std::string& unitName) {
    TDemoUnitInfo u;
    if (iniPath.empty()) return u;
    TMemIniFile_Dot ini(iniPath);
    const std::string section = unitName + " Instrument";
    // The struct's own values serve as fallbacks, so a missing key keeps its default.
    u.FlashCode = ini.ReadInteger(section, kFlashKey, u.FlashCode);
    u.Year = ini.ReadInteger(section, kYearKey, u.Year);
    u.Month = ini.ReadInteger(section, kMonthKey, u.Month);
    u.Day = ini.ReadInteger(section, kDayKey, u.Day);
    u.SerNo = ini.ReadString(section, kSerNoKey, u.SerNo);
    RequireRange(u.FlashCode >= 0, iniPath, section, kFlashKey, u.FlashCode);
    // These limits let QueryInstrumentVersions narrow the values to its 16-bit and 8-bit fields
    // without loss.
    RequireRange(u.Year >= 0 && u.Year <= 65535, iniPath, section, kYearKey, u.Year);
    RequireRange(u.Month >= 0 && u.Month <= 255, iniPath, section, kMonthKey, u.Month);
    RequireRange(u.Day >= 0 && u.Day <= 255, iniPath, section, kDayKey, u.Day);
    return u;
}

void WriteDemoUnitInfo(const std::string& iniPath, const std::string& unitName, int32_t FlashCode, int32_t Year,
                       int32_t Month, int32_t Day, const std::string& SerNo) {
    TMemIniFile_Dot ini(iniPath);
    const std::string section = unitName + " Instrument";
    // Values are stored as given. Keep them within the limits of ReadDemoUnitInfo, which throws on
    // others.
    ini.WriteInteger(section, kFlashKey, FlashCode);
    ini.WriteInteger(section, kYearKey, Year);
    ini.WriteInteger(section, kMonthKey, Month);
    ini.WriteInteger(section, kDayKey, Day);
    ini.WriteString(section, kSerNoKey, SerNo);
    ini.UpdateFile();
}

// ---------------------------------------------------------------------------------------------------
namespace {

// The simulated instrument is one of the models offered for it; any other code gives the first.
uint8_t DemoModelOfFlashCode(int32_t flashCode) {
    // The loop needs the offered models to have consecutive codes from tou_TS4044 to tou_TS5145.
    for (int code = tou_TS4044; code <= tou_TS5145; ++code)
        if (ModelToModelFlashCode(code) == flashCode) return static_cast<uint8_t>(code);
    return static_cast<uint8_t>(SelectableModelOrFirst(0));
}

// A blank-separated field off the front of s (leading blanks skipped); the rest stays in s.
std::string TakeField(std::string& s) {
    // At the end of the text the field is empty, so fields missing from an answer end up as 0 in
    // the callers.
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    size_t e = s.find(' ', b);
    if (e == std::string::npos) e = s.size();
    std::string f = s.substr(b, e - b);
    s.erase(0, e);
    return f;
}

// A decimal field that fits 16 bits, or 0.
int32_t Field16(const std::string& f) {
    int32_t v = 0;
    // Out of range gives 0 instead of a wrapped number: cast to 16 bits, 70000 would become 4464.
    return ParseAnswerInt(f, v) && v >= 0 && v <= 65535 ? v : 0;
}

// The answer of one identity query, or nothing when the instrument did not give one: an error word
// never becomes a version.
bool QueryIdentityLine(TCoreTier& st, const std::string& command, std::string& answer) {
    SendCommand(st, command, true);
    answer = ReadAnswerLine(st, false);
    return !IsLinkErrorAnswer(answer);
}

}  // namespace

// SetModelTables receives only st, so the model code has to be stored before the call.
void AdoptModel(TCoreTier& st, uint8_t model) {
    st.Core.Identity.InstrumentIdentity.Model = model;
    st.Core.Identity.ModelCode = model;
    SetModelTables(st);
}

bool QueryInstrumentVersions(TCoreTier& st) {
    TInstrumentIdentity& id = st.Core.Identity.InstrumentIdentity;
    if (!IsInstrumentConnected(st)) {
        if (st.Core.Link.CurrentInterface.IsDemo()) {
            // Read first, because it may throw; the identity is then still untouched.
            const TDemoUnitInfo u = ReadDemoUnitInfo(DemoUnitsFilePath(st), "Demo");
            AdoptModel(st, DemoModelOfFlashCode(u.FlashCode));
            id.Year = static_cast<uint16_t>(u.Year);
            id.Month = static_cast<uint8_t>(u.Month);
            id.Day = static_cast<uint16_t>(u.Day);
            id.SerNo = u.SerNo;
            id.FW_Ver = DefaultVersionRecord();
            id.FPGAVer = DefaultVersionRecord();
            id.FPGAVer.YMD[0] = -1;
            SetDefaultMacAddress(id.MAC_Address);
        }
        // Outside demo mode a missing connection is no failure: the identity stays as it was.
        return true;
    }
    SendCommand(st, "Info:IndivData?", true);
    const std::string indiv = ReadAnswerLine(st, false);
    const std::string upper = UpperAscii(indiv);
    if (upper == "TIMEOUT" || upper.find("DISCONNECT") != std::string::npos) return false;

    // "737300 2018 2 18 Nr._00001" gives flash code 737300, the date 2018, 2, 18 and the serial
    // "Nr. 00001". The serial is the whole rest of the line, so it may contain blanks.
    std::string rest = indiv;
    int32_t flash = 0;
    if (!ParseAnswerInt(TakeField(rest), flash)) flash = 0;
    const int32_t year = Field16(TakeField(rest));
    const int32_t month = Field16(TakeField(rest));
    const int32_t day = Field16(TakeField(rest));
    size_t b = 0;
    while (b < rest.size() && rest[b] == ' ') ++b;
    std::string serial = rest.substr(b);
    for (char& c : serial)
        if (c == '_') c = ' ';
    // Worked out now but adopted only after both version answers. If one of them fails, the date
    // and serial are already new while the model is still the earlier one.
    const uint8_t model = static_cast<uint8_t>(ModelFlashCodeToModel(flash, &st.Env().DialogService()));
    id.Year = static_cast<uint16_t>(year);
    id.Month = month <= 255 ? static_cast<uint8_t>(month) : 0;
    id.Day = static_cast<uint16_t>(day);
    id.SerNo = serial;

    std::string answer;
    if (!QueryIdentityLine(st, "Info:GetVer:SW?", answer)) return false;
    id.FW_Ver = TSHW_Ver{};
    id.FW_Ver.Name = answer;
    ParseVersionRecord(id.FW_Ver);
    if (!QueryIdentityLine(st, "Info:GetVer:FPGAFW?", answer)) return false;
    id.FPGAVer = TSHW_Ver{};
    id.FPGAVer.Name = answer;
    ParseVersionRecord(id.FPGAVer);

    AdoptModel(st, model);
    // The result is ignored on purpose of the return value: an unreadable address does not fail
    // the query, and the earlier one is kept.
    if (IsFourChannelModel(model)) QueryInstrumentMac(st);
    return true;
}

bool QueryInstrumentMac(TCoreTier& st) {
    SendCommand(st, "Info:TCPIP:GETMAC?", true);
    const std::string answer = ReadAnswerLine(st, false);
    TMACAdr mac{};
    if (!ParseMacAddress(answer, mac)) return false;
    st.Core.Identity.InstrumentIdentity.MAC_Address = mac;
    return true;
}

std::string BuildMainCaption(const TCoreTier& st) {
    // The specification follows ModelCode, so build the caption after AdoptModel to show a new
    // model.
    std::string spec;
    GetModelSpecLine(st.Core.Identity.ModelCode, spec);
    return "   Tavik IV    " + GetCurrentModelName(st) + "    " + st.Framework.Env.Text("KRV_Oscilloscope") + "    " +
           spec;
}

}  // namespace zs

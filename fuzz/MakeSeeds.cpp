// Writes the seed corpus of every fuzz target, each file made by the program's own writers: setup
// lines and setup files of the running program on "Demo", waveform files of its acquired signals, its
// ini and language files, the word stream of its simulated instrument, the answers its simulated
// instrument and its identity give, a seed per setting for the round trip, user masks of its mask
// writer, access-code files of its code store and databases of its database writer. Also a dictionary
// of the command language for the targets that take commands.
//   make_fuzz_seeds FOLDER      (FOLDER/<target>/ and FOLDER/commands.dict)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fftw3.h>

#include "FuzzSupport.h"
#include "RoundTrip.h"
#include "analysis/math/Fft.h"
#include "calibration/AccessCodes.h"
#include "common/IniFileDot.h"
#include "core/CoreTier.h"
#include "core/InstrumentIdentity.h"
#include "core/LangIniFile.h"
#include "core/LanguageTexts.h"
#include "core/ModelTable.h"
#include "core/SaveRecall.h"
#include "instrument/AcqStep.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/SimInstrument.h"
#include "integrity/MaskCurrent.h"
#include "integrity/MaskFiles.h"
#include "program/ProgramState.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalObj.h"
#include "signal/WaveformSaveRecall.h"

using namespace zs;
namespace fs = std::filesystem;

namespace {

std::string out;  // the corpus folder, with a trailing "/"
int written = 0;

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = fs::path(out) / target;
    fs::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) fuzz::Broken("cannot write the seed " + (dir / name).string());
    ++written;
}

std::string ReadFile(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) fuzz::Broken("cannot read " + path);
    return bytes;
}

std::string Exec(TProgramState& st, const std::string& line) {
    std::string reply;
    fuzz::AsRemoteRequest([&] { reply = st.Root().Exec(line, false); });
    return reply;
}

// Acquisitions of the simulated instrument on a clock that moves 10 ms a step; returns the words the
// decoder took, up to the end of the first acquisition that ends after `skip` ends, or (a roll
// stream never ends) up to maxWords.
std::vector<uint16_t> Acquire(TProgramState& st, int skip, size_t maxWords = 100000) {
    static double now = 0;
    TSimInstrument& sim = *st.Instrument.Simulator.Instrument;
    sim.Now = [] { return now; };
    TSimulatedInstrumentHooks& h = st.Signal.Sim;
    const auto next = h.NextSimWord;
    // The read takes the same words one by one when the simulator gives no runs: every word passes here.
    const auto runs = std::exchange(h.TakeSimWords, nullptr);
    std::vector<uint16_t> words;
    int ends = 0;
    bool escape = false;
    h.NextSimWord = [&] {
        const uint16_t w = next();
        if (ends == skip) words.push_back(w);
        if (escape && w == kSpecEndOfSignal) ++ends;
        escape = !escape && w == 0;
        return w;
    };
    for (int step = 0; step < 20000 && ends <= skip && words.size() < maxWords; ++step) {
        now += 0.01;
        fuzz::AsRemoteRequest([&] { AcqProcessStep(st); });
    }
    // One more step runs the processing that follows the end.
    fuzz::AsRemoteRequest([&] { AcqProcessStep(st); });
    h.NextSimWord = next;
    h.TakeSimWords = runs;
    if (words.empty()) fuzz::Broken("an acquisition of the demo gave no words");
    return words;
}

// ---------------------------------------------------------------------------------------------------
void CommandSeeds(TProgramState& st, const std::vector<std::string>& setup) {
    // Groups of setup lines, each with the queries of its settings, and the command language's forms.
    for (size_t i = 0, k = 0; i < setup.size(); i += 16, ++k) {
        std::string text;
        for (size_t j = i; j < std::min(i + 8, setup.size()); ++j) text += setup[j] + "\n";
        for (size_t j = i; j < std::min(i + 8, setup.size()); ++j)
            text += setup[j].substr(0, setup[j].find(' ')) + "?\n";
        Seed("command_line", "setup-" + std::to_string(k), text);
    }
    Seed("command_line", "forms",
         "Acq:Mode Average;NAvg 16\nAcq:Mode?;:Trig:HoldOffTime?\nAcq?\nHeader OFF\nINSTR:TimeBase:ScaleT 1.5 u\n"
         "Trig:HoldOffTime MAX\nINSTR:TimeBase:RecLen 2 k\n"
         "Wfm:Source Ch1\nWfm:Preamb? XINC\n*Undo\n*Redo\n");

    // The dictionary: every level of every mnemonic, the whole paths and the words of values.
    std::set<std::string> words = {"?",      ";", ":", "*", " ", "MIN", "MAX", "MID", "ON",  "OFF",
                                   "Header", "m", "n", "u", "p", "k",   "MEG", "G",   "E-9", ","};
    st.Root().ForEachHandler([&](TAppleHandler& h) {
        const std::string& m = h.Command();
        if (m.empty()) return;
        words.insert(m);
        for (size_t b = 0; b <= m.size();) {
            const size_t e = std::min(m.find(':', b), m.size());
            if (e > b) words.insert(m.substr(b, e - b));
            b = e + 1;
        }
    });
    for (const std::string& line : setup) {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos && line.size() - blank < 24) words.insert(line.substr(blank + 1));
    }
    std::ofstream dict(out + "commands.dict", std::ios::trunc);
    for (const std::string& w : words) {
        dict << '"';
        for (const unsigned char c : w) {
            if (c == '"' || c == '\\')
                dict << '\\' << c;
            else if (c < 32 || c > 126) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                dict << hex;
            } else
                dict << c;
        }
        dict << "\"\n";
    }
}

void SetupSeeds(TProgramState& st) {
    const std::string path = fuzz::ScratchFolder() + "seed.set";
    const char* const scenes[] = {"", "Acq:Mode Average;:Acq:NAvg 16;:Ch2:Display ON",
                                  "INSTR:TimeBase:ScaleT 1u;:Trig:HoldOffTime 2u",
                                  "Save:Disk:FileFormat Verbose;:Header OFF"};
    int k = 0;
    for (const char* scene : scenes) {
        Exec(st, scene);
        if (!SaveSetupFile(st, path, false)) fuzz::Broken("the setup file was not written");
        Seed("setup_replay", "setup-" + std::to_string(k++), ReadFile(path));
        fuzz::RestoreFactorySetupIfChanged(st);
    }
    // A short one: the signature and a few of the lines.
    const std::vector<std::string> lines = CurrentSetupLines(st);
    std::string text = std::string(kSetupSignature) + "\r\n";
    for (size_t i = 0; i < lines.size(); i += lines.size() / 12 + 1) text += lines[i] + "\r\n";
    Seed("setup_replay", "short", text);
}

void WaveformSeeds(TProgramState& st) {
    const std::string base = fuzz::ScratchFolder() + "seed";
    int k = 0;
    auto save = [&](int source) {
        const std::string name = "source" + std::to_string(source) + "-" + std::to_string(k++);
        if (SaveSignalToBinaryFile(st, source, base + ".wfm"))
            Seed("waveform_files", name + ".wfm", ReadFile(base + ".wfm"));
        if (SaveSignalToTextFile(st, source, base + ".txt", false))
            Seed("waveform_files", name + ".txt", ReadFile(base + ".txt"));
        if (SaveSignalToTextFile(st, source, base + ".txty", true))
            Seed("waveform_files", name + ".txty", ReadFile(base + ".txty"));
    };
    for (const char* scene : {"INSTR:TimeBase:RecLen 500", "INSTR:TimeBase:ScaleT 10u;:Acq:Mode Average",
                              "INSTR:TimeBase:ScaleT 10u;:Acq:Mode Segmented;:Acq:Segment:NSegments 3"}) {
        Exec(st, scene);
        Acquire(st, 1);
        save(Ch1);
        save(snCh2);
        fuzz::RestoreFactorySetupIfChanged(st);
    }
}

// Databases written by the database's own writer from the demo's acquisitions of Ch1, each record cut to
// its first 20 points (the smallest database the reader takes, the size the target allows): one and
// three waveforms, with other vertical scales, and in TDR units.
void DatabaseSeeds(TProgramState& st) {
    int k = 0;
    for (const char* scene : {"", "Ch1:Scale 50m;:Ch1:Offset 10m;:Ch1:Position 1.5", "Acq:Mode Average",
                              "TDR:Mode TDR;:TDR:Ch1:VertScaleTDR Rho"}) {
        Exec(st, scene);
        for (const int waveforms : {1, 3}) {
            TDataBaseObj db(snDB);
            db.SelectSource(Ch1);
            for (int w = 0; w < waveforms; ++w) {
                Acquire(st, 1);
                std::stringstream record;
                TSignalObj source(Ch1);
                if (!st.Signal.YT(Ch1).StoreSignalIntoBinFile(record) || !source.LoadSignalFromBinFile(record))
                    fuzz::Broken("the acquired record could not be copied");
                source.SetKolPointsAbs(20);
                if (w == 0) db.PrepareFromSource(source, false);
                db.AddWaveform(source, false);
            }
            std::string bytes, error;
            if (!db.WriteToBytes(bytes, &error)) fuzz::Broken("the database was not written: " + error);
            Seed("database_files", "database-" + std::to_string(k++) + ".wdb", bytes);
        }
        fuzz::RestoreFactorySetupIfChanged(st);
    }
}

void StreamSeeds(TProgramState& st) {
    // The header the target reads (channels, mode, chunk of the reads), then the words.
    // The scales are those of the target's scale bits (1: 10 us/div, 3: 200 ms/div).
    const struct {
        const char* Scene;
        uint8_t Mask, Mode, Chunk;
    } scenes[] = {{"INSTR:TimeBase:RecLen 500", 1, 0, 255},
                  {"INSTR:TimeBase:RecLen 500;:Ch2:Display ON", 3, 0, 7},
                  {"INSTR:TimeBase:RecLen 500;:Acq:Mode Average", 1, 1, 255},
                  {"INSTR:TimeBase:ScaleT 10u;:Acq:Mode PeakDetect", 1, 5 | 1 << 3, 40},
                  {"INSTR:TimeBase:ScaleT 10u;:Acq:Mode HighRes", 1, 6 | 1 << 3, 255},
                  {"INSTR:TimeBase:ScaleT 10u;:Acq:Mode EnvMinMax", 3, 2 | 1 << 3, 255},
                  {"INSTR:TimeBase:ScaleT 10u;:Acq:Mode Segmented;:Acq:Segment:NSegments 2", 1, 7 | 1 << 3, 255},
                  {"INSTR:TimeBase:ScaleT 200m", 1, 3 << 3, 255}};
    int k = 0;
    for (const auto& s : scenes) {
        Exec(st, s.Scene);
        const std::vector<uint16_t> words = s.Mode >> 3 == 3 ? Acquire(st, 0, 2000) : Acquire(st, 1);
        std::string bytes = {static_cast<char>(s.Mask), static_cast<char>(s.Mode), static_cast<char>(s.Chunk)};
        for (const uint16_t w : words) {
            bytes += static_cast<char>(w & 0xFF);
            bytes += static_cast<char>(w >> 8);
        }
        Seed("acq_stream", "stream-" + std::to_string(k++), bytes);
        fuzz::RestoreFactorySetupIfChanged(st);
    }
}

void AnswerSeeds(TProgramState& st) {
    // What a linked instrument says: its identity as the simulated units have it, then the converter
    // information of each channel as the simulated instrument answers it.
    const TDemoUnitInfo unit;
    const TSHW_Ver version = DefaultVersionRecord();
    TMACAdr mac{};
    SetDefaultMacAddress(mac);
    char macText[32];
    std::snprintf(macText, sizeof macText, "%02X %02X %02X %02X %02X %02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    std::string adc;
    for (int ch = 1; ch <= 4; ++ch) {
        std::string a;
        if (st.Signal.Sim.AnswerSimulatedQuery &&
            st.Signal.Sim.AnswerSimulatedQuery("Ch" + std::to_string(ch) + ":GetAdcInfo?", a))
            adc += a + "\r\n" + std::string(1, '\0');
    }
    int k = 0;
    for (const int model : {tou_H5804_05, tou_TS5145, tou_TS4044}) {
        std::string serial = unit.SerNo;
        std::replace(serial.begin(), serial.end(), ' ', '_');
        const std::string indiv = std::to_string(ModelToModelFlashCode(model)) + " " + std::to_string(unit.Year) + " " +
                                  std::to_string(unit.Month) + " " + std::to_string(unit.Day) + " " + serial;
        std::string text = indiv + "\r\n" + '\0' + version.Name + "\r\n" + '\0' + version.Name + "\r\n" + '\0';
        if (IsFourChannelModel(model)) text += std::string(macText) + "\r\n" + '\0';
        Seed("instrument_answers", "identity-" + std::to_string(k++),
             text + adc + "45.5\r\n" + '\0' + "12\r\n" + '\0' + "1.5E-9\r\n" + '\0' + "ON\r\n");
    }
}

void IniSeeds(TProgramState& st) {
    const std::string dir = fuzz::ScratchFolder() + "ini/";
    fs::create_directories(dir);
    WriteDemoUnitInfo(dir + "DemoUnits.ini", "Demo", ModelToModelFlashCode(tou_TS5145), 2021, 7, 9, "Nr.00077");
    WriteLanInstrumentList(dir + "System_Configuration.ini", {"Default (192.168.0.221)", "10.1.2.3"});
    WriteStartupInstrumentChoice(dir + "System_Configuration.ini", "LAN_IP=10.1.2.3");
    WriteStoredLanguage({dir, dir + "registry.ini", "/opt/zarnsample/bin/zarnsample"}, "DEU");
    WriteWindowPlacement(st, {10, 20, 800, 600, 0});
    {
        TMemIniFile_Dot ini(dir + "kinds.ini");
        ini.WriteString("Strings", "Name", "a value with = and ; inside");
        ini.WriteInteger("Numbers", "Count", -42);
        ini.WriteFloat("Numbers", "Real", 1.5e-9);
        ini.WriteBool("Numbers", "Flag", true);
        ini.WriteString("Numbers", "Hex", "$1F");
        ini.UpdateFile();
    }
    int k = 0;
    for (const auto& e : fs::directory_iterator(dir))
        Seed("ini_files", "ini-" + std::to_string(k++), ReadFile(e.path()));
    for (const auto& e : fs::recursive_directory_iterator(fuzz::ScratchFolder() + "data"))
        if (e.is_regular_file() && e.path().extension() == ".ini")
            Seed("ini_files", "ini-" + std::to_string(k++), ReadFile(e.path()));
    // The target writes the key its first line names (section, key and value between tabs).
    Seed("ini_files", "write", "Section\tKey\tValue\n[Section]\nKey=Old\nOther=1\n");
}

void LanguageSeeds() {
    TCoreTier st;
    st.Env().Dialogs = &fuzz::QuietDialogs();
    TLanguageConfig& c = st.Core.Language.Config;
    c.OthersFolder = fuzz::ScratchFolder() + "seedlang/";
    c.RegistryFile = fuzz::ScratchFolder() + "seedlang/registry.ini";
    c.ProgramPath = "/opt/zarnsample/bin/zarnsample";
    // The German file with the quoted forms, and the English file the module writes when it finds none.
    TLangIniFile german(c.OthersFolder + kLanguageFilePrefix + "Deu", nullptr, false);
    german.LangWriteString("Common", "Language", "Deutsch");
    german.LangWriteString("Resource Strings", "rsPeriod", "Periode");
    german.LangWriteString("Resource Strings", "rsFFTMessage", "Zeile 1\r\nZeile 2");
    german.LangWriteString("Resource Strings", "rsUndefined", " 'Unbestimmt' #1 ");
    german.LangWriteString("Resource Strings", "rsTBCalibrPerform", "Das @Unit@ kann die Zeitbasis kalibrieren: Δ ∞");
    german.UpdateFile();
    InitLanguages(st);
    CreateEnglishLanguageFile(st);
    for (const char* target : {"language_files", "language_texts"}) {
        Seed(target, "deu", ReadFile(c.OthersFolder + kLanguageFilePrefix + "Deu"));
        Seed(target, "eng", ReadFile(c.OthersFolder + kLanguageFilePrefix + "Eng"));
    }
}

void RoundTripSeeds(TProgramState& st) {
    // Each setting with the value it has, and a few with a scene first.
    const std::vector<std::string>& settings = fuzz::RoundTripSettings(st);
    Exec(st, "Header OFF");
    for (size_t i = 0; i < settings.size(); ++i) {
        const std::string reply = Exec(st, settings[i] + "?");
        std::string bytes = {static_cast<char>(i & 0xFF), static_cast<char>(i >> 8)};
        Seed("round_trip", "setting-" + std::to_string(i), bytes + reply + (i % 16 == 0 ? "\nTB:Units Bit" : ""));
    }
}

void MaskSeeds() {
    int k = 0;
    auto seed = [&](const TMaskShape& m, double timePerDiv, double voltPerDiv, double offset) {
        Seed("mask_files", "user-" + std::to_string(k++), UserMaskFileText(m, timePerDiv, voltPerDiv, offset));
    };
    // Two polygons drawn by hand, the auto mask of a sine, and the shipped standard masks as the user
    // saves them.
    TMaskShape drawn;
    drawn.FKindOfMask = komUserMask;
    drawn.StorePolygon(1, 0, {{100, 900, 900, 100}, {200, 200, 600, 600}});
    drawn.StorePolygon(2, 0, {{2000, 2600, 2300}, {700, 700, 1000}});
    seed(drawn, 1e-9, 0.1, 0.0);
    std::vector<int> w(4003);
    for (size_t c = 0; c < w.size(); ++c) w[c] = static_cast<int>(512 + 300 * std::sin(static_cast<double>(c) / 300));
    TMaskShape automatic;
    BuildAutoMask(w, 80, 32, automatic);
    seed(automatic, 2e-6, 0.25, -0.125);
    const std::string folder = ProgramResourcesFolder() + "Masks/Standard/";
    TListOfStandards standards;
    standards.FillList(folder);
    for (int n = 0; n < standards.QuantityOfNotEmptyStandards(); ++n) {
        TListOfMasksInCurrentStandard masks;
        const std::string dir = standards.GetStdMaskDir(n);
        masks.FindMaskInDirOrFillListOfMasks(dir, false);
        for (int i = 0; i < masks.QuantityOfMasks(); ++i) {
            TMaskShape m;
            std::string error;
            if (BuildStandardMask(dir + masks.MaskFile(i), *masks.Record(i), 0, m, error)) seed(m, 5e-10, 0.05, 0.01);
        }
    }
    // The hand-drawn one with its polygons numbered 2 and 5, as an older or a hand-made file names them.
    TIniContent gaps = TIniContent::Parse(UserMaskFileText(drawn, 1e-9, 0.1, 0.0));
    for (const auto& [from, to] : {std::pair{"Polygon 2", "Polygon 5"}, std::pair{"Polygon 1", "Polygon 2"}}) {
        const TIniContent::TSection section = *gaps.FindSection(from);
        gaps.EraseSection(from);
        for (const TIniContent::TLine& line : section.Lines)
            if (line.IsEntry) gaps.SetValue(to, line.Key, line.Value);
    }
    gaps.SetValue("COMMON", "List of Polygons", "2, 5");
    Seed("mask_files", "gaps", gaps.Text());
}

void AccessCodeSeeds() {
    const std::string path = fuzz::ScratchFolder() + "access-codes";
    const char* const codes[] = {"XY7-Q2Z", "Marigold", "Sonata"};
    std::string error;
    int k = 0;
    for (const TAccessCodeKind kind : {ackProbeTest, ackAdjustment, ackPrivileged}) {
        if (!StoreAccessCode(path, kind, codes[kind], 1, error)) fuzz::Broken("no access code stored: " + error);
        Seed("access_codes", "codes-" + std::to_string(k++), ReadFile(path));
    }
}

// The plans of the lengths the target transforms, forward and back, as a run keeps them.
void FftPlanSeeds() {
    fftw_forget_wisdom();
    for (const int n : {12, 16, 30, 64}) {
        std::vector<double> x(static_cast<size_t>(n), 1.0), re(x.size()), im(x.size());
        RealFft(x, re, im);
        InverseRealFft(re, im, x);
        Seed("fft_plans", "plans-" + std::to_string(n), ExportFftPlans());
    }
}

}  // namespace

// Formulas of every grammar rule, and a few that do not parse.
void FormulaSeeds() {
    const char* const formulas[] = {"(CH1-CH2)*0.5+SIN(F1)",
                                    "2^3^2",
                                    "-2^2",
                                    "[1+2]*{3}",
                                    "LOG(CH1, 2)",
                                    "sqrt(abs(M1))/F2",
                                    "1E-2*PI-e",
                                    "ROUND(CH3*10)/10",
                                    "ARCCTG(F3)+LN(CH4)",
                                    "1E+5",
                                    "(1",
                                    "FOO",
                                    "2**CH1",
                                    "((((((((1))))))))"};
    int k = 0;
    for (const char* f : formulas) Seed("formula", "formula-" + std::to_string(k++), f);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    out = std::string(argv[1]) + "/";
    TProgramState& st = fuzz::DemoProgram();
    const std::vector<std::string> setup = CurrentSetupLines(st);
    CommandSeeds(st, setup);
    SetupSeeds(st);
    RoundTripSeeds(st);
    IniSeeds(st);
    LanguageSeeds();
    AnswerSeeds(st);
    WaveformSeeds(st);
    DatabaseSeeds(st);
    StreamSeeds(st);
    FormulaSeeds();
    MaskSeeds();
    AccessCodeSeeds();
    FftPlanSeeds();
    std::printf("make_fuzz_seeds: %d seeds in %s\n", written, out.c_str());
    return 0;
}

// The running program driven from outside, as a user's script drives it: the Release program started
// headless (offscreen) on the simulated instrument with two channels, its remote server on a loopback TCP
// port, on temporary user folders; with ZS_BENCH_WINDOW=1 it shows its window on the display the bench
// runs on (xvfb-run -a -s "-screen 0 1600x1000x24" bench_RemoteProgramBench). Reported per benchmark:
// round trips of a plain query (median, 99th percentile) with the program stopped, acquiring 2 x 4000 and
// 2 x 32,000 points, completed Singles per second by "*RunControl Single;*OPC?" (and the program's CPU per Single;
// also by polling "*RunControl?" until it answers STOP), a set followed by a query from a client that keeps Nagle on,
// a second client's round trip while another floods without reading, and the program's CPU use in Run and in Stop.
// The reference is a plain loopback echo served by a poll() loop in a process of its own, so that figures read as
// ratios on a loaded machine. A reply other than the one expected ends a benchmark with that reply.
//   ZS_PROGRAM=/path/to/zarnsample bench_RemoteProgramBench   (default: ../zarnsample beside bench/)
// ZS_BENCH_PLACEMENT=other pins the program (and the echo server) to the first processor the bench may run on
// and the bench, the client, to the second, as a user's script runs; =same pins both to the first.
// ZS_BENCH_PROGRAM_CPU and ZS_BENCH_CLIENT_CPU choose the processors.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/NetGuard.h"
#include "core/InstrumentIdentity.h"
#include "core/ModelTable.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

uint16_t FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// A blocking loopback connection that reads reply lines.
class TLine {
public:
    // nagle: small writes held back while one is unacknowledged, as a plain script's socket does.
    bool Open(uint16_t port, bool nagle = false) {
        FFd = zs::ConnectTcp("127.0.0.1", port, 2000).fd;
        if (FFd < 0) return false;
        ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
        int nodelay = nagle ? 0 : 1;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);
        timeval tv{60, 0};
        ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return true;
    }
    ~TLine() {
        if (FFd >= 0) ::close(FFd);
    }
    int Fd() const { return FFd; }
    bool Send(const std::string& line) {
        const std::string l = line + "\n";
        return ::send(FFd, l.data(), l.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(l.size());
    }
    // The next reply line (CR LF inside a reply is kept), or "<none>" on an error or time-out.
    std::string Read() {
        for (;;) {
            for (size_t i = 0; i < FIn.size(); ++i)
                if (FIn[i] == '\n' && (i == 0 || FIn[i - 1] != '\r')) {
                    std::string r = FIn.substr(0, i);
                    FIn.erase(0, i + 1);
                    return r;
                }
            char buf[65536];
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            if (n <= 0) return "<none>";
            FIn.append(buf, static_cast<size_t>(n));
        }
    }
    std::string Ask(const std::string& line) { return Send(line) ? Read() : "<none>"; }

private:
    int FFd = -1;
    std::string FIn;
};

// Where the program and the client run: -1 where nothing is chosen.
struct TPlacement {
    int Program = -1;
    int Client = -1;
};

int CpuFromEnv(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

const TPlacement& Placement() {
    static const TPlacement p = [] {
        TPlacement r;
        const char* how = std::getenv("ZS_BENCH_PLACEMENT");
        if (!how || !*how) return r;
        cpu_set_t set;
        CPU_ZERO(&set);
        std::vector<int> cpus;
        if (::sched_getaffinity(0, sizeof set, &set) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &set)) cpus.push_back(c);
        if (cpus.empty()) return r;
        r.Program = CpuFromEnv("ZS_BENCH_PROGRAM_CPU", cpus[0]);
        const int other = cpus.size() > 1 ? cpus[1] : cpus[0];
        r.Client = std::string(how) == "same" ? r.Program : CpuFromEnv("ZS_BENCH_CLIENT_CPU", other);
        return r;
    }();
    return p;
}

void PinTo(pid_t pid, int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(pid, sizeof set, &set);
}

// The client (this thread) on its processor.
void PinClient() { PinTo(0, Placement().Client); }

void ReportPlacement(benchmark::State& st) {
    st.counters["program_cpu"] = Placement().Program;
    st.counters["client_cpu"] = Placement().Client;
}

// The program shows its window (on $DISPLAY) instead of running offscreen.
bool WithWindow() {
    const char* w = std::getenv("ZS_BENCH_WINDOW");
    return w && std::string(w) == "1" && std::getenv("DISPLAY");
}

// The program under test, started once for all benchmarks.
class TProgram {
public:
    static TProgram& Get() {
        static TProgram p;
        return p;
    }
    bool Ok() const { return FOk; }
    const std::string& Error() const { return FError; }
    uint16_t Port() const { return FPort; }
    pid_t Pid() const { return FPid; }
    TLine& Control() { return FControl; }

    // Waits for the run state to read `state` (RUN, STOP).
    bool WaitState(const std::string& state) {
        for (auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
            if (FControl.Ask("*RunControl?") == state) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // user+system CPU of the program over `seconds`, in percent of one core.
    double CpuPercent(double seconds) {
        const double t0 = CpuSeconds();
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return 100.0 * (CpuSeconds() - t0) / std::chrono::duration<double>(Clock::now() - w0).count();
    }

    // user+system CPU the program has used so far, in seconds.
    double CpuSeconds() const {
        std::ifstream f("/proc/" + std::to_string(FPid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const size_t close = s.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream rest(s.substr(close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    ~TProgram() {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            for (int i = 0; i < 600; ++i) {
                if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
                    FPid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (FPid > 0) {
                ::kill(FPid, SIGKILL);
                ::waitpid(FPid, nullptr, 0);
            }
        }
        std::error_code ec;
        fs::remove_all(FDir, ec);
    }

private:
    TProgram() {
        ::setenv("ZARNSAMPLE_LOOPBACK_ONLY", "1", 1);
        std::string program;
        if (const char* p = std::getenv("ZS_PROGRAM"))
            program = p;
        else
            program = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zarnsample").string();
        if (!fs::exists(program)) {
            FError = "no program at " + program + " (set ZS_PROGRAM)";
            return;
        }
        char tmpl[] = "/tmp/zs-bench-XXXXXX";
        FDir = ::mkdtemp(tmpl);
        for (const char* d : {"home", "data", "config", "run"}) fs::create_directories(FDir / d);
        ::chmod((FDir / "run").c_str(), 0700);
        // The simulated instrument is the two-channel model.
        const fs::path others = FDir / "data/Korvane SW/TS_1k-2k/Others";
        fs::create_directories(others);
        zs::WriteDemoUnitInfo((others / "DemoUnits.ini").string(), "Demo", zs::ModelToModelFlashCode(zs::tou_TS5045),
                              2024, 1, 1, "BENCH");
        FPort = FreeLoopbackPort();
        std::vector<std::string> env{"HOME=" + (FDir / "home").string(), "XDG_DATA_HOME=" + (FDir / "data").string(),
                                     "XDG_CONFIG_HOME=" + (FDir / "config").string(),
                                     "XDG_RUNTIME_DIR=" + (FDir / "run").string(), "ZARNSAMPLE_LOOPBACK_ONLY=1"};
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        if (WithWindow()) {
            for (const char* v : {"DISPLAY", "XAUTHORITY"})
                if (const char* x = std::getenv(v)) env.push_back(std::string(v) + "=" + x);
        } else {
            env.push_back("QT_QPA_PLATFORM=offscreen");
        }
        std::vector<std::string> args{program, "Demo", "--non-interactive", "--remote-tcp", std::to_string(FPort)};
        // Pinned from its first instruction on, so that every thread it starts runs there too.
        if (Placement().Program >= 0)
            args.insert(args.begin(), {"/usr/bin/taskset", "-c", std::to_string(Placement().Program)});
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const std::string out = (FDir / "stdout.txt").string(), err = (FDir / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        PinClient();
        if (posix_spawn(&FPid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) FPid = -1;
        posix_spawn_file_actions_destroy(&fa);
        for (auto until = Clock::now() + std::chrono::seconds(120); FPid > 0 && Clock::now() < until;) {
            std::ifstream f(out);
            std::stringstream ss;
            ss << f.rdbuf();
            if (ss.str().find("remote server on") != std::string::npos && FControl.Open(FPort)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (FControl.Fd() < 0) {
            FError = "the program did not start";
            return;
        }
        // Two channels of 4000 points in real time; wait until the window has completed its start.
        FControl.Send("Header OFF");
        for (auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until;) {
            if (FControl.Ask("INSTR:GUIReady?") == "ON") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FControl.Send("INSTR:TimeBase:SampleModeSet RealTime;:INSTR:TimeBase:RecLen 4000");
        FControl.Send("Ch1:Display ON;:Ch2:Display ON");
        FOk = FControl.Ask("INSTR:TimeBase:RecLen?").rfind("4", 0) == 0;
        if (!FOk) FError = "the record length did not take 4000 points";
    }
    fs::path FDir;
    pid_t FPid = -1;
    uint16_t FPort = 0;
    TLine FControl;
    bool FOk = false;
    std::string FError;
};

void Report(benchmark::State& st, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    st.counters["median_us"] = us[us.size() / 2];
    st.counters["p99_us"] = us[us.size() * 99 / 100];
    st.counters["max_us"] = us.back();
    st.counters["requests"] = static_cast<double>(us.size());
}

std::vector<double> TimeQueries(TLine& line, int count, bool& ok) {
    std::vector<double> us;
    us.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count && ok; ++i) {
        const auto t0 = Clock::now();
        ok = line.Ask("Header?") == "OFF";
        us.push_back(Us(Clock::now() - t0));
    }
    return us;
}

#define ZS_NEED_PROGRAM(st)                  \
    TProgram& p = TProgram::Get();           \
    if (!p.Ok()) {                           \
        st.SkipWithError(p.Error().c_str()); \
        return;                              \
    }                                        \
    ReportPlacement(st);

// The reference: a plain echo of one line over loopback TCP, served by a poll() loop in a process of its
// own, as the program serves its clients (a thread of the bench would share the bench's process and its
// scheduling, and read slower than a server of its own does).
void BM_Reference_LoopbackEcho(benchmark::State& st) {
    ::setenv("ZARNSAMPLE_LOOPBACK_ONLY", "1", 1);
    const int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(lfd, 4);
    socklen_t len = sizeof sa;
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&sa), &len);
    PinClient();
    ReportPlacement(st);
    const pid_t server = ::fork();
    if (server == 0) {
        // Only calls that are safe after a fork; the echo ends when the bench closes its side. It runs
        // where the program runs.
        PinTo(0, Placement().Program);
        const int fd = ::accept(lfd, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buf[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                if (::getppid() == 1) break;
                continue;
            }
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            ::send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
        }
        ::_exit(0);
    }
    TLine line;
    bool ok = server > 0 && line.Open(ntohs(sa.sin_port));
    std::vector<double> us;
    for (auto _ : st)
        for (int i = 0; i < 10000 && ok; ++i) {
            const auto t0 = Clock::now();
            ok = line.Ask("Header?") == "Header?";
            us.push_back(Us(Clock::now() - t0));
        }
    if (line.Fd() >= 0) ::shutdown(line.Fd(), SHUT_RDWR);
    if (server > 0) {
        if (!ok) ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
    ::close(lfd);
    if (!ok) st.SkipWithError("the echo failed");
    Report(st, us);
}
BENCHMARK(BM_Reference_LoopbackEcho)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Program_QueryStopped(benchmark::State& st) {
    ZS_NEED_PROGRAM(st)
    p.Control().Send("*RunControl Stop");
    bool ok = p.WaitState("STOP");
    std::vector<double> us;
    for (auto _ : st) us = TimeQueries(p.Control(), 5000, ok);
    if (!ok) st.SkipWithError("a query failed");
    Report(st, us);
    st.counters["window"] = WithWindow() ? 1 : 0;
}
BENCHMARK(BM_Program_QueryStopped)->Iterations(1)->Unit(benchmark::kMillisecond);

// Acquiring: two channels of the given record length in Run.
void BM_Program_QueryAcquiring(benchmark::State& st) {
    ZS_NEED_PROGRAM(st)
    const int points = static_cast<int>(st.range(0));
    p.Control().Send("*RunControl Stop");
    p.Control().Send("INSTR:TimeBase:RecLen " + std::to_string(points));
    bool ok = p.Control().Ask("INSTR:TimeBase:RecLen?").rfind(std::to_string(points).substr(0, 1), 0) == 0;
    p.Control().Send("*RunControl Run");
    ok = ok && p.WaitState("RUN");
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the acquisitions have settled
    std::vector<double> us;
    for (auto _ : st) us = TimeQueries(p.Control(), points > 4000 ? 2000 : 5000, ok);
    p.Control().Send("*RunControl Stop");
    p.Control().Send("INSTR:TimeBase:RecLen 4000");
    p.WaitState("STOP");
    if (!ok) st.SkipWithError("a query failed");
    Report(st, us);
    st.counters["window"] = WithWindow() ? 1 : 0;
}
BENCHMARK(BM_Program_QueryAcquiring)->Arg(4000)->Arg(32000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Completed Singles per second, one round trip each: "*RunControl Single;*OPC?" answers "1" once the
// record and its results are in.
void BM_Program_SingleRate(benchmark::State& st) {
    ZS_NEED_PROGRAM(st)
    TLine& c = p.Control();
    c.Send("*RunControl Stop");
    bool ok = p.WaitState("STOP");
    std::string failed;
    int singles = 0;
    double seconds = 0, cpu = 0;
    for (auto _ : st) {
        const double cpu0 = p.CpuSeconds();
        const auto t0 = Clock::now();
        while (ok && Clock::now() - t0 < std::chrono::seconds(5)) {
            const std::string r = c.Ask("*RunControl Single;*OPC?");
            ok = r == "1";
            if (!ok) failed = r;
            singles += ok ? 1 : 0;
        }
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        cpu = p.CpuSeconds() - cpu0;
    }
    if (!ok) {
        st.SkipWithError(("\"*RunControl Single;*OPC?\" answered \"" + failed + "\"").c_str());
        return;
    }
    st.counters["window"] = WithWindow() ? 1 : 0;
    st.counters["singles_per_s"] = singles / seconds;
    // The program's own CPU per Single: steadier than the rate on a loaded machine.
    st.counters["cpu_us_per_single"] = 1e6 * cpu / std::max(singles, 1);
}
BENCHMARK(BM_Program_SingleRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same by polling, as scripts without "*OPC?" wait: start one, ask "*RunControl?" until it answers
// STOP, repeat.
void BM_Program_SingleRatePolling(benchmark::State& st) {
    ZS_NEED_PROGRAM(st)
    TLine& c = p.Control();
    c.Send("*RunControl Stop");
    bool ok = p.WaitState("STOP");
    std::string failed;
    int singles = 0, polls = 0;
    double seconds = 0, cpu = 0;
    for (auto _ : st) {
        const double cpu0 = p.CpuSeconds();
        const auto t0 = Clock::now();
        while (ok && Clock::now() - t0 < std::chrono::seconds(5)) {
            ok = c.Send("*RunControl Single");
            for (std::string r; ok && r != "STOP"; ++polls) {
                r = c.Ask("*RunControl?");
                ok = r == "STOP" || r == "SINGLE";
                if (!ok) failed = r;
            }
            singles += ok ? 1 : 0;
        }
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        cpu = p.CpuSeconds() - cpu0;
    }
    if (!ok) {
        st.SkipWithError(("\"*RunControl?\" answered \"" + failed + "\"").c_str());
        return;
    }
    st.counters["window"] = WithWindow() ? 1 : 0;
    st.counters["singles_per_s"] = singles / seconds;
    st.counters["polls_per_single"] = static_cast<double>(polls) / std::max(singles, 1);
    st.counters["cpu_us_per_single"] = 1e6 * cpu / std::max(singles, 1);
}
BENCHMARK(BM_Program_SingleRatePolling)->Iterations(1)->Unit(benchmark::kMillisecond);

// A set and then a query, each in its own write, from a client that keeps Nagle on (as a plain Python
// socket does): the query waits in the client's kernel until the program has acknowledged the set.
// Reported per set-and-query pair.
void BM_Program_SetThenQueryNagle(benchmark::State& st) {
    ZS_NEED_PROGRAM(st)
    p.Control().Send("*RunControl Stop");
    bool ok = p.WaitState("STOP");
    TLine c;
    ok = ok && c.Open(p.Port(), true);
    ok = ok && c.Ask("Header OFF;Ch1:Scale?") == "100 mV/div";
    std::vector<double> us;
    for (auto _ : st)
        for (int i = 0; i < 500 && ok; ++i) {
            const bool odd = i % 2 != 0;
            const auto t0 = Clock::now();
            ok = c.Send(odd ? "Ch1:Scale 0.1" : "Ch1:Scale 0.2") &&
                 c.Ask("Ch1:Scale?") == (odd ? "100 mV/div" : "200 mV/div");
            us.push_back(Us(Clock::now() - t0));
        }
    if (!ok) st.SkipWithError("a set and its query failed");
    Report(st, us);
}
BENCHMARK(BM_Program_SetThenQueryNagle)->Iterations(1)->Unit(benchmark::kMillisecond);

// One client sends "Trig?" for three seconds without reading its replies; another one asks meanwhile.
void BM_Program_SecondClientUnderFlood(benchmark::State& st) {
    ZS_NEED_PROGRAM(st)
    p.Control().Send("*RunControl Run");
    bool ok = p.WaitState("RUN");
    TLine other;
    ok = ok && other.Open(p.Port());
    ok = ok && other.Ask("Header OFF;Header?") == "OFF";
    std::vector<double> us;
    bool cutOff = false;
    long long flooded = 0;
    for (auto _ : st) {
        TLine flood;
        ok = ok && flood.Open(p.Port());
        ::fcntl(flood.Fd(), F_SETFL, ::fcntl(flood.Fd(), F_GETFL) | O_NONBLOCK);
        std::atomic<bool> stop{false};
        std::thread flooder([&] {
            const std::string line = "Trig?\n";
            const auto until = Clock::now() + std::chrono::seconds(3);
            while (!stop && Clock::now() < until) {
                const ssize_t n = ::send(flood.Fd(), line.data(), line.size(), MSG_NOSIGNAL);
                if (n > 0)
                    flooded += n / static_cast<ssize_t>(line.size());
                else if (errno == EAGAIN)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                else
                    break;  // cut off
            }
        });
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (ok && Clock::now() < until) {
            const auto t0 = Clock::now();
            ok = other.Ask("Header?") == "OFF";
            us.push_back(Us(Clock::now() - t0));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stop = true;
        flooder.join();
        // The program closes the flooder's connection once it has left enough replies unread. Reading
        // them all would take as long as the program needs to answer every line still queued in the
        // sockets (hundreds of thousands): look for the close for a bounded time, then hang up.
        char buf[65536];
        for (const auto until = Clock::now() + std::chrono::seconds(2); !cutOff && Clock::now() < until;) {
            pollfd pf{flood.Fd(), POLLIN, 0};
            if (::poll(&pf, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(flood.Fd(), buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) cutOff = true;
        }
    }
    if (!ok) st.SkipWithError("the second client's query failed");
    Report(st, us);
    st.counters["within_10ms_pct"] =
        us.empty()
            ? 0
            : 100.0 * static_cast<double>(std::count_if(us.begin(), us.end(), [](double u) { return u < 10000; })) /
                  static_cast<double>(us.size());
    st.counters["flooder_cut_off"] = cutOff ? 1 : 0;
    st.counters["flood_lines"] = static_cast<double>(flooded);
    p.Control().Send("*RunControl Stop");
    p.WaitState("STOP");
}
BENCHMARK(BM_Program_SecondClientUnderFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

// The program's CPU use over three seconds in Run and in Stop, nobody asking.
void BM_Program_CpuUse(benchmark::State& st) {
    ZS_NEED_PROGRAM(st)
    double run = 0, stop = 0;
    for (auto _ : st) {
        p.Control().Send("*RunControl Run");
        p.WaitState("RUN");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run = p.CpuPercent(3);
        p.Control().Send("*RunControl Stop");
        p.WaitState("STOP");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop = p.CpuPercent(3);
    }
    st.counters["cpu_run_pct"] = run;
    st.counters["cpu_stop_pct"] = stop;
}
BENCHMARK(BM_Program_CpuUse)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

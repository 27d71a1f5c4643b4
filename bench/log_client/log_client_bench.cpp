// Cost of one KologBasePrint record against the same record written on a
// socket that stays connected (the baseline), and a load run of 8 threads
// logging as fast as they can to a kolog reader. Records go to a host root
// under /tmp through the interposer linked into this program.
#include <uvofyrofw/kolog_base.h>
#include <uvofyrofw/kolog_record.h>

#include "bench/support/ratio_table.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The path as platform code knows it. The reading side binds the place under the temporary root
// instead, which SocketPlace gives.
const char kPlatformSocket[] = "/dev/unix/socket/kologInput";
std::string g_root;

std::string SocketPlace()
{
    return g_root + kPlatformSocket;
}

// Copies the path without its closing zero, which the zeroed struct provides, so the path has to
// be shorter than sun_path. With this program's root it is 21 + 27 = 48 characters, against 108
// bytes on Linux.
sockaddr_un Address(const std::string &path)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size());
    return addr;
}

// A daemon stand-in inside this process: a thread draining the socket.
class Drain {
public:
    Drain()
    {
        sockaddr_un addr = Address(SocketPlace());
        // A socket file left at this path would make the bind fail.
        unlink(addr.sun_path);
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Asks for 8388608 bytes, so bursts can queue while the thread is busy; the kernel may
        // grant less.
        int size = 8 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        if (bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            perror("bind");
            std::exit(1);
        }
        // Blocking receives keep up with one writer; the time-out lets the
        // thread see the stop request.
        timeval wake = {0, 50000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
        thread_ = std::thread([this] {
            char buf[8192];
            // A receive waits at most 50 ms before the flag is looked at again, which bounds how
            // long the destructor waits. Relaxed order is enough, as the flag passes no other data
            // between the threads.
            while (!stop_.load(std::memory_order_relaxed))
                recv(fd_, buf, sizeof buf, 0);
        });
    }
    ~Drain()
    {
        // The thread receives on fd_ until it is joined, so the order is stop, join, close.
        stop_ = true;
        thread_.join();
        close(fd_);
        unlink(SocketPlace().c_str());
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

const char kFormat[] = "%{public}s: Failed to map file, size= %{public}zu, path=%{private}s";
// What kFormat gives for the benchmark's arguments, written out by hand: the private path becomes
// <private>. The two have to change together, or the baseline would send a record of another
// length.
const char kMessage[] = "MapFile: Failed to map file, size= 4096, path=<private>";

void BM_KologBasePrint(benchmark::State &state)
{
    Drain drain;
    long dropped = 0;
    for (auto _ : state) {
        // A negative result counts as a dropped record; the run goes on and reports the number
        // beside the time.
        if (KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_ERROR, 0xD003D00, "utils_base", kFormat, "MapFile",
                           size_t{4096}, "/data/file") < 0)
            ++dropped;
    }
    state.counters["dropped"] = static_cast<double>(dropped);
}

// The same record, already formatted, on one socket connected once.
void BM_ConnectedSocketBaseline(benchmark::State &state)
{
    Drain drain;
    // Non-blocking, so a full queue makes the write fail at once and count as dropped, rather than
    // adding waiting time.
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Uses the platform path, not the one under the root, so this connect depends on the
    // interposer to reach Drain.
    sockaddr_un addr = Address(kPlatformSocket);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    char tag[] = "utils_base";
    char message[sizeof kMessage];
    memcpy(message, kMessage, sizeof message);
    long dropped = 0;
    for (auto _ : state) {
        // Header, thread id and clocks are done anew for each record, so the baseline differs from
        // the print call in formatting and connection, not in leaving these out.
        KologRecordHeader h = {};
        h.bits = KologRecordBits(3, 6, sizeof tag);
        h.tid = static_cast<uint32_t>(gettid());
        h.domain = KologRecordDomain(0xD003D00);
        timespec rt, mono;
        clock_gettime(CLOCK_REALTIME, &rt);
        clock_gettime(CLOCK_MONOTONIC, &mono);
        h.realtimeSec = static_cast<uint32_t>(rt.tv_sec);
        h.realtimeNsec = static_cast<uint32_t>(rt.tv_nsec);
        h.monotonicSec = static_cast<uint32_t>(mono.tv_sec);
        // Both strings count their closing zero: the tag takes 11 bytes and the message 56, so the
        // length is the header size plus 67.
        h.length = static_cast<uint16_t>(sizeof h + sizeof tag + sizeof message);
        // On a datagram socket one writev sends one datagram, so the three pieces arrive as a
        // single record without being copied together first.
        iovec pieces[3] = {{&h, sizeof h}, {tag, sizeof tag}, {message, sizeof message}};
        if (writev(fd, pieces, 3) < 0)
            ++dropped;
    }
    close(fd);
    state.counters["dropped"] = static_cast<double>(dropped);
}

// Starts kolog on the root's socket, its summary going to summaryPath.
pid_t StartKolog(const std::string &summaryPath)
{
    std::string socketPath = SocketPlace();
    // Clears a socket file from an earlier reader, which would stand in the way of a new bind.
    unlink(socketPath.c_str());
    std::string program = UVO_BENCH_KOLOG_PATH;
    std::string option = "--socket";
    char *argv[] = {program.data(), option.data(), socketPath.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, summaryPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    sockaddr_un addr = Address(socketPath);
    // Being spawned does not mean being ready, so a connect is tried up to 500 times with 10 ms
    // between tries, about 5 seconds. A failed spawn skips the loop.
    for (int i = 0; pid > 0 && i < 500; ++i) {
        int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        bool up = connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        close(probe);
        if (up)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Records the reader says it received, from its summary line.
long ReceivedBy(const std::string &summaryPath)
{
    FILE *f = fopen(summaryPath.c_str(), "r");
    long received = -1;
    char line[256];
    // A line that does not match leaves the value alone, so the last matching line counts, and -1
    // remains when there is none or the file cannot be opened.
    while (f != nullptr && fgets(line, sizeof line, f) != nullptr)
        sscanf(line, "kolog: %ld records received", &received);
    if (f != nullptr)
        fclose(f);
    return received;
}

void BM_LoadEightThreadsToKolog(benchmark::State &state)
{
    constexpr int kThreads = 8;
    const long perThread = state.range(0);
    const std::string summary = g_root + "/kolog.err";
    double receivedTotal = 0, attemptedTotal = 0, seconds = 0;
    for (auto _ : state) {
        pid_t reader = StartKolog(summary);
        if (reader < 0) {
            state.SkipWithError("kolog did not start");
            return;
        }
        // Covers the writers alone; starting and stopping the reader is left out of the rates,
        // though the library's own time for an iteration includes it.
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&] {
                for (long i = 0; i < perThread; ++i)
                    KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 0xD003D00, "utils_base", kFormat,
                                   "Load", static_cast<size_t>(i), "/data/file");
            });
        }
        for (std::thread &w : writers)
            w.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(reader, SIGTERM);
        // The summary is read after the reader has exited, when its file is complete.
        waitpid(reader, nullptr, 0);
        receivedTotal += static_cast<double>(ReceivedBy(summary));
        attemptedTotal += static_cast<double>(kThreads * perThread);
    }
    // With 20000 records per thread an iteration attempts 160000. If 120000 arrive, the dropped
    // share is 1 - 120000 / 160000 = 0.25. The sent rate counts attempts, whether or not they
    // arrived.
    state.counters["received_per_s"] = receivedTotal / seconds;
    state.counters["sent_per_s"] = attemptedTotal / seconds;
    state.counters["dropped_share"] = 1.0 - receivedTotal / attemptedTotal;
}

BENCHMARK(BM_KologBasePrint);
BENCHMARK(BM_ConnectedSocketBaseline);
// The work happens in threads the benchmark starts itself, whose processor time the main thread's
// clock would miss, so wall time is used.
BENCHMARK(BM_LoadEightThreadsToKolog)
    ->Arg(20000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A writable array, because mkdtemp puts the chosen name in place of the X characters.
    char pattern[] = "/tmp/uvo-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    g_root = pattern;
    // The folder has to exist before a reader can bind its socket there, and the root has to be
    // set before the first benchmark logs or connects.
    std::filesystem::create_directories(g_root + "/dev/unix/socket");
    setenv("UVO_HOST_ROOT", g_root.c_str(), 1);

    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    uvo_bench::PrintRatioTable(reporter, {{"BM_KologBasePrint", "BM_ConnectedSocketBaseline"}});
    benchmark::Shutdown();
    std::filesystem::remove_all(g_root);
    return 0;
}

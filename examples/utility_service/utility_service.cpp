// A small service on the utility library (C++17). A Timer posts job requests
// into a pipe; the I/O reactor, on the main thread, reads them and hands each
// job to a ThreadPool; a worker sends its result back to the main thread in a
// Parcel (a Parcelable and a vector), and an Observable tells an Observer of
// each result that arrives.
//
// The jobs are RefBase objects owned by a Session. Workers get weak handles
// and promote them; each job refers back to its session weakly, so that no
// cycle keeps the two alive, and once the session is gone its weak handles
// promote to null. The job list is a file, written and checked with the file
// functions and parsed from a MappedFile. The summary is shared with a child
// process through Ashmem.
//
// On a development host, run it through the host platform's launcher
// (uvo-host-run -- ./utility_service), whose log reader collects the
// library's log records. Exit status 0 means that every step worked.
#include <uvofyrofw/zeto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class Session;

// One job: a name and the values to summarise.
class Job : public ZETO::RefBase {
public:
    Job(std::string name, std::vector<int32_t> values, const ZETO::sptr<Session> &session)
        : name_(std::move(name)), values_(std::move(values)), session_(session)
    {
    }
    const std::string &Name() const { return name_; }
    const std::vector<int32_t> &Values() const { return values_; }
    // The session, while it exists.
    ZETO::sptr<Session> GetSession() const { return session_.Promote(); }

private:
    std::string name_;
    std::vector<int32_t> values_;
    ZETO::wptr<Session> session_; // weak: the session owns the job
};

// The owner of the jobs.
class Session : public ZETO::RefBase {
public:
    explicit Session(std::string name) : name_(std::move(name)) {}
    const std::string &Name() const { return name_; }
    void Add(const ZETO::sptr<Job> &job) { jobs_.push_back(job); }
    const std::vector<ZETO::sptr<Job>> &Jobs() const { return jobs_; }

private:
    std::string name_;
    std::vector<ZETO::sptr<Job>> jobs_;
};

// A job's result as it travels in a parcel. A parcelable only writes
// itself: the reader takes the presence marker and then these fields.
class JobResult : public ZETO::Parcelable {
public:
    JobResult(std::string job, std::string session, int64_t sum)
        : job_(std::move(job)), session_(std::move(session)), sum_(sum)
    {
    }
    bool Marshal(ZETO::Parcel &parcel) const override
    {
        return parcel.WriteString(job_) && parcel.WriteString(session_) && parcel.WriteInt64(sum_);
    }

private:
    std::string job_;
    std::string session_;
    int64_t sum_;
};

// What the main thread reads back from a result parcel.
struct Result : public ZETO::ObserverArg {
    std::string job;
    std::string session;
    int64_t sum = 0;
    std::vector<int32_t> sorted;
};

bool ReadResult(ZETO::Parcel &parcel, Result &result)
{
    return parcel.ReadInt32() == 1 && parcel.ReadString(result.job) && parcel.ReadString(result.session) &&
           parcel.ReadInt64(result.sum) && parcel.ReadInt32Vector(&result.sorted);
}

class ResultBoard : public ZETO::Observable {
public:
    void Publish(const Result &result)
    {
        SetChanged();
        NotifyObservers(&result);
    }
};

class ResultPrinter : public ZETO::Observer {
public:
    void OnObservableChanged(const ZETO::Observable *, const ZETO::ObserverArg *arg) override
    {
        const auto &result = *static_cast<const Result *>(arg);
        std::printf("job %s of %s: %zu values from %d to %d, sum %lld\n", result.job.c_str(),
                    result.session.c_str(), result.sorted.size(), result.sorted.front(), result.sorted.back(),
                    static_cast<long long>(result.sum));
        ++seen_;
        total_ += result.sum;
    }
    int Seen() const { return seen_; }
    int64_t Total() const { return total_; }

private:
    int seen_ = 0;
    int64_t total_ = 0;
};

// A pipe whose read end the reactor watches; both ends non-blocking.
class Pipe {
public:
    Pipe() { ok_ = pipe2(fds_, O_CLOEXEC | O_NONBLOCK) == 0; }
    ~Pipe()
    {
        if (ok_) {
            close(fds_[0]);
            close(fds_[1]);
        }
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
    bool Ok() const { return ok_; }
    int ReadFd() const { return fds_[0]; }
    bool Write(const std::string &text) const
    {
        return write(fds_[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    std::string ReadAvailable() const
    {
        std::string text;
        char chunk[256];
        ssize_t got;
        while ((got = read(fds_[0], chunk, sizeof chunk)) > 0) {
            text.append(chunk, static_cast<size_t>(got));
        }
        return text;
    }

private:
    int fds_[2] = {-1, -1};
    bool ok_ = false;
};

// Parcels from the workers to the main thread: a queue, and a pipe that
// wakes the reactor.
class ParcelChannel {
public:
    bool Ok() const { return wake_.Ok(); }
    int ReadFd() const { return wake_.ReadFd(); }
    void Send(std::unique_ptr<ZETO::Parcel> parcel)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(parcel));
        }
        // A full pipe holds wake-ups already.
        wake_.Write("!");
    }
    std::deque<std::unique_ptr<ZETO::Parcel>> Receive()
    {
        wake_.ReadAvailable();
        std::deque<std::unique_ptr<ZETO::Parcel>> received;
        std::lock_guard<std::mutex> lock(mutex_);
        received.swap(queue_);
        return received;
    }

private:
    Pipe wake_;
    std::mutex mutex_;
    std::deque<std::unique_ptr<ZETO::Parcel>> queue_;
};

// Runs on a worker: the result of one job, unless its session dropped it.
void RunJob(const ZETO::wptr<Job> &weakJob, ParcelChannel &results)
{
    ZETO::sptr<Job> job = weakJob.Promote();
    if (job == nullptr) {
        return;
    }
    ZETO::sptr<Session> session = job->GetSession();
    std::vector<int32_t> sorted = job->Values();
    std::sort(sorted.begin(), sorted.end());
    const int64_t sum = std::accumulate(sorted.begin(), sorted.end(), int64_t{0});
    auto parcel = std::make_unique<ZETO::Parcel>();
    ZETO::sptr<ZETO::Parcelable> result =
        ZETO::MakeSptr<JobResult>(job->Name(), session != nullptr ? session->Name() : "", sum);
    if (parcel->WriteStrongParcelable(result) && parcel->WriteInt32Vector(sorted)) {
        results.Send(std::move(parcel));
    }
}

// The job list: written and checked with the file functions, then parsed
// line by line from a read-only mapping of the file.
bool LoadJobs(const std::string &dir, const ZETO::sptr<Session> &session)
{
    const std::string list =
        "exposure 12 15 9 30\nfocus 3 1 4 1 5 9 2 6\nwhite_balance 80 75 90\nnoise 7 7 7\n";
    std::string path = dir + "/jobs.txt";
    std::string loaded;
    if (!ZETO::SaveStringToFile(path, list) || !ZETO::LoadStringFromFile(path, loaded) || loaded != list) {
        return false;
    }
    ZETO::Utils::MappedFile mapped(path, ZETO::Utils::MapMode::MODE_READ_ONLY);
    if (mapped.Map() != ZETO::Utils::MAPPING_OK) {
        return false;
    }
    std::vector<std::string> lines;
    ZETO::SplitStr(std::string(mapped.Begin(), static_cast<size_t>(mapped.Size())), "\n", lines, false, true);
    for (const std::string &line : lines) {
        std::vector<std::string> fields;
        ZETO::SplitStr(line, " ", fields, false, true);
        std::vector<int32_t> values;
        int value = 0;
        for (size_t i = 1; i < fields.size() && ZETO::StrToInt(fields[i], value); ++i) {
            values.push_back(value);
        }
        if (fields.size() < 2 || values.size() != fields.size() - 1) {
            return false;
        }
        session->Add(ZETO::MakeSptr<Job>(fields[0], values, session));
    }
    std::printf("loaded %zu jobs from %s (%d lines)\n", session->Jobs().size(), path.c_str(),
                ZETO::CountStrInFile(path, "\n"));
    return !session->Jobs().empty();
}

// The Timer posts one job index a tick; the reactor hands each job to the
// pool and publishes each result, until every job has reported or the
// deadline passes. True when every job reported.
bool RunJobs(const ZETO::sptr<Session> &session, ResultBoard &board)
{
    const size_t count = session->Jobs().size();
    Pipe requests;
    ParcelChannel results;
    ZETO::ThreadPool pool("service");
    ZETO::Utils::Timer timer("service_timer");
    ZETO::Utils::IOEventReactor reactor;
    if (!requests.Ok() || !results.Ok() || pool.Start(2) != 0 || timer.Setup() != ZETO::Utils::TIMER_OK ||
        reactor.SetUp() != ZETO::Utils::IO_OK) {
        return false;
    }

    std::atomic<size_t> posted{0};
    const uint32_t ticker = timer.Register(
        [&] {
            size_t next = posted.load();
            if (next < count && requests.Write(std::to_string(next) + "\n")) {
                posted.store(next + 1);
            }
        },
        5, false);
    std::atomic<bool> timedOut{false};
    timer.Register(
        [&] {
            timedOut = true;
            reactor.StopLoop();
        },
        10000, true);

    std::string pending;
    ZETO::Utils::IOEventHandler onRequest(requests.ReadFd(), ZETO::Utils::IO_READ, [&] {
        pending += requests.ReadAvailable();
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const size_t index = std::stoul(pending.substr(0, end));
            pending.erase(0, end + 1);
            ZETO::wptr<Job> job = session->Jobs().at(index);
            pool.AddTask([job, &results] { RunJob(job, results); });
        }
    });
    size_t reported = 0;
    ZETO::Utils::IOEventHandler onResult(results.ReadFd(), ZETO::Utils::IO_READ, [&] {
        for (std::unique_ptr<ZETO::Parcel> &parcel : results.Receive()) {
            Result result;
            if (ReadResult(*parcel, result)) {
                board.Publish(result);
                ++reported;
            }
        }
        if (reported == count) {
            reactor.StopLoop();
        }
    });
    if (ticker != ZETO::Utils::TIMER_ERR_FAILED && onRequest.Start(&reactor) && onResult.Start(&reactor)) {
        reactor.Run(100);
    }
    timer.Shutdown(true);
    pool.Stop();
    onRequest.Stop(&reactor);
    onResult.Stop(&reactor);
    if (timedOut) {
        std::fprintf(stderr, "jobs did not finish within 10 s\n");
    }
    return reported == count;
}

// A child process maps the region through its own descriptor, reads the
// summary and answers at offset 2048 of the same memory.
bool ShareWithChild(const std::string &summary)
{
    constexpr int32_t size = 4096;
    constexpr int32_t answerAt = 2048;
    ZETO::sptr<ZETO::Ashmem> region = ZETO::Ashmem::CreateAshmem("utility_service", size);
    if (region == nullptr || !region->MapReadAndWriteAshmem() ||
        !region->WriteToAshmem(summary.c_str(), static_cast<int32_t>(summary.size() + 1), 0)) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        bool ok = false;
        {
            ZETO::sptr<ZETO::Ashmem> view = ZETO::MakeSptr<ZETO::Ashmem>(dup(region->GetAshmemFd()), size);
            const char *text = view->MapReadAndWriteAshmem()
                                   ? static_cast<const char *>(view->ReadFromAshmem(answerAt, 0))
                                   : nullptr;
            if (text != nullptr) {
                const std::string answer = "child " + std::to_string(getpid()) + " read \"" + text + "\"";
                ok = view->WriteToAshmem(answer.c_str(), static_cast<int32_t>(answer.size() + 1), answerAt);
            }
        }
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    for (int waited = 0; child > 0 && waited < 1000 && waitpid(child, &status, WNOHANG) == 0; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        return false;
    }
    const char *answer = static_cast<const char *>(region->ReadFromAshmem(size - answerAt, answerAt));
    std::printf("%s\n", answer != nullptr ? answer : "no answer");
    return answer != nullptr;
}

} // namespace

int main()
{
    char dirTemplate[] = "/tmp/utility_service.XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = dirTemplate;

    auto board = std::make_shared<ResultBoard>();
    auto printer = std::make_shared<ResultPrinter>();
    board->AddObserver(printer);

    ZETO::sptr<Session> session = ZETO::MakeSptr<Session>("calibration");
    bool ok = LoadJobs(dir, session) && RunJobs(session, *board);
    ok = ok && printer->Seen() == static_cast<int>(session->Jobs().size());

    // The session is the jobs' only owner: once it goes, its weak handles
    // promote to null, while a job kept in a strong handle lives on.
    ZETO::wptr<Session> weakSession = session;
    ZETO::sptr<Job> kept = session->Jobs().front();
    session = nullptr;
    const bool released = weakSession.Promote() == nullptr && kept->GetSession() == nullptr;
    std::printf("session released: weak handles promote to %s; job %s kept by a strong handle\n",
                released ? "null" : "an object", kept->Name().c_str());

    const std::string summary =
        std::to_string(printer->Seen()) + " jobs, total " + std::to_string(printer->Total());
    ok = ok && released && ShareWithChild(summary);
    ZETO::ForceRemoveDirectory(dir);
    std::printf("utility_service: %s\n", ok ? "every step worked" : "a step failed");
    return ok ? 0 : 1;
}

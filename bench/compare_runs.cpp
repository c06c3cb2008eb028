// Runs commands in turns, round after round, and prints for each its median
// wall time and its peak resident memory, so that commands compared with each
// other meet the same machine state.
//
//   compare_runs ROUNDS [--fresh PATH]... LABEL COMMAND [LABEL COMMAND]...
//
// A COMMAND is words separated by spaces; ";" separates the steps of one
// command, which run one after the other, "> PATH" sends a step's standard
// output to PATH (created or emptied), and "-C DIR" before a step's program
// runs it in the directory DIR (as make -C does), and "?" before a step's
// program lets it exit with status 1 too (diff's "the files differ"), "=N"
// before it has it exit with status N instead of 0 (a verifier's verdict on
// a bad signature), and "< PATH" gives a step PATH as its standard input. No
// quoting: the benchmark's paths have no spaces. The first round warms up and
// is not counted. Every other step must exit with status 0, or the whole
// comparison fails. Each PATH
// given with --fresh is deleted before every run, outside the timing, so
// that the commands write new files rather than replace the last run's.
//
// Output, one line per command: LABEL MEDIAN_MS MIN_MS PEAK_RSS_KB CPU_MS,
// where the peak is the largest resident size of a step (or of a program it
// waited for) over all rounds, and CPU_MS the median processor time (user and
// system) of the steps and the programs they waited for: on a busy machine
// it varies less than the wall time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct step {
    std::vector<std::string> words;
    std::string output;    // empty: the standard output is inherited
    std::string directory; // empty: the working directory
    std::string input;     // empty: the standard input is inherited
    bool may_differ = false; // exit status 1 counts as success, as diff's
    int expected = 0;        // the exit status that counts as success
};

struct command {
    std::string label;
    std::string text;
    std::vector<step> steps;
    std::vector<double> times_ms;
    std::vector<double> cpu_ms;
    long peak_rss_kb = 0;
};

std::vector<step> parse(const std::string& text) {
    std::vector<step> steps(1);
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (word == ";") {
            steps.emplace_back();
        } else if (word == ">") {
            if (!(words >> steps.back().output)) return {};
        } else if (word == "<") {
            if (!(words >> steps.back().input)) return {};
        } else if (word.size() > 1 && word[0] == '=' && steps.back().words.empty()) {
            steps.back().expected = std::atoi(word.c_str() + 1);
        } else if (word == "?" && steps.back().words.empty()) {
            steps.back().may_differ = true;
        } else if (word == "-C" && steps.back().words.empty()) {
            if (!(words >> steps.back().directory)) return {};
        } else {
            steps.back().words.push_back(word);
        }
    }
    for (const step& s : steps)
        if (s.words.empty()) return {};
    return steps;
}

double ms(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs one step and waits for it; returns false when it did not exit with 0.
bool run_step(const step& s, long& peak_rss_kb, double& cpu_ms) {
    std::vector<char*> argv;
    for (const std::string& word : s.words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!s.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, s.directory.c_str());
    if (!s.input.empty()) posix_spawn_file_actions_addopen(&actions, 0, s.input.c_str(), O_RDONLY, 0);
    if (!s.output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, s.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_t pid;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return false;
    peak_rss_kb = std::max(peak_rss_kb, usage.ru_maxrss);
    cpu_ms += ms(usage.ru_utime) + ms(usage.ru_stime);
    return WIFEXITED(status) &&
           (WEXITSTATUS(status) == s.expected || (s.may_differ && WEXITSTATUS(status) == 1));
}

bool run_once(command& c, bool counted, const std::vector<std::string>& fresh) {
    for (const std::string& path : fresh) std::remove(path.c_str());
    auto start = std::chrono::steady_clock::now();
    long peak = 0;
    double cpu = 0;
    for (const step& s : c.steps)
        if (!run_step(s, peak, cpu)) return false;
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (counted) {
        c.times_ms.push_back(elapsed.count());
        c.cpu_ms.push_back(cpu);
        c.peak_rss_kb = std::max(c.peak_rss_kb, peak);
    }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 2;
    std::vector<std::string> fresh;
    while (first + 1 < argc && std::strcmp(argv[first], "--fresh") == 0) {
        fresh.push_back(argv[first + 1]);
        first += 2;
    }
    if (argc - first < 2 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: compare_runs ROUNDS [--fresh PATH]... LABEL COMMAND "
                             "[LABEL COMMAND]...\n");
        return 2;
    }
    int rounds = std::atoi(argv[1]);
    std::vector<command> commands;
    for (int i = first; i + 1 < argc; i += 2) {
        command c{argv[i], argv[i + 1], parse(argv[i + 1]), {}, {}, 0};
        if (c.steps.empty() || rounds < 1) {
            std::fprintf(stderr, "compare_runs: cannot use %s\n", argv[i + 1]);
            return 2;
        }
        commands.push_back(c);
    }
    // Each round starts with the next command, so that none always runs
    // right after the same other one (and meets the work it left behind).
    for (int round = 0; round <= rounds; ++round)
        for (std::size_t i = 0; i < commands.size(); ++i) {
            command& c = commands[(round + i) % commands.size()];
            if (!run_once(c, round > 0, fresh)) {
                std::fprintf(stderr, "compare_runs: failed: %s\n", c.text.c_str());
                return 1;
            }
        }
    for (const command& c : commands)
        std::printf("%s %.3f %.3f %ld %.3f\n", c.label.c_str(), median(c.times_ms),
                    *std::min_element(c.times_ms.begin(), c.times_ms.end()), c.peak_rss_kb,
                    median(c.cpu_ms));
    return 0;
}

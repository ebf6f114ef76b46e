// The test run's brief fuzzing: a fuzz target linked against the test build's libraries (with
// their AddressSanitizer and UBSan), fed every seed of its corpus and then, for the given number
// of seconds, mutations of those seeds. It needs no second compiler and no second build of the
// libraries, so it costs seconds; coverage-guided runs of the same targets stay in fuzz/run.sh.
//
//   <target>_smoke <seconds> <seed folder> [random seed]
//
// An input that fails (a sanitizer report, an abort, a crash) is written to
// "<target>-failed-input" in the working folder first, so the run can be repeated with it. A
// build without sanitizers runs the same targets; there only crashes and aborts fail an input.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);
// The sanitizers' runtime provides it where the build has one; null otherwise.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

// The same bound the coverage-guided runs use.
constexpr size_t MaxInput = 65536;

const std::vector<uint8_t> *current = nullptr;
std::string failedPath;

// Called from a signal handler or a sanitizer's last moment: only write(2) and friends.
void saveCurrentInput()
{
    if (!current)
        return;
    const int fd = ::open(failedPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < current->size()) {
        const ssize_t n = ::write(fd, current->data() + done, current->size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    static const char note[] = "fuzz smoke: the failing input is saved as ";
    [[maybe_unused]] ssize_t ignored = ::write(2, note, sizeof note - 1);
    ignored = ::write(2, failedPath.c_str(), failedPath.size());
    ignored = ::write(2, "\n", 1);
}

void onFatalSignal(int sig)
{
    saveCurrentInput();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void run(const std::vector<uint8_t> &input)
{
    current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    current = nullptr;
}

// One random change of the kinds that find reader faults: flipped bits, boundary bytes (sizes and
// counts near their limits), bytes dropped, repeated or cut off.
void mutate(std::vector<uint8_t> &data, std::mt19937_64 &rng)
{
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    static constexpr uint8_t boundary[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    switch (rng() % 6) {
    case 0:
        if (!data.empty())
            data[pick(data.size())] ^= uint8_t(1u << (rng() % 8));
        break;
    case 1:
        if (!data.empty())
            data[pick(data.size())] = boundary[rng() % std::size(boundary)];
        break;
    case 2: // a run of 0xFF: a length or count read from here becomes huge
        if (data.size() >= 4)
            std::fill_n(data.begin() + std::ptrdiff_t(pick(data.size() - 3)), 4, uint8_t(0xFF));
        break;
    case 3:
        if (!data.empty()) {
            const size_t at = pick(data.size());
            data.erase(data.begin() + std::ptrdiff_t(at),
                       data.begin() + std::ptrdiff_t(std::min(data.size(), at + 1 + pick(16))));
        }
        break;
    case 4:
        if (!data.empty() && data.size() < MaxInput) {
            const size_t at = pick(data.size());
            const size_t len = std::min({data.size() - at, size_t(1 + pick(32)), MaxInput - data.size()});
            const std::vector<uint8_t> copy(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + len));
            data.insert(data.begin() + std::ptrdiff_t(pick(data.size())), copy.begin(), copy.end());
        }
        break;
    default:
        data.resize(pick(data.size() + 1));
        break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <seconds> <seed folder> [random seed]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const std::filesystem::path seedDir = argv[2];
    const uint64_t randomSeed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261213u;
    failedPath = std::filesystem::path(argv[0]).filename().string() + "-failed-input";

    std::vector<std::vector<uint8_t>> seeds;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(seedDir, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() > MaxInput)
            bytes.resize(MaxInput);
        seeds.push_back(std::move(bytes));
    }
    if (error || seeds.empty()) {
        std::fprintf(stderr, "fuzz smoke: no seeds in %s\n", seedDir.c_str());
        return 1;
    }

    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(saveCurrentInput);
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, onFatalSignal);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    for (const auto &seed : seeds)
        run(seed);

    std::mt19937_64 rng(randomSeed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long runs = seeds.size();
    while (std::chrono::steady_clock::now() < end) {
        std::vector<uint8_t> input = seeds[rng() % seeds.size()];
        for (unsigned n = 1 + unsigned(rng() % 4); n > 0; --n)
            mutate(input, rng);
        run(input);
        ++runs;
    }
    std::printf("fuzz smoke: %lu inputs from %zu seeds in %.0f s, no failure\n", runs, seeds.size(), seconds);
    return 0;
}

// processLogFile on a 1 MB and a 1 GB log: only the last lines are read, so both should cost about
// the same (goal: the 1 GB report within 1.25x of the 1 MB one), and the peak resident memory should
// not follow the file size. Each log is written once, in 1 MiB blocks (the same buffer for both
// sizes, so it does not skew the memory figure), into a temporary folder removed at exit. The page
// cache holds the tail in both cases, so the difference measured is the reader's, not the disk's.
// Floor of each: reading the bytes of the same last lines with one pread.
#include "BenchTable.h"
#include "diagnostics/LogProcessor.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Companion-like lines with something for every scrubbing step.
QByteArray logBlock(qint64 size) {
    const QByteArray lines[] = {
        "2025-03-04T09:15:02.481Z [pylon-companion][osc-queue] sent /live/song/get/tempo to 127.0.0.1:11000\n",
        "2025-03-04T09:15:02.733Z [pylon-companion][lifecycle] opened /Users/alice/Music/Set.als (pid 4321)\n",
        "2025-03-04T09:15:03.002Z [pylon-companion][companion-server] client 123E4567-E89B-12D3-A456-426614174000 "
        "joined, token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl\n",
        "2025-03-04T09:15:03.120Z [pylon-companion][midi] warning: late clock from jane.doe@example.com\n",
        "2025-03-04T09:15:04.500Z [pylon-companion][ableton-status] state \xe2\x86\x92 connected, temp "
        "/private/var/folders/ab/cd/T/TemporaryItems/x\n",
    };
    QByteArray block;
    block.reserve(size + 256);
    for (int i = 0; block.size() < size; ++i)
        block += lines[i % std::size(lines)];
    block.truncate(block.lastIndexOf('\n', size - 1) + 1); // whole lines only
    return block;
}

// One log per size, written on first use and kept until exit.
QString logOfSize(qint64 bytes) {
    static QTemporaryDir dir;
    static std::map<qint64, QString> paths;
    if (const auto it = paths.find(bytes); it != paths.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("pylon-companion-%1.log").arg(bytes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot create %s", qPrintable(path));
    const QByteArray block = logBlock(std::min<qint64>(bytes, 1 << 20));
    for (qint64 written = 0; written + block.size() <= bytes; written += block.size()) {
        if (file.write(block) != block.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    file.close();
    return paths[bytes] = path;
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_ProcessLogFile(benchmark::State& state) {
    const QString path = logOfSize(state.range(0) << 20);
    pylon::LogProcessingConfig config;
    config.homeDirectory = QStringLiteral("/home/alice");
    const pylon::LogProcessor processor(config);
    for (auto _ : state) {
        std::optional<QString> text = processor.processLogFile(path, true);
        benchmark::DoNotOptimize(text);
    }
    state.counters["file_MiB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_ProcessLogFile)->Arg(1)->Arg(1024)->Unit(benchmark::kMillisecond);

// The size in bytes of the last `lines` lines of the file at `path` (the processor keeps 500).
qint64 tailSize(const QString& path, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 size = file.size();
    const qint64 window = std::min<qint64>(size, 4 << 20);
    file.seek(size - window);
    const QByteArray tail = file.read(window);
    qsizetype at = tail.size() - 1; // the file ends with a line feed
    for (int found = 0; found < lines && at > 0; ++found)
        at = tail.lastIndexOf('\n', at - 1);
    return tail.size() - (at + 1);
}

void BM_Floor_ReadTail(benchmark::State& state) {
    const QString path = logOfSize(state.range(0) << 20);
    const qint64 bytes = tailSize(path, pylon::LogProcessingConfig().maxLogLines);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const off_t size = fd < 0 ? -1 : ::lseek(fd, 0, SEEK_END);
    if (bytes <= 0 || size < bytes) {
        state.SkipWithError("cannot read the log's tail");
        if (fd >= 0)
            ::close(fd);
        return;
    }
    for (auto _ : state) {
        // A fresh buffer each time, as a reader that keeps nothing between reports would have.
        QByteArray tail(bytes, Qt::Uninitialized);
        benchmark::DoNotOptimize(::pread(fd, tail.data(), std::size_t(bytes), size - bytes));
        benchmark::DoNotOptimize(tail);
    }
    ::close(fd);
    state.counters["tail_bytes"] = double(bytes);
}
BENCHMARK(BM_Floor_ReadTail)->Arg(1)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    using pylon::bench::Measure;
    return pylon::bench::runWithTable(argc, argv,
                                      {
                                          Measure{.name = "diagnostic log of a 1 MB log",
                                                  .benchmark = "BM_ProcessLogFile/1",
                                                  .floor = "BM_Floor_ReadTail/1",
                                                  .unit = "ms"},
                                          Measure{.name = "diagnostic log of a 1 GB log",
                                                  .benchmark = "BM_ProcessLogFile/1024",
                                                  .floor = "BM_Floor_ReadTail/1024",
                                                  .unit = "ms"},
                                          Measure{.name = "diagnostic log: 1 GB log against 1 MB log",
                                                  .benchmark = "BM_ProcessLogFile/1024",
                                                  .floor = "BM_ProcessLogFile/1",
                                                  .maxRatio = 1.25,
                                                  .unit = "ms"},
                                      });
}

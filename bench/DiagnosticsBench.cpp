// processLogFile on a 1 MB and a 1 GB log: only the last lines are read, so both should cost about
// the same, and the peak resident memory should not follow the file size. Each log is written once,
// in 1 MiB blocks (the same buffer for both sizes, so it does not skew the memory figure), into a
// temporary folder removed at exit. The page cache holds the tail in both cases, so the difference
// measured is the reader's, not the disk's.
#include "diagnostics/LogProcessor.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sys/resource.h>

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
BENCHMARK(BM_ProcessLogFile)
    ->Arg(1)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();

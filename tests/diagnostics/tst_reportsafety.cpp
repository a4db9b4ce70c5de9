#include "PosixFiles.h"
#include "ReportFixture.h"
#include "diagnostics/AtomicFileReplace.h"
#include "diagnostics/DiagnosticError.h"
#include "diagnostics/LogTail.h"
#include "diagnostics/ReportFolder.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTest>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pylon;
using namespace pylon::test;

namespace {

// What the tail reader must give, worked out from the whole file: the whole file's rule when the
// kept lines fit into the last `maxBytes`, else the lines of that window from its first whole
// character on, the first one marked when the window began inside it.
QStringList expectedTail(const QByteArray& bytes, int maxLines, qsizetype maxBytes) {
    static const QRegularExpression lineEnd(QStringLiteral("[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    const QString text = QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom).decode(bytes);
    const QStringList lines = text.split(lineEnd);
    const QStringList kept = lines.mid(std::max<qsizetype>(0, lines.size() - maxLines));
    qsizetype keptChars = kept.size() - 1; // the separators between them, one character each
    for (const QString& line : kept)
        keptChars += line.size();
    const qsizetype keptBytes = text.right(keptChars).toUtf8().size();
    if (keptBytes <= maxBytes)
        return kept;
    qsizetype start = bytes.size() - maxBytes;
    for (int i = 0; i < 3 && start < bytes.size() && (uchar(bytes[start]) & 0xC0) == 0x80; ++i)
        ++start;
    QStringList window = QString::fromUtf8(bytes.mid(start)).split(lineEnd);
    const QByteArray before = bytes.left(start).right(3);
    const bool cut = before.isEmpty() ||
                     !((uchar(before.back()) >= 0x0A && uchar(before.back()) <= 0x0D) || before.endsWith("\xC2\x85") ||
                       before.endsWith("\xE2\x80\xA8") || before.endsWith("\xE2\x80\xA9"));
    if (cut)
        window.first().prepend(cutLineMark());
    return window;
}

// Runs `work` on a thread of its own; if it is still running after 10 s, `unblock` is called so it
// can end, and false returned.
bool finishesWithoutWaiting(const std::function<void()>& work, const std::function<void()>& unblock) {
    auto running = std::async(std::launch::async, work);
    if (running.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    unblock();
    running.wait();
    return false;
}

// A save location that looks at the report's folder while the user would be choosing.
struct InspectingSaveLocation final : ReportSaveLocation {
    InspectingSaveLocation(QString base, QString answer)
        : base(std::move(base))
        , answer(std::move(answer)) {}
    QCoro::Task<std::optional<QString>> chooseLocation(QString suggestedFileName) override {
        const QStringList folders = entriesOf(base);
        seen << QString::number(modeOf(base), 8) << folders.join(QLatin1Char(','));
        if (folders.size() == 1) {
            const QString folder = base + QLatin1Char('/') + folders[0];
            seen << QString::number(modeOf(folder), 8) << entriesOf(folder).filter(suggestedFileName).join(',');
        }
        co_return answer;
    }
    QString base;
    QString answer;
    QStringList seen;
};

// The top folder of a saved report, when `unzip -t` finds the archive intact.
QString topFolderOfIntactArchive(const QString& path) {
    if (!QString::fromUtf8(runUnzip({QStringLiteral("-t"), path})).contains(QStringLiteral("No errors detected")))
        return QString();
    const QString listing = QString::fromUtf8(runUnzip({QStringLiteral("-Z1"), path}));
    return listing.section(QLatin1Char('/'), 0, 0);
}

} // namespace

class ReportSafetyTest : public QObject {
    Q_OBJECT

private slots:
    // However few line ends a log has, no more than the last `maxBytes` are read; within them the
    // lines are those of the whole-file rule, the first marked when it was cut.
    void tailIsBoundedWhateverTheLogHolds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("maxBytes");
        const QByteArray logs[] = {"aaa\r\nbbb\r\n",
                                   "one long line without an end",
                                   "x\xe2\x80\xa8yy\xe2\x80\xa9zzz",
                                   "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\n\xc3\xa9\xc3\xa9",
                                   "ab\ncd\xc2\x85"
                                   "ef",
                                   ""};
        for (const QByteArray& bytes : logs) {
            for (int maxBytes : {1, 2, 3, 4, 5, 7, 1000}) {
                for (int blockSize : {1, 3, 65536}) {
                    for (int maxLines : {1, 2, 500})
                        QTest::addRow("%s max %d block %d keep %d", bytes.left(8).toHex().constData(), maxBytes,
                                      blockSize, maxLines)
                            << bytes << maxLines << blockSize << maxBytes;
                }
            }
        }
    }
    void tailIsBoundedWhateverTheLogHolds() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxLines);
        QFETCH(int, blockSize);
        QFETCH(int, maxBytes);
        QTemporaryDir dir;
        const QString path = writeBytes(dir.filePath("x.log"), bytes);
        QCOMPARE(readLastLogLines(path, maxLines, blockSize, maxBytes),
                 std::optional(expectedTail(bytes, maxLines, maxBytes)));
    }

    // 8 MiB in one line: the report holds its last 2 MiB, marked as cut; bytes before that are
    // never decoded, so an invalid one there does not matter.
    void aLogWithoutLineBreaksGivesItsLastTwoMebibytes() {
        QTemporaryDir dir;
        // An invalid start, and a character across the edge of the last 2 MiB.
        const QByteArray bytes =
            "\xff\xfe" + QByteArray(6 * 1024 * 1024, 'a') + "\xc3\xa9" + QByteArray(defaultMaxTailBytes - 1, 'a');
        const QString path = writeBytes(dir.filePath("pylon-companion.log"), bytes);
        const std::optional<QStringList> lines = readLastLogLines(path, 500);
        QVERIFY(lines && lines->size() == 1);
        QCOMPARE(lines->first(), cutLineMark() + QString(defaultMaxTailBytes - 1, QLatin1Char('a')));
        const std::optional<QString> processed = processor().processLogFile(path, false);
        QVERIFY(processed && processed->startsWith(cutLineMark() + "aaa"));
    }

    // A link, a named pipe or a socket in place of a log is never read, followed or waited on.
    void reportReaderReadsOnlyRegularFiles() {
        QTemporaryDir dir;
        const QString target = writeBytes(dir.filePath("secret.txt"), "the target's text\n");
        const QString link = dir.filePath("link.log");
        QVERIFY(QFile::link(target, link));
        QCOMPARE(readLastLogLines(link, 500), std::nullopt);

        const QString fifo = dir.filePath("fifo.log");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        std::optional<QStringList> read = QStringList{"not read"};
        const bool finished = finishesWithoutWaiting([&] { read = readLastLogLines(fifo, 500); },
                                                     [&] {
                                                         const int writer = ::open(QFile::encodeName(fifo).constData(),
                                                                                   O_WRONLY | O_NONBLOCK);
                                                         ::close(writer);
                                                     });
        QVERIFY2(finished, "the reader waited on a named pipe");
        QCOMPARE(read, std::nullopt);

        const BoundSocket socket(dir.filePath("socket.log"));
        QVERIFY(socket.isBound());
        QCOMPARE(readLastLogLines(dir.filePath("socket.log"), 500), std::nullopt);
    }

    // After the report's nine rules: what Linux users' logs hold is scrubbed, one kind per row;
    // IP addresses and host names stay.
    void linuxScrubbingCorpus_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* line, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(expected);
        };
        row("other user's home", "open /home/alice/Music/set.als", "open [UserHome]/Music/set.als");
        row("homes in JSON", R"({"a":"\/home\/tester\/x","b":"\/home\/bob\/y"})",
            R"({"a":"[UserHome]\/x","b":"[UserHome]\/y"})");
        row("root's home", "cd /root/.wine; ls /root", "cd [UserHome]/.wine; ls [UserHome]");
        row("not a home", "/srv/root/x /rootfs/y /home", "/srv/root/x /rootfs/y /home");
        row("Wine user folder", R"(C:\users\alice\AppData\Roaming\Ableton)", R"([UserHome]\AppData\Roaming\Ableton)");
        // The report's own "/Users/<name>" rule comes first here.
        row("Wine user folder, slashes", "c:/Users/Bob/Documents and d:/users/eve/x",
            "c:[UserHome]/Documents and [UserHome]/x");
        row("Wine user folder in JSON", R"({"p":"C:\\users\\dave\\AppData"})", R"({"p":"[UserHome]\\AppData"})");
        row("Unix home through Z:", R"(Z:\home\carol\Music and Z:\root\x)", R"([UserHome]\Music and [UserHome]\x)");
        row("user folder inside a prefix", "/home/tester/.wine/drive_c/users/erin/AppData",
            "[UserHome]/.wine/[UserHome]/AppData");
        row("credentials in a URL", "GET http://admin:s3cret@192.168.1.10:8080/api",
            "GET http://[REDACTED_CREDENTIALS]@192.168.1.10:8080/api");
        row("credentials before a host name", "https://user:pw@github.com/x",
            "https://[REDACTED_CREDENTIALS]@[REDACTED_EMAIL]/x");
        row("secrets in a query", "GET /cb?code=1&token=abc123&x=2;password=hunter2",
            "GET /cb?code=1&token=[REDACTED]&x=2;password=[REDACTED]");
        row("authorization header", "Authorization: Basic dXNlcjpwYXNz", "Authorization: Basic [REDACTED]");
        row("bearer token", "sent Bearer abcdefghijklmnop1234 ok", "sent Bearer [REDACTED_TOKEN] ok");
        row("GitHub token",
            "push ghp_0123456789abcdefghijABCDEFGHIJ012345 and github_pat_11ABCDEFG0123456789_abcdefghij",
            "push [REDACTED_TOKEN] and [REDACTED_TOKEN]");
        row("Slack token", "hook xoxb-1234567890-abcdefghij", "hook [REDACTED_TOKEN]");
        row("AWS key", "key AKIAIOSFODNN7EXAMPLE used", "key [REDACTED_KEY] used");
        const char* kept = "client 192.168.1.23 on studio-mac.local:47150 via 10.0.0.2 and fe80::1c2b:3aff:fe4d:5e6f, "
                           "ws://studio-mac.local:8080/live; Basic setup; Bearer token missing; task-manager";
        row("addresses and host names stay", kept, kept);
    }
    void linuxScrubbingCorpus() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(processor(testHome).processLines({line}), QStringList{expected});
    }

    // The key rule, kept from running once per character through a long run, finds exactly what
    // its written form finds: random lines over the characters that matter to it.
    void keyRuleFindsWhatItsWrittenFormFinds() {
        const QRegularExpression written(QStringLiteral("[A-Z0-9]{4,}-[A-Z0-9]{4,}-[A-Z0-9]{4,}-[A-Z0-9]{4,}"));
        const LogProcessor p = processor(QString());
        QRandomGenerator random(12345);
        const char alphabet[] = "AB1-- a";
        for (int i = 0; i < 5000; ++i) {
            QString line;
            for (int length = int(random.bounded(60)); length > 0; --length)
                line += QLatin1Char(alphabet[random.bounded(int(sizeof alphabet) - 1)]);
            QCOMPARE(p.redact(line), QString(line).replace(written, QStringLiteral("[REDACTED_KEY]")));
        }
    }

    // The report is built in a folder of its own, 0700 below a 0700 base; it is gone afterwards, and
    // the saved report is 0600.
    void reportIsBuiltInAPrivateFolderAndSavedPrivately() {
        ReportFixture f;
        const mode_t savedMask = ::umask(022);
        auto restoreMask = qScopeGuard([&] { ::umask(savedMask); });
        const QString base = f.home.path() + "/runtime/reports";
        const QString destination = f.home.path() + "/saved/report.zip";
        QVERIFY(QDir().mkpath(f.home.path() + "/saved"));
        auto location = std::make_shared<InspectingSaveLocation>(base, destination);
        const DiagnosticReporter reporter = f.reporter([&](auto& options) { options.temporaryDirectory = base; });
        QCOMPARE(QCoro::waitFor(reporter.generateReport(location)).outcome, Outcome::saved);
        QCOMPARE(location->seen.size(), 4);
        QCOMPARE(location->seen[0], "700");
        QVERIFY2(location->seen[1].startsWith("report-"), qPrintable(location->seen[1]));
        QCOMPARE(location->seen[2], "700");
        QCOMPARE(location->seen[3], archiveName);
        QCOMPARE(entriesOf(base), QStringList());
        QCOMPARE(modeOf(destination), 0600);
        QVERIFY(!topFolderOfIntactArchive(destination).isEmpty());
    }

    // Folders of reports that ended without cleaning up are cleared; one still being built is not.
    void leftoversOfEndedReportsAreCleared() {
        QTemporaryDir dir;
        const QString base = dir.filePath("reports");
        writeBytes(base + "/report-crashed/PylonDiagnostics_X/info.json", "{}");
        writeBytes(base + "/report-killed/PylonDiagnostics_2025.zip", "zip");
        writeBytes(base + "/not-ours/keep", "x");
        const std::shared_ptr<ReportFolder> running = ReportFolder::create(base);
        writeBytes(running->path() + "/PylonDiagnostics_Y/info.json", "{}");
        QCOMPARE(clearLeftoverReportFolders(base), 2);
        QCOMPARE(entriesOf(base), (QStringList{"not-ours", QFileInfo(running->path()).fileName()}));
        running->remove();
        QCOMPARE(entriesOf(base), QStringList{"not-ours"});
        QCOMPARE(clearLeftoverReportFolders(dir.filePath("missing")), 0);
    }

    // A named pipe, a socket or a folder at the chosen path is refused with a clear reason and left
    // as it was; a symbolic link is replaced itself, never its target.
    void specialFilesAreNeverReplaced() {
        QTemporaryDir dir;
        const QString source = writeBytes(dir.filePath("source.zip"), "the report");
        const QString fifo = dir.filePath("fifo.zip");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QByteArray socketPath = QFile::encodeName(dir.filePath("socket.zip"));
        const BoundSocket socket(dir.filePath("socket.zip"));
        QVERIFY(socket.isBound());
        QVERIFY(QDir().mkpath(dir.filePath("folder.zip")));
        const std::pair<QString, const char*> refused[] = {{fifo, "a named pipe (FIFO)"},
                                                           {dir.filePath("socket.zip"), "a socket"},
                                                           {dir.filePath("folder.zip"), "a folder"}};
        for (const auto& [destination, kind] : refused) {
            bool finished = false;
            QString error;
            finished = finishesWithoutWaiting(
                [&] {
                    try {
                        replaceFileAtomically(source, destination);
                    } catch (const ReportFileError& e) {
                        error = e.description();
                    }
                },
                [] {});
            QVERIFY(finished);
            QCOMPARE(error,
                     QStringLiteral("Could not save \u201C%1\u201D: it is %2, and only a regular file is replaced")
                         .arg(destination, QString::fromLatin1(kind)));
        }
        struct stat info {};
        QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
        QVERIFY(::lstat(socketPath.constData(), &info) == 0 && S_ISSOCK(info.st_mode));
        QCOMPARE(entriesOf(dir.path()), (QStringList{"fifo.zip", "folder.zip", "socket.zip", "source.zip"}));

        const QString target = writeBytes(dir.filePath("target.txt"), "untouched");
        const QString link = dir.filePath("link.zip");
        QVERIFY(QFile::link(target, link));
        replaceFileAtomically(source, link);
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readFile(link), QByteArray("the report"));
        QCOMPARE(readFile(target), QByteArray("untouched"));
    }

    // Reports saved at the same moment never touch each other: each is whole and its own, also when
    // all go to one file (the last one stands, whole).
    void concurrentSavesNeverCollide() {
        ReportFixture f;
        writeBytes(f.environment.companionLogFile(), randomText(200 * 1024) + "\n");
        for (int round = 0; round < 5; ++round) {
            const bool sameFile = round == 4;
            std::vector<QCoro::Task<DiagnosticReportResult>> saves;
            QStringList destinations;
            for (int i = 0; i < 4; ++i) {
                destinations << f.home.path() +
                                    QStringLiteral("/saved-%1/report-%2.zip").arg(round).arg(sameFile ? 0 : i);
                QVERIFY(QDir().mkpath(QFileInfo(destinations.last()).path()));
                saves.push_back(
                    f.reporter().generateReport(std::make_shared<PathReportSaveLocation>(destinations.last())));
            }
            for (auto& save : saves)
                QCOMPARE(QCoro::waitFor(std::move(save)).outcome, Outcome::saved);
            destinations.removeDuplicates();
            QStringList tops;
            for (const QString& destination : destinations)
                tops << topFolderOfIntactArchive(destination);
            tops.removeDuplicates();
            QCOMPARE(tops.size(), destinations.size());
            QVERIFY2(!tops.contains(QString()), qPrintable(tops.join(' ')));
            QCOMPARE(entriesOf(QFileInfo(destinations.first()).path()).size(), destinations.size());
            QCOMPARE(entriesOf(f.temporaryDirectory()), QStringList());
        }
    }
};

int runReportSafetyTests(int argc, char** argv) {
    ReportSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportsafety.moc"

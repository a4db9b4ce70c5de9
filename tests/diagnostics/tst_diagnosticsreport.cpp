#include "FileSizeLimit.h"
#include "ReportFixture.h"
#include "diagnostics/AtomicFileReplace.h"
#include "diagnostics/DiagnosticError.h"
#include "diagnostics/LogTail.h"
#include "diagnostics/PrettyJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <ctime>

using namespace pylon;
using namespace pylon::test;

class DiagnosticsReportTest : public QObject {
    Q_OBJECT

private slots:
    // Line ends (CR, CR LF, LF CR, NEL, U+2028...) and look-alike, four-byte, BOM and non-ending characters
    // across block edges, and a log longer than the 500 lines kept: the tail equals the whole file's split.
    void tailReaderEqualsWholeFileRule_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("blockSize");
        QByteArray longLog;
        for (int i = 1; i <= 1999; ++i)
            longLog += "line " + QByteArray::number(i) + "\n";
        const QByteArray cuts[] = {
            "aaa\r\nbbb\r\n", "a\rb\r\rc\n\r", "xx\xe2\x80\xa8yy\xe2\x80\xa9zz", "x\xc2\x85y\xc2\x85",
            "\xf0\x9f\x98\x80\n\xf0\x9f\x98\x80\v\xe2\x80\xa7\f", "\xc2\xa0\xe2\x82\x85\n\xd8\xa8\t",
            QByteArray("\xef\xbb\xbf" "a\n\xef\xbb\xbf\0b", 9), "", longLog};
        for (const QByteArray& bytes : cuts) {
            for (int blockSize : {1, 2, 3, 4, 5, 65536}) {
                for (int maxLines : {0, 1, 2, 3, 500})
                    QTest::addRow("%s block %d keep %d", bytes.left(12).toHex().constData(), blockSize, maxLines)
                        << bytes << maxLines << blockSize;
            }
        }
    }

    void tailReaderEqualsWholeFileRule() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxLines);
        QFETCH(int, blockSize);
        QTemporaryDir dir;
        const QString path = writeBytes(dir.filePath("x.log"), bytes);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder.decode(bytes);
        QVERIFY(!decoder.hasError());
        static const QRegularExpression lineEnd(QStringLiteral("[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
        const QStringList lines = text.split(lineEnd);
        QCOMPARE(splitLogLines(text), lines);
        const QStringList expected = lines.mid(std::max<qsizetype>(0, lines.size() - maxLines));
        QCOMPARE(readLastLogLines(path, maxLines, blockSize), std::optional(expected));
        const LogProcessor p = processor(testHome, maxLines, blockSize);
        const QStringList processed = p.processLines(expected);
        QCOMPARE(p.processLogFile(path, true), std::optional(p.summary(processed) + processed.join('\n')));
    }

    void unusableLogGivesNothing() {
        QTemporaryDir dir;
        QStringList paths = {dir.filePath("missing"), dir.path()};
        for (const char* bytes : {"ok\n\xff\n", "ok\n\xe2\x80", "\xc0\xaf\n", "\xed\xa0\x80", "a\x85"})
            paths << writeBytes(dir.filePath(QString::number(paths.size())), bytes);
        for (const QString& path : paths)
            QCOMPARE(processor(testHome, 500, 2).processLogFile(path, true), std::nullopt);
        // Bytes before the kept lines are never decoded: only reaching into them refuses the file.
        const QString path = writeBytes(dir.filePath("x.log"), "\xff\xfe broken head\nline 1\nline 2\nline 3\n");
        QCOMPARE(readLastLogLines(path, 3, 4), (std::optional<QStringList>({"line 2", "line 3", ""})));
        QCOMPARE(readLastLogLines(path, 5, 4), std::nullopt);
    }

    void processLinesAndRedact_data() {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* line, const char* expected, const QString& home = testHome) {
            QTest::newRow(name) << home << QString::fromUtf8(line) << QString::fromUtf8(expected);
        };
        row("remaining tags", "[pylon-companion][osc-2] [pylon-companion][]", "[osc-2] [pylon-companion][]");
        row("timestamp and module", "2025-03-04T09:15:02.481Z [pylon-companion][osc-queue] m", "09:15:02 [ableton] m");
        row("long fraction", "2025-03-04T23:59:59.1234567Z tick", "23:59:59 tick");
        row("other users", "/Users/al/Library/x /Users/bo b /Users/c\u3000x /Users/d\u180Ex y", // U+180E: no space
            "[UserHome]/Library/x [UserHome] b [UserHome]\u3000x [UserHome] y");
        row("temporary folders", "/private/var/folders/a/b/T/c (/var/folders/a/b/T/f)", "[TempFolder] ([TempFolder])");
        row("users before temporary folders", "/var/folders/x/y/T/Users/al/z", "/var/folders/x/y/T[UserHome]/z");
        row("pids", "Started\u00A0\t (pid 4321) ok; exit pid 77 now; rapid 12; x (pid \u0663\u0664)",
            "Started ok; exit  now; ra; x");
        row("token", "auth eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln-_bmF0 ok", "auth [REDACTED_TOKEN] ok");
        row("upper-case UUID", "id 123E4567-E89B-12D3-A456-426614174000", "id [REDACTED_KEY]-426614174000");
        row("e-mail", "mail jane.doe+x@example.co.uk now", "mail [REDACTED_EMAIL] now");
        row("key before e-mail", "ABCD-EFGH-IJKL-MNOP@example.com", "[REDACTED_KEY]@example.com");
        const char* untouched = "2025-03-04T09:15:02Z /HOME/TESTER/x /Users/ /var/folders/a/b/X/c pid x eyJa.b "
                                "123e4567-e89b-12d3-a456-426614174000 ABC-DEFG-HIJK-LMNO a@b.c \u00E9 "
                                "at 2025-03-04T09:15:02.481Z";
        row("nothing to scrub", untouched, untouched);
        // A root or empty home would rewrite every "/": only that literal step is skipped.
        row("root home", "/etc/h (pid 3) /Users/al/x a@ex.org", "/etc/h [UserHome]/x [REDACTED_EMAIL]", "/");
        row("empty home", "/etc/hosts (pid 3)", "/etc/hosts", "");
        row("trailing slash dropped", "/home/tester/x", "[UserHome]/x", "/home/tester/");
        row("literal step first", "/Users/tester2/x", "[UserHome]2/x", "/Users/tester");
    }

    void processLinesAndRedact() {
        QFETCH(QString, home);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Lines are processed one by one: count and order stay.
        QCOMPARE(processor(home).processLines({line, QString(), line}), (QStringList{expected, QString(), expected}));
    }

    // The box character for character, then the counted lines.
    void summary() {
        const QStringList box = {"╔════════════════════════════════════════╗", "║         PYLON DIAGNOSTIC LOG           ║",
                                 "╚════════════════════════════════════════╝", ""};
        const QStringList rule = {"", "────────────────────────────────────────", ""};
        const char* never = "Companion starts: 0|Errors: 0|Ableton: Never connected";
        const std::pair<QStringList, const char*> rows[] = {
            {{"09:00:00 error"}, "Time range: 09:00:00 \u2192 09:00:00|Companion starts: 0|Errors: 1 \u26A0\uFE0F|"
                                 "Ableton: Never connected"},
            {{}, never},
            {{"-", "09:15:02 [main] Starting up", "x 10:00:00", "11:30:59 [osc] ok", "9:15:02 a", "tail"},
             "Time range: 09:15:02 \u2192 11:30:59|Companion starts: 1|Errors: 0|Ableton: Never connected"},
            {{"Error: x", "an ERROR", "Warning: y", "WARN z", "errorless warnings", "fine"},
             "Companion starts: 0|Errors: 3 \u26A0\uFE0F|Warnings: 3|Ableton: Never connected"},
            {{"[main] Starting", "x Starting y [main]", "[main] starting", "[osc] Starting", "[Main] Starting"},
             "Companion starts: 2|Errors: 0|Ableton: Never connected"},
            {{"[ableton] state \u2192 connected"}, "Companion starts: 0|Errors: 0|Ableton: Connected at some point"},
            {{"\u2192connected", "-> connected", "connected"}, never}};
        for (const auto& [lines, expected] : rows)
            QCOMPARE(processor().summary(lines).split('\n'), box + QString::fromUtf8(expected).split('|') + rule);
    }

    void rulesOfTheSnapshot() {
        QCOMPARE(companionStateLabel(CompanionState::failed({"E02", "Launch failed", 2, "d", "x=y"})), "Launch failed");
        QVERIFY(launchdStatusLabel(-1) == "unknown" && launchdStatusLabel(5) == "unknown");
        for (const auto& [in, out] : {std::pair{"6.1.0-18-amd64", "6.1.0"}, {" 14.5\n", "14.5.0"}, {"v", "0.0.0"}})
            QCOMPARE(DiagnosticReporter::versionTriple(in), out);
        ReportFixture f; // a root home leaves library paths as they are
        f.versions = {{"/Volumes/Live", "12", "Live 12", "/Volumes/Live", "/Volumes/Live", false, {}, {}}};
        const DiagnosticReporter rootHome = f.reporter([](auto& options) { options.homeDirectory = "/"; });
        QCOMPARE(rootHome.collectInfo().ableton.detectedVersions.at(0).userLibraryPath, "/Volumes/Live");
        // Pretty JSON: sorted keys, two spaces a level, " : ", escaped slashes and quotes, empty containers.
        const QJsonObject object{{"b", QJsonArray{1, QJsonObject{{"c", "x/y"}}, "\"q\"\n"}},
                                 {"a", QJsonObject()}, {"d", QJsonArray()}, {"Z", true}, {"f", 2.5}};
        QCOMPARE(prettyJson(object), QByteArray("{\n  \"Z\" : true,\n  \"a\" : {},\n  \"b\" : [\n    1,\n    {\n"
                                                "      \"c\" : \"x\\/y\"\n    },\n    \"\\\"q\\\"\\n\"\n  ],\n"
                                                "  \"d\" : [],\n  \"f\" : 2.5\n}"));
    }

    void wineLibrariesNameTheirPrefixAndThePrefixesSearchedAreListed() {
        ReportFixture f;
        const QString home = f.home.path();
        const QString library = home + "/Documents/Lib";
        AbletonVersion wine{library, "12", "Live 12 User Library", library, library, true, {}, "Wine: ~/.wine"};
        wine.winePrefix = home + "/.wine";
        AbletonVersion mac{"no-library-11", "11", "Live 11 User Library", {}, {}, false, {}, "macOS layout"};
        f.versions = {wine, mac};
        const DiagnosticReporter reporter = f.reporter([&](auto& options) {
            options.winePrefixes = {home + "/.wine", "/opt/wine/live"};
        });
        const DiagnosticInfo info = reporter.collectInfo();
        const QJsonObject ableton = toJson(info).value("ableton").toObject();
        QCOMPARE(ableton.value("winePrefixes").toArray(), (QJsonArray{"~/.wine", "/opt/wine/live"}));
        const QJsonArray versions = ableton.value("detectedVersions").toArray();
        QCOMPARE(versions[0].toObject().value("winePrefix").toString(), "~/.wine");
        QVERIFY(!versions[1].toObject().contains("winePrefix")); // the macOS layout
        QVERIFY(systemStateText(info).contains("Detected Versions:\n  - Live 12 User Library [Script Installed]\n"
                                               "    Library: ~/Documents/Lib\n    Wine prefix: ~/.wine\n"
                                               "  - Live 11 User Library [Script Not Installed]\n"
                                               "Wine Prefixes Scanned:\n  - ~/.wine\n  - /opt/wine/live\n\n"));
    }

    // The snapshot holds every field (optionals left out without a status) in the pretty "info.json"
    // and line by line in "system-state.txt"; times are UTC whatever the local zone; logs are scrubbed.
    void reportArchiveHoldsTheWorkingFolder_data() {
        QTest::addColumn<bool>("full"); // development bundle with status, versions and both logs
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        const QString text = QStringLiteral("Pylon Diagnostic Report\n=======================\nGenerated: "
            "2025-03-04T09:15:02Z\n\n## Pylon\nMenubar Version: 1.2.3-45\n%1Mode: %2\nBundle ID: %3\n\n## System\n"
            "macOS: 6.1.0\nArchitecture: x86_64\n\n## Status\n%4\n## Log Files\n"
            "See attached pylon-menubar.log and pylon-companion.log\n");
        QTest::newRow("bare") << false << QByteArray(R"json({"timestamp": "2025-03-04T09:15:02Z",
            "pylon": {"menubarVersion": "1.2.3-45", "mode": "production", "bundleId": "net.ostrand.Pylon"},
            "system": {"macOS": "6.1.0", "architecture": "x86_64"},
            "status": {"companionRunning": false, "companionPort": 47150, "launchdStatus": "notRegistered",
                "launchdLabel": "net.ostrand.PylonCompanion", "abletonConnected": false, "companionState": "Starting…"},
            "ableton": {"detectedVersions": []}})json")
            << text.arg("Companion Version: not running\nRemote Script Version: unknown\n", "production",
                        "net.ostrand.Pylon", "Companion Running: No\nCompanion Port: 47150\nCompanion State: Starting…\n"
                        "Launchd Status: notRegistered\nLaunchd Label: net.ostrand.PylonCompanion\n\n## Ableton\n"
                        "Detected Versions:\n  (none detected)\n");
        QTest::newRow("full") << true << QByteArray(R"json({"timestamp": "2025-03-04T09:15:02Z",
            "pylon": {"menubarVersion": "1.2.3-45", "companionVersion": "2.0.1", "remoteScriptVersion": "1.4.0",
                "mode": "development", "bundleId": "net.ostrand.Pylon-Dev"},
            "system": {"macOS": "6.1.0", "architecture": "x86_64"},
            "status": {"companionRunning": true, "companionPort": 47250, "launchdStatus": "requiresApproval",
                "launchdLabel": "net.ostrand.PylonCompanion-Dev", "abletonConnected": true,
                "abletonCondition": "connected", "bonjourCondition": "error", "bonjourError": "name conflict",
                "accessibilityPermission": true, "automationPermission": false, "keyboardAddonLoaded": true,
                "clientCount": 3, "companionState": "Running (needs permissions)"},
            "ableton": {"connectedVersion": "12.1.5", "connectedDisplayName": "Live 12 Suite", "detectedVersions": [
                {"displayName": "Live 12 User Library", "isRemoteScriptInstalled": true,
                 "userLibraryPath": "~/Music/Ableton/User Library"},
                {"displayName": "Live 11", "isRemoteScriptInstalled": false}]}})json")
            << text.arg("Companion Version: 2.0.1\nRemote Script Version: 1.4.0\n", "development",
                        "net.ostrand.Pylon-Dev", "Companion Running: Yes\nCompanion Port: 47250\n"
                        "Companion State: Running (needs permissions)\nLaunchd Status: requiresApproval\n"
                        "Launchd Label: net.ostrand.PylonCompanion-Dev\nAbleton Condition: connected\n"
                        "Bonjour Condition: error\nBonjour Error: name conflict\nAccessibility Permission: Granted\n"
                        "Automation Permission: Not granted\nKeyboard Addon Loaded: Yes\nConnected Clients: 3\n\n"
                        "## Ableton\nConnected: Live 12.1.5\nDisplay Name: Live 12 Suite\nDetected Versions:\n"
                        "  - Live 12 User Library [Script Installed]\n    Library: ~/Music/Ableton/User Library\n"
                        "  - Live 11 [Script Not Installed]\n");
    }

    // Saved at a given file (bare) or folder (full) path, replacing an earlier file; the report is revealed.
    void reportArchiveHoldsTheWorkingFolder() {
        QFETCH(bool, full);
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        ReportFixture f(full ? QStringLiteral("net.ostrand.Pylon-Dev") : QStringLiteral("net.ostrand.Pylon"));
        const QString home = f.home.path();
        f.serviceStatus = full ? 2 : 0;
        if (full) { // both logs; a status and two Live versions, one without a library
            StatusResponse response;
            response.companion = {{}, 3, CompanionCondition::running, {}, true, false, {true, false}, {}, "2.0.1"};
            response.ableton = {{}, {}, AbletonCondition::connected, {}, "Live 12 Suite", {}, {}, "1.4.0", "12.1.5"};
            response.bonjour = {BonjourCondition::error, QStringLiteral("name conflict")};
            f.status.setLastResponse(response);
            f.status.setIsStarting(false);
            const QString library = home + QStringLiteral("/Music/Ableton/User Library");
            f.versions = {{library, "12", "Live 12 User Library", library, library, true, {}, {}},
                          {"no-library-11", "11", "Live 11", std::nullopt, std::nullopt, false, {}, {}}};
            writeBytes(f.environment.menubarLogFile(), "2025-03-04T09:15:02.481Z [pylon-companion][menubar] opened " +
                                                           home.toUtf8() + "/x\n");
            writeBytes(f.environment.companionLogFile(),
                       "2025-03-04T09:15:02.481Z [pylon-companion][main] Starting (pid 7)\r\nWARN jane@example.com");
        }
        const QString destination = writeBytes(home + "/saved/" + (full ? archiveName : "report.zip"), "older");
        pylon::test::FakeWorkspace workspace;
        const DiagnosticReporter reporter = f.reporter([&](auto& options) { options.workspace = &workspace; });
        auto location = std::make_shared<PathReportSaveLocation>(full ? home + "/saved" : destination);
        const DiagnosticReportResult result = QCoro::waitFor(reporter.generateReport(location));
        QCOMPARE(f.time.offsetFromUtc(), 20700); // the zone is in effect
        QCOMPARE(result.outcome, Outcome::saved);
        QCOMPARE(result.path, destination);
        QCOMPARE(workspace.revealed, QStringList{destination});

        QStringList names; // as the real `unzip -l` lists them: "<length> <date> <time> <name>"
        static const QRegularExpression entry(QStringLiteral("^\\s*\\d+\\s+\\d\\d\\S+\\s+\\d\\d:\\d\\d\\s+(.+)$"));
        for (const QString& line : QString::fromUtf8(runUnzip({QStringLiteral("-l"), destination})).split('\n')) {
            if (const QRegularExpressionMatch match = entry.match(line); match.hasMatch())
                names << match.captured(1);
        }
        names.sort();
        const QString top = names.value(0);
        static const QRegularExpression topName("^PylonDiagnostics_[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}/$");
        QVERIFY2(topName.match(top).hasMatch(), qPrintable(top));
        QStringList expected = {top, top + "info.json", top + "system-state.txt"};
        if (full)
            expected << top + "pylon-companion.log" << top + "pylon-menubar.log";
        expected.sort();
        QCOMPARE(names, expected);
        const auto member = [&](const QString& name) { return runUnzip({"-p", destination, top + name}); };
        QCOMPARE(member("info.json"), prettyJson(QJsonDocument::fromJson(json).object()));
        QCOMPARE(QString::fromUtf8(member("system-state.txt")), text);
        if (full) {
            QVERIFY(member("pylon-menubar.log").endsWith("\n09:15:02 [menubar] opened [UserHome]/x\n"));
            QVERIFY(member("pylon-companion.log").contains("Companion starts: 1\nErrors: 0\nWarnings: 1\n"));
            QVERIFY(member("pylon-companion.log").endsWith("\n09:15:02 [main] Starting\n\nWARN [REDACTED_EMAIL]"));
        }
        QCOMPARE(entriesOf(f.temporaryDirectory()), QStringList());
        QCOMPARE(f.loggedLines(), loggedAfterGenerating("Diagnostic report saved", "path", destination));
    }

    // Each failure ends in one log line, a cancel in none; the old report stays, nothing of ours is left.
    void reportFailures_data() {
        QTest::addColumn<QString>("errorStart"); // none: cancelled
        QTest::newRow("cancelled") << QString();
        QTest::newRow("working folder cannot be created") << "Could not create the folder";
        QTest::newRow("archive cannot be written") << "Could not create the archive";
        QTest::newRow("choosing the location fails") << "dialog gone";
        QTest::newRow("staging name blocked") << "Could not write";
    }

    void reportFailures() {
        QFETCH(QString, errorStart);
        const QByteArray failure = QTest::currentDataTag();
        ReportFixture f;
        writeBytes(f.environment.companionLogFile(), "a line\n");
        const QString destination = writeBytes(f.home.path() + "/saved/report.zip", "old report");
        auto location = std::make_shared<FakeSaveLocation>(failure == "cancelled" ? std::nullopt : std::optional(destination));
        std::optional<FileSizeLimit> limit;
        if (failure.startsWith("archive")) {
            // Two logs of text that does not compress: each file of the report fits under the
            // limit, the archive holding both does not.
            for (const QString& log : {f.environment.menubarLogFile(), f.environment.companionLogFile()})
                writeBytes(log, randomText(1800) + "\n");
            limit.emplace(2800);
        } else if (failure.startsWith("choosing"))
            location->failure = QStringLiteral("dialog gone");
        else if (failure.startsWith("staging"))
            QVERIFY(QDir().mkpath(replacementStagingPath(destination)));

        const DiagnosticReporter reporter = f.reporter([&](auto& options) {
            if (failure.startsWith("working"))
                options.temporaryDirectory = writeBytes(f.home.path() + "/blocker", "a file, not a folder") + "/tmp";
        });
        const DiagnosticReportResult result = QCoro::waitFor(reporter.generateReport(location));
        limit.reset();
        QCOMPARE(result.outcome, failure == "cancelled" ? Outcome::cancelled : Outcome::failed);
        QVERIFY2(result.error.startsWith(errorStart) && result.error.isEmpty() == errorStart.isNull(),
                 qPrintable(result.error));
        const bool asked = failure == "cancelled" || failure.startsWith("choosing") || failure.startsWith("staging");
        QCOMPARE(location->suggestedNames, asked ? QStringList{archiveName} : QStringList());
        const char* failed = failure == "cancelled" ? nullptr : "Failed to generate diagnostic report";
        QCOMPARE(f.loggedLines(), loggedAfterGenerating(failed, "error", result.error));
        QCOMPARE(readFile(destination), QByteArray("old report"));
        QCOMPARE(entriesOf(f.temporaryDirectory()), QStringList());
        QCOMPARE(entriesOf(QFileInfo(destination).absolutePath()).size(), failure.startsWith("staging") ? 2 : 1);
    }

    // A staging file left by a crash, copies longer than one buffer; failures keep the destination as it was.
    void atomicReplace() {
        QTemporaryDir dir;
        const QString source = writeBytes(dir.filePath("source.zip"), QByteArray(300 * 1024 + 17, 'n'));
        const QString destination = writeBytes(dir.filePath("out/report.zip"), "old");
        writeBytes(replacementStagingPath(destination), "half-written");
        replaceFileAtomically(source, destination);
        QCOMPARE(readFile(destination), readFile(source));
        const QString folder = writeBytes(dir.filePath("out/folder.zip/inside"), "x");
        const QString missing = dir.filePath("missing/report.zip");
        for (const auto& [from, to] :
             {std::pair{source, QFileInfo(folder).path()}, {source, missing}, {missing, destination}})
            QVERIFY_THROWS_EXCEPTION(ReportFileError, replaceFileAtomically(from, to));
        QCOMPARE(readFile(folder), QByteArray("x"));
        QCOMPARE(readFile(destination), readFile(source));
        QCOMPARE(entriesOf(dir.filePath("out")), (QStringList{"folder.zip", "report.zip"}));
    }
};

int runDiagnosticsReportTests(int argc, char** argv) {
    DiagnosticsReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diagnosticsreport.moc"

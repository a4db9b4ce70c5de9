#include "DiagnosticsReportTest.h"
#include "diagnostics/LogProcessor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pylon;

namespace {

struct Row {
    const char* name;
    const char* line; // UTF-8
    const char* expected;
};

// Rows of (line, expected) text pairs as a two-column data table.
void addRows(std::initializer_list<Row> rows) {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    for (const Row& row : rows)
        QTest::newRow(row.name) << QString::fromUtf8(row.line) << QString::fromUtf8(row.expected);
}

LogProcessor processorWith(const QString& homeDirectory) {
    LogProcessingConfig config;
    config.homeDirectory = homeDirectory;
    return LogProcessor(config);
}

const QString home = QStringLiteral("/home/tester");

} // namespace

void DiagnosticsReportTest::processLinesSimplifiesTimestampsAndMapsModules_data() {
    addRows({
        {"permissions", "2025-03-04T09:15:02.481Z [pylon-companion][permissions] m", "09:15:02 [setup] m"},
        {"osc", "[pylon-companion][osc] m", "[ableton] m"},
        {"osc-queue", "2025-03-04T09:15:02.481Z [pylon-companion][osc-queue] m", "09:15:02 [ableton] m"},
        {"sync", "[pylon-companion][sync] m", "[ableton] m"},
        {"ableton-status", "[pylon-companion][ableton-status] m", "[ableton] m"},
        {"ableton-process", "[pylon-companion][ableton-process] m", "[ableton] m"},
        {"ableton-data", "[pylon-companion][ableton-data] m", "[ableton] m"},
        {"companion-server", "[pylon-companion][companion-server] m", "[server] m"},
        {"companion-status", "[pylon-companion][companion-status] m", "[server] m"},
        {"lifecycle", "[pylon-companion][lifecycle] m", "[system] m"},
        {"bonjour", "[pylon-companion][bonjour] m", "[network] m"},
        {"command-handler", "[pylon-companion][command-handler] m", "[commands] m"},
        {"accelerator", "[pylon-companion][accelerator] m", "[keyboard] m"},
        {"applescript", "[pylon-companion][applescript] m", "[automation] m"},
        {"validation", "[pylon-companion][validation] m", "[validation] m"},
        {"other module keeps its tag", "[pylon-companion][midi] note on", "[midi] note on"},
        {"menu-bar component", "[pylon-companion][menubar] Generating", "[menubar] Generating"},
        {"longer name is no table key", "[pylon-companion][osc-queue-2] x", "[osc-queue-2] x"},
        {"empty tag stays", "[pylon-companion][] x", "[pylon-companion][] x"},
        {"every tag of a line", "[pylon-companion][sync] a [pylon-companion][foo] b", "[ableton] a [foo] b"},
        {"whole seconds stay", "2025-03-04T09:15:02Z [pylon-companion][osc] x", "2025-03-04T09:15:02Z [ableton] x"},
        {"timestamp not at the start", "at 2025-03-04T09:15:02.481Z", "at 2025-03-04T09:15:02.481Z"},
        {"long fraction", "2025-03-04T23:59:59.1234567Z tick", "23:59:59 tick"},
        {"digits of any script",
         "\u0662\u0660\u0662\u0665-\u0660\u0663-\u0660\u0664T\u0660\u0669:\u0661\u0665:\u0660\u0662.\u0664Z x",
         "\u0660\u0669:\u0661\u0665:\u0660\u0662 x"},
        {"then scrubbed", "2025-03-04T09:15:02.481Z [pylon-companion][lifecycle] opened /home/tester/a.als (pid 12)",
         "09:15:02 [system] opened [UserHome]/a.als"},
    });
}

void DiagnosticsReportTest::processLinesSimplifiesTimestampsAndMapsModules() {
    QFETCH(QString, line);
    QFETCH(QString, expected);
    const LogProcessor processor = processorWith(home);
    // Lines are processed one by one: count and order stay.
    QCOMPARE(processor.processLines({line, QString(), line}), (QStringList{expected, QString(), expected}));
}

void DiagnosticsReportTest::redactScrubsPersonalData_data() {
    addRows({
        {"own home", "open /home/tester/Music/a.als and /home/tester", "open [UserHome]/Music/a.als and [UserHome]"},
        {"home is case-sensitive", "/HOME/TESTER/x", "/HOME/TESTER/x"},
        {"other user", "/Users/alice/Library/x", "[UserHome]/Library/x"},
        {"user name ends at space", "/Users/alice bob", "[UserHome] bob"},
        {"user name ends at ideographic space", "/Users/alice\u3000x", "[UserHome]\u3000x"},
        {"U+180E is no white space", "/Users/al\u180Ex y", "[UserHome] y"},
        {"no user name", "/Users/", "/Users/"},
        {"private temporary folder", "tmp /private/var/folders/ab/cd1/T/TemporaryItems/x.zip done",
         "tmp [TempFolder] done"},
        {"temporary folder ends at parenthesis", "(/var/folders/ab/cd/T/foo/bar)", "([TempFolder])"},
        {"not the T folder", "/var/folders/ab/cd/X/foo", "/var/folders/ab/cd/X/foo"},
        {"users before temporary folders", "/private/var/folders/xy/zz/T/Users/alice/x",
         "/private/var/folders/xy/zz/T[UserHome]/x"},
        {"pid in parentheses with space before", "Started helper (pid 4321) ok", "Started helper ok"},
        {"any white space before pid", "Started\u00A0\t (pid 1)", "Started"},
        {"bare pid keeps space before", "exit pid 77 now", "exit  now"},
        {"pid inside a word", "rapid 12", "ra"},
        {"pid in other digits", "x (pid \u0663\u0664)", "x"},
        {"pid without number", "pid x", "pid x"},
        {"signed token", "auth eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln-_bmF0 ok", "auth [REDACTED_TOKEN] ok"},
        {"two segments are no token", "eyJabc.def", "eyJabc.def"},
        {"upper-case UUID keeps last group", "session 123E4567-E89B-12D3-A456-426614174000",
         "session [REDACTED_KEY]-426614174000"},
        {"lower-case UUID stays", "123e4567-e89b-12d3-a456-426614174000", "123e4567-e89b-12d3-a456-426614174000"},
        {"short group is no key", "ABC-DEFG-HIJK-LMNO", "ABC-DEFG-HIJK-LMNO"},
        {"e-mail", "mail jane.doe+x@example.co.uk now", "mail [REDACTED_EMAIL] now"},
        {"one-letter domain end", "a@b.c", "a@b.c"},
        {"key before e-mail", "ABCD-EFGH-IJKL-MNOP@example.com", "[REDACTED_KEY]@example.com"},
        {"nothing to scrub", "plain \u00E9 text", "plain \u00E9 text"},
    });
}

void DiagnosticsReportTest::redactScrubsPersonalData() {
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(processorWith(home).redact(line), expected);
}

void DiagnosticsReportTest::rootOrEmptyHomeSkipsOnlyTheLiteralStep_data() {
    QTest::addColumn<QString>("homeDirectory");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root home") << "/"
                               << "/etc/hosts (pid 3)"
                               << "/etc/hosts";
    QTest::newRow("root written twice") << "//"
                                        << "/a/b"
                                        << "/a/b";
    QTest::newRow("empty home") << ""
                                << "/etc/hosts (pid 3)"
                                << "/etc/hosts";
    QTest::newRow("other steps run") << "/"
                                     << "/Users/al/x a@example.org"
                                     << "[UserHome]/x [REDACTED_EMAIL]";
    QTest::newRow("trailing slash dropped") << "/home/tester/"
                                            << "/home/tester/x"
                                            << "[UserHome]/x";
    QTest::newRow("literal step first") << "/Users/tester"
                                        << "/Users/tester2/x"
                                        << "[UserHome]2/x";
}

void DiagnosticsReportTest::rootOrEmptyHomeSkipsOnlyTheLiteralStep() {
    QFETCH(QString, homeDirectory);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(processorWith(homeDirectory).redact(line), expected);
}

void DiagnosticsReportTest::summaryBoxIsExact() {
    const QString text = processorWith(home).summary({QStringLiteral("09:00:00 error")});
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString bar = QString(40, QChar(0x2550));
    QCOMPARE(lines.at(0), QChar(0x2554) + bar + QChar(0x2557));
    QCOMPARE(lines.at(1), QChar(0x2551) + QString(9, QLatin1Char(' ')) + QStringLiteral("PYLON DIAGNOSTIC LOG") +
                              QString(11, QLatin1Char(' ')) + QChar(0x2551));
    QCOMPARE(lines.at(2), QChar(0x255A) + bar + QChar(0x255D));
    QCOMPARE(lines.at(4), QStringLiteral("Time range: 09:00:00 ") + QChar(0x2192) + QStringLiteral(" 09:00:00"));
    QCOMPARE(lines.at(6), QStringLiteral("Errors: 1 ") + QChar(0x26A0) + QChar(0xFE0F));
    QCOMPARE(lines.mid(lines.size() - 3), (QStringList{QString(), QString(40, QChar(0x2500)), QString()}));
}

void DiagnosticsReportTest::summaryCountsAndRanges_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected"); // the lines between the box's blank line and the closing rule
    const auto add = [](const char* name, const QStringList& lines, const char* expected) {
        QTest::newRow(name) << lines << QString::fromUtf8(expected);
    };
    add("no lines", {}, "Companion starts: 0|Errors: 0|Ableton: Never connected");
    add("one empty line", {""}, "Companion starts: 0|Errors: 0|Ableton: Never connected");
    add("first and last time", {"none", "09:15:02 [main] Starting up", "x 10:00:00", "11:30:59 [osc] ok", "tail"},
        "Time range: 09:15:02 \u2192 11:30:59|Companion starts: 1|Errors: 0|Ableton: Never connected");
    add("times in other digits", {QString::fromUtf8("\u0660\u0669:\u0661\u0665:\u0660\u0662 a")},
        "Time range: \u0660\u0669:\u0661\u0665:\u0660\u0662 \u2192 \u0660\u0669:\u0661\u0665:\u0660\u0662|"
        "Companion starts: 0|Errors: 0|Ableton: Never connected");
    add("one-digit hour is no time", {"9:15:02 a"}, "Companion starts: 0|Errors: 0|Ableton: Never connected");
    add("errors and warnings in any case, one line both",
        {"Error: x", "an ERROR", "Warning: y", "WARN z", "errorless warnings", "fine"},
        "Companion starts: 0|Errors: 3 \u26A0\uFE0F|Warnings: 3|Ableton: Never connected");
    add("warnings alone", {"[osc] wArN"}, "Companion starts: 0|Errors: 0|Warnings: 1|Ableton: Never connected");
    add("starts need Starting and [main]",
        {"[main] Starting", "x Starting y [main]", "[main] starting", "[osc] Starting", "[Main] Starting"},
        "Companion starts: 2|Errors: 0|Ableton: Never connected");
    add("connected after the arrow", {QString::fromUtf8("[ableton] state \u2192 connected")},
        "Companion starts: 0|Errors: 0|Ableton: Connected at some point");
    add("connected needs arrow and space", {QString::fromUtf8("\u2192connected"), "-> connected", "connected"},
        "Companion starts: 0|Errors: 0|Ableton: Never connected");
}

void DiagnosticsReportTest::summaryCountsAndRanges() {
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    const QStringList summary = processorWith(home).summary(lines).split(QLatin1Char('\n'));
    QCOMPARE(summary.mid(4, summary.size() - 7), expected.split(QLatin1Char('|')));
    QCOMPARE(summary.at(3), QString());
    QCOMPARE(summary.at(summary.size() - 3), QString());
}

void DiagnosticsReportTest::processedFileIsSummaryThenLines() {
    const QByteArray log = "2025-03-04T09:15:02.481Z [pylon-companion][main] Starting companion (pid 88)\r\n"
                           "2025-03-04T09:15:03.002Z [pylon-companion][osc-queue] Error sending to /home/tester/x\r\n"
                           "2025-03-04T09:16:00.5Z [pylon-companion][ableton-status] state \xe2\x86\x92 connected\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pylon-companion.log"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(log) == log.size());
    file.close();

    const LogProcessor processor = processorWith(home);
    const QString lines = QStringLiteral("09:15:02 [main] Starting companion\n\n"
                                         "09:15:03 [ableton] Error sending to [UserHome]/x\n\n"
                                         "09:16:00 [ableton] state \u2192 connected\n");
    const QString summary = processor.summary(lines.split(QLatin1Char('\n')));
    QVERIFY(summary.contains(QStringLiteral("\n\nTime range: 09:15:02 \u2192 09:16:00\nCompanion starts: 1\n"
                                            "Errors: 1 \u26A0\uFE0F\nAbleton: Connected at some point\n\n")));
    QCOMPARE(processor.processLogFile(path, true), std::optional<QString>(summary + lines));
    QCOMPARE(processor.processLogFile(path, false), std::optional<QString>(lines));
}

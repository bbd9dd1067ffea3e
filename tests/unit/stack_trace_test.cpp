// The frames of a stack trace as error reports carry them: looked up with names, files and lines,
// without the debug information they were read from staying in the process afterwards.
#include "core/platform/error_reporting/stack_trace.h"

#include "mapped_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// The mappings of this process that name the given file, as /proc/self/maps lists them.
QStringList mappingsOf(const QString &path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (QString::fromUtf8(line).endsWith(u' ' + path))
            found.append(QString::fromUtf8(line.left(line.indexOf(' '))));
    }
    return found;
}

} // namespace

class StackTraceTest final : public QObject
{
    Q_OBJECT

private slots:
    void takingAStackLoadsNoReader();
    // First lookup: what the lookup keeps is only seen the first time a process looks up frames.
    void lookupKeepsNoDebugInformationMapped();
    void framesNameFunctionFileAndLine();
    void theReaderCameWithTheFirstLookup();
};

// Recording where a failure was caught needs no library: the reader of debug information (the
// stack-symbols module and the libraries it links) comes with the first lookup.
void StackTraceTest::takingAStackLoadsNoReader()
{
    QVERIFY(!isMappedInThisProcess("/libtarv_stack_symbols.so"));
    QVERIFY(!isMappedInThisProcess("/libboost_stacktrace"));
    QVERIFY(!StackTrace::current().isEmpty());
    QVERIFY(!isMappedInThisProcess("/libtarv_stack_symbols.so"));
    QVERIFY(!isMappedInThisProcess("/libboost_stacktrace"));
}

void StackTraceTest::lookupKeepsNoDebugInformationMapped()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QStringList before = mappingsOf(program);
    QVERIFY(!before.isEmpty());

    const QList<StackFrame> frames = StackTrace::current().frames();
    QVERIFY(!frames.isEmpty());
    QVERIFY(!frames.first().function.isEmpty());

    // Reading the program's debug sections maps them; a lookup that keeps them leaves them there.
    QCOMPARE(mappingsOf(program), before);
}

void StackTraceTest::framesNameFunctionFileAndLine()
{
    const int line = __LINE__ + 1;
    const QList<StackFrame> frames = StackTrace::current().frames();

    QVERIFY(frames.size() >= 3);
    const StackFrame &innermost = frames.first();
    QVERIFY2(innermost.function.contains(QLatin1String("framesNameFunctionFileAndLine")),
             qPrintable(innermost.function));
    QVERIFY2(innermost.fileName.endsWith(QLatin1String("stack_trace_test.cpp")),
             qPrintable(innermost.fileName));
    QCOMPARE(innermost.line, line);
    QVERIFY(innermost.address != 0);

    // Every frame keeps its address; main() is further out than the test function.
    qsizetype mainFrame = -1;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        QVERIFY(frames.at(i).address != 0);
        if (frames.at(i).function == QLatin1String("main"))
            mainFrame = i;
    }
    QVERIFY(mainFrame > 0);
}

void StackTraceTest::theReaderCameWithTheFirstLookup()
{
    QVERIFY(isMappedInThisProcess("/libtarv_stack_symbols.so"));
}

QTEST_GUILESS_MAIN(StackTraceTest)
#include "stack_trace_test.moc"

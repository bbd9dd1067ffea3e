// The frames of a stack trace as error reports carry them: looked up with names, files and lines by
// the helper program, without the debug information they were read from ever reaching this
// process.
#include "core/platform/error_reporting/stack_trace.h"

#include "mapped_files.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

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
    // First lookup: what the lookup keeps is only seen the first time a process looks up frames.
    void lookupKeepsNoDebugInformationMapped();
    void framesNameFunctionFileAndLine();
    void noReaderIsEverLoadedHere();
    void theEventLoopRunsWhileFramesAreLookedUp();
};

void StackTraceTest::lookupKeepsNoDebugInformationMapped()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QStringList before = mappingsOf(program);
    QVERIFY(!before.isEmpty());

    const QList<StackFrame> frames = QCoro::waitFor(StackTrace::current().frames());
    QVERIFY(!frames.isEmpty());
    QVERIFY(!frames.first().function.isEmpty());

    // Reading the program's debug sections maps them; a lookup that keeps them leaves them there.
    QCOMPARE(mappingsOf(program), before);
}

void StackTraceTest::framesNameFunctionFileAndLine()
{
    const int line = __LINE__ + 1;
    const QList<StackFrame> frames = QCoro::waitFor(StackTrace::current().frames());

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

// Recording where a failure was caught needs no library, and the looking up is the helper's: the
// reader of debug information is never mapped in this process.
void StackTraceTest::noReaderIsEverLoadedHere()
{
    QVERIFY(!QCoro::waitFor(StackTrace::current().frames()).isEmpty());
    QVERIFY(!isMappedInThisProcess("/libdw"));
    QVERIFY(!isMappedInThisProcess("/libboost_stacktrace"));
}

// A failed sign-in's details wait for their frames: the window must go on drawing meanwhile.
void StackTraceTest::theEventLoopRunsWhileFramesAreLookedUp()
{
    bool lookedUp = false;
    bool turnedMeanwhile = false;
    QTimer::singleShot(0, this, [&] { turnedMeanwhile = !lookedUp; });
    auto lookingUp = [&]() -> QCoro::Task<void> {
        const QList<StackFrame> frames = co_await StackTrace::current().frames();
        lookedUp = !frames.isEmpty() && !frames.first().function.isEmpty();
    };
    auto lookup = lookingUp();
    QCoro::waitFor(lookup);
    QVERIFY(lookedUp);
    QVERIFY(turnedMeanwhile);
}

QTEST_GUILESS_MAIN(StackTraceTest)
#include "stack_trace_test.moc"

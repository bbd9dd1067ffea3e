#include "core/platform/error_reporting/symbol_lookup_process.h"

#include "core/platform/plugins/station_module.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QDebug>
#include <QProcess>

#include <chrono>
#include <memory>

namespace {

constexpr char helperName[] = "tarv-stack-frames";
constexpr std::chrono::seconds helperStartLimit{10};
constexpr std::chrono::seconds helperAnswerLimit{60};
// Each frame comes back as three fields (function, file, line), each ended by a NUL, which none
// of them contains.
constexpr char fieldEnd = '\0';

void nameFrames(QList<StackFrame> &frames, const QByteArray &answer)
{
    const QList<QByteArray> fields = answer.split(fieldEnd);
    // The last piece follows the last field end: empty, or a field the helper did not finish.
    const qsizetype complete = std::min((fields.size() - 1) / 3, frames.size());
    for (qsizetype i = 0; i < complete; ++i) {
        StackFrame &frame = frames[i];
        frame.function = QString::fromUtf8(fields.at(3 * i));
        frame.fileName = QString::fromUtf8(fields.at(3 * i + 1));
        frame.line = fields.at(3 * i + 2).toInt();
    }
}

void reportMissingHelperOnce(const QString &why)
{
    static bool reported = false;
    if (std::exchange(reported, true))
        return;
    qWarning().noquote() << QStringLiteral("Error reports go without the names of their stack "
                                           "frames: %1 cannot be started: %2")
                                .arg(QLatin1String(helperName), why);
}

} // namespace

QCoro::Task<QList<StackFrame>> lookUpFramesInHelper(std::vector<quintptr> addresses)
{
    QList<StackFrame> frames;
    frames.reserve(qsizetype(addresses.size()));
    QByteArray question;
    for (const quintptr address : addresses) {
        frames.append({{}, {}, 0, address});
        question += "0x" + QByteArray::number(qulonglong(address), 16) + '\n';
    }
    if (addresses.empty())
        co_return frames;

    auto helper = std::make_unique<QProcess>();
    helper->setProgram(stationHelperProgram(helperName));
    helper->setArguments({QString::number(QCoreApplication::applicationPid())});
    // What it says on failure goes to the station's console.
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->start();
    // QCoro's own waits: a connection of ours to the process's private signals (stateChanged)
    // binds a null reference, which the undefined-behaviour checks refuse.
    if (!co_await qCoro(helper.get()).waitForStarted(helperStartLimit)) {
        if (helper->error() == QProcess::FailedToStart)
            reportMissingHelperOnce(helper->errorString());
        co_return frames;
    }
    helper->write(question);
    helper->closeWriteChannel();
    // Bounded, so that a helper that hangs cannot hold the error report for good.
    if (!co_await qCoro(helper.get()).waitForFinished(helperAnswerLimit)) {
        helper->kill();
        co_return frames;
    }
    nameFrames(frames, helper->readAllStandardOutput());
    co_return frames;
}

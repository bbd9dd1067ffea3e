/*
 * Talks to the CUPS scheduler over IPP through the cups() entry points. Each public call opens a
 * connection of its own with connectToScheduler, and the owning handles close it whether the call
 * returns or throws. Queries build a request with newRequest or newJobRequest, narrow it with
 * askFor, send it through exchange and read the answer with integerOf and textOf. submit instead
 * creates a job with cupsCreateDestJob and streams its document through sendDocument. Every
 * failure reaches the caller as a PrintSystemError carrying the reason libcups gave.
 */
#include "cups_client.h"

#include "cups_handles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int connectTimeoutMs = 5000;
// A worker never waits for ever on a peer that stopped answering.
constexpr double answerTimeoutSeconds = 30.0;
constexpr qsizetype documentChunk = 64 * 1024;
// The device behind a queue is asked briefly: a printer that is switched off must not hold a
// worker for long.
constexpr int deviceConnectTimeoutMs = 2000;
constexpr double deviceAnswerTimeoutSeconds = 3.0;

// The successful statuses libcups names end at IPP_STATUS_OK_EVENTS_COMPLETE, so anything above
// it, whether redirection or error, counts as a failure, while an ok-but-substituted answer still
// counts as success.
bool failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

QString lastError()
{
    // The reason libcups recorded for the last failed call on this thread; it must be read before
    // another libcups request replaces it.
    return QString::fromUtf8(cups().cupsLastErrorString());
}

// What the scheduler is called in messages: "localhost:631" or the path of its socket.
QString schedulerName()
{
    const QString server = QString::fromUtf8(cups().cupsServer());
    // Only a host name takes the port: a socket path begins with a slash and is shown as it is.
    return server.startsWith(u'/') ? server : server + u':' + QString::number(cups().ippPort());
}

HttpConnection connectToScheduler()
{
    // Worker threads are reused and libcups remembers the server of each thread: read the
    // configuration (CUPS_SERVER, client.conf) afresh for every call.
    cups().cupsSetServer(nullptr);
    // A blocking connection, encrypted as the configuration asks, that gives up after
    // connectTimeoutMs when the scheduler does not accept it.
    HttpConnection http(cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr,
                                            AF_UNSPEC, cups().cupsEncryption(), 1, connectTimeoutMs,
                                            nullptr));
    if (!http)
        throw PrintSystemError(QStringLiteral("The print system at %1 cannot be reached (%2)")
                                   .arg(schedulerName(), lastError()));
    // Bounds every later wait for an answer on this connection, so a scheduler that accepts the
    // connection but then stalls fails the call instead of holding the worker.
    cups().httpSetTimeout(http.get(), answerTimeoutSeconds, nullptr, nullptr);
    return http;
}

QString uriOf(const cups_dest_t &dest)
{
    // cupsGetOption gives null for a destination without this option, which turns into an empty
    // text here; listPrinters drops such entries.
    return QString::fromUtf8(
        cups().cupsGetOption("printer-uri-supported", dest.num_options, dest.options));
}

void loadDestinations(http_t *http, DestinationList &destinations)
{
    // cupsGetDests2 answers 0 both for "no queues" and for a failed request: tell them apart.
    const int count = cups().cupsGetDests2(http, destinations.out());
    // The count is stored before any throw, so DestinationList frees whatever list came back even
    // when the call is then reported as failed.
    destinations.setCount(count);
    // NOT_FOUND is taken as a scheduler without queues, so the caller sees an empty list rather
    // than an error.
    if (count == 0 && failed(cups().cupsLastError()) &&
        cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        throw PrintSystemError(
            QStringLiteral("The print system at %1 did not list its printers (%2)")
                .arg(schedulerName(), lastError()));
}

// The queue whose address is printerUrl; instances (lpoptions) share their queue's address.
Destination findDestination(http_t *http, const QString &printerUrl)
{
    // This list is freed when the function returns, which is why the match is copied out of it
    // below.
    DestinationList destinations;
    loadDestinations(http, destinations);
    for (cups_dest_t &dest : destinations) {
        // An instance carries the same address as its queue, so only the queue itself can match;
        // the first such match is taken.
        if (dest.instance || uriOf(dest) != printerUrl)
            continue;
        cups_dest_t *copy = nullptr;
        // cupsCopyDest adds the destination to the empty array behind copy and returns the new
        // count, so anything but 1 means nothing was copied.
        if (cups().cupsCopyDest(&dest, 0, &copy) != 1 || !copy)
            throw PrintSystemError(
                QStringLiteral("Out of memory while choosing %1").arg(printerUrl));
        return Destination(copy);
    }
    throw PrintSystemError(
        QStringLiteral("The print system at %1 has no printer with the address %2")
            .arg(schedulerName(), printerUrl));
}

// The path part of a printer's address, where its requests are posted.
QByteArray resourceOf(const QString &printerUrl)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (cups().httpSeparateURI(HTTP_URI_CODING_ALL, printerUrl.toUtf8().constData(), scheme,
                               sizeof scheme, user, sizeof user, host, sizeof host, &port, resource,
                               sizeof resource) < HTTP_URI_STATUS_OK)
        throw PrintSystemError(QStringLiteral("\"%1\" is not a printer address").arg(printerUrl));
    return resource;
}

// Hands the document over in chunks: from its file when it has one, so that memory does not
// grow with the PDF, else from the bytes of the request.
void sendDocument(http_t *http, cups_dest_t *dest, cups_dinfo_t *info, int jobId,
                  const QByteArray &documentName, const PrintJobRequest &request)
{
    const QString &printerUrl = request.printerUrl;
    QFile file(request.pdfPath);
    // The file is opened before the printer is told that a document follows, so an unreadable file
    // fails the call before any data goes out.
    if (!request.pdfPath.isEmpty() && !file.open(QIODevice::ReadOnly))
        throw PrintSystemError(QStringLiteral("The document of job %1 cannot be read from %2 (%3)")
                                   .arg(jobId)
                                   .arg(request.pdfPath, file.errorString()));
    // The last argument marks this as the job's only document; HTTP_STATUS_CONTINUE means the
    // printer is ready for its data.
    if (cups().cupsStartDestDocument(http, dest, info, jobId, documentName.constData(),
                                     CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE)
        throw PrintSystemError(
            QStringLiteral("The printer %1 did not take the document of job %2 (%3)")
                .arg(printerUrl)
                .arg(jobId)
                .arg(lastError()));
    // QString::arg fills the lowest-numbered placeholder first, so printerUrl lands in %1 and
    // jobId in %2 despite their order in the text.
    const auto sendChunk = [&](const char *data, qsizetype length) {
        if (cups().cupsWriteRequestData(http, data, size_t(length)) != HTTP_STATUS_CONTINUE)
            throw PrintSystemError(
                QStringLiteral("The document of job %2 could not be sent to %1 (%3)")
                    .arg(printerUrl)
                    .arg(jobId)
                    .arg(lastError()));
    };
    if (request.pdfPath.isEmpty()) {
        const QByteArray &pdf = request.pdf;
        // For example, 150000 bytes go out as 65536, 65536 and 18928; an empty array sends
        // nothing, but submit has already refused empty documents.
        for (qsizetype offset = 0; offset < pdf.size(); offset += documentChunk)
            sendChunk(pdf.constData() + offset, std::min(documentChunk, pdf.size() - offset));
    } else {
        // One buffer is reused for every read, so at most documentChunk bytes of the file are held
        // at a time.
        QByteArray chunk(documentChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 length = file.read(chunk.data(), chunk.size());
            if (length < 0)
                throw PrintSystemError(
                    QStringLiteral("The document of job %1 could not be read from %2 (%3)")
                        .arg(jobId)
                        .arg(request.pdfPath, file.errorString()));
            // A read of zero bytes is the end of the file.
            if (length == 0)
                break;
            sendChunk(chunk.constData(), length);
        }
    }
    // The finishing call returns the status of the whole request, so a printer that refuses the
    // data only at the end is caught here.
    if (failed(cups().cupsFinishDestDocument(http, dest, info)))
        throw PrintSystemError(
            QStringLiteral("The printer %1 did not take the document of job %2 (%3)")
                .arg(printerUrl)
                .arg(jobId)
                .arg(lastError()));
}

IppMessage newRequest(ipp_op_t operation, const QString &printerUrl)
{
    IppMessage request(cups().ippNewRequest(operation));
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        printerUrl.toUtf8().constData());
    return request;
}

IppMessage newJobRequest(ipp_op_t operation, const PrintJob &job)
{
    IppMessage request = newRequest(operation, job.printerUrl);
    // Job operations name the job by its id under the printer's address, on behalf of the user
    // libcups acts as.
    cups().ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                        nullptr, cups().cupsUser());
    return request;
}

void askFor(ipp_t *request, std::initializer_list<const char *> attributes)
{
    // Limits the answer to these attributes; begin() of the initializer_list is the array of C
    // strings that ippAddStrings takes.
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         int(attributes.size()), nullptr, attributes.begin());
}

// Sends a request (libcups frees it) and returns the answer, or throws with `what` failed.
IppMessage exchange(http_t *http, IppMessage request, const QString &printerUrl,
                    const QString &what)
{
    // release hands the request to cupsDoRequest, which deletes it; the answer comes back to be
    // freed by IppMessage. The request goes to the path part of the printer's address.
    IppMessage answer(
        cups().cupsDoRequest(http, request.release(), resourceOf(printerUrl).constData()));
    // A null answer means the transport failed, while a non-null one can still carry an IPP error
    // status, so both are checked.
    if (!answer || failed(cups().cupsLastError()))
        throw PrintSystemError(
            QStringLiteral("%1 failed at %2 (%3)").arg(what, printerUrl, lastError()));
    return answer;
}

int integerOf(ipp_t *answer, const char *name, ipp_tag_t tag)
{
    ipp_attribute_t *attribute = cups().ippFindAttribute(answer, name, tag);
    // Gives 0 when the attribute is missing or has another tag; jobStateOf throws on that 0 and
    // queueStateOf treats it as idle.
    return attribute ? cups().ippGetInteger(attribute, 0) : 0;
}

QString textOf(ipp_t *answer, const char *name)
{
    // IPP_TAG_ZERO matches any value tag, so keywords, texts and URIs are all read.
    ipp_attribute_t *attribute = cups().ippFindAttribute(answer, name, IPP_TAG_ZERO);
    QStringList values;
    for (int i = 0; attribute && i < cups().ippGetCount(attribute); ++i)
        values.append(QString::fromUtf8(cups().ippGetString(attribute, i, nullptr)));
    // Every value is kept, joined with commas: two reasons become media-empty,door-open, and a
    // missing attribute gives an empty text.
    return values.join(u',');
}

PrintJobState jobStateOf(int state, const PrintJob &job)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        return PrintJobState::Pending;
    case IPP_JSTATE_HELD:
        return PrintJobState::Held;
    case IPP_JSTATE_PROCESSING:
        return PrintJobState::Processing;
    case IPP_JSTATE_STOPPED:
        return PrintJobState::Stopped;
    case IPP_JSTATE_CANCELED:
        return PrintJobState::Canceled;
    case IPP_JSTATE_ABORTED:
        return PrintJobState::Aborted;
    case IPP_JSTATE_COMPLETED:
        return PrintJobState::Completed;
    }
    // Reached for any value outside the seven job states, including the 0 that integerOf gives
    // when job-state is missing.
    throw PrintSystemError(QStringLiteral("Job %1 at %2 is in an unknown state (%3)")
                               .arg(job.id)
                               .arg(job.printerUrl)
                               .arg(state));
}

PrintJobStatus statusOn(http_t *http, const PrintJob &job)
{
    IppMessage jobRequest = newJobRequest(IPP_OP_GET_JOB_ATTRIBUTES, job);
    askFor(jobRequest.get(), {"job-state", "job-state-reasons"});
    const IppMessage jobAnswer = exchange(http, std::move(jobRequest), job.printerUrl,
                                          QStringLiteral("Asking for job %1").arg(job.id));

    // A second request on the same connection, because the job's answer cannot tell whether its
    // queue has stopped or is refusing jobs.
    IppMessage printerRequest = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, job.printerUrl);
    askFor(printerRequest.get(), {"printer-state", "printer-state-message", "printer-state-reasons",
                                  "printer-is-accepting-jobs"});
    const IppMessage printerAnswer = exchange(http, std::move(printerRequest), job.printerUrl,
                                              QStringLiteral("Asking for the printer's state"));

    PrintJobStatus status;
    status.state = jobStateOf(integerOf(jobAnswer.get(), "job-state", IPP_TAG_ENUM), job);
    status.jobStateReasons = textOf(jobAnswer.get(), "job-state-reasons");
    ipp_attribute_t *accepting =
        cups().ippFindAttribute(printerAnswer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // A printer that does not report printer-is-accepting-jobs counts as accepting.
    status.printerAccepting = !accepting || cups().ippGetBoolean(accepting, 0);
    status.printerStopped =
        integerOf(printerAnswer.get(), "printer-state", IPP_TAG_ENUM) == IPP_PSTATE_STOPPED;
    status.printerStateMessage = textOf(printerAnswer.get(), "printer-state-message");
    status.printerStateReasons = textOf(printerAnswer.get(), "printer-state-reasons");
    return status;
}

PrinterQueueState queueStateOf(int state)
{
    switch (state) {
    case IPP_PSTATE_PROCESSING:
        return PrinterQueueState::Processing;
    case IPP_PSTATE_STOPPED:
        return PrinterQueueState::Stopped;
    default:
        // Any other value, including the 0 for a missing printer-state, counts as idle, and that
        // makes printerStatus go on to ask the device.
        return PrinterQueueState::Idle;
    }
}

// Adds the reasons of `more` that `reasons` lacks; "none" only stands for an empty list.
QString mergedReasons(const QString &reasons, const QString &more)
{
    // Reasons are trimmed and kept once each, in the order first seen: "none" with "media-empty,
    // door-open" gives media-empty,door-open, and inputs that are empty or hold only none give
    // none.
    QStringList merged;
    for (const QString &text : {reasons, more}) {
        for (const QString &reason : text.split(u',', Qt::SkipEmptyParts)) {
            const QString trimmed = reason.trimmed();
            if (trimmed != QStringLiteral("none") && !merged.contains(trimmed))
                merged.append(trimmed);
        }
    }
    return merged.isEmpty() ? QStringLiteral("none") : merged.join(u',');
}

// Asks the device behind an idle queue itself whether it answers and what it reports (paper,
// jam, door): the queue learns of a switched-off or empty printer only once a job is sent to it.
void askDevice(const QString &deviceUri, PrinterStatus &status)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    // An address that cannot be parsed leaves the queue's report as it is, deviceAnswers included.
    if (cups().httpSeparateURI(HTTP_URI_CODING_ALL, deviceUri.toUtf8().constData(), scheme,
                               sizeof scheme, user, sizeof user, host, sizeof host, &port, resource,
                               sizeof resource) < HTTP_URI_STATUS_OK)
        return;
    const QByteArray kind(scheme);
    if (kind != "ipp" && kind != "ipps" && kind != "http" && kind != "https")
        return; // USB, sockets, discovered devices: only the queue can tell
    // ipps and https always use TLS; plain ipp and http encrypt only when the device asks for it.
    const http_encryption_t encryption =
        kind == "ipps" || kind == "https" ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
    HttpConnection http(cups().httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1,
                                            deviceConnectTimeoutMs, nullptr));
    // A device that does not accept within deviceConnectTimeoutMs is reported as not answering.
    if (!http) {
        status.deviceAnswers = false;
        return;
    }
    cups().httpSetTimeout(http.get(), deviceAnswerTimeoutSeconds, nullptr, nullptr);
    // The request names the device by its own address and is posted to that address's path.
    IppMessage request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, deviceUri);
    askFor(request.get(), {"printer-state-reasons", "printer-state-message"});
    const IppMessage answer(cups().cupsDoRequest(http.get(), request.release(), resource));
    // No answer within deviceAnswerTimeoutSeconds also counts as not answering.
    if (!answer) {
        status.deviceAnswers = false;
        return;
    }
    status.deviceAnswers = true;
    if (failed(cups().cupsLastError()))
        return; // it answers, but does not describe itself
    // The device's reasons are added to the queue's without replacing them, and its message is
    // used only when the queue gave none.
    status.stateReasons =
        mergedReasons(status.stateReasons, textOf(answer.get(), "printer-state-reasons"));
    if (status.stateMessage.isEmpty())
        status.stateMessage = textOf(answer.get(), "printer-state-message");
}

bool hasEnded(PrintJobState state)
{
    // The three final job states; cancel treats a job in any of them as needing no cancel.
    return state == PrintJobState::Canceled || state == PrintJobState::Aborted ||
           state == PrintJobState::Completed;
}

} // namespace

namespace cups_client {

QList<PrinterInfo> listPrinters()
{
    const HttpConnection http = connectToScheduler();
    DestinationList destinations;
    loadDestinations(http.get(), destinations);
    QList<PrinterInfo> printers;
    for (const cups_dest_t &dest : destinations) {
        const QString url = uriOf(dest);
        // Instances and destinations without an address are left out, so each URL listed is one
        // that findDestination can find.
        if (!dest.instance && !url.isEmpty())
            printers.append({url, QString::fromUtf8(dest.name)});
    }
    return printers;
}

int submit(const PrintJobRequest &request)
{
    // The document is checked before connecting, so a missing or empty one never creates a job.
    if (!request.pdfPath.isEmpty() && !QFileInfo::exists(request.pdfPath))
        throw PrintSystemError(
            QStringLiteral("The document for %1 is missing (%2); nothing was sent")
                .arg(request.printerUrl, request.pdfPath));
    const qint64 documentSize =
        request.pdfPath.isEmpty() ? request.pdf.size() : QFileInfo(request.pdfPath).size();
    if (documentSize <= 0)
        throw PrintSystemError(QStringLiteral("The document for %1 is empty; nothing was sent")
                                   .arg(request.printerUrl));
    const HttpConnection http = connectToScheduler();
    const Destination dest = findDestination(http.get(), request.printerUrl);
    // The destination's capabilities, which job creation and both document calls need.
    const DestinationInfo info(cups().cupsCopyDestInfo(http.get(), dest.get()));
    if (!info)
        throw PrintSystemError(QStringLiteral("The printer %1 did not describe itself (%2)")
                                   .arg(request.printerUrl, lastError()));

    OptionList options;
    options.add(CUPS_MEDIA, request.media.toUtf8().constData());
    options.add(CUPS_ORIENTATION, request.orientation == PageOrientation::Landscape
                                      ? CUPS_ORIENTATION_LANDSCAPE
                                      : CUPS_ORIENTATION_PORTRAIT);
    // The document is laid out for its page already: the print system must not scale it.
    options.add("print-scaling", "none");

    const QByteArray title = request.jobName.toUtf8();
    int jobId = 0;
    // The job is created empty first, so it has an id before any document data is sent.
    if (failed(cups().cupsCreateDestJob(http.get(), dest.get(), info.get(), &jobId,
                                        title.constData(), options.count(), options.options())))
        throw PrintSystemError(QStringLiteral("The printer %1 refused the job (%2)")
                                   .arg(request.printerUrl, lastError()));
    try {
        // Without a document name of its own, the job's title names the document, and that name is
        // what findJob matches later.
        const QByteArray documentName =
            request.documentName.isEmpty() ? title : request.documentName.toUtf8();
        sendDocument(http.get(), dest.get(), info.get(), jobId, documentName, request);
    } catch (const PrintSystemError &) {
        // A job without its whole document would wait in the queue for ever.
        try {
            // cancel opens a connection of its own, because this one may be left mid-request; its
            // errors are swallowed so the caller sees why sending failed, not why canceling
            // failed.
            cancel({request.printerUrl, jobId});
        } catch (const PrintSystemError &) {
        }
        throw;
    }
    return jobId;
}

PrintJobStatus status(const PrintJob &job)
{
    const HttpConnection http = connectToScheduler();
    return statusOn(http.get(), job);
}

int findJob(const QString &printerUrl, const QString &documentName)
{
    const HttpConnection http = connectToScheduler();
    // Asks for every job of the requesting user, ended ones included, since which-jobs is all and
    // my-jobs is set.
    IppMessage request = newRequest(IPP_OP_GET_JOBS, printerUrl);
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                        nullptr, cups().cupsUser());
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                        "all");
    cups().ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-jobs", 1);
    askFor(request.get(), {"job-id", "document-name-supplied"});
    const IppMessage answer =
        exchange(http.get(), std::move(request), printerUrl, QStringLiteral("Listing the jobs"));
    // One group of attributes per job, each ended by a separator (or the end of the answer).
    const QByteArray wanted = documentName.toUtf8();
    int newest = 0;
    int jobId = 0;
    bool named = false;
    // The answer opens with operation attributes, and nameless separators split the job groups.
    // Any attribute that is not a named job attribute closes the current group, and the null after
    // the last attribute closes the final one.
    for (ipp_attribute_t *attribute = cups().ippFirstAttribute(answer.get());;
         attribute = cups().ippNextAttribute(answer.get())) {
        const char *name = attribute ? cups().ippGetName(attribute) : nullptr;
        if (!attribute || !name || cups().ippGetGroupTag(attribute) != IPP_TAG_JOB) {
            // A group counts only when its document name matched, and the highest id wins: groups
            // 12 a.pdf, 15 a.pdf and 14 b.pdf searched for a.pdf give 15.
            if (named && jobId > newest)
                newest = jobId;
            jobId = 0;
            named = false;
            if (!attribute)
                break;
            continue;
        }
        // A group that lacks either attribute keeps jobId 0 or named false, so it never counts.
        if (qstrcmp(name, "job-id") == 0)
            jobId = cups().ippGetInteger(attribute, 0);
        else if (qstrcmp(name, "document-name-supplied") == 0)
            named = wanted == cups().ippGetString(attribute, 0, nullptr);
    }
    return newest;
}

PrinterStatus printerStatus(const QString &printerUrl)
{
    const HttpConnection http = connectToScheduler();
    IppMessage request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printerUrl);
    askFor(request.get(), {"printer-name", "printer-state", "printer-state-message",
                           "printer-state-reasons", "printer-is-accepting-jobs", "device-uri"});
    const IppMessage answer = exchange(http.get(), std::move(request), printerUrl,
                                       QStringLiteral("Asking for the printer's state"));
    PrinterStatus status;
    status.name = textOf(answer.get(), "printer-name");
    status.queueState = queueStateOf(integerOf(answer.get(), "printer-state", IPP_TAG_ENUM));
    ipp_attribute_t *accepting =
        cups().ippFindAttribute(answer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    status.accepting = !accepting || cups().ippGetBoolean(accepting, 0);
    // Merging with nothing tidies the queue's own list: reasons are trimmed, each is kept once,
    // and an empty list becomes none.
    status.stateReasons = mergedReasons(textOf(answer.get(), "printer-state-reasons"), {});
    status.stateMessage = textOf(answer.get(), "printer-state-message");
    const QString deviceUri = textOf(answer.get(), "device-uri");
    // A busy queue is talking to its device already and reports what the device says.
    if (status.queueState == PrinterQueueState::Idle && !deviceUri.isEmpty())
        askDevice(deviceUri, status);
    return status;
}

void cancel(const PrintJob &job)
{
    const HttpConnection http = connectToScheduler();
    // Sent directly rather than through exchange, so a failure's status can be examined before
    // anything is thrown; the answer is held only so that it is freed.
    IppMessage answer(cups().cupsDoRequest(http.get(),
                                           newJobRequest(IPP_OP_CANCEL_JOB, job).release(),
                                           resourceOf(job.printerUrl).constData()));
    const ipp_status_t result = cups().cupsLastError();
    if (!failed(result))
        return;
    // Read now, because the requests in statusOn replace the thread's last error.
    const QString reason = lastError();
    // A job that has ended already cannot be canceled, and needs not be.
    if (result == IPP_STATUS_ERROR_NOT_POSSIBLE && hasEnded(statusOn(http.get(), job).state))
        return;
    throw PrintSystemError(QStringLiteral("Job %1 at %2 could not be canceled (%3)")
                               .arg(job.id)
                               .arg(job.printerUrl, reason));
}

} // namespace cups_client

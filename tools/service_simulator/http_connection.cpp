/*
 * Buffers bytes from one socket and parses at most one request at a time. parseNext runs on each
 * read, builds an HttpRequest once the head and body are complete, sets m_busy and emits
 * requestReady. respond clears m_busy, writes the answer and, for keep-alive, schedules parseNext
 * again for requests already buffered. Protocol errors go through refuse, which sends a JSON
 * message and closes, and m_closing stops any further parsing or answers.
 */
#include "http_connection.h"

#include <QTcpSocket>
#include <QUrl>

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;

// HTTP/1.0 closes by default unless the client asks for keep-alive; later versions stay open
// unless the Connection header contains close.
bool wantsKeepAlive(const QByteArray &version, const QByteArray &connection)
{
    const QByteArray value = connection.toLower();
    if (version == "HTTP/1.0")
        return value.contains("keep-alive");
    return !value.contains("close");
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket)
{
    // Parenting the socket makes it die with the connection, and the connection deletes itself
    // once the socket disconnects.
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_buffer += m_socket->readAll();
        parseNext();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void HttpConnection::respond(const HttpResponse &response)
{
    // Answers are ignored when no request is outstanding or the connection is closing, so a late
    // held-back answer after drop or refuse writes nothing.
    if (!m_busy || m_closing)
        return;
    m_busy = false;
    write(response, m_keepAlive);
    if (m_keepAlive)
        QMetaObject::invokeMethod(this, &HttpConnection::parseNext, Qt::QueuedConnection);
}

void HttpConnection::drop()
{
    m_closing = true;
    m_socket->abort();
    deleteLater();
}

void HttpConnection::parseNext()
{
    if (m_busy || m_closing)
        return;
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // Without a blank line the head is still incomplete; more than 64 KiB buffered without one
        // is refused with 431.
        if (m_buffer.size() > kMaxHeadBytes)
            refuse(431, QStringLiteral("Request head too large"));
        return;
    }
    if (headEnd > kMaxHeadBytes) {
        refuse(431, QStringLiteral("Request head too large"));
        return;
    }

    QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        refuse(400, QStringLiteral("Malformed request line"));
        return;
    }

    HttpRequest request;
    request.method = requestLine[0];
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t')) {
            refuse(400, QStringLiteral("Malformed header line"));
            return;
        }
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (request.hasHeader("Transfer-Encoding")) {
        refuse(501, QStringLiteral("Request bodies must carry a Content-Length"));
        return;
    }

    qint64 bodyLength = 0;
    if (request.hasHeader("Content-Length")) {
        bool ok = false;
        bodyLength = request.header("Content-Length").toLongLong(&ok);
        if (!ok || bodyLength < 0) {
            refuse(400, QStringLiteral("Invalid Content-Length"));
            return;
        }
        if (bodyLength > kMaxBodyBytes) {
            refuse(413, QStringLiteral("Request body too large"));
            return;
        }
    }
    // Example: a 200-byte head, its CRLFCRLF and a Content-Length of 50 need 254 buffered bytes
    // before the request is taken.
    const qsizetype total = headEnd + 4 + bodyLength;
    if (m_buffer.size() < total) {
        // The interim 100 Continue goes out at most once per request; the flag is reset when the
        // body has arrived.
        if (!m_continueSent && request.header("Expect").toLower() == "100-continue") {
            m_continueSent = true;
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return;
    }
    request.body = m_buffer.mid(headEnd + 4, bodyLength);
    // Removing only the consumed bytes leaves a pipelined next request at the front of the buffer.
    m_buffer.remove(0, total);
    m_continueSent = false;

    const QByteArray &target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    // Only the path is percent-decoded; the query keeps its escapes for decodeForm.
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);

    m_keepAlive = wantsKeepAlive(requestLine[2], request.header("Connection"));
    m_busy = true;
    emit requestReady(request);
}

void HttpConnection::refuse(int status, const QString &message)
{
    m_closing = true;
    write(HttpResponse::message(status, message), false);
}

void HttpConnection::write(const HttpResponse &response, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    m_socket->write(head);
    m_socket->write(response.body);
    if (!keepAlive) {
        m_closing = true;
        m_socket->disconnectFromHost();
    }
}

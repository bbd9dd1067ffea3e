#pragma once

// The station's network module, libtarv_network.so: the one user of Qt's network library and of
// the libraries that come with it (Kerberos, libproxy, the resolver's). It is loaded by the first
// request, host look-up, connectivity check or local socket, so that none of them is mapped while
// the station starts and draws its first screen. The module links Qt alone: what crosses this
// interface is values and plain callbacks; the station's clock, time limits and error types stay
// on the station's side (http_transport.cpp).

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ConnectivityPlugin;
class QFileDevice;
class QObject;

// One exchange as the module sends it, without following redirects.
struct NetworkExchangeRequest
{
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A larger answer, announced or received, is refused before it is kept.
    qint64 maxBodyBytes = 0;
    // When set, the body goes into this open, empty file as it arrives.
    QFileDevice *bodyFile = nullptr;
};

// How an exchange ended: an answer (whatever its status), or why there is none.
struct NetworkExchangeEnd
{
    enum class Failure
    {
        None,
        NoAnswer,       // refused, dropped, unreadable: failureText has the network's words
        TooLarge,       // over maxBodyBytes
        BodyNotWritten, // the body file did not take the bytes: failureText has the file's words
        Stopped,        // the station stopped it (NetworkExchangeHold::stop)
    };
    Failure failure = Failure::None;
    QString failureText;
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The station's hold on a running exchange: it hears when bytes move, and can stop it.
struct NetworkExchangeHold
{
    enum class Activity
    {
        Sending,
        Receiving,
    };
    // Set by the station before the exchange starts; called by the module.
    std::function<void(Activity)> onActivity;
    // Set by the module while the exchange runs: true when it stopped it, false when it had
    // already finished.
    std::function<bool()> stop;
};

class NetworkModule
{
public:
    virtual ~NetworkModule() = default;

    virtual QCoro::Task<NetworkExchangeEnd>
    exchange(NetworkExchangeRequest request, std::shared_ptr<NetworkExchangeHold> hold) const = 0;
    // The machine's connection kinds and its resolver.
    virtual ConnectivityPlugin &connectivity() const = 0;

    // Listens on the local socket at `path`, replacing a socket file left there, reachable by the
    // user alone; each connection is answered with `reply`, then `onConnection` is called. Null,
    // with the reason in `error`, when it cannot listen. Listening ends with the object.
    virtual std::unique_ptr<QObject> answerLocally(const QString &path, const QByteArray &reply,
                                                   std::function<void()> onConnection,
                                                   QString *error) const = 0;
    // Connects to the local socket at `path` and reads its reply up to the first line end.
    // Nothing when nobody takes the connection within connectMs; what arrived within answerMs.
    virtual std::optional<QByteArray> askLocally(const QString &path, int connectMs,
                                                 int answerMs) const = 0;
};

// The module's entry point, `extern "C"`: its one instance, valid until the process ends.
using NetworkModuleEntry = const NetworkModule *(*)();
inline constexpr char networkModuleEntryName[] = "tarvNetworkModule";

struct LoadedNetworkModule
{
    const NetworkModule *module = nullptr; // null when it could not be loaded
    QString failure;                       // then why
};

// Loaded by the first call and kept; a module that cannot be loaded is logged once.
const LoadedNetworkModule &networkModule();

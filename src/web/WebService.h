#pragma once

#include "Sessions.h"
#include "SignInGuard.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

// The residents' web service: sign-in with building, room and the household's code, the
// household's pages (what is owed now, the charges of the last months, the payments) and each
// receipt as the PDF the office prints, marked 电子回单. It only reads the database, through a
// few gateways of its own (GatewayPool); sessions and the counts of failed sign-ins live in its
// memory. Every answer carries a strict Content-Security-Policy; no answer shows a path, a
// statement or an engine's words, and nothing of another household is reachable.
class WebService
{
public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        int port = 8080; // 0: any free port (tests)
        // Behind a reverse proxy that speaks HTTPS to the residents: the cookie is marked Secure,
        // and the client's address is taken from the proxy's X-Real-IP line when the proxy is on
        // this machine.
        bool behindTls = false;
        int readers = 2; // gateways reading the database
        int connections = 256; // connections served at once (each waits on a thread of its own)
        // The clock; the system's when not set.
        std::function<QDateTime()> now;
        SignInGuard::Rules signIn;
        Sessions::Rules sessions;
    };

    explicit WebService(Options options);
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Takes the address and port; false when they cannot be had (in use, not this machine's).
    bool bind();
    // The port taken (the one chosen when 0 was asked for).
    int port() const;
    // Answers requests until stop() is called, from any thread.
    void serve();
    void stop();

    // Whether the address is this machine's own (127.0.0.0/8, ::1, localhost): the only one the
    // service takes without --behind-tls.
    static bool isLoopback(const QString& host);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

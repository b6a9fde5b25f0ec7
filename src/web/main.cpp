// The residents' web service: a household signs in with its building, room and code and reads
// what it owes, its charges and its payments, each receipt as the PDF the office prints. It only
// reads the office's database. See README.md ("Residents' web page") for running it behind the
// office's reverse proxy.

#include "GatewayPool.h"
#include "WebOptions.h"
#include "WebService.h"

#include <DatabaseLocation.h>
#include <DbError.h>
#include <clsCurrentDb.h>

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

void line(FILE* to, const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), to);
    std::fflush(to);
}

} // namespace

int main(int argc, char** argv)
{
    // SIGTERM (systemd stopping the service) and SIGINT end the service in order: taken by a thread
    // of their own (every thread started from here on leaves them to it), never in the middle of another
    // thread's work.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    // A service has no display: pages are painted for PDF files only, with the fonts of the system.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The command line is read before anything else starts, so that a wrong one is one line.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const WebOptions::Read read = WebOptions::read(args);
    if (read.options.help) {
        line(stdout, WebOptions::usage().trimmed());
        return 0;
    }
    if (!read.fault.isEmpty()) {
        line(stderr, QStringLiteral("错误: ") + read.fault);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const WebOptions::Options& o = read.options;

    // Read only: a file opened for reading only, a server's transactions unable to write (and the
    // role given to the service able only to read, see README.md).
    clsCurrentDb::setBusyTimeout(5000);
    // Without --server the database is a file, whatever its name looks like.
    const DatabaseLocation at
        = o.onServer ? DatabaseLocation::of(o.database) : DatabaseLocation::ofFile(o.database);
    if (!at.opens()) {
        line(stderr, QStringLiteral("错误: ") + at.problem().userMessage());
        return 1;
    }
    at.openShared(true);

    WebService::Options options;
    options.host = o.host;
    options.port = o.port;
    options.behindTls = o.behindTls;
    WebService service(options);
    {
        // The database is tried once before the service answers anyone, so that a wrong path or a
        // refused login is said at the start, not to the first resident.
        GatewayPool probe(1);
        try {
            probe.run<bool>([](clsCurrentDb& db) {
                db.firstValue(QStringLiteral("SELECT count(*) FROM tblAccessCode"));
                return true;
            });
        } catch (const DbError& e) {
            line(stderr, QStringLiteral("错误: ") + e.userMessage(QStringLiteral("打开数据库")));
            return 1;
        }
    }
    if (!service.bind()) {
        line(stderr,
            QStringLiteral("错误: 无法在 %1:%2 上提供服务(端口已被占用,或不是本机的地址)")
                .arg(o.host)
                .arg(o.port));
        return 1;
    }
    std::thread stopper([&service, stopping] {
        int signal = 0;
        sigwait(&stopping, &signal);
        service.stop();
    });
    line(stdout,
        QStringLiteral("住户查询服务已启动: http://%1:%2/")
            .arg(o.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + o.host + QLatin1Char(']') : o.host)
            .arg(service.port()));
    service.serve();
    // Stopped by a signal: the stopper has done its work. Stopped otherwise (the socket failed):
    // the stopper still waits, and is sent what it waits for.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}

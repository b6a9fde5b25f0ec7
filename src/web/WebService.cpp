#include "WebService.h"

#include "GatewayPool.h"
#include "PageCache.h"
#include "ResidentAccount.h"
#include "ResidentHtml.h"

#include <AccessCode.h>
#include <DbError.h>
#include <PageDocument.h>
#include <ReceiptDocument.h>
#include <clsCurrentDb.h>

#include <QBuffer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <httplib.h>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const kCookie = "estate_session";
const std::string kHtml = "text/html; charset=utf-8";

// At most so many pieces of heavy work at once (checking a code against its hash takes a fifth of
// a second and 64 MiB): the others wait their turn instead of crowding the two processors and the
// memory.
class Gate
{
public:
    explicit Gate(int width)
        : m_free(width)
    {
    }
    template <typename F> auto through(F work)
    {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_free > 0; });
            --m_free;
        }
        struct Leave
        {
            Gate& gate;
            ~Leave()
            {
                {
                    const std::lock_guard<std::mutex> lock(gate.m_lock);
                    ++gate.m_free;
                }
                gate.m_wake.notify_one();
            }
        } leave {*this};
        return work();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    int m_free;
};

// The library's server with a longer queue of connections waiting to be taken than its own five:
// two hundred residents arriving at once would otherwise see refused connections retried a
// second later.
class Server : public httplib::Server
{
public:
    void widenQueue()
    {
        const int socket = svr_sock_;
        if (socket >= 0)
            ::listen(socket, SOMAXCONN);
    }
    // Stops the serving, also when it has not begun yet: the library's own stop() does nothing
    // before the serving loop has started, which would leave it waiting for ever.
    void halt()
    {
        if (is_running()) {
            stop();
            return;
        }
        const int socket = svr_sock_.exchange(INVALID_SOCKET);
        if (socket != INVALID_SOCKET) {
            ::shutdown(socket, SHUT_RDWR);
            ::close(socket);
        }
    }
};

QString text(const std::string& s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

} // namespace

class WebService::Impl
{
public:
    explicit Impl(Options o)
        : options(std::move(o))
        , pool(options.readers, &WebService::Impl::prepareReader)
        , hashes(qMax(1, options.readers))
        , guard(options.signIn)
        , sessions(options.sessions)
    {
        const int connections = options.connections;
        server.new_task_queue = [connections] { return new httplib::ThreadPool(size_t(connections)); };
        server.set_payload_max_length(8 * 1024);
        server.set_read_timeout(10, 0);
        server.set_write_timeout(10, 0);
        server.set_keep_alive_max_count(100);
        server.set_keep_alive_timeout(5);
        server.set_tcp_nodelay(true);
        httplib::Headers headers {
            // No script, no frame, nothing from elsewhere: only the service's own style sheet.
            {"Content-Security-Policy",
                "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                "frame-ancestors 'none'; base-uri 'none'"},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"Cache-Control", "no-store"},
        };
        if (options.behindTls)
            headers.emplace("Strict-Transport-Security", "max-age=31536000");
        server.set_default_headers(headers);
        routes();
    }

    // A household's charges lie on pages all over a file: a reader maps it into memory, and the
    // readers share its pages.
    static void prepareReader(clsCurrentDb& db)
    {
        try {
            db.preferMappedReads();
        } catch (const DbError&) {
            // Not opened now: read as any connection reads, once it opens.
        }
    }

    qint64 now() const
    {
        return (options.now ? options.now() : QDateTime::currentDateTime()).toMSecsSinceEpoch();
    }
    QDate today() const { return (options.now ? options.now() : QDateTime::currentDateTime()).date(); }

    void routes();
    // The answer of that key as the reader makes it, or as it was made before while the database
    // has not changed since.
    QByteArray read(const QString& key, const std::function<QByteArray(clsCurrentDb&)>& make);
    std::optional<qint64> signedIn(const httplib::Request& req);
    QByteArray token(const httplib::Request& req) const;
    QString clientAddress(const httplib::Request& req) const;
    void signIn(const httplib::Request& req, httplib::Response& res);
    AccessCode::Office office();
    // Runs the work of a page; a failure of the database is a page saying the service cannot
    // answer now, never the engine's words.
    void answer(httplib::Response& res, const std::function<void()>& work);
    static void html(httplib::Response& res, int status, const QByteArray& body);
    static void redirect(const httplib::Request& req, httplib::Response& res, const QString& to);

    Options options;
    Server server;
    GatewayPool pool;
    Gate hashes;
    SignInGuard guard;
    Sessions sessions;
    PageCache cache;
    int port = 0;
};

QByteArray WebService::Impl::read(const QString& key, const std::function<QByteArray(clsCurrentDb&)>& make)
{
    return pool.run<QByteArray>([&](clsCurrentDb& db) {
        const std::optional<quint64> generation = cache.generation(db);
        if (generation) {
            if (std::optional<QByteArray> kept = cache.find(key, *generation))
                return *kept;
        }
        const QByteArray answer = make(db);
        if (generation)
            cache.keep(key, *generation, answer);
        return answer;
    });
}

void WebService::Impl::html(httplib::Response& res, int status, const QByteArray& body)
{
    res.status = status;
    res.set_content(body.constData(), size_t(body.size()), kHtml.c_str());
}

void WebService::Impl::redirect(const httplib::Request& req, httplib::Response& res, const QString& to)
{
    // Relative to where the request came, so that the pages work under any path the office's
    // proxy gives them.
    QString up;
    const int depth = int(std::count(req.path.begin(), req.path.end(), '/')) - 1;
    for (int i = 0; i < depth; ++i)
        up += QStringLiteral("../");
    res.status = 303;
    res.set_header("Location", (up + to).toStdString());
}

void WebService::Impl::answer(httplib::Response& res, const std::function<void()>& work)
{
    try {
        work();
    } catch (const DbError& e) {
        // For whoever looks after the service: the journal gets the engine's words.
        std::fprintf(stderr, "estate-office-web: %s\n",
            qUtf8Printable(e.userMessage() + QLatin1Char(' ') + e.engineText()));
        html(res, 503,
            ResidentHtml::message(
                QStringLiteral("暂时无法查询"), QStringLiteral("暂时无法查询,请稍后再试。")));
    }
}

QByteArray WebService::Impl::token(const httplib::Request& req) const
{
    const QString cookies = text(req.get_header_value("Cookie"));
    for (const QString& part : cookies.split(QLatin1Char(';'))) {
        const QString pair = part.trimmed();
        if (pair.startsWith(QLatin1String(kCookie) + QLatin1Char('=')))
            return pair.mid(int(qstrlen(kCookie)) + 1).toLatin1();
    }
    return {};
}

std::optional<qint64> WebService::Impl::signedIn(const httplib::Request& req)
{
    const QByteArray t = token(req);
    return t.isEmpty() ? std::nullopt : sessions.member(t, now());
}

QString WebService::Impl::clientAddress(const httplib::Request& req) const
{
    const QString peer = text(req.remote_addr);
    // Behind the office's proxy every request comes from the proxy; the proxy says whose it is.
    if (options.behindTls && WebService::isLoopback(peer)) {
        const QString real = text(req.get_header_value("X-Real-IP")).trimmed();
        if (!real.isEmpty())
            return real;
    }
    return peer;
}

AccessCode::Office WebService::Impl::office()
{
    return pool.run<AccessCode::Office>([](clsCurrentDb& db) { return AccessCode::office(db); });
}

void WebService::Impl::signIn(const httplib::Request& req, httplib::Response& res)
{
    const QString building = text(req.get_param_value("building")).trimmed();
    const QString room = text(req.get_param_value("room")).trimmed();
    const QString code = text(req.get_param_value("code"));
    const QString roomKey = SignInGuard::roomKey(building, room);
    const QString address = clientAddress(req);
    ResidentHtml::SignInForm form {office(), building, room, {}};

    const qint64 blocked = guard.blockedUntil(roomKey, address, now());
    if (blocked > 0) {
        const qint64 seconds = (blocked - now() + 999) / 1000;
        form.message = seconds < 60
            ? QStringLiteral("尝试次数过多,请 %1 秒后再试。").arg(seconds)
            : QStringLiteral("尝试次数过多,请 %1 分钟后再试。").arg((seconds + 59) / 60);
        html(res, 429, ResidentHtml::signIn(form));
        return;
    }
    const QVector<AccessCode::Holder> holders = pool.run<QVector<AccessCode::Holder>>(
        [&](clsCurrentDb& db) { return AccessCode::holders(db, building, room); });
    const std::optional<qint64> member = hashes.through([&] { return AccessCode::match(holders, code); });
    if (!member) {
        // Whatever was wrong, the building, the room or the code: the same answer.
        guard.failed(roomKey, address, now());
        form.message = QStringLiteral("楼号、房间号或查询码不正确,请核对后重新输入。");
        html(res, 200, ResidentHtml::signIn(form));
        return;
    }
    guard.succeeded(roomKey);
    const QByteArray t = sessions.open(*member, now());
    std::string cookie = std::string(kCookie) + '=' + t.toStdString()
        + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(sessions.longestMs() / 1000);
    if (options.behindTls)
        cookie += "; Secure";
    res.set_header("Set-Cookie", cookie);
    redirect(req, res, QStringLiteral("./"));
}

void WebService::Impl::routes()
{
    server.Get("/style.css", [](const httplib::Request&, httplib::Response& res) {
        const QByteArray css = ResidentHtml::styleSheet();
        res.set_content(css.constData(), size_t(css.size()), "text/css; charset=utf-8");
    });
    server.Get("/login", [this](const httplib::Request& req, httplib::Response& res) {
        answer(res, [&] {
            // A bill's QR code fills in the household's building and room.
            html(res, 200,
                ResidentHtml::signIn({office(), text(req.get_param_value("building")),
                    text(req.get_param_value("room")), {}}));
        });
    });
    server.Post("/login", [this](const httplib::Request& req, httplib::Response& res) {
        answer(res, [&] { signIn(req, res); });
    });
    server.Post("/logout", [this](const httplib::Request& req, httplib::Response& res) {
        const QByteArray t = token(req);
        if (!t.isEmpty())
            sessions.close(t);
        res.set_header(
            "Set-Cookie", std::string(kCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        redirect(req, res, QStringLiteral("login"));
    });
    const auto page = [this](auto make) {
        return [this, make](const httplib::Request& req, httplib::Response& res) {
            const std::optional<qint64> member = signedIn(req);
            if (!member) {
                redirect(req, res, QStringLiteral("login"));
                return;
            }
            answer(res, [&] { html(res, 200, make(*member)); });
        };
    };
    server.Get("/", page([this](qint64 member) {
        const QDate day = today();
        return read(QStringLiteral("owed %1").arg(member),
            [&](clsCurrentDb& db) { return ResidentHtml::owed(ResidentAccount::owed(db, member, day)); });
    }));
    server.Get("/charges", page([this](qint64 member) {
        // The months shown end with today's.
        const QDate day = today();
        return read(
            QStringLiteral("charges %1 %2").arg(member).arg(day.toJulianDay()), [&](clsCurrentDb& db) {
                return ResidentHtml::charges(ResidentAccount::charges(db, member, day));
            });
    }));
    server.Get("/payments", page([this](qint64 member) {
        return read(QStringLiteral("payments %1").arg(member),
            [&](clsCurrentDb& db) { return ResidentHtml::payments(ResidentAccount::payments(db, member)); });
    }));
    server.Get(R"(/receipts/([^/]{1,40})\.pdf)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::optional<qint64> member = signedIn(req);
        if (!member) {
            redirect(req, res, QStringLiteral("login"));
            return;
        }
        const QString number = text(req.matches[1]);
        answer(res, [&] {
            // Painted on the reader's thread, right after the receipt is read: a thread keeps its
            // own caches of the Chinese font, which the few readers fill once and keep, where the
            // web server's many threads would each load the font anew.
            const QByteArray pdf
                = read(QStringLiteral("receipt %1 %2").arg(*member).arg(number), [&](clsCurrentDb& db) {
                      QByteArray painted;
                      if (const std::optional<ResidentAccount::OwnReceipt> r
                          = ResidentAccount::receipt(db, *member, number)) {
                          QBuffer buffer(&painted);
                          buffer.open(QIODevice::WriteOnly);
                          PageOutput::writePdf(ReceiptDocument::electronic(r->receipt, r->estate), buffer);
                      }
                      return painted;
                  });
            if (pdf.isEmpty()) {
                // Another household's receipt is answered as one that does not exist.
                html(res, 404,
                    ResidentHtml::message(QStringLiteral("找不到页面"), QStringLiteral("找不到这个页面。")));
                return;
            }
            res.set_content(pdf.constData(), size_t(pdf.size()), "application/pdf");
            const QString name = QStringLiteral("收据_%1.pdf").arg(number);
            res.set_header("Content-Disposition",
                ("inline; filename=\"receipt-" + number.toStdString() + ".pdf\"; filename*=UTF-8''"
                    + QUrl::toPercentEncoding(name).toStdString())
                    .c_str());
        });
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Only answers without content of their own: a page not found, a wrong method, a request
        // too large.
        if (!res.body.empty())
            return;
        const bool missing = res.status == 404;
        html(res, res.status,
            missing
                ? ResidentHtml::message(QStringLiteral("找不到页面"), QStringLiteral("找不到这个页面。"))
                : ResidentHtml::message(QStringLiteral("无法处理"), QStringLiteral("无法处理这个请求。")));
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        html(res, 500,
            ResidentHtml::message(
                QStringLiteral("暂时无法查询"), QStringLiteral("暂时无法查询,请稍后再试。")));
    });
}

WebService::WebService(Options options)
    : d(std::make_unique<Impl>(std::move(options)))
{
}

WebService::~WebService()
{
    stop();
}

bool WebService::isLoopback(const QString& host)
{
    QString h = host.trimmed();
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

bool WebService::bind()
{
    const std::string host = d->options.host.toStdString();
    if (d->options.port == 0) {
        d->port = d->server.bind_to_any_port(host);
        if (d->port <= 0)
            return false;
    } else {
        if (!d->server.bind_to_port(host, d->options.port))
            return false;
        d->port = d->options.port;
    }
    d->server.widenQueue();
    return true;
}

int WebService::port() const
{
    return d->port;
}

void WebService::serve()
{
    d->server.listen_after_bind();
}

void WebService::stop()
{
    d->server.halt();
}

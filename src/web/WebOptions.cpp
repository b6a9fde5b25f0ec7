/*
 * Reads the command-line arguments into Options, stopping at the first problem with a one-line
 * message in Read's fault. Each option may be given once; --listen and --server take the next
 * argument as their value, and the database is either one plain argument or one --server
 * connection string. After the loop, the database must be present and, without --behind-tls, the
 * host must be a loopback address; --help skips both checks.
 */
#include "WebOptions.h"

#include "WebService.h"

#include <DatabaseLocation.h>

namespace WebOptions {

namespace {

// "127.0.0.1:8080", "[::1]:8080", "localhost:8080" or ":8080" (the default address).
bool readListen(const QString& value, Options* o)
{
    // The last colon, so an IPv6 host keeps its own colons: "[::1]:8080" splits into "[::1]" and
    // "8080".
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    // A port alone, "8080", is refused: the colon is required.
    if (colon < 0)
        return false;
    QString host = value.left(colon).trimmed();
    bool ok = false;
    // An empty port fails toInt, so ":" alone is refused; 0 passes, meaning any free port.
    const int port = value.mid(colon + 1).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return false;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // An unbracketed IPv6 host is refused: "::1:8080" leaves host "::1" with a colon and no
    // bracket.
    if (host.contains(QLatin1Char(':')) && value.left(colon).startsWith(QLatin1Char('[')) == false)
        return false;
    // An empty host, as in ":8080", keeps the default host and sets only the port.
    if (!host.isEmpty())
        o->host = host;
    o->port = port;
    return true;
}

} // namespace

Read read(const QStringList& args)
{
    Read r;
    // Returns a copy of r with the fault set; every caller returns it at once, ending the reading.
    const auto fail = [&r](const QString& fault) {
        r.fault = fault;
        return r;
    };
    bool listenGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A following argument that starts with "--" is not a value: "--listen --behind-tls"
        // reports the missing address.
        const bool hasValue = i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"));
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Parsing goes on after --help, so a later bad argument still ends with a fault.
            r.options.help = true;
        } else if (arg == QLatin1String("--behind-tls")) {
            if (r.options.behindTls)
                return fail(QStringLiteral("--behind-tls 只能给一次"));
            r.options.behindTls = true;
        } else if (arg == QLatin1String("--listen")) {
            if (listenGiven)
                return fail(QStringLiteral("--listen 只能给一次"));
            if (!hasValue)
                return fail(QStringLiteral("--listen 后面缺少 地址:端口,例如 127.0.0.1:8080"));
            const QString value = args[++i];
            if (!readListen(value, &r.options))
                return fail(QStringLiteral("--listen 的“%1”不是 地址:端口(例如 127.0.0.1:8080 或 [::1]:8080)")
                                .arg(value));
            listenGiven = true;
        } else if (arg == QLatin1String("--server")) {
            // Checked before the value, so a file followed by --server, or a second --server, is
            // refused.
            if (!r.options.database.isEmpty())
                return fail(QStringLiteral("只能给一个数据库:文件或 --server 连接串"));
            if (!hasValue)
                return fail(QStringLiteral("--server 后面缺少连接串"));
            const QString conninfo = args[++i];
            if (!DatabaseLocation::namesServer(conninfo)) {
                return fail(QStringLiteral("“%1”不是服务器的连接串;--server 后面写连接串,例如 "
                                           "\"host=db.office dbname=estate user=estate_web\"")
                                .arg(conninfo));
            }
            r.options.database = conninfo;
            r.options.onServer = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return fail(QStringLiteral("没有 %1 选项").arg(arg));
        } else {
            // A plain argument after a file or --server is refused; it is taken as a file path,
            // onServer stays false.
            if (!r.options.database.isEmpty())
                return fail(QStringLiteral("多余的参数“%1”").arg(arg));
            r.options.database = arg;
        }
    }
    if (r.options.help)
        return r;
    if (r.options.database.isEmpty())
        return fail(QStringLiteral("缺少数据库:文件或 --server 连接串"));
    // The default host passes this check; any other host needs --behind-tls.
    if (!r.options.behindTls && !WebService::isLoopback(r.options.host)) {
        return fail(QStringLiteral(
            "没有 --behind-tls 时只在本机地址(127.0.0.1、::1)上提供服务:查询码和会话不能以明文在网络上传输,"
            "请放在提供 HTTPS 的反向代理之后并加上 --behind-tls"));
    }
    return r;
}

QString usage()
{
    return QStringLiteral(
        "用法: estate-office-web 文件 [--listen 地址:端口] [--behind-tls]\n"
        "用法: estate-office-web --server 连接串 [--listen 地址:端口] [--behind-tls]\n"
        "  住户查询服务:住户用楼号、房间号和查询码登录,查看本户的应缴费用、收费明细和缴费记录,\n"
        "  并下载电子回单(PDF)。只读打开数据库(文件只读;服务器上用只能读的角色),从不写入。\n"
        "  --listen 默认 127.0.0.1:8080(端口 0:任一空闲端口)。其他地址只能在提供 HTTPS 的反向代理之后使用,\n"
        "  并须加上 --behind-tls。\n");
}

} // namespace WebOptions

#include "DbError.h"

#include "DbFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace {

QString folderOf(const QString& path)
{
    // The absolute folder of the path in the platform's separators, as the ReadOnlyFolder sentence
    // names it.
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

// Why the engine could not write: told from the file and its folder as they are now.
DbError::Kind writeProblem(const QString& path, DbError::Kind otherwise)
{
    // Without a path there is nothing on disk to inspect, so the caller's fallback kind stands.
    if (path.isEmpty())
        return otherwise;
    const QFileInfo file(path);
    // Checked from the most basic cause outward: a missing file before its permissions, and the
    // folder is blamed only when the file itself is readable and writable, since the engine must
    // also create its journal there.
    if (!file.exists())
        return DbError::Missing;
    if (!file.isReadable())
        return DbError::NoPermission;
    if (!file.isWritable())
        return DbError::ReadOnlyFile;
    if (!QFileInfo(file.absolutePath()).isWritable())
        return DbError::ReadOnlyFolder;
    return otherwise;
}

} // namespace

// The runtime_error's what() carries the engine text, so code that catches std::exception still
// sees the engine's words.
DbError::DbError(Kind kind, const QString& engineText, const QString& statement, const QString& path)
    : std::runtime_error(engineText.toStdString())
    , m_kind(kind)
    , m_engineText(engineText)
    , m_statement(statement)
    , m_path(path)
{
}

DbError DbError::fromSql(const QSqlError& error, const QString& statement, const QString& path)
{
    bool numeric = false;
    // A native code that is not a number, or none at all, leaves numeric false and is passed on as
    // -1.
    const int code = error.nativeErrorCode().toInt(&numeric);
    // A rule's refusal is the rule's own sentence, without the driver's words after it.
    const QString text = numeric && code == 1811 ? error.databaseText() : error.text();
    return fromEngine(numeric ? code : -1, text, statement, path);
}

DbError DbError::fromEngine(
    int extended, const QString& engineText, const QString& statement, const QString& path)
{
    const QString text = engineText.trimmed();
    // A negative code means none was known; only the text checks further down can then classify
    // the error.
    const bool numeric = extended >= 0;
    // SQLite's primary result code sits in the low byte of the extended one.
    const int code = extended & 0xff;
    Kind kind = Unknown;
    // The two extended codes are tested before the primary switch because each would otherwise
    // land in a broader class: 1811 & 0xff is 19, which would be Rejected, and 776 & 0xff is 8,
    // which would be read-only.
    if (numeric && extended == 776) {
        // SQLITE_READONLY_ROLLBACK: a hot journal that a read-only connection cannot roll back.
        kind = Interrupted;
    } else if (numeric && extended == 1811) {
        // SQLITE_CONSTRAINT_TRIGGER: a rule the database keeps refused the change, in its own words.
        kind = Refused;
    } else if (numeric) {
        switch (code) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            kind = Locked;
            break;
        case 8: // SQLITE_READONLY
            // A read-only refusal is narrowed from the file system; when nothing on disk explains
            // it, it stays ReadOnly.
            kind = writeProblem(path, ReadOnly);
            break;
        case 13: // SQLITE_FULL
            kind = DiskFull;
            break;
        case 14: // SQLITE_CANTOPEN: the file, or the journal beside it
            // A file that cannot be opened may be missing or unwritable; with no such cause on
            // disk it stays Unknown and falls through to the text checks.
            kind = writeProblem(path, Unknown);
            break;
        case 19: // SQLITE_CONSTRAINT
        case 20: // SQLITE_MISMATCH
            kind = Rejected;
            break;
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            kind = NotADatabase;
            break;
        default:
            break;
        }
    }
    // Text matching covers drivers without numeric codes and codes the switch leaves out. The
    // order of tests decides ties: a text holding both "busy" and "constraint" counts as Locked.
    if (kind == Unknown) {
        const QString lower = text.toLower();
        if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
            kind = Locked;
        else if (lower.contains(QLatin1String("constraint")))
            kind = Rejected;
        else if (lower.contains(QLatin1String("not a database"))
            || lower.contains(QLatin1String("malformed")))
            kind = NotADatabase;
        else if (lower.contains(QLatin1String("disk is full")))
            kind = DiskFull;
        else if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
            kind = writeProblem(path, ReadOnly);
    }
    // An empty engine text is replaced, so what() and details() never come out blank.
    return DbError(kind, text.isEmpty() ? QStringLiteral("unknown error") : text, statement, path);
}

QString DbError::details() const
{
    // Engine text, statement and path give "text [statement] (path)", and the bracketed part for
    // an empty statement or path is left out.
    QString out = m_engineText;
    if (!m_statement.isEmpty())
        out += QStringLiteral(" [") + m_statement + u']';
    if (!m_path.isEmpty())
        out += QStringLiteral(" (") + m_path + u')';
    return out;
}

namespace {

const QLatin1String kServerScheme("postgresql://");

} // namespace

QString DbError::serverLocation(const QString& host, const QString& database)
{
    // Host and database joined after the scheme; serverMessage splits them again at the last
    // slash.
    return kServerScheme + host + QLatin1Char('/') + database;
}

bool DbError::onServer() const
{
    return m_path.startsWith(kServerScheme);
}

namespace {

// What a failure means for a database on a server, naming the server and the database; an empty
// text for the failures that read the same on a file and on a server.
QString serverMessage(DbError::Kind kind, const QString& path)
{
    // Strips the scheme and splits at the last slash, so the database name is whatever follows it.
    // With no slash, lastIndexOf gives -1, and left(-1) and mid(0) both return the whole rest.
    const QString rest = path.mid(kServerScheme.size());
    const int slash = int(rest.lastIndexOf(QLatin1Char('/')));
    QString host = rest.left(slash);
    // An empty host, or one starting with a slash, is shown as this machine rather than by name.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        host = QStringLiteral("本机");
    const QString where = QStringLiteral("服务器 %1 上的数据库 %2").arg(host, rest.mid(slash + 1));
    switch (kind) {
    case DbError::NotOpen:
    case DbError::Missing:
        return QStringLiteral("无法连接%1。请检查网络和设置文件中的服务器连接,或与管理员联系。").arg(where);
    case DbError::PasswordNeeded:
        return QStringLiteral("%1 需要密码才能连接。").arg(where);
    case DbError::ConnectionLost:
        return QStringLiteral(
            "与%1 的连接中断了,这次操作没有完成,也没有保存任何内容。下一次操作时程序会重新连接。")
            .arg(where);
    case DbError::NoPermission:
    case DbError::ReadOnly:
    case DbError::ReadOnlyFile:
    case DbError::ReadOnlyFolder:
        return QStringLiteral("您在%1 中没有这项操作的权限,请与管理员联系。").arg(where);
    case DbError::NotADatabase:
    case DbError::Damaged:
        return QStringLiteral("%1 不是本系统的数据库。请用 estate-office-db create --server 建立它。")
            .arg(where);
    case DbError::NewerVersion:
        return QStringLiteral("%1 由较新版本的程序建立,请升级本程序。").arg(where);
    case DbError::NeedsUpgrade:
        return QStringLiteral("%1 是本程序旧版本的格式,需要先由数据库的所有者用本程序打开一次完成升级。")
            .arg(where);
    case DbError::Locked:
        return QStringLiteral("%1 正被其他工作站占用,请稍后再试。").arg(where);
    case DbError::DiskFull:
        return QStringLiteral("%1 的磁盘空间已满,无法保存修改。").arg(where);
    // Kinds without a server sentence, such as Rejected, Conflict or Refused, return empty, which
    // sends userMessage on to the file sentences.
    default:
        return {};
    }
}

} // namespace

QString DbError::userMessage() const
{
    // Even for a server path, the file sentences below are used whenever serverMessage has nothing
    // for this kind.
    if (onServer()) {
        const QString text = serverMessage(m_kind, m_path);
        if (!text.isEmpty())
            return text;
    }
    const QString file = QDir::toNativeSeparators(m_path);
    // Kinds that can arise without a path choose a sentence without a file name; the others insert
    // the path as it is, which is empty when none was given.
    const bool named = !m_path.isEmpty();
    switch (m_kind) {
    case NotOpen:
        return QStringLiteral("数据库没有打开。");
    case Missing:
        return named ? QStringLiteral("找不到数据库文件 %1。").arg(file)
                     : QStringLiteral("找不到数据库文件。");
    case Folder:
        return QStringLiteral("%1 是一个文件夹,不是数据库文件。").arg(file);
    case NoPermission:
        return QStringLiteral("没有读取数据库文件 %1 的权限,请与管理员联系。").arg(file);
    case NotADatabase:
        return named ? QStringLiteral("文件 %1 不是本系统的数据库,或已经损坏。").arg(file)
                     : QStringLiteral("数据库文件不是本系统的数据库,或已经损坏。");
    case Damaged: {
        // Up to three backups are listed, in the newest-first order backupsBeside returns, each by
        // file name only.
        const QStringList backups = DbFile::backupsBeside(m_path);
        QString text = QStringLiteral("数据库文件 %1 已经损坏。为了不写错数据,本程序不再使用它。").arg(file);
        if (backups.isEmpty())
            return text + QStringLiteral("它所在的文件夹里没有本程序做的备份,请与管理员联系。");
        text += QStringLiteral("它旁边有这些备份(最新的在前):");
        for (const QString& backup : backups.mid(0, 3))
            text += QLatin1Char('\n') + QFileInfo(backup).fileName();
        return text + QStringLiteral("\n请让管理员用最近的一份备份恢复数据库。");
    }
    case Interrupted:
        return QStringLiteral(
            "上次有工作站在写入数据库文件 %1 时中断(死机或断电),留下了没有完成的修改,"
            "需要先恢复。请在能够修改这个文件的工作站上用本程序打开它一次,程序会自动恢复,然后再试。")
            .arg(file);
    case NewerVersion:
        return QStringLiteral("数据库文件 %1 由较新版本的程序创建,请升级本程序。").arg(file);
    case NeedsUpgrade:
        return QStringLiteral("数据库文件 %1 是本程序旧版本的格式,需要先用本程序打开一次完成升级。")
            .arg(file);
    case OldFormat:
        return QStringLiteral("数据库文件 %1 是旧版程序的格式,需要先转换成本系统的数据库。").arg(file);
    case Locked:
        return named ? QStringLiteral("数据库文件 %1 正被其他工作站占用,请稍后再试。").arg(file)
                     : QStringLiteral("数据库正被其他工作站占用,请稍后再试。");
    case Cancelled:
        return QStringLiteral("您放弃了等待,这次操作没有保存任何内容。");
    case ReadOnlyFile:
        return QStringLiteral("数据库文件 %1 是只读的,无法保存修改。").arg(file);
    case ReadOnlyFolder:
        return QStringLiteral("数据库所在的文件夹 %1 不允许写入,无法保存修改。").arg(folderOf(m_path));
    case ReadOnly:
        return named ? QStringLiteral("数据库文件 %1 无法写入,无法保存修改。").arg(file)
                     : QStringLiteral("数据库无法写入,无法保存修改。");
    case DiskFull:
        return QStringLiteral("磁盘空间已满,无法保存修改。");
    case Rejected:
        return QStringLiteral("输入的数据不符合要求。");
    case RowGone:
        return QStringLiteral("该记录已被其他用户删除。");
    case Conflict:
        return QStringLiteral("这条记录在您读取之后已被其他工作站修改或删除,您的修改没有保存。");
    // For InUse the engine text is the refusal that DeleteRules built, already written for the
    // user.
    case InUse:
    case Refused:
        // The rule that refused the change says in the user's words why.
        return m_engineText;
    case NotWritable:
        return QStringLiteral("这些数据只能查看,不能修改。");
    case NoSuchField:
        return QStringLiteral("数据库中缺少需要的字段。");
    case NoCurrentRecord:
        return QStringLiteral("没有选中任何记录。");
    case PasswordNeeded:
        return QStringLiteral("数据库服务器需要密码才能连接。");
    case ConnectionLost:
        return QStringLiteral("与数据库服务器的连接中断了,这次操作没有完成。下一次操作时程序会重新连接。");
    case Unknown:
        // Unknown ends at the general sentence after the switch.
        break;
    }
    return QStringLiteral("数据库操作出错。");
}

QString DbError::userMessage(const QString& action) const
{
    return action + QStringLiteral("失败:") + userMessage();
}

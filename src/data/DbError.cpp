#include "DbError.h"

#include <QSqlError>

DbError::DbError(Kind kind, const QString& engineText, const QString& statement)
    : std::runtime_error(engineText.toStdString())
    , m_kind(kind)
    , m_engineText(engineText)
    , m_statement(statement)
{
}

DbError DbError::fromSql(const QSqlError& error, const QString& statement)
{
    const QString text = error.text().trimmed();
    bool numeric = false;
    // SQLite's primary result code sits in the low byte of the extended one.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    Kind kind = Unknown;
    if (numeric) {
        switch (code) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            kind = Locked;
            break;
        case 8: // SQLITE_READONLY
            kind = ReadOnly;
            break;
        case 13: // SQLITE_FULL
            kind = DiskFull;
            break;
        case 19: // SQLITE_CONSTRAINT
        case 20: // SQLITE_MISMATCH
            kind = Rejected;
            break;
        case 26: // SQLITE_NOTADB
            kind = NotADatabase;
            break;
        default:
            break;
        }
    }
    if (kind == Unknown) {
        const QString lower = text.toLower();
        if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
            kind = Locked;
        else if (lower.contains(QLatin1String("constraint")))
            kind = Rejected;
        else if (lower.contains(QLatin1String("not a database")))
            kind = NotADatabase;
        else if (lower.contains(QLatin1String("disk is full"))
            || lower.contains(QLatin1String("database or disk is full")))
            kind = DiskFull;
        else if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
            kind = ReadOnly;
    }
    return DbError(kind, text.isEmpty() ? QStringLiteral("未知错误") : text, statement);
}

QString DbError::userMessage() const
{
    QString reason;
    switch (m_kind) {
    case NotOpen:
        reason = QStringLiteral("数据库没有打开");
        break;
    case NotADatabase:
        reason = QStringLiteral("数据库文件不是本系统的数据库或已损坏");
        break;
    case OldFormat:
        reason = QStringLiteral("数据库文件是旧格式的,请先用数据库工具导入");
        break;
    case Locked:
        reason = QStringLiteral("数据库正被其他工作站占用,请稍后再试");
        break;
    case ReadOnly:
        reason = QStringLiteral("数据库文件只读,无法写入");
        break;
    case DiskFull:
        reason = QStringLiteral("磁盘空间已满");
        break;
    case Rejected:
        reason = QStringLiteral("输入的数据不符合要求");
        break;
    case RowGone:
        reason = QStringLiteral("该记录已被其他用户删除");
        break;
    case NotWritable:
        reason = QStringLiteral("这些数据只能查看,不能修改");
        break;
    case NoSuchField:
        reason = QStringLiteral("数据库中缺少需要的字段");
        break;
    case Unknown:
        reason = QStringLiteral("数据库操作出错");
        break;
    }
    return reason + QStringLiteral("。\n(") + m_engineText + QLatin1Char(')');
}

QString DbError::details() const
{
    return m_statement.isEmpty() ? m_engineText : m_engineText + QStringLiteral(" [") + m_statement + u']';
}

QString DbError::userMessage(const QString& action) const
{
    return action + QStringLiteral("失败:") + userMessage();
}

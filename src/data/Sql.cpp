#include "data/Sql.h"

#include "common/DocumentNumber.h"
#include "common/FailureText.h"
#include "data/Latin1.h"
#include "data/TDTM.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>

namespace {

// libpq's text carries a severity prefix, the statement's line with a caret
// under it and the SQLSTATE in brackets (empty brackets when the connection
// broke before the server said one): keep the message itself.
QString primaryMessage(const QString& text)
{
    static const QRegularExpression state(QStringLiteral("^\\(\\w{0,5}\\)$"));
    QStringList kept;
    bool skipCaret = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (skipCaret) {
            skipCaret = false;
            continue;
        }
        if (line.startsWith(QLatin1String("LINE "))) {
            skipCaret = true;
            continue;
        }
        if (state.match(line.trimmed()).hasMatch())
            continue;
        for (const char* prefix : { "ERROR:", "FATAL:" }) {
            if (line.startsWith(QLatin1String(prefix)))
                line = line.mid(int(qstrlen(prefix)));
        }
        line = line.trimmed();
        if (!line.isEmpty())
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

// Text parameters are checked against Latin-1 before anything is sent.
Status checkParams(const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (Status s = CheckLatin1(it.key(), it.value()); !s)
            return s;
    }
    return {};
}

} // namespace

Error SqlError(const QSqlError& error)
{
    QString message = primaryMessage(error.databaseText());
    if (message.isEmpty())
        message = error.driverText().trimmed();
    if (message.isEmpty())
        message = error.text().trimmed();
    QString detail;
    if (!error.nativeErrorCode().isEmpty())
        detail = QStringLiteral("SQLSTATE %1").arg(error.nativeErrorCode());
    // The server's own words are English: a failure whose kind says what
    // happened is told in the user's words, the server's text kept as detail.
    const ErrorKind kind = SqlErrorKind(error);
    if (const QString sentence = DatabaseFailureText(kind); !sentence.isEmpty()) {
        Error told = DatabaseFailure(sentence, Error { message, detail });
        told.kind = kind;
        return told;
    }
    return Error { message, detail, kind };
}

ErrorKind SqlErrorKind(const QSqlError& error)
{
    if (IsConnectionLost(error))
        return ErrorKind::ConnectionLost;
    const QString state = error.nativeErrorCode();
    // 55P03 lock_not_available (lock_timeout, NOWAIT), 40P01 deadlock.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
        return ErrorKind::LockTimeout;
    // 40001 serialization_failure: the row changed under a repeatable read.
    if (state == QLatin1String("40001"))
        return ErrorKind::ChangedElsewhere;
    // 42501 insufficient_privilege.
    if (state == QLatin1String("42501"))
        return ErrorKind::PermissionDenied;
    // Class 23: integrity constraint violation (unique, check, foreign key).
    if (state.startsWith(QLatin1String("23")))
        return ErrorKind::RefusedByRule;
    return ErrorKind::Other;
}

Error DatabaseFailure(const QString& sentence, const Error& server)
{
    return Error { sentence, server.fullText(), server.kind };
}

bool IsConnectionLost(const QSqlError& error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // SQLSTATE class 08 is "connection exception"; libpq reports a dropped
    // server without a state, only with these texts.
    if (error.nativeErrorCode().startsWith(QLatin1String("08")))
        return true;
    const QString text = error.databaseText() + error.driverText();
    return text.contains(QLatin1String("server closed the connection"))
        || text.contains(QLatin1String("no connection to the server"))
        || text.contains(QLatin1String("terminating connection"))
        || text.contains(QLatin1String("could not receive data from server"))
        || text.contains(QLatin1String("could not send data to server"));
}

namespace {

Result<QSqlQuery> runOn(TDTM& dtm, QSqlDatabase db, const QString& sql, const QVariantMap& params, bool forwardOnly)
{
    if (Status s = checkParams(params); !s)
        return s.error();
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    if (params.isEmpty()) {
        // Run as given: the driver would otherwise make it a server-side
        // prepared statement, which some statements cannot be.
        if (!query.exec(sql)) {
            dtm.noteError(query.lastError());
            return SqlError(query.lastError());
        }
        return query;
    }
    if (!query.prepare(sql)) {
        dtm.noteError(query.lastError());
        return SqlError(query.lastError());
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec()) {
        dtm.noteError(query.lastError());
        return SqlError(query.lastError());
    }
    return query;
}

} // namespace

Result<QSqlQuery> RunSql(TDTM& dtm, const QString& sql, const QVariantMap& params)
{
    auto db = dtm.database();
    if (!db)
        return db.error();
    return runOn(dtm, *db, sql, params, true);
}

Result<QSqlQuery> RunSql(TDTM& dtm, QSqlDatabase db, const QString& sql, const QVariantMap& params)
{
    return runOn(dtm, db, sql, params, true);
}

Result<QSqlQuery> RunSqlWhole(TDTM& dtm, const QString& sql, const QVariantMap& params)
{
    auto db = dtm.database();
    if (!db)
        return db.error();
    return runOn(dtm, *db, sql, params, false);
}

PreparedStatements::~PreparedStatements()
{
    clear();
}

void PreparedStatements::clear()
{
    qDeleteAll(m_queries);
    m_queries.clear();
}

Result<QSqlQuery*> PreparedStatements::run(const QString& sql, const QVariantMap& params)
{
    if (Status s = checkParams(params); !s)
        return s.error();
    if (!m_dtm.isConnected())
        clear();
    QSqlQuery* query = m_queries.value(sql);
    if (!query) {
        auto db = m_dtm.database();
        if (!db)
            return db.error();
        auto prepared = std::make_unique<QSqlQuery>(*db);
        prepared->setForwardOnly(true);
        if (!prepared->prepare(sql)) {
            m_dtm.noteError(prepared->lastError());
            return SqlError(prepared->lastError());
        }
        query = prepared.release();
        m_queries.insert(sql, query);
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query->exec()) {
        const QSqlError error = query->lastError();
        clear();
        m_dtm.noteError(error);
        return SqlError(error);
    }
    return query;
}

QString StrippedDocumentSql(const QString& column)
{
    return QStringLiteral("translate(%1, '%2', '')").arg(column, QLatin1String(DocumentPunctuation));
}

QString IntArrayLiteral(const QList<int>& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (int v : values)
        parts << QString::number(v);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString TextArrayLiteral(const QStringList& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (QString v : values) {
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        parts << QLatin1Char('"') + v + QLatin1Char('"');
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

Transaction::Transaction(TDTM& dtm)
    : m_dtm(dtm)
{
    // A connection found lost at the start is opened again once: nothing
    // has been done in it yet. (The client library learns that the server
    // has gone only when it next speaks to it.)
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto db = dtm.database();
        if (!db) {
            m_error = db.error();
            return;
        }
        m_db = *db;
        if (m_db.transaction()) {
            m_active = true;
            return;
        }
        const QSqlError e = m_db.lastError();
        m_dtm.noteError(e);
        m_error = SqlError(e);
        if (!IsConnectionLost(e))
            return;
    }
}

Transaction::~Transaction()
{
    rollback();
}

Status Transaction::commit()
{
    if (!m_active)
        return m_error.message.isEmpty() ? Error { QStringLiteral("Nenhuma transação aberta") } : m_error;
    m_active = false;
    if (!m_db.commit()) {
        const QSqlError e = m_db.lastError();
        if (m_db.isOpen())
            m_db.rollback();
        m_dtm.noteError(e);
        return SqlError(e);
    }
    return {};
}

void Transaction::rollback()
{
    if (m_active) {
        m_active = false;
        // A lost connection has nothing to roll back: the server did.
        if (m_db.isOpen())
            m_db.rollback();
    }
}

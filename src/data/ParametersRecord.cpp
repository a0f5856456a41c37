/*
 * Holds one row of varnel.parametros as a small edit buffer. open or adopt loads the column names,
 * the values and the row's ctid; edit or insert prepares a pending buffer; setValue marks fields
 * as changed; post writes only those fields and reads the row again; cancel drops the pending
 * buffer. Read values and pending values are kept apart, and the state decides which of them
 * value() returns.
 */
#include "data/ParametersRecord.h"

#include "data/Sql.h"
#include "data/TDTM.h"

#include <QSqlRecord>
#include <QStringList>

namespace {

// The physical row id tells which row was read, so that a save updates that
// row and no other (the table has no key column of its own).
const QString ReadSql = QStringLiteral("select ctid::text as \"varnel_rowid\", p.* from varnel.parametros p limit 1");

// Column 0 is the ctid alias, so names start at index 1 and values are shifted by one; names are
// collected even when no row exists, so an empty table still reports its fields.
ParametersRecord::Row rowFrom(QSqlQuery& q)
{
    ParametersRecord::Row row;
    const QSqlRecord rec = q.record();
    for (int i = 1; i < rec.count(); ++i)
        row.names << rec.fieldName(i);
    row.values = QVector<QVariant>(row.names.size());
    row.hasRow = q.next();
    if (row.hasRow) {
        row.rowId = q.value(0).toString();
        for (int i = 0; i < row.names.size(); ++i)
            row.values[i] = q.value(i + 1);
    }
    return row;
}

} // namespace

Result<ParametersRecord::Row> ParametersRecord::read(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(ReadSql))
        return SqlError(q.lastError());
    return rowFrom(q);
}

Status ParametersRecord::open()
{
    auto q = RunSql(m_dtm, ReadSql);
    if (!q)
        return q.error();
    adopt(rowFrom(*q));
    return {};
}

void ParametersRecord::adopt(Row row)
{
    m_names = std::move(row.names);
    m_values = std::move(row.values);
    m_rowId = std::move(row.rowId);
    m_hasRow = row.hasRow;
    // Taking a new reading drops any pending edit and always lands in Browse.
    m_edited.clear();
    m_changed.clear();
    m_state = State::Browse;
}

Result<QString> ParametersRecord::readCnpjEmpresa() const
{
    auto q = RunSql(m_dtm, QStringLiteral("select \"CNPJ_EMPRESA\" from varnel.parametros limit 1"));
    if (!q)
        return q.error();
    // A table with no row gives an empty string, not an error.
    return q->next() ? q->value(0).toString() : QString();
}

void ParametersRecord::close()
{
    m_state = State::Closed;
    m_names.clear();
    m_values.clear();
    m_edited.clear();
    m_changed.clear();
    m_rowId.clear();
    m_hasRow = false;
}

int ParametersRecord::indexOf(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant ParametersRecord::value(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        return {};
    // In Edit the pending buffer starts as a copy of the read values; in Insert every field starts
    // null.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_edited.value(i);
    return m_hasRow ? m_values.value(i) : QVariant();
}

void ParametersRecord::edit()
{
    if (m_state != State::Browse)
        return;
    // On an empty table, edit turns into insert, so the same edit action creates the first row.
    if (!m_hasRow) {
        insert();
        return;
    }
    m_edited = m_values;
    m_changed = QVector<bool>(m_names.size(), false);
    m_state = State::Edit;
}

void ParametersRecord::insert()
{
    // Called from Edit as well, it throws away pending edits and starts again with every field
    // null.
    if (m_state == State::Closed)
        return;
    m_edited = QVector<QVariant>(m_names.size());
    m_changed = QVector<bool>(m_names.size(), false);
    m_state = State::Insert;
}

bool ParametersRecord::setValue(const QString& name, const QVariant& value)
{
    const int i = indexOf(name);
    // An unknown name, or a call outside Edit or Insert, is refused with false and leaves the
    // buffer untouched.
    if (i < 0 || (m_state != State::Edit && m_state != State::Insert))
        return false;
    m_edited[i] = value;
    m_changed[i] = true;
    return true;
}

Status ParametersRecord::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return {};
    QStringList columns;
    QStringList placeholders;
    QVariantMap params;
    // Only fields passed to setValue go into the SQL, even when a field was set to the value it
    // already had.
    for (int i = 0; i < m_names.size(); ++i) {
        if (!m_changed[i])
            continue;
        // Column names come from the table itself, never from input.
        const QString& param = m_names[i];
        columns << QLatin1Char('"') + m_names[i] + QLatin1Char('"');
        placeholders << QLatin1Char(':') + param;
        params.insert(param, m_edited[i]);
    }
    // With nothing changed, an edit returns to Browse without touching the database; an insert
    // with nothing changed goes on and inserts a row of default values.
    if (columns.isEmpty()) {
        if (m_state == State::Edit) {
            m_state = State::Browse;
            m_edited.clear();
            return {};
        }
    }

    if (m_state == State::Edit) {
        QStringList sets;
        for (int i = 0; i < columns.size(); ++i)
            sets << columns[i] + QStringLiteral(" = ") + placeholders[i];
        params.insert(QStringLiteral("varnel_rowid"), m_rowId);
        auto q = RunSql(m_dtm,
            QStringLiteral("update varnel.parametros set %1 where ctid = cast(:varnel_rowid as tid)")
                .arg(sets.join(QStringLiteral(", "))),
            params);
        if (!q)
            return q.error();
        // No affected row means the ctid no longer names a row, because an update or delete from
        // another session moved or removed it; the change is refused rather than written anywhere
        // else.
        if (q->numRowsAffected() == 0)
            return Error { QStringLiteral("Os dados da empresa foram alterados em outra estação enquanto esta tela "
                                          "estava aberta. Feche a tela e abra-a novamente.") };
    } else {
        const QString sql = columns.isEmpty()
            ? QStringLiteral("insert into varnel.parametros default values")
            : QStringLiteral("insert into varnel.parametros (%1) values (%2)")
                  .arg(columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
        auto q = RunSql(m_dtm, sql, params);
        if (!q)
            return q.error();
    }
    // Reading again picks up the new ctid and any values the server filled in; if that read fails,
    // the record is left Closed even though the write has been made.
    return refresh();
}

void ParametersRecord::cancel()
{
    // In Browse or Closed this does nothing.
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_edited.clear();
        m_changed.clear();
    }
}

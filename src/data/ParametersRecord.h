#pragma once

#include "common/Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TDTM;

// The shared company parameters record `qyParametros`: the first row of
// "select * from varnel.parametros", held by the data module for the whole
// run. Fields are found by name regardless of case. The company screen edits
// it (edit, or insert on an empty table) and saves or cancels; the remittance
// re-reads it after raising the counter in the database.
class ParametersRecord {
public:
    enum class State { Closed, Browse, Edit, Insert };

    // One reading of the table: its columns and its first row, if it has one.
    struct Row {
        QStringList names;
        QVector<QVariant> values;
        QString rowId; // the row's ctid
        bool hasRow = false;
    };
    // Reads the table on this connection, on whichever thread owns it: the
    // data module reads it while a connection opens, before the record is
    // wanted.
    static Result<Row> read(QSqlDatabase db);

    explicit ParametersRecord(TDTM& dtm)
        : m_dtm(dtm)
    {
    }

    // Reads the first row (or learns the columns of an empty table).
    Status open();
    // Takes a reading as the record's own, as open() would have read it.
    void adopt(Row row);
    void close();
    Status refresh()
    {
        close();
        return open();
    }

    State state() const { return m_state; }
    bool isOpen() const { return m_state != State::Closed; }
    // True when the table held no row at the last read (and no insert is pending).
    bool isEmpty() const { return !m_hasRow && m_state != State::Insert; }

    const QStringList& fieldNames() const { return m_names; }
    bool hasField(const QString& name) const { return indexOf(name) >= 0; }
    // The field's value; a null QVariant when the record is empty or the name unknown.
    QVariant value(const QString& name) const;
    QString text(const QString& name) const { return value(name).toString(); }

    // Editing. setValue works in Edit and Insert state only.
    void edit();
    void insert();
    bool setValue(const QString& name, const QVariant& value);
    // Saves the changed fields (an update of the row that was read, or the
    // insert of the first row) and reads the row again.
    Status post();
    // Drops pending changes; a started new record is dropped.
    void cancel();

    // The company's CNPJ as the table holds it now (empty when the table has
    // no row), read afresh and leaving the record held here as it is: a
    // reader such as the NF-e import needs the current number whatever
    // this record was last read or is being edited.
    Result<QString> readCnpjEmpresa() const;

private:
    int indexOf(const QString& name) const;

    TDTM& m_dtm;
    State m_state = State::Closed;
    QStringList m_names;
    QVector<QVariant> m_values; // what was read
    QVector<QVariant> m_edited; // pending values in Edit/Insert
    QVector<bool> m_changed;
    QString m_rowId; // the row's ctid at the last read
    bool m_hasRow = false;
};

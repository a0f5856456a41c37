#pragma once

#include "common/Result.h"
#include "remittance/ExportFileWriter.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>
#include <memory>

class IniFile;
struct Cnab444Settings;

// One title of a remittance with its payer's data, whatever the layout: the
// export row every layout carries, and what only the custodians' layout adds.
struct RemittanceTitle {
    int COD_TITULO = 0;
    ExportRow row;
    QString BANCO; // a cheque's bank
    QString CHAVE_NFE; // empty for a title typed by hand
    QDate EMISSAO_NFE; // invalid for a title typed by hand
};

// What one remittance file is made of.
struct RemittanceBatch {
    int remessa = 0; // the remittance number (SEQUENCIAL_REMESSA)
    QDate date; // the generation's day
    QString NOME_EMPRESA;
    QString CNPJ_EMPRESA;
    int fileSequence = 0; // CNAB 444: the file's number among the 444 files
    int daySequence = 0; // CNAB 444: the file's number within its day, from 1
    QString termo; // CNAB 444: the assignment-term number, empty when none
    QVector<RemittanceTitle> titles;
};

// "<NUM_TITULO> (código <COD_TITULO>)": the number may repeat, the code not.
QString TitleName(const RemittanceTitle& title);

// One fault a check found in a finished file.
struct LayoutFinding {
    int line = 0; // from 1; 0 for the file as a whole
    int first = 0; // positions from 1; 0 for the whole line
    int last = 0;
    QString field; // the field's name, empty for the whole line
    QString message;

    // "linha 3, posições 395-438 (chave da NF-e): <message>"
    QString text() const;
};

// A remittance file layout: the file's name, its bytes for a list of titles
// and the check of a finished file, which reads the bytes back as the
// receiving side would.
class ExportLayout {
public:
    virtual ~ExportLayout() = default;

    // The layout's name as Varnel.ini writes it ("xml", "cnab444").
    virtual QString name() const = 0;
    virtual QString fileName(const RemittanceBatch& batch) const = 0;
    // The file's bytes; an error names the title and the field that cannot
    // be written.
    virtual Result<QByteArray> build(const RemittanceBatch& batch) const = 0;
    virtual QVector<LayoutFinding> check(const QByteArray& file) const = 0;
    // The index in the batch of the title a line of the file holds; -1 for a
    // line holding no title.
    virtual int titleAtLine(int line, const RemittanceBatch& batch) const = 0;
};

// The factoring company's XML file, byte for byte as ExportFileWriter makes it.
class XmlExportLayout : public ExportLayout {
public:
    QString name() const override;
    QString fileName(const RemittanceBatch& batch) const override;
    Result<QByteArray> build(const RemittanceBatch& batch) const override;
    QVector<LayoutFinding> check(const QByteArray& file) const override;
    int titleAtLine(int line, const RemittanceBatch& batch) const override;
};

// The FIDC custodians' CNAB 444 cession file.
class Cnab444ExportLayout : public ExportLayout {
public:
    explicit Cnab444ExportLayout(const Cnab444Settings& settings);
    ~Cnab444ExportLayout() override;

    QString name() const override;
    QString fileName(const RemittanceBatch& batch) const override;
    Result<QByteArray> build(const RemittanceBatch& batch) const override;
    QVector<LayoutFinding> check(const QByteArray& file) const override;
    int titleAtLine(int line, const RemittanceBatch& batch) const override;

    const Cnab444Settings& settings() const { return *m_settings; }

private:
    std::unique_ptr<Cnab444Settings> m_settings;
};

// The layout Varnel.ini chooses: [Remessa] Leiaute, "xml" (also when absent)
// or "cnab444" with its [CNAB444] section. A value that is missing where
// required or malformed is an error naming the key.
Result<std::unique_ptr<ExportLayout>> LayoutFromSettings(const IniFile& ini);

// The error for a finished file that failed its check: the title of the
// first finding's line (when it holds one), the field and every finding.
Error CheckFailed(const ExportLayout& layout, const RemittanceBatch& batch, const QVector<LayoutFinding>& findings);

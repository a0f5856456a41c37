/*
 * Builds the shared inputs of the CNAB 444 tests: writer settings, a batch of three titles and the
 * expected file bytes read from the source tree. title fills a RemittanceTitle's common row fields
 * with midnight dates, and batch then adds what each kind needs: the NF-e key and issue date for
 * the duplicata, the bank for the cheque. Tests compare the output of Cnab444Writer::Build for
 * batch() and settings() byte by byte against golden(), so a change to any value here needs the
 * golden file changed to match.
 */
#pragma once

#include "remittance/ExportLayout.h"
#include "remittance/cnab/Cnab444Settings.h"

#include <QFile>
#include <QString>

// The golden remittance of the CNAB 444 tests: a duplicata imported from an
// NF-e, a cheque and a promissory note of one company, as
// golden/CB150301.REM lays them out field by field.
namespace Cnab444Fixture {

inline Cnab444Settings settings()
{
    Cnab444Settings s;
    s.originador = QStringLiteral("123456");
    s.banco = QStringLiteral("611");
    s.nomeBanco = QStringLiteral("Paulista S.A.");
    return s;
}

// 44-digit NF-e access key; the tests read from it the issuer CNPJ 11222333000181 (the batch's
// company, unpunctuated), series 001 and number 000004521.
inline const QString kKey = QStringLiteral("35250311222333000181550010000045211123456785");

inline RemittanceTitle title(int code, const QString& number, const QString& kind, const QDate& due, double value,
    const QDate& entered, const QString& payerName, const QString& payerDocument, const QString& street,
    const QString& district, const QString& city, const QString& state, const QString& cep)
{
    RemittanceTitle t;
    t.COD_TITULO = code;
    t.row.NUM_TITULO = number;
    t.row.TIPO_TITULO = kind;
    // Export dates pair the date with a midnight time; VENCIMENTO can also be reset to hold no
    // value, as writerRefuses does.
    t.row.VENCIMENTO = ExportDate { due, QTime(0, 0) };
    t.row.VALOR_TITULO = value;
    t.row.DATA_ENTRADA = ExportDate { entered, QTime(0, 0) };
    t.row.NOME_SACADO = payerName;
    t.row.CPF_CNPJ = payerDocument;
    t.row.ENDERECO = street;
    t.row.BAIRRO = district;
    t.row.CIDADE = city;
    t.row.ESTADO = state;
    t.row.CEP = cep;
    return t;
}

inline RemittanceBatch batch()
{
    RemittanceBatch b;
    b.remessa = 42;
    // 15 March 2025 with daySequence 1 gives the file name CB150301.REM, the one golden() loads.
    b.date = QDate(2025, 3, 15);
    b.NOME_EMPRESA = QStringLiteral("Confecções Álvares & Filhos Ltda");
    b.CNPJ_EMPRESA = QStringLiteral("11.222.333/0001-81");
    b.fileSequence = 7;
    b.daySequence = 1;
    b.termo = QStringLiteral("TC-2025/0042");

    RemittanceTitle dp = title(101, QStringLiteral("4521/1"), QStringLiteral("DP"), QDate(2025, 4, 14), 1500.5,
        QDate(2025, 3, 10), QStringLiteral("José da Conceição Indústria"), QStringLiteral("45.723.174/0001-10"),
        QStringLiteral("Rua São João, 120"), QStringLiteral("Centro"), QStringLiteral("São Paulo"),
        QStringLiteral("SP"), QStringLiteral("01035-000"));
    dp.row.NOTA_FISCAL = QStringLiteral("4521");
    // Only this title gets a key and issue date; its invoice number 4521 agrees with the key's
    // number 000004521.
    dp.CHAVE_NFE = kKey;
    dp.EMISSAO_NFE = QDate(2025, 3, 8);

    // The cheque's payer has a punctuated CPF and no district, and the note's payer below has a
    // bare CNPJ and a CEP with no hyphen, so Build must accept both forms for the golden test to
    // pass.
    RemittanceTitle ch = title(102, QStringLiteral("CH-000123"), QStringLiteral("CH"), QDate(2025, 3, 31), 299.99,
        QDate(2025, 3, 12), QStringLiteral("Maria Antônia d'Ávila"), QStringLiteral("123.456.789-09"),
        QStringLiteral("Av. Brasil, 1500 - apto 12"), QString(), QStringLiteral("Rio de Janeiro"), QStringLiteral("RJ"),
        QStringLiteral("20040-002"));
    ch.BANCO = QStringLiteral("341");
    ch.row.NOTA_FISCAL = QStringLiteral("77"); // not from an NF-e: not carried

    // 0.29 is 28.999... cents in binary: rounded, never truncated.
    RemittanceTitle np = title(103, QStringLiteral("NP7"), QStringLiteral("NP"), QDate(2025, 6, 30), 0.29,
        QDate(2025, 3, 14), QStringLiteral("Padaria Pão & Cia"), QStringLiteral("07654321000159"),
        QStringLiteral("Rua 7 de Setembro #45"), QStringLiteral("Jardim Ébano"), QStringLiteral("Curitiba"),
        QStringLiteral("PR"), QStringLiteral("80010010"));

    b.titles = { dp, ch, np };
    return b;
}

inline QByteArray golden()
{
    // Read as raw bytes; a file that cannot be opened gives an empty array, which fails
    // goldenFile's size check.
    QFile f(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/cnab/golden/CB150301.REM"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace Cnab444Fixture

/*
 * Decides, from the note alone and the company's own number, whether an NF-e file or one of its
 * duplicatas may be imported, and turns the buyer into a payer in the forms the payer screen
 * stores. NoteRefusal and DuplicataRefusal return a reason text, empty when nothing refuses; they
 * use the parsers below for amounts, dates and access keys. EventWithoutEffect judges an event the
 * same way, and ValidAccessKey backs both it and NoteRefusal. Nothing here reads or writes the
 * database.
 */
#include "invoices/InvoiceRules.h"

#include "common/DocumentNumber.h"
#include "common/Phone.h"
#include "common/StateCodes.h"
#include "common/TextUtils.h"
#include "data/Latin1.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// The widths of the payer columns written from a buyer (db/schema.sql).
constexpr int kNomeSacado = 40;
constexpr int kCpfCnpj = 18;
constexpr int kEndereco = 40;
constexpr int kBairro = 30;
constexpr int kComplemento = 30;
constexpr int kInscEst = 15;
constexpr int kCep = 10;
constexpr int kCidade = 30;
constexpr int kEstado = 2;
constexpr int kEmail = 250;

// Trims first, so the width counts only the text that remains after trimming.
QString upperCut(const QString& text, int width)
{
    return text.trimmed().toUpper().left(width);
}

// Names the purpose code inside a refusal; an empty code reads "não informada", and any code other
// than 3 or 4 is shown as it is.
QString finalidade(const QString& finNFe)
{
    if (finNFe == QLatin1String("3"))
        return QStringLiteral("3, de ajuste");
    if (finNFe == QLatin1String("4"))
        return QStringLiteral("4, devolução");
    return finNFe.isEmpty() ? QStringLiteral("não informada") : finNFe;
}

} // namespace

// The checks run in a fixed order and the first one that fails gives the reason, so a note that
// breaks several rules reports only the earliest.
QString NoteRefusal(const NfeNote& n, const QString& companyDocument)
{
    if (n.mod == QLatin1String("65"))
        return QStringLiteral("NFC-e (modelo 65), cupom ao consumidor, não gera duplicatas");
    if (n.mod != QLatin1String("55"))
        return QStringLiteral("modelo %1 não é NF-e (modelo 55)").arg(n.mod);
    if (n.nNF.isEmpty())
        return QStringLiteral("a nota não tem número (nNF)");
    if (n.tpAmb != QLatin1String("1"))
        return QStringLiteral("nota emitida em ambiente de homologação, sem valor fiscal");
    // Only purpose 1 or 2 gets past this check.
    if (n.finNFe != QLatin1String("1") && n.finNFe != QLatin1String("2"))
        return QStringLiteral("finalidade %1: só nota normal ou complementar gera duplicatas")
            .arg(finalidade(n.finNFe));
    if (n.tpNF == QLatin1String("0"))
        return QStringLiteral("nota de entrada (tpNF 0): não é uma venda a um comprador");
    if (n.tpNF != QLatin1String("1"))
        return QStringLiteral("tipo de operação (tpNF) \"%1\" inválido").arg(n.tpNF);
    if (!ValidAccessKey(n.chave))
        return QStringLiteral("chave de acesso da nota inválida (%1)").arg(n.chave);
    // The protocol authorises one note only: that of another note says
    // nothing of this one.
    if (n.hasProtocol && n.protChNFe != n.chave)
        return QStringLiteral("o protocolo de autorização é de outra nota (chave %1)").arg(n.protChNFe);
    // A note without a protocol is not refused here; with one, only status 100 or 150 lets it
    // through.
    if (n.hasProtocol && n.cStat != QLatin1String("100") && n.cStat != QLatin1String("150"))
        return QStringLiteral("nota não autorizada: protocolo %1 %2").arg(n.cStat, n.xMotivo).trimmed();
    if (companyDocument.isEmpty())
        return QStringLiteral("o CNPJ da empresa não está informado (Configurações)");
    // The CPF is used only when the note has no CNPJ. The issuer's number is put in capitals
    // because an alphanumeric CNPJ may carry lowercase letters, while companyDocument is expected
    // in capitals already.
    const QString emitter = (n.emitCNPJ.isEmpty() ? n.emitCPF : n.emitCNPJ).toUpper();
    if (emitter != companyDocument)
        return QStringLiteral("nota emitida por outra empresa (%1 %2)").arg(FormatDocument(emitter), n.emitNome);
    if (!n.hasBuyer)
        return QStringLiteral("a nota não tem destinatário");
    if (n.dest.foreign)
        return QStringLiteral("destinatário estrangeiro, sem CPF ou CNPJ");
    // A CNPJ, when present, decides the case even if a CPF is also given; each number must have
    // its exact length and pass its check.
    if (!n.dest.CNPJ.isEmpty()) {
        if (n.dest.CNPJ.size() != 14 || !ValidCNPJ(n.dest.CNPJ.toUpper()))
            return QStringLiteral("CNPJ do destinatário inválido (%1)").arg(n.dest.CNPJ);
    } else if (!n.dest.CPF.isEmpty()) {
        if (n.dest.CPF.size() != 11 || !ValidCPF(n.dest.CPF))
            return QStringLiteral("CPF do destinatário inválido (%1)").arg(n.dest.CPF);
    } else {
        return QStringLiteral("destinatário sem CPF ou CNPJ");
    }
    // The payer screen saves no payer without a name.
    if (n.dest.xNome.trimmed().isEmpty())
        return QStringLiteral("o destinatário não tem nome");
    if (n.duplicatas.isEmpty())
        return QStringLiteral("a nota não tem duplicatas");
    // Comes last, after the duplicatas check, so a note with no duplicatas and a bad dhEmi reports
    // the duplicatas.
    if (!IssueDate(n).isValid())
        return QStringLiteral("data de emissão inválida (dhEmi \"%1\")").arg(n.dhEmi);
    return {};
}

std::optional<double> ParseNfeAmount(const QString& text)
{
    // At most 13 integer digits and an optional point with one or two decimals: "1500.5" parses,
    // while "1,500.00", "-3" and "1e3" give nothing. "0.00" parses to 0, and DuplicataRefusal
    // refuses it.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,13}(\\.[0-9]{1,2})?$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

QDate ParseNfeDate(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QString ImportedTitleNumber(const NfeNote& note, const NfeDuplicata& d)
{
    return note.nNF + QLatin1Char('/') + d.nDup;
}

// The title number is built first, but nDup is checked before it is used, so an empty nDup reports
// a missing number rather than a length. Length and repetition come before the date and amount
// checks, and the Latin-1 check comes last.
QString DuplicataRefusal(const NfeNote& note, const NfeDuplicata& d, bool repeated)
{
    const QString numTitulo = ImportedTitleNumber(note, d);
    if (d.nDup.isEmpty())
        return QStringLiteral("duplicata sem número (nDup)");
    if (numTitulo.size() > MaxNumTitulo)
        return QStringLiteral("o número do título %1 passa de %2 caracteres")
            .arg(numTitulo, QString::number(MaxNumTitulo));
    if (repeated)
        return QStringLiteral("a duplicata %1 aparece duas vezes na nota").arg(d.nDup);
    if (!ParseNfeDate(d.dVenc).isValid())
        return QStringLiteral("vencimento inválido na duplicata %1: \"%2\"").arg(d.nDup, d.dVenc);
    const std::optional<double> valor = ParseNfeAmount(d.vDup);
    if (!valor)
        return QStringLiteral("valor inválido na duplicata %1: \"%2\"").arg(d.nDup, d.vDup);
    if (*valor <= 0)
        return QStringLiteral("valor da duplicata %1 não é maior que zero").arg(d.nDup);
    if (Status s = CheckLatin1(QStringLiteral("NUM_TITULO"), numTitulo); !s)
        return s.error().message;
    return {};
}

QString StoredPhone(const QString& fone)
{
    // With the country code, "5511987654321" (13 digits) becomes "11987654321" and is formatted.
    // An 11-digit number that starts with 55 keeps those digits as its area code.
    QString d = DigitsOf(fone);
    // A number written with the country code.
    if ((d.size() == 12 || d.size() == 13) && d.startsWith(QLatin1String("55")))
        d = d.mid(2);
    // The payer screen stores a telephone only with its area code; without
    // it the number is left out rather than stored in a form the screen
    // would refuse.
    if (d.size() != 10 && d.size() != 11)
        return {};
    return FormatPhone(d);
}

QString StoredCep(const QString& cep)
{
    const QString t = cep.trimmed();
    // "01310100" becomes "01310-100"; "01310-100" is not 8 digits, so it stays as given, cut to
    // 10.
    if (t.size() == 8 && DigitsOf(t) == t)
        return t.left(5) + QLatin1Char('-') + t.mid(5);
    return t.left(kCep);
}

Payer PayerFromBuyer(const NfeBuyer& b)
{
    Payer p;
    p.NOME_SACADO = upperCut(b.xNome, kNomeSacado);
    p.CPF_CNPJ = upperCut(b.document(), kCpfCnpj);
    // Street and number are joined before the cut, so a long street can push the number past the
    // 40-character width.
    QString address = b.xLgr.trimmed();
    if (!b.nro.trimmed().isEmpty())
        address += QStringLiteral(", ") + b.nro.trimmed();
    p.ENDERECO = upperCut(address, kEndereco);
    p.COMPLEMENTO = upperCut(b.xCpl, kComplemento);
    p.BAIRRO = upperCut(b.xBairro, kBairro);
    p.CIDADE = upperCut(b.xMun, kCidade);
    // The payer screen picks the state from its list: a code outside it stays out.
    p.ESTADO = upperCut(b.UF, kEstado);
    if (!StateCodes().contains(p.ESTADO))
        p.ESTADO.clear();
    p.CEP = StoredCep(b.CEP);
    // The payer screen takes only digits here; "ISENTO" leaves it empty.
    p.INSCEST = DigitsOf(b.IE).left(kInscEst);
    p.FONE = StoredPhone(b.fone);
    p.EMAIL = b.email.trimmed().left(kEmail);
    p.STATUS = QStringLiteral("A");
    return p;
}

// Reading from position 42 back to 0, the weights run 2, 3, … 9 and then start again at 2. A
// remainder of 0 or 1 gives check digit 0; a remainder of 7 gives 11 − 7 = 4.
bool ValidAccessKey(const QString& key)
{
    if (key.size() != 44 || !key.at(43).isDigit())
        return false;
    int sum = 0;
    int weight = 2;
    for (int i = 42; i >= 0; --i) {
        const QChar c = key.at(i);
        if (!c.isDigit() && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;
        // A letter counts as its code less the code of '0', so 'A' counts 17.
        sum += (c.unicode() - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    const int digit = rest < 2 ? 0 : 11 - rest;
    return key.at(43).digitValue() == digit;
}

QString NoteNumberOfKey(const QString& key)
{
    if (key.size() != 44)
        return {};
    // The nine characters from index 25. "000004243" becomes "4243", and all zeros leave a single
    // "0" because the loop stops at one character.
    QString n = key.mid(25, 9);
    while (n.size() > 1 && n.startsWith(QLatin1Char('0')))
        n.remove(0, 1);
    return n;
}

QDate IssueDate(const NfeNote& note)
{
    // The issuer's own calendar day, as the DANFE prints it: the date part
    // as written, whatever the offset after it.
    return QDate::fromString(note.dhEmi.left(10), QStringLiteral("yyyy-MM-dd"));
}

QString CancelledNoteReason(const QString& nProt)
{
    // A cancellation registered without a protocol number still gives a reason, with "(sem
    // número)" in its place.
    return QStringLiteral("nota cancelada, protocolo %1").arg(nProt.isEmpty() ? QStringLiteral("(sem número)") : nProt);
}

// Checked in order: event type, environment, presence of the registration reply, its status, and
// then the key. Only an event that passes all five returns empty and can cancel titles.
QString EventWithoutEffect(const NfeEvent& e)
{
    const QString name = e.descEvento.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(e.descEvento);
    if (e.tpEvento != QLatin1String("110111") && e.tpEvento != QLatin1String("110112"))
        return QStringLiteral("ignorado: evento %1%2, só o cancelamento muda os títulos").arg(e.tpEvento, name);
    if (e.tpAmb == QLatin1String("2"))
        return QStringLiteral("ignorado: cancelamento em ambiente de homologação, sem valor fiscal");
    if (!e.registered)
        return QStringLiteral("ignorado: cancelamento sem o registro da SEFAZ (retEvento)");
    if (e.cStat != QLatin1String("135") && e.cStat != QLatin1String("136") && e.cStat != QLatin1String("155"))
        return QStringLiteral("ignorado: cancelamento não registrado pela SEFAZ (%1 %2)")
            .arg(e.cStat, e.xMotivo)
            .trimmed();
    // The key is checked last, so an unregistered event with a bad key is reported as
    // unregistered.
    if (!ValidAccessKey(e.chNFe))
        return QStringLiteral("ignorado: chave de acesso inválida no evento (%1)").arg(e.chNFe);
    return {};
}

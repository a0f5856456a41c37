#include "invoices/NfeReader.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

const QString kNfeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Where each wanted text sits, as element paths below the NFe element (or,
// for the protocol, below nfeProc).
using Setter = void (*)(NfeNote&, const QString&);
const QHash<QString, Setter>& textFields()
{
    static const QHash<QString, Setter> fields = {
        { QStringLiteral("NFe/infNFe/ide/mod"), [](NfeNote& n, const QString& v) { n.mod = v; } },
        { QStringLiteral("NFe/infNFe/ide/serie"), [](NfeNote& n, const QString& v) { n.serie = v; } },
        { QStringLiteral("NFe/infNFe/ide/nNF"), [](NfeNote& n, const QString& v) { n.nNF = v; } },
        { QStringLiteral("NFe/infNFe/ide/tpAmb"), [](NfeNote& n, const QString& v) { n.tpAmb = v; } },
        { QStringLiteral("NFe/infNFe/ide/finNFe"), [](NfeNote& n, const QString& v) { n.finNFe = v; } },
        { QStringLiteral("NFe/infNFe/emit/CNPJ"), [](NfeNote& n, const QString& v) { n.emitCNPJ = v; } },
        { QStringLiteral("NFe/infNFe/emit/CPF"), [](NfeNote& n, const QString& v) { n.emitCPF = v; } },
        { QStringLiteral("NFe/infNFe/emit/xNome"), [](NfeNote& n, const QString& v) { n.emitNome = v; } },
        { QStringLiteral("NFe/infNFe/dest/CNPJ"), [](NfeNote& n, const QString& v) { n.dest.CNPJ = v; } },
        { QStringLiteral("NFe/infNFe/dest/CPF"), [](NfeNote& n, const QString& v) { n.dest.CPF = v; } },
        { QStringLiteral("NFe/infNFe/dest/idEstrangeiro"), [](NfeNote& n, const QString&) { n.dest.foreign = true; } },
        { QStringLiteral("NFe/infNFe/dest/xNome"), [](NfeNote& n, const QString& v) { n.dest.xNome = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/xLgr"), [](NfeNote& n, const QString& v) { n.dest.xLgr = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/nro"), [](NfeNote& n, const QString& v) { n.dest.nro = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/xCpl"), [](NfeNote& n, const QString& v) { n.dest.xCpl = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/xBairro"),
            [](NfeNote& n, const QString& v) { n.dest.xBairro = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/xMun"), [](NfeNote& n, const QString& v) { n.dest.xMun = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/UF"), [](NfeNote& n, const QString& v) { n.dest.UF = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/CEP"), [](NfeNote& n, const QString& v) { n.dest.CEP = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/fone"), [](NfeNote& n, const QString& v) { n.dest.fone = v; } },
        { QStringLiteral("NFe/infNFe/dest/IE"), [](NfeNote& n, const QString& v) { n.dest.IE = v; } },
        { QStringLiteral("NFe/infNFe/dest/email"), [](NfeNote& n, const QString& v) { n.dest.email = v; } },
        { QStringLiteral("NFe/infNFe/cobr/dup/nDup"),
            [](NfeNote& n, const QString& v) { n.duplicatas.last().nDup = v; } },
        { QStringLiteral("NFe/infNFe/cobr/dup/dVenc"),
            [](NfeNote& n, const QString& v) { n.duplicatas.last().dVenc = v; } },
        { QStringLiteral("NFe/infNFe/cobr/dup/vDup"),
            [](NfeNote& n, const QString& v) { n.duplicatas.last().vDup = v; } },
        { QStringLiteral("protNFe/infProt/cStat"), [](NfeNote& n, const QString& v) { n.cStat = v; } },
        { QStringLiteral("protNFe/infProt/xMotivo"), [](NfeNote& n, const QString& v) { n.xMotivo = v; } },
    };
    return fields;
}

Error refused(const QString& reason)
{
    return Error { reason };
}

} // namespace

Result<NfeNote> ReadNfe(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    NfeNote note;
    bool inEnvelope = false; // the root is nfeProc
    int nfeElements = 0;
    int infNFeElements = 0;
    QStringList path; // below the root when it is nfeProc, else from NFe on
    QString text;

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // An NF-e never has a DOCTYPE. Declared entities are how a crafted
            // file reads other files or swells in memory: nothing after the
            // declaration is looked at.
            return refused(QStringLiteral("o arquivo declara DOCTYPE ou entidades, o que uma NF-e não tem"));
        case QXmlStreamReader::StartElement: {
            const QString name = xml.name().toString();
            if (xml.namespaceUri() != kNfeNamespace) {
                if (path.isEmpty() && !inEnvelope)
                    return refused(QStringLiteral("não é uma NF-e (elemento %1)").arg(xml.qualifiedName()));
                xml.skipCurrentElement(); // the signature and anything else foreign
                break;
            }
            if (path.isEmpty() && !inEnvelope) {
                if (name == QLatin1String("nfeProc")) {
                    inEnvelope = true;
                    break;
                }
                if (name != QLatin1String("NFe"))
                    return refused(QStringLiteral("não é uma NF-e (elemento %1)").arg(name));
            }
            if (path.isEmpty() && inEnvelope && name != QLatin1String("NFe") && name != QLatin1String("protNFe")) {
                xml.skipCurrentElement();
                break;
            }
            path.append(name);
            text.clear();
            const QString at = path.join(QLatin1Char('/'));
            if (at == QLatin1String("NFe")) {
                if (++nfeElements > 1)
                    return refused(QStringLiteral("o arquivo traz mais de uma NF-e"));
            } else if (at == QLatin1String("NFe/infNFe")) {
                ++infNFeElements;
                note.versao = xml.attributes().value(QLatin1String("versao")).toString();
                QString id = xml.attributes().value(QLatin1String("Id")).toString();
                note.chave = id.startsWith(QLatin1String("NFe")) ? id.mid(3) : id;
                if (note.versao != QLatin1String("4.00"))
                    return refused(QStringLiteral("leiaute da NF-e na versão %1; só a versão 4.00 é aceita")
                                       .arg(note.versao.isEmpty() ? QStringLiteral("(não informada)") : note.versao));
            } else if (at == QLatin1String("NFe/infNFe/dest")) {
                note.hasBuyer = true;
            } else if (at == QLatin1String("NFe/infNFe/cobr/dup")) {
                note.duplicatas.append(NfeDuplicata {});
            } else if (at == QLatin1String("protNFe")) {
                note.hasProtocol = true;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!path.isEmpty())
                text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (path.isEmpty())
                break; // the end of the envelope
            if (const auto it = textFields().constFind(path.join(QLatin1Char('/'))); it != textFields().cend())
                (*it)(note, text.trimmed());
            path.removeLast();
            text.clear();
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        if (bytes.trimmed().isEmpty())
            return refused(QStringLiteral("o arquivo está vazio"));
        return Error { QStringLiteral("não é um XML válido"),
            QStringLiteral("linha %1, coluna %2: %3")
                .arg(xml.lineNumber())
                .arg(xml.columnNumber())
                .arg(xml.errorString()) };
    }
    if (nfeElements == 0 || infNFeElements != 1)
        return refused(QStringLiteral("não é uma NF-e (falta o elemento infNFe)"));
    return note;
}

Result<NfeNote> ReadNfeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error { QStringLiteral("não foi possível ler o arquivo"), file.errorString() };
    if (file.size() > MaxNfeFileSize)
        return refused(QStringLiteral("arquivo maior que %1 MB").arg(MaxNfeFileSize / (1024 * 1024)));
    // Read no more than the limit even if the file grows meanwhile.
    const QByteArray bytes = file.read(MaxNfeFileSize + 1);
    if (bytes.size() > MaxNfeFileSize)
        return refused(QStringLiteral("arquivo maior que %1 MB").arg(MaxNfeFileSize / (1024 * 1024)));
    return ReadNfe(bytes);
}

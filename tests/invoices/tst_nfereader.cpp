// Reading NF-e files: what is taken from them, and the files refused before
// anything in them is trusted.
#include "InvoiceFixture.h"
#include "invoices/NfeReader.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace InvoiceFixture;

// Each slot reads through ReadNfe on bytes or ReadNfeFile on a fixture path. The refusal slots
// compare the exact message, while the reading slots print fullText when a read fails.
class TestNfeReader : public QObject {
    Q_OBJECT
private slots:
    void readsSignedNoteInItsEnvelope();
    void readsBareNoteWithCpfBuyer();
    void readsEvents_data();
    void readsEvents();
    void refusals_data();
    void refusals();
    void entityExpansionRefusedUnread();
    void externalEntitiesRefusedWithoutReading_data();
    void externalEntitiesRefusedWithoutReading();
    void fileAboveTheLimitRefusedUnread();
};

// The fixture wraps the signed note in its authorization envelope. The reader returns the file's
// texts as they are: CEP "80210010" and fone "4133334444" come back without punctuation.
void TestNfeReader::readsSignedNoteInItsEnvelope()
{
    const auto doc = ReadNfeFile(nfePath(QStringLiteral("nfe-4243-proc.xml")));
    // The result converts to true on success. error() is read only on failure, so the message
    // argument is built just when the check fails.
    QVERIFY2(doc, doc ? "" : qPrintable(doc.error().fullText()));
    QVERIFY(doc->hasNote);
    QVERIFY(doc->events.isEmpty());
    const NfeNote* note = &doc->note;
    QCOMPARE(note->versao, QStringLiteral("4.00"));
    QCOMPARE(note->chave, QStringLiteral("41240511222333000181550010000042431102938474"));
    QCOMPARE(note->mod, QStringLiteral("55"));
    QCOMPARE(note->nNF, QStringLiteral("4243"));
    QCOMPARE(note->dhEmi, QStringLiteral("2024-05-10T09:30:00-03:00"));
    QCOMPARE(note->tpNF, QStringLiteral("1"));
    QCOMPARE(note->tpAmb, QStringLiteral("1"));
    QCOMPARE(note->finNFe, QStringLiteral("1"));
    QCOMPARE(note->emitCNPJ, kCompanyCnpj);
    QVERIFY(note->hasBuyer);
    // document() yields the CNPJ here; the CPF fixture below leaves CNPJ empty and fills CPF
    // instead.
    QCOMPARE(note->dest.document(), QStringLiteral("45789632000114"));
    QCOMPARE(note->dest.xNome, QStringLiteral("Comércio de Tecidos São João Ltda"));
    QCOMPARE(note->dest.xLgr, QStringLiteral("Avenida das Araucárias"));
    QCOMPARE(note->dest.nro, QStringLiteral("1500"));
    QCOMPARE(note->dest.xCpl, QStringLiteral("Galpão 2"));
    QCOMPARE(note->dest.xBairro, QStringLiteral("Jardim Botânico"));
    QCOMPARE(note->dest.xMun, QStringLiteral("Curitiba"));
    QCOMPARE(note->dest.UF, QStringLiteral("PR"));
    QCOMPARE(note->dest.CEP, QStringLiteral("80210010"));
    QCOMPARE(note->dest.fone, QStringLiteral("4133334444"));
    QCOMPARE(note->dest.IE, QStringLiteral("1234567890"));
    QCOMPARE(note->dest.email, QStringLiteral("compras@tecidos-sao-joao.example"));
    // Three installments are read in order, and checking the last one shows the list is not cut
    // short.
    QCOMPARE(note->duplicatas.size(), 3);
    QCOMPARE(note->duplicatas.at(2).nDup, QStringLiteral("003"));
    QCOMPARE(note->duplicatas.at(2).dVenc, QStringLiteral("2024-08-09"));
    QCOMPARE(note->duplicatas.at(2).vDup, QStringLiteral("1500.00"));
    // The emitter's address and the signature's texts are not the buyer's.
    QVERIFY(note->hasProtocol);
    QCOMPARE(note->cStat, QStringLiteral("100"));
    // protChNFe is read from the protocol apart from chave, so equality shows that the protocol
    // belongs to this very note.
    QCOMPARE(note->protChNFe, note->chave);
    QCOMPARE(note->nProt, QStringLiteral("141240000012345"));
    QCOMPARE(note->xMotivo, QStringLiteral("Autorizado o uso da NF-e"));
}

// Without the envelope there is no protocol, yet the note, its buyer and its single installment
// are still read.
void TestNfeReader::readsBareNoteWithCpfBuyer()
{
    const auto doc = ReadNfeFile(nfePath(QStringLiteral("nfe-4244-cpf.xml")));
    QVERIFY2(doc, doc ? "" : qPrintable(doc.error().fullText()));
    const NfeNote* note = &doc->note;
    QVERIFY(!note->hasProtocol);
    QCOMPARE(note->dest.CPF, QStringLiteral("98765432100"));
    QVERIFY(note->dest.CNPJ.isEmpty());
    QCOMPARE(note->dest.xNome, QStringLiteral("José da Conceição Araújo"));
    QCOMPARE(note->duplicatas.size(), 1);
    QCOMPARE(note->duplicatas.first().vDup, QStringLiteral("350.50"));
}

// A row either names a fixture, with xml left empty, or carries XML built here, with file left
// empty. Each event is written as six space-separated fields, so empty fields leave runs of
// spaces. An unregistered request gives "110111 <key> 0   Cancelamento", with cStat and nProt
// empty between the 0 and the description.
void TestNfeReader::readsEvents_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("hasNote");
    // tpEvento, chNFe, registered, cStat, nProt, descEvento: one text per event.
    QTest::addColumn<QStringList>("events");
    const QString k4243 = QStringLiteral("41240511222333000181550010000042431102938474");
    const QString k4244 = QStringLiteral("41240511222333000181550010000042441564738295");
    const QString k4246 = QStringLiteral("41240511222333000181550010000042461271828180");
    const QString cancel4243 = QStringLiteral("110111 %1 1 135 141240000077777 Cancelamento registrado").arg(k4243);
    QTest::newRow("cancellation inside the note's envelope")
        << QStringLiteral("nfe-4246-cancelada.xml") << QByteArray() << true
        << QStringList { QStringLiteral("110111 %1 1 135 141240000099901 Cancelamento registrado").arg(k4246) };
    QTest::newRow("event with its registration")
        << QStringLiteral("evento-cancelamento.xml") << QByteArray() << false << QStringList { cancel4243 };
    QTest::newRow("correction letter")
        << QStringLiteral("evento-carta-correcao.xml") << QByteArray() << false
        << QStringList { QStringLiteral("110110 %1 1 135 141240000055555 Carta de Correção registrada").arg(k4243) };
    QTest::newRow("batch of registrations")
        << QStringLiteral("evento-lote-4244.xml") << QByteArray() << false
        << QStringList { QStringLiteral("110111 %1 1 135 141240000066666 Cancelamento registrado").arg(k4244) };
    // A note and its cancellation side by side, under a root of another name.
    QByteArray note = nfe(QStringLiteral("nfe-4243-proc.xml"));
    QByteArray event = nfe(QStringLiteral("evento-cancelamento.xml"));
    // Cutting each fixture up to its root element drops its XML declaration, which would make the
    // combined document invalid inside <arquivo>.
    note.remove(0, note.indexOf("<nfeProc"));
    event.remove(0, event.indexOf("<procEventoNFe"));
    QTest::newRow("note and event beside it")
        << QString() << QByteArray("<?xml version=\"1.0\"?>\n<arquivo>") + note + event + QByteArray("</arquivo>")
        << true << QStringList { cancel4243 };
    // The request alone, never registered.
    QByteArray request = nfe(QStringLiteral("evento-cancelamento.xml"));
    // Removes everything from "<retEvento" through the end of "</retEvento>". The length is the
    // closing tag's index, plus its 12 characters, minus the start.
    request.remove(request.indexOf("<retEvento"), request.indexOf("</retEvento>") + 12 - request.indexOf("<retEvento"));
    QTest::newRow("request without registration")
        << QString() << request << false << QStringList { QStringLiteral("110111 %1 0   Cancelamento").arg(k4243) };
}

void TestNfeReader::readsEvents()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, xml);
    QFETCH(bool, hasNote);
    QFETCH(QStringList, events);
    // ReadNfe takes the row's bytes directly; ReadNfeFile is used when the row names a fixture.
    const auto doc = file.isEmpty() ? ReadNfe(xml) : ReadNfeFile(nfePath(file));
    QVERIFY2(doc, doc ? "" : qPrintable(doc.error().fullText()));
    QCOMPARE(doc->hasNote, hasNote);
    QStringList seen;
    // Events are rendered in the table's format, so one QCOMPARE checks both their order and every
    // field.
    for (const NfeEvent& e : doc->events)
        seen << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(e.tpEvento, e.chNFe, e.registered ? QStringLiteral("1") : QStringLiteral("0"), e.cStat,
                        e.nProt, e.descEvento);
    QCOMPARE(seen, events);
}

// Each row pairs bytes with the exact message the reader must give. Half of the good note is
// truncated XML. The version row changes only the versao attribute of infNFe. Without the
// namespace the root is not accepted, and its name appears in the message. An undeclared entity is
// a plain XML error rather than the DOCTYPE refusal.
void TestNfeReader::refusals_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reason");
    const QByteArray good = nfe(QStringLiteral("nfe-4243-proc.xml"));
    QTest::newRow("empty") << QByteArray() << QStringLiteral("o arquivo está vazio");
    QTest::newRow("not XML") << QByteArray("%PDF-1.4 isto não é XML") << QStringLiteral("não é um XML válido");
    QTest::newRow("cut short") << good.left(good.size() / 2) << QStringLiteral("não é um XML válido");
    QTest::newRow("CT-e") << nfe(QStringLiteral("cte.xml")) << QStringLiteral("não é uma NF-e (elemento cteProc)");
    QTest::newRow("version 3.10") << QByteArray(good).replace(
        "<infNFe Id=\"NFe41240511222333000181550010000042431102938474\" versao=\"4.00\">",
        "<infNFe Id=\"NFe41240511222333000181550010000042431102938474\" versao=\"3.10\">")
                                  << QStringLiteral("leiaute da NF-e na versão 3.10; só a versão 4.00 é aceita");
    QTest::newRow("no namespace") << QByteArray(good).replace(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "")
                                  << QStringLiteral("não é uma NF-e (elemento nfeProc)");
    QTest::newRow("envelope without note")
        << QByteArray("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><protNFe/></nfeProc>")
        << QStringLiteral("não é uma NF-e (falta o elemento infNFe)");
    QTest::newRow("undeclared entity") << QByteArray(good).replace("Ltda</xNome>", "&segredo;</xNome>")
                                       << QStringLiteral("não é um XML válido");
}

void TestNfeReader::refusals()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    const auto note = ReadNfe(xml);
    QVERIFY(!note);
    QCOMPARE(note.error().message, reason);
}

// The fixture is refused with the DOCTYPE message, so it is rejected on its declarations before
// anything is expanded. Fully expanded it would be 16^6 × 64 = 1,073,741,824 characters.
void TestNfeReader::entityExpansionRefusedUnread()
{
    // Sixteen to the sixth power times 64 characters if it were expanded.
    const auto note = ReadNfeFile(nfePath(QStringLiteral("entidades-expansao.xml")));
    QVERIFY(!note);
    QCOMPARE(note.error().message, QStringLiteral("o arquivo declara DOCTYPE ou entidades, o que uma NF-e não tem"));
}

// These rows try three routes to outside content: general entities naming a local file and a
// loopback URL, a parameter entity used inside the DTD, and, in the empty row, an external DTD on
// the DOCTYPE. In the declaration rows, %1 and %2 are placeholders the test fills with the secret
// file's path and the listener's port.
void TestNfeReader::externalEntitiesRefusedWithoutReading_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::newRow("general entities") << QStringLiteral("<!ENTITY arquivo SYSTEM \"file://%1\">"
                                                        "<!ENTITY rede SYSTEM \"http://127.0.0.1:%2/dtd\">");
    QTest::newRow("parameter entity") << QStringLiteral("<!ENTITY % rede SYSTEM \"http://127.0.0.1:%2/dtd\"> %rede;"
                                                        "<!ENTITY arquivo SYSTEM \"file://%1\">");
    QTest::newRow("external DTD") << QStringLiteral("") /* SYSTEM identifier on the DOCTYPE itself */;
}

void TestNfeReader::externalEntitiesRefusedWithoutReading()
{
    QFETCH(QString, declaration);
    // A real secret file and a listening loopback socket give the reader something to leak or to
    // contact if it resolved any entity.
    QTemporaryDir dir;
    const QString secretPath = dir.filePath(QStringLiteral("segredo.txt"));
    QFile secret(secretPath);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("SEGREDO-DO-SERVIDOR");
    secret.close();
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));

    QString doctype = declaration.isEmpty() ? QStringLiteral("<!DOCTYPE NFe SYSTEM \"http://127.0.0.1:%2/nfe.dtd\">")
                                            : QStringLiteral("<!DOCTYPE NFe [%1]>").arg(declaration);
    doctype = doctype.arg(secretPath).arg(listener.serverPort());
    QString text = QString::fromUtf8(nfe(QStringLiteral("nfe-4244-cpf.xml")));
    // The DOCTYPE is placed right before the NFe root element.
    text.replace(QStringLiteral("<NFe xmlns"), doctype + QStringLiteral("\n<NFe xmlns"));
    // The references sit inside xNome, so a reader that expanded them would copy the file's or the
    // fetched text into the buyer's name.
    if (!declaration.isEmpty())
        text.replace(QStringLiteral("Araújo</xNome>"), QStringLiteral("&arquivo;&rede;</xNome>"));
    const QString path = dir.filePath(QStringLiteral("nota.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();

    const auto note = ReadNfeFile(path);
    QVERIFY(!note);
    QCOMPARE(note.error().message, QStringLiteral("o arquivo declara DOCTYPE ou entidades, o que uma NF-e não tem"));
    // Even the full error text, not only the message, must hold none of the file's content.
    QVERIFY(!note.error().fullText().contains(QLatin1String("SEGREDO")));
    // Nobody knocked at the address the file names.
    QCoreApplication::processEvents();
    QVERIFY(!listener.waitForNewConnection(300));
}

// The padded note is refused on size alone, and the same file cut to exactly the limit is read.
void TestNfeReader::fileAboveTheLimitRefusedUnread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A valid note padded with a comment to one byte past the limit.
    const QByteArray good = nfe(QStringLiteral("nfe-4244-cpf.xml"));
    file.write(good);
    file.write("<!--");
    // The 7 is the four characters of "<!--" plus the three of "-->". With the +1, the file holds
    // good.size() + 4 + (MaxNfeFileSize − good.size() − 6) + 3 = MaxNfeFileSize + 1 bytes.
    file.write(QByteArray(MaxNfeFileSize - good.size() - 7 + 1, 'x'));
    file.write("-->");
    file.close();
    QCOMPARE(QFileInfo(path).size(), MaxNfeFileSize + 1);
    const auto note = ReadNfeFile(path);
    QVERIFY(!note);
    QCOMPARE(note.error().message, QStringLiteral("arquivo maior que 10 MB"));

    // At the limit itself the note is read.
    QVERIFY(file.resize(MaxNfeFileSize));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(MaxNfeFileSize - 3));
    file.write("-->");
    file.close();
    const auto atLimit = ReadNfeFile(path);
    QVERIFY2(atLimit, atLimit ? "" : qPrintable(atLimit.error().fullText()));
}

QTEST_GUILESS_MAIN(TestNfeReader)
#include "tst_nfereader.moc"

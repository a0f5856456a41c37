/*
 * Tests the CEP lookup in three layers. The two XML parsers are fed fixture files directly. The
 * address joining and INI-derived settings are checked on their own. Finally CepLookup::search is
 * run against a LocalHttpServer on loopback. Each network test points its provider URL templates
 * at that server and registers a canned answer for each request path. It then checks both the
 * returned CepAnswer and the exact paths the server received. Together these pin down the provider
 * order: stop on a result or on an empty not-found list, move to the next provider on any failure,
 * and report every provider's reason when all fail.
 */
#include "LocalHttpServer.h"
#include "payers/CepLookup.h"
#include "support/TestHome.h"

#include <QFile>
#include <QTest>

namespace {

// Fixtures are found through the VARNEL_SOURCE_DIR environment variable. A missing file aborts the
// whole run with qFatal instead of letting a test run on an empty body.
QByteArray fixture(const QString& name)
{
    QFile file(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/payers/cep/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Stored in the data table as int, so the enum class needs no metatype registration. Found expects
// exactly one address, NotFound a successful empty list, and Failed an error answer.
enum class Outcome { Found, NotFound, Failed };

} // namespace

class TestCepLookup : public QObject {
    Q_OBJECT
private slots:
    void parsers_data();
    void parsers();
    void endereco_data();
    void endereco();
    void settingsFromIni();
    void noDigitsFailsBeforeAnyRequest();
    void foundThroughLocalServer();
    void notFoundDoesNotTryTheNextService();
    void failureFallsBackToNextService_data();
    void failureFallsBackToNextService();
    void everyServiceFailingNamesEachReason();
    void timeOut();

private:
    // Supplies the Varnel.ini that CepLookup::settingsFromIni reads in the settingsFromIni test.
    TestHome m_home;
};

void TestCepLookup::parsers_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("endereco");
    QTest::addColumn<QString>("bairro");
    QTest::addColumn<QString>("cidade");
    QTest::addColumn<QString>("uf");

    // Rows that expect no address use this empty value. parsers returns before fetching those
    // columns for NotFound and Failed rows.
    const QString none;
    QTest::newRow("viacep found, UTF-8 accents")
        << "viacep" << 200 << "viacep-found.xml" << int(Outcome::Found) << "Praça da Sé"
        << "Sé"
        << "São Paulo"
        << "SP";
    QTest::newRow("viacep not found") << "viacep" << 200 << "viacep-notfound.xml" << int(Outcome::NotFound) << none
                                      << none << none << none;
    QTest::newRow("viacep malformed XML")
        << "viacep" << 200 << "viacep-malformed.xml" << int(Outcome::Failed) << none << none << none << none;
    QTest::newRow("viacep refused code (400)")
        << "viacep" << 400 << "republicavirtual-malformed.xml" << int(Outcome::Failed) << none << none << none << none;
    // A well-formed answer from the other service must be rejected as a failure, not read as not
    // found.
    QTest::newRow("viacep wrong root") << "viacep" << 200 << "republicavirtual-found.xml" << int(Outcome::Failed)
                                       << none << none << none << none;
    // This row and the next differ in whether the fixture declares its Latin-1 encoding. Both must
    // still yield the accented names intact.
    QTest::newRow("republicavirtual found, declared Latin-1")
        << "republicavirtual" << 200 << "republicavirtual-found.xml" << int(Outcome::Found) << "Avenida Dantas Barreto"
        << "São José"
        << "Recife"
        << "PE";
    QTest::newRow("republicavirtual found, undeclared Latin-1")
        << "republicavirtual" << 200 << "republicavirtual-undeclared.xml" << int(Outcome::Found) << "Rua Ceará"
        << "Jardim São Cristóvão"
        << "São Luís"
        << "MA";
    QTest::newRow("republicavirtual not found") << "republicavirtual" << 200 << "republicavirtual-notfound.xml"
                                                << int(Outcome::NotFound) << none << none << none << none;
    QTest::newRow("republicavirtual malformed") << "republicavirtual" << 200 << "republicavirtual-malformed.xml"
                                                << int(Outcome::Failed) << none << none << none << none;
    // A 500 carrying a body that would parse as found still fails, so the status counts before the
    // body does.
    QTest::newRow("republicavirtual server error") << "republicavirtual" << 500 << "republicavirtual-found.xml"
                                                   << int(Outcome::Failed) << none << none << none << none;
}

void TestCepLookup::parsers()
{
    QFETCH(QString, provider);
    QFETCH(int, status);
    QFETCH(QString, file);
    QFETCH(int, outcome);
    const QByteArray body = fixture(file);
    // Any provider name other than viacep goes to ParseRepublicaVirtual. The table only uses the
    // two names.
    const CepAnswer answer
        = provider == QLatin1String("viacep") ? ParseViaCep(status, body) : ParseRepublicaVirtual(status, body);
    // A failed parse must still carry a non-empty message, since search reports it per provider.
    if (Outcome(outcome) == Outcome::Failed) {
        QVERIFY(!answer);
        QVERIFY(!answer.error().message.isEmpty());
        return;
    }
    // error() is only read when the answer actually failed.
    QVERIFY2(answer, answer ? "" : qPrintable(answer.error().fullText()));
    // Not found is a success holding an empty list, not an error.
    if (Outcome(outcome) == Outcome::NotFound) {
        QVERIFY(answer->isEmpty());
        return;
    }
    QCOMPARE(answer->size(), 1);
    const CepAddress& a = answer->first();
    QTEST(a.endereco(), "endereco");
    QTEST(a.bairro, "bairro");
    QTEST(a.municipio, "cidade");
    QTEST(a.uf, "uf");
}

// endereco joins tipoLogradouro and logradouro with one space, e.g. "Rua" and "Ceará" give "Rua
// Ceará". An empty type adds no leading space, and two empty parts give an empty string.
void TestCepLookup::endereco_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("logradouro");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "Rua"
                          << "Ceará"
                          << "Rua Ceará";
    QTest::newRow("no type") << ""
                             << "Rua Ceará"
                             << "Rua Ceará";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void TestCepLookup::endereco()
{
    QFETCH(QString, tipo);
    QFETCH(QString, logradouro);
    CepAddress a;
    a.tipoLogradouro = tipo;
    a.logradouro = logradouro;
    QTEST(a.endereco(), "expected");
}

// With an empty INI the defaults are 90 seconds and viacep then republicavirtual with the built-in
// URLs.
void TestCepLookup::settingsFromIni()
{
    QVERIFY(m_home.write(QStringLiteral("Varnel.ini"), QByteArray()));
    CepLookup::Settings s = CepLookup::settingsFromIni();
    QCOMPARE(s.timeoutSeconds, 90);
    QCOMPARE(s.providers.size(), 2);
    QCOMPARE(s.providers.at(0).name, QStringLiteral("viacep"));
    QCOMPARE(s.providers.at(0).urlTemplate, QLatin1String(CepLookup::kViaCepUrl));
    QCOMPARE(s.providers.at(1).name, QStringLiteral("republicavirtual"));

    // Servicos sets the order. Names are trimmed and matched case-insensitively, and the unknown
    // correios entry is dropped, so three entries give two providers. A key named after a provider
    // replaces that provider's URL template.
    QVERIFY(m_home.write(QStringLiteral("Varnel.ini"),
        "[CEP]\nServicos=RepublicaVirtual, correios ,viacep\nTempo=7\n"
        "viacep=http://127.0.0.1:1/ws/{cep}/xml/\n"));
    s = CepLookup::settingsFromIni();
    QCOMPARE(s.timeoutSeconds, 7);
    QCOMPARE(s.providers.size(), 2);
    QCOMPARE(s.providers.at(0).name, QStringLiteral("republicavirtual"));
    QCOMPARE(s.providers.at(0).urlTemplate, QLatin1String(CepLookup::kRepublicaVirtualUrl));
    QCOMPARE(s.providers.at(1).urlTemplate, QStringLiteral("http://127.0.0.1:1/ws/{cep}/xml/"));
    // Empties the INI again so later reads see the defaults.
    QVERIFY(m_home.write(QStringLiteral("Varnel.ini"), QByteArray()));
}

// "-.- " contains no digits, so search must fail with its message before contacting any provider.
// The empty request list proves no request was made.
void TestCepLookup::noDigitsFailsBeforeAnyRequest()
{
    LocalHttpServer server;
    QVERIFY(server.listening());
    CepLookup::Settings s;
    // {cep} in the template is replaced by the digits of the searched CEP.
    s.providers = { { QStringLiteral("viacep"), server.base() + QStringLiteral("/ws/{cep}/xml/") } };
    const CepAnswer answer = CepLookup(s).search(QStringLiteral("-.- "));
    QVERIFY(!answer);
    QCOMPARE(answer.error().message, QStringLiteral("CEP deve ser informado"));
    QVERIFY(server.requests.isEmpty());
}

void TestCepLookup::foundThroughLocalServer()
{
    LocalHttpServer server;
    QVERIFY(server.listening());
    server.setAnswer(
        "/ws/01001000/xml/", { 200, "application/xml; charset=utf-8", fixture(QStringLiteral("viacep-found.xml")) });
    CepLookup::Settings s;
    s.providers = { { QStringLiteral("viacep"), server.base() + QStringLiteral("/ws/{cep}/xml/") } };
    // The hyphen is dropped: "01001-000" becomes 01001000 in the path, as the request list below
    // confirms.
    const CepAnswer answer = CepLookup(s).search(QStringLiteral("01001-000"));
    QVERIFY2(answer, answer ? "" : qPrintable(answer.error().fullText()));
    QCOMPARE(answer->size(), 1);
    QCOMPARE(answer->first().endereco(), QStringLiteral("Praça da Sé"));
    QCOMPARE(answer->first().municipio, QStringLiteral("São Paulo"));
    QCOMPARE(server.requests, QList<QByteArray> { "/ws/01001000/xml/" });
}

void TestCepLookup::notFoundDoesNotTryTheNextService()
{
    LocalHttpServer server;
    QVERIFY(server.listening());
    server.setAnswer("/ws/99999999/xml/", { 200, "text/xml", fixture(QStringLiteral("viacep-notfound.xml")) });
    // republicavirtual is primed with a found answer, so a second request would be visible. A
    // single request proves the empty result ended the search.
    server.setAnswer("/rv?cep=99999999", { 200, "text/xml", fixture(QStringLiteral("republicavirtual-found.xml")) });
    CepLookup::Settings s;
    s.providers = { { QStringLiteral("viacep"), server.base() + QStringLiteral("/ws/{cep}/xml/") },
        { QStringLiteral("republicavirtual"), server.base() + QStringLiteral("/rv?cep={cep}") } };
    const CepAnswer answer = CepLookup(s).search(QStringLiteral("99999-999"));
    QVERIFY(answer);
    QVERIFY(answer->isEmpty());
    QCOMPARE(server.requests.size(), 1);
}

void TestCepLookup::failureFallsBackToNextService_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("file");
    // The 400 row carries a not-found body yet must count as a failure, unlike the real not-found
    // case tested above.
    QTest::newRow("refused code") << 400 << "viacep-notfound.xml";
    QTest::newRow("malformed answer") << 200 << "viacep-malformed.xml";
    QTest::newRow("server error") << 503 << "viacep-found.xml";
}

void TestCepLookup::failureFallsBackToNextService()
{
    QFETCH(int, status);
    QFETCH(QString, file);
    LocalHttpServer server;
    QVERIFY(server.listening());
    server.setAnswer("/ws/50020000/xml/", { status, "text/xml", fixture(file) });
    server.setAnswer("/rv?cep=50020000", { 200, "text/xml", fixture(QStringLiteral("republicavirtual-found.xml")) });
    CepLookup::Settings s;
    s.providers = { { QStringLiteral("viacep"), server.base() + QStringLiteral("/ws/{cep}/xml/") },
        { QStringLiteral("republicavirtual"), server.base() + QStringLiteral("/rv?cep={cep}") } };
    const CepAnswer answer = CepLookup(s).search(QStringLiteral("50020-000"));
    QVERIFY2(answer, answer ? "" : qPrintable(answer.error().fullText()));
    QCOMPARE(answer->size(), 1);
    QCOMPARE(answer->first().endereco(), QStringLiteral("Avenida Dantas Barreto"));
    // Both paths in this order show viacep was asked first and republicavirtual only after it
    // failed.
    QCOMPARE(server.requests, (QList<QByteArray> { "/ws/50020000/xml/", "/rv?cep=50020000" }));
}

void TestCepLookup::everyServiceFailingNamesEachReason()
{
    // A port with nobody listening: take one and close it again.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        // Port 0 makes the system pick a free port. Destroying probe at the end of the block frees
        // it again.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    LocalHttpServer server;
    QVERIFY(server.listening());
    // The malformed body makes republicavirtual fail at parsing while the other provider fails at
    // connecting.
    server.setAnswer(
        "/rv?cep=12345678", { 200, "text/html", fixture(QStringLiteral("republicavirtual-malformed.xml")) });
    CepLookup::Settings s;
    s.providers = { { QStringLiteral("viacep"), QStringLiteral("http://127.0.0.1:%1/ws/{cep}/xml/").arg(closedPort) },
        { QStringLiteral("republicavirtual"), server.base() + QStringLiteral("/rv?cep={cep}") } };
    const CepAnswer answer = CepLookup(s).search(QStringLiteral("12345678"));
    QVERIFY(!answer);
    QCOMPARE(answer.error().message, QStringLiteral("Erro ao consultar o CEP"));
    // Each reason in detail sits on its own line, prefixed with the provider name and a colon.
    const QStringList lines = answer.error().detail.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3); // viacep's reason; republicavirtual's message and its parser detail
    // Only "refused" is checked, because the rest of this text comes from the network layer.
    QVERIFY2(lines.at(0).startsWith(QLatin1String("viacep: ")) && lines.at(0).contains(QLatin1String("refused")),
        qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), QStringLiteral("republicavirtual: Resposta inválida do serviço de CEP"));
}

void TestCepLookup::timeOut()
{
    LocalHttpServer server;
    QVERIFY(server.listening());
    // The trailing flag must keep any reply from arriving within the one-second limit, since the
    // test expects the timeout message.
    server.setAnswer("/ws/01001000/xml/", { 200, "text/xml", {}, true });
    CepLookup::Settings s;
    // One second keeps the test short, and the limit is echoed in the message as "(1 s)".
    s.timeoutSeconds = 1;
    s.providers = { { QStringLiteral("viacep"), server.base() + QStringLiteral("/ws/{cep}/xml/") } };
    const CepAnswer answer = CepLookup(s).search(QStringLiteral("01001-000"));
    QVERIFY(!answer);
    QCOMPARE(answer.error().detail, QStringLiteral("viacep: Tempo esgotado (1 s) sem resposta"));
}

// A GUI-less application supplies the event loop the network calls need. The moc include is
// required because Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCepLookup)
#include "tst_ceplookup.moc"

// The life of a sent title: each mark and each refused mark, the event it
// records, reopening and sending again, and two stations marking at once.

#include "LifecycleFixture.h"
#include "common/IniFile.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "lifecycle/LifecycleService.h"
#include "payers/PayerStore.h"
#include "remittance/RemittanceService.h"
#include "titles/TitleStore.h"

#include <QDir>
#include <QTest>

using namespace LifecycleFixture;

// Registers Situacao with Qt's meta-type system so that it can serve as a QTest column and be
// carried in a QVariant.
Q_DECLARE_METATYPE(Situacao)

class TestLifecycle : public QObject {
    Q_OBJECT
private slots:
    // The database is created once for the whole class. The station name written to Varnel.ini,
    // CAIXA2, is the one eventRecordsWhatWhoAndWhere expects in the recorded events.
    void initTestCase();
    void init();

    void transitions_data();
    void transitions();
    void eventRecordsWhatWhoAndWhere();
    void unsoundEventsReadNoTitle_data();
    void unsoundEventsReadNoTitle();
    void severalTitlesAllOrNothing();
    void reopenedTitleGoesInANewRemittance();
    void stationWithAnOldListIsTold();
    void remittanceListAndFilters();

private:
    SituationEvent eventFor(Situacao s) const;
    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
    const QDate m_day { 2024, 5, 10 };
};

void TestLifecycle::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    IniFile(m_db.home().file(QStringLiteral("Varnel.ini")))
        .writeString(QStringLiteral("Banco"), QStringLiteral("Estacao"), QStringLiteral("CAIXA2"));
    m_dtm = m_db.newDtm();
}

// QtTest runs init before every test function and every data row. Each case therefore starts from
// empty tables, varnel.remessa included, with payers 1 and 2 present.
void TestLifecycle::init()
{
    QVERIFY(clear(m_db));
    m_db.addPayer(1, QStringLiteral("ANA PAGADORA"), QStringLiteral("52998224725"));
    m_db.addPayer(2, QStringLiteral("BETA COMERCIO LTDA"), QStringLiteral("11222333000181"));
}

// Builds an event carrying the fields the service asks for. A refusal carries a motivo, and a
// situation for which CarriesAmount is true carries a date 40 days after m_day.
// unsoundEventsReadNoTitle shows that such events are refused without these fields.
SituationEvent TestLifecycle::eventFor(Situacao s) const
{
    SituationEvent e;
    e.situacao = s;
    if (s == Situacao::Recusado)
        e.motivo = QStringLiteral("Sacado com restrição");
    if (CarriesAmount(s))
        e.data = m_day.addDays(40);
    return e;
}

// A fresh title is Enviado. The allowed rows are the moves checked as valid: Enviado to Aceito or
// Recusado, Aceito to Liquidado or Recomprado, and Recusado to Reaberto. Every other row is a move
// that must be refused, marking Enviado again included.
void TestLifecycle::transitions_data()
{
    using S = Situacao;
    QTest::addColumn<QList<Situacao>>("before");
    QTest::addColumn<Situacao>("mark");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("aceito") << QList<S> {} << S::Aceito << true;
    QTest::newRow("recusado") << QList<S> {} << S::Recusado << true;
    QTest::newRow("liquidado depois de aceito") << QList<S> { S::Aceito } << S::Liquidado << true;
    QTest::newRow("recomprado depois de aceito") << QList<S> { S::Aceito } << S::Recomprado << true;
    QTest::newRow("reaberto depois de recusado") << QList<S> { S::Recusado } << S::Reaberto << true;
    QTest::newRow("liquidado sem aceite") << QList<S> {} << S::Liquidado << false;
    QTest::newRow("recomprado sem aceite") << QList<S> {} << S::Recomprado << false;
    QTest::newRow("reaberto sem recusa") << QList<S> {} << S::Reaberto << false;
    QTest::newRow("reaberto depois de aceito") << QList<S> { S::Aceito } << S::Reaberto << false;
    QTest::newRow("aceito duas vezes") << QList<S> { S::Aceito } << S::Aceito << false;
    QTest::newRow("recusado depois de aceito") << QList<S> { S::Aceito } << S::Recusado << false;
    QTest::newRow("aceito depois de recusado") << QList<S> { S::Recusado } << S::Aceito << false;
    QTest::newRow("liquidado depois de recusado") << QList<S> { S::Recusado } << S::Liquidado << false;
    QTest::newRow("recomprado depois de liquidado") << QList<S> { S::Aceito, S::Liquidado } << S::Recomprado << false;
    QTest::newRow("liquidado depois de recomprado") << QList<S> { S::Aceito, S::Recomprado } << S::Liquidado << false;
    QTest::newRow("aceito depois de reaberto") << QList<S> { S::Recusado, S::Reaberto } << S::Aceito << false;
    QTest::newRow("enviado de novo") << QList<S> { S::Aceito } << S::Enviado << false;
}

void TestLifecycle::transitions()
{
    QFETCH(QList<Situacao>, before);
    QFETCH(Situacao, mark);
    QFETCH(bool, allowed);
    addRemessa(m_db, 7, QDateTime(m_day, QTime(9, 30)), 1, 100);
    const int code = addSentTitle(m_db, QStringLiteral("501"), 7, m_day);
    LifecycleService service(*m_dtm);
    for (Situacao s : before)
        QVERIFY(service.mark(7, { { code, std::nullopt } }, eventFor(s)));
    const QString situacaoBefore = situacao(m_db, code, 7);
    const int eventsBefore = events(m_db);
    const QVariant statusBefore
        = m_db.scalar(QStringLiteral("SELECT \"STATUS\" FROM varnel.titulo WHERE \"COD_TITULO\" = :c"),
            { { QStringLiteral("c"), code } });

    auto marked = service.mark(7, { { code, std::nullopt } }, eventFor(mark));
    if (allowed) {
        QVERIFY2(marked, qPrintable(marked ? QString() : marked.error().fullText()));
        QCOMPARE(*marked, 1);
        QCOMPARE(situacao(m_db, code, 7), SituacaoCode(mark));
        QCOMPARE(events(m_db), eventsBefore + 1);
        auto listed = service.titles(7);
        QVERIFY(listed);
        QCOMPARE(listed->size(), 1);
        QCOMPARE(listed->first().situacao, mark);
        // versao counts the marks made on this sending: with before {Aceito} and a mark of
        // Liquidado, it is 2.
        QCOMPARE(listed->first().versao, int(before.size()) + 1);
    } else {
        QVERIFY(!marked);
        QCOMPARE(marked.error().kind, ErrorKind::RefusedByRule);
        // Every refused mark's message names the title, 501, except a mark back to Enviado, whose
        // message is not checked for it.
        QVERIFY2(marked.error().message.contains(QStringLiteral("501")) || mark == Situacao::Enviado,
            qPrintable(marked.error().message));
        // A refused mark leaves the situation, the event count and the title's STATUS as they
        // were.
        QCOMPARE(situacao(m_db, code, 7), situacaoBefore);
        QCOMPARE(events(m_db), eventsBefore);
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"STATUS\" FROM varnel.titulo WHERE \"COD_TITULO\" = :c"),
                     { { QStringLiteral("c"), code } }),
            statusBefore);
    }
}

// Remittance 8 has titles but no remittance record. The versions passed below, 0 for the first
// mark and 1 for the second, are each title's versao at that moment.
void TestLifecycle::eventRecordsWhatWhoAndWhere()
{
    const int code = addSentTitle(m_db, QStringLiteral("502"), 8, m_day, 1, 250.5);
    const int other = addSentTitle(m_db, QStringLiteral("503"), 8, m_day, 1, 80);
    LifecycleService service(*m_dtm);
    QVERIFY(service.mark(8, { { code, 0 }, { other, 0 } }, eventFor(Situacao::Aceito)));

    SituationEvent paid;
    paid.situacao = Situacao::Liquidado;
    paid.data = QDate(2024, 6, 20);
    // valor is in cents: 24990 is stored and read back as "249.90".
    paid.valor = 24990; // paid with a discount
    paid.observacao = QStringLiteral("Pago em cartório");
    paid.origem = EventOrigin::Retorno;
    QVERIFY(service.mark(8, { { code, 1 } }, paid));
    // Without an amount, the title's own value.
    SituationEvent bought = eventFor(Situacao::Recomprado);
    QVERIFY(service.mark(8, { { other, 1 } }, bought));

    // The query turns the user and timestamp checks into booleans in SQL. It compares USUARIO with
    // the member role and REGISTRADO_EM with now().
    QSqlQuery q = m_db.exec(
        QStringLiteral(
            "SELECT \"SEQUENCIA\", \"SITUACAO\", \"DATA\", CAST(\"VALOR\" AS text), \"OBSERVACAO\", \"ORIGEM\", "
            "\"USUARIO\" = :membro, \"ESTACAO\", \"REGISTRADO_EM\" <= now() FROM varnel.titulo_evento "
            "WHERE \"COD_TITULO\" = :c ORDER BY \"SEQUENCIA\""),
        { { QStringLiteral("c"), code }, { QStringLiteral("membro"), TestDatabase::memberRole() } });
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("ACEITO"));
    // eventFor sets no origem, and such an event is stored as DIGITADO.
    QCOMPARE(q.value(5).toString(), QStringLiteral("DIGITADO"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toString(), QStringLiteral("LIQUIDADO"));
    QCOMPARE(q.value(2).toDate(), QDate(2024, 6, 20));
    QCOMPARE(q.value(3).toString(), QStringLiteral("249.90"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("Pago em cartório"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("RETORNO"));
    QVERIFY(q.value(6).toBool());
    QCOMPARE(q.value(7).toString(), QStringLiteral("CAIXA2"));
    QVERIFY(q.value(8).toBool());
    // Only the two marks are rows in titulo_evento for this title.
    QVERIFY(!q.next());
    // Title 503 was added with value 80, so the recompra sent without valor is stored as 80.00.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT CAST(\"VALOR\" AS text) FROM varnel.titulo_evento WHERE "
                                        "\"COD_TITULO\" = :c AND \"SITUACAO\" = 'RECOMPRADO'"),
                     { { QStringLiteral("c"), other } })
                 .toString(),
        QStringLiteral("80.00"));

    auto history = service.history(code);
    QVERIFY(history);
    // history adds the sending as its first entry, returning three items for two stored events.
    // Here that entry is dated m_day, the title's remittance day, since remittance 8 has no
    // record.
    QCOMPARE(history->size(), 3);
    QCOMPARE(history->at(0).situacao, Situacao::Enviado);
    QCOMPARE(history->at(0).data, m_day);
    QCOMPARE(history->at(2).situacao, Situacao::Liquidado);
    QCOMPARE(history->at(2).valor, std::optional<qint64>(24990));
    QCOMPARE(history->at(2).origem, std::optional<EventOrigin>(EventOrigin::Retorno));
}

// A negative valor leaves the event's valor unset. A motivo of two spaces counts as missing, and
// 201 characters is one past the limit named in the message.
void TestLifecycle::unsoundEventsReadNoTitle_data()
{
    QTest::addColumn<int>("situacao");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<qint64>("valor"); // < 0: none
    QTest::addColumn<QString>("message");
    QTest::newRow("recusa sem motivo") << int(Situacao::Recusado) << QStringLiteral("  ") << QDate() << qint64(-1)
                                       << QStringLiteral("Informe o motivo da recusa.");
    QTest::newRow("liquidação sem data") << int(Situacao::Liquidado) << QString() << QDate() << qint64(100)
                                         << QStringLiteral("Informe a data da liquidação.");
    QTest::newRow("recompra sem data") << int(Situacao::Recomprado) << QString() << QDate() << qint64(-1)
                                       << QStringLiteral("Informe a data da recompra.");
    QTest::newRow("valor zero") << int(Situacao::Liquidado) << QString() << QDate(2024, 6, 1) << qint64(0)
                                << QStringLiteral("Informe um valor maior que zero.");
    QTest::newRow("motivo longo") << int(Situacao::Recusado) << QString(201, QLatin1Char('x')) << QDate() << qint64(-1)
                                  << QStringLiteral("O motivo tem no máximo 200 caracteres.");
}

void TestLifecycle::unsoundEventsReadNoTitle()
{
    QFETCH(int, situacao);
    QFETCH(QString, motivo);
    QFETCH(QDate, data);
    QFETCH(qint64, valor);
    QFETCH(QString, message);
    const int code = addSentTitle(m_db, QStringLiteral("504"), 9, m_day);
    LifecycleService service(*m_dtm);
    // The title is accepted first, so a single recorded event afterwards shows that the refused
    // mark wrote nothing. For the Recusado rows, a refusal after Aceito would also break the
    // transition rules. Yet the expected message is the validation one, so the event's own fields
    // are checked first.
    QVERIFY(service.mark(9, { { code, std::nullopt } }, eventFor(Situacao::Aceito)));
    SituationEvent e;
    e.situacao = Situacao(situacao);
    e.motivo = motivo;
    e.data = data;
    if (valor >= 0)
        e.valor = valor;
    auto marked = service.mark(9, { { code, std::nullopt } }, e);
    QVERIFY(!marked);
    QCOMPARE(marked.error().message, message);
    QCOMPARE(marked.error().kind, ErrorKind::RefusedByRule);
    QCOMPARE(events(m_db), 1);
}

void TestLifecycle::severalTitlesAllOrNothing()
{
    const int a = addSentTitle(m_db, QStringLiteral("601"), 10, m_day);
    const int b = addSentTitle(m_db, QStringLiteral("602"), 10, m_day);
    const int c = addSentTitle(m_db, QStringLiteral("603"), 10, m_day);
    LifecycleService service(*m_dtm);
    // Title 602 is refused first, which makes Aceito impossible for it.
    QVERIFY(service.mark(10, { { b, std::nullopt } }, eventFor(Situacao::Recusado)));

    // b has had one mark, so its version is 1; a and c have none, so theirs is 0. The batch fails
    // as a whole on b and names it. a and c stay ENVIADO, and only b's refusal is recorded.
    auto marked = service.mark(10, { { a, 0 }, { b, 1 }, { c, 0 } }, eventFor(Situacao::Aceito));
    QVERIFY(!marked);
    QCOMPARE(marked.error().kind, ErrorKind::RefusedByRule);
    QVERIFY2(marked.error().message.contains(QStringLiteral("O título 602 está Recusado e não pode passar a Aceito.")),
        qPrintable(marked.error().message));
    QCOMPARE(situacao(m_db, a, 10), QStringLiteral("ENVIADO"));
    QCOMPARE(situacao(m_db, c, 10), QStringLiteral("ENVIADO"));
    QCOMPARE(events(m_db), 1);

    // Without b, the same mark succeeds and returns the number of titles marked, 2.
    marked = service.mark(10, { { a, 0 }, { c, 0 } }, eventFor(Situacao::Aceito));
    QVERIFY(marked);
    QCOMPARE(*marked, 2);
    QCOMPARE(situacao(m_db, a, 10), QStringLiteral("ACEITO"));
    QCOMPARE(situacao(m_db, c, 10), QStringLiteral("ACEITO"));
}

void TestLifecycle::reopenedTitleGoesInANewRemittance()
{
    // The parameters row sets the sequence at 11, and the remittance generated below is checked to
    // be numbered 12.
    m_db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", "
                             "\"SEQUENCIAL_REMESSA\") VALUES ('Empresa Teste', '11222333000181', 11)"));
    QVERIFY(m_dtm->qyParametros().open());
    // The Pendentes folder under the test home is recreated empty before the generation below.
    QDir(m_db.home().path() + QStringLiteral("Pendentes")).removeRecursively();
    QDir().mkpath(m_db.home().path() + QStringLiteral("Pendentes"));
    addRemessa(m_db, 11, QDateTime(m_day, QTime(10, 0)), 2, 200);
    const int code = addSentTitle(m_db, QStringLiteral("701"), 11, m_day);
    const int kept = addSentTitle(m_db, QStringLiteral("702"), 11, m_day);
    LifecycleService service(*m_dtm);
    QVERIFY(service.mark(11, { { code, std::nullopt } }, eventFor(Situacao::Recusado)));

    // Reopening, with version 1 after the refusal, returns the title to STATUS "A" with REMESSA
    // and DATA_REMESSA cleared, as the query below checks.
    auto reopened = service.mark(11, { { code, 1 } }, eventFor(Situacao::Reaberto));
    QVERIFY2(reopened, qPrintable(reopened ? QString() : reopened.error().fullText()));
    QSqlQuery t = m_db.exec(QStringLiteral("SELECT \"STATUS\", \"REMESSA\", \"DATA_REMESSA\" FROM varnel.titulo "
                                           "WHERE \"COD_TITULO\" = :c"),
        { { QStringLiteral("c"), code } });
    QVERIFY(t.next());
    QCOMPARE(t.value(0).toString(), QStringLiteral("A"));
    QVERIFY(t.value(1).isNull());
    QVERIFY(t.value(2).isNull());

    // An open title again: listed, edited and sent in a new remittance.
    auto payers = PayerStore(*m_dtm).readActivePayers();
    QVERIFY(payers);
    TitleStore titles(*m_dtm);
    titles.namePayersFrom(*payers);
    auto open = titles.openTitles();
    QVERIFY(open);
    QCOMPARE(open->size(), 1);
    Titulo edited = open->first();
    QCOMPARE(edited.codTitulo, code);
    // The title is edited and saved before it is sent again.
    edited.valorTitulo = 95.0;
    edited.dataEntrada = m_day;
    auto updated = titles.update(edited);
    QVERIFY(updated);
    RemittanceService remittance(*m_dtm);
    auto sent = remittance.generate({ code }, m_day.addDays(3));
    QVERIFY2(sent, qPrintable(sent ? QString() : sent.error().fullText()));
    QCOMPARE(sent->number, 12);

    auto history = service.history(code);
    QVERIFY(history);
    QList<std::pair<int, Situacao>> lines;
    for (const EventoTitulo& e : *history)
        lines.append({ e.remessa, e.situacao });
    // The history spans both remittances in order: the first sending, its refusal and its
    // reopening in 11, then the new sending in 12.
    const QList<std::pair<int, Situacao>> expected = { { 11, Situacao::Enviado }, { 11, Situacao::Recusado },
        { 11, Situacao::Reaberto }, { 12, Situacao::Enviado } };
    QCOMPARE(lines, expected);
    // The new sending is dated by its remittance record: the day it was generated.
    const auto generatedOn = m_db.scalar(QStringLiteral("SELECT \"GERADA_EM\" FROM varnel.remessa WHERE \"REMESSA\" = 12"));
    QVERIFY(generatedOn.isValid());
    // GERADA_EM is read as a timestamp and turned to local time before its date is taken.
    QCOMPARE(history->last().data, generatedOn.toDateTime().toLocalTime().date());

    // The first remittance still shows it, reopened; the new one holds it as sent.
    auto first = service.titles(11);
    QVERIFY(first);
    QCOMPARE(first->size(), 2);
    QCOMPARE(first->at(0).codTitulo, code);
    QCOMPARE(first->at(0).situacao, Situacao::Reaberto);
    QCOMPARE(first->at(1).codTitulo, kept);
    auto second = service.titles(12);
    QVERIFY(second);
    QCOMPARE(second->size(), 1);
    QCOMPARE(second->first().situacao, Situacao::Enviado);
    // Remittance 11 now counts only 702 as sent, and once the reopened title is sent again the
    // open list is empty.
    QCOMPARE(*service.sentTitles(11), QList<int> { kept });
    open = titles.openTitles();
    QVERIFY(open && open->isEmpty());

    // The new sending takes marks of its own.
    QVERIFY(service.mark(12, { { code, 0 } }, eventFor(Situacao::Aceito)));
    // Marks on the new sending leave the title's row in remittance 11 at REABERTO.
    QCOMPARE(situacao(m_db, code, 11), QStringLiteral("REABERTO"));
    QCOMPARE(situacao(m_db, code, 12), QStringLiteral("ACEITO"));
}

void TestLifecycle::stationWithAnOldListIsTold()
{
    const int code = addSentTitle(m_db, QStringLiteral("801"), 13, m_day);
    // Two DTMs over the same database stand for two stations, and both read the title at versao 0.
    auto otherDtm = m_db.newDtm();
    LifecycleService here(*m_dtm);
    LifecycleService there(*otherDtm);
    auto hereList = here.titles(13);
    auto thereList = there.titles(13);
    QVERIFY(hereList && thereList);
    QCOMPARE(thereList->first().versao, 0);

    // After this mark the title's versao is 1, while the other station still holds 0.
    QVERIFY(here.mark(13, { { code, hereList->first().versao } }, eventFor(Situacao::Aceito)));
    // The other station still shows "Enviado": whatever it marks is refused.
    for (Situacao s : { Situacao::Recusado, Situacao::Aceito }) {
        auto marked = there.mark(13, { { code, thereList->first().versao } }, eventFor(s));
        QVERIFY(!marked);
        QCOMPARE(marked.error().kind, ErrorKind::ChangedElsewhere);
        QCOMPARE(marked.error().message, QStringLiteral("A situação do título 801 foi alterada em outra estação."));
    }
    QCOMPARE(situacao(m_db, code, 13), QStringLiteral("ACEITO"));
    // Only the first station's mark was recorded.
    QCOMPARE(events(m_db), 1);
    // Read again, it goes on from there.
    thereList = there.titles(13);
    QVERIFY(thereList);
    QCOMPARE(thereList->first().situacao, Situacao::Aceito);
    // After re-reading, the current version lets Liquidado through, which is allowed after Aceito.
    QVERIFY(there.mark(13, { { code, thereList->first().versao } }, eventFor(Situacao::Liquidado)));
}

// There are three remittances: 3 is known only from its titles, while 4 and 5 have records. Title
// 903 carries nota fiscal 4243 and payer 2, and title 904 is refused.
void TestLifecycle::remittanceListAndFilters()
{
    // Remittance 3 predates the remittance record: known from its titles.
    addSentTitle(m_db, QStringLiteral("901"), 3, QDate(2024, 4, 2), 1, 10);
    addSentTitle(m_db, QStringLiteral("902"), 3, QDate(2024, 4, 2), 2, 20);
    // Generated at 23:30 local time on 10 May: the 11th in UTC, the 10th here.
    addRemessa(m_db, 4, QDateTime(m_day, QTime(23, 30)), 1, 30, QStringLiteral("CAIXA9"));
    const int nf = addSentTitle(m_db, QStringLiteral("903"), 4, m_day, 2, 30, QStringLiteral("4243"));
    addRemessa(m_db, 5, QDateTime(m_day.addDays(5), QTime(8, 0)), 1, 40);
    const int refused = addSentTitle(m_db, QStringLiteral("904"), 5, m_day.addDays(5), 1, 40);
    LifecycleService service(*m_dtm);
    QVERIFY(service.mark(5, { { refused, 0 } }, eventFor(Situacao::Recusado)));

    // A failed query yields an empty list, which then fails the comparison instead of stopping the
    // test.
    const auto numbers = [&](const RemessaFilter& f) {
        QList<int> out;
        auto rows = service.remittances(f);
        if (rows) {
            for (const RemessaResumo& r : *rows)
                out << r.remessa;
        }
        return out;
    };
    auto all = service.remittances();
    QVERIFY(all);
    QCOMPARE(all->size(), 3);
    // The list comes in the order 5, 4, 3.
    QCOMPARE(all->at(0).remessa, 5);
    const RemessaResumo& r4 = all->at(1);
    // The timestamp read back equals the local instant that was stored, 23:30 on m_day.
    QCOMPARE(r4.geradaEm, QDateTime(m_day, QTime(23, 30)));
    QCOMPARE(r4.estacao, QStringLiteral("CAIXA9"));
    QCOMPARE(r4.qtdeTitulos, 1);
    const RemessaResumo& r3 = all->at(2);
    // Without a record, remittance 3 has no geradaEm. Its date, count and total come from its
    // titles: 2 April, two titles, and 10 + 20 = 30.
    QVERIFY(!r3.geradaEm.isValid());
    QCOMPARE(r3.enviadaEm, QDate(2024, 4, 2));
    QCOMPARE(r3.qtdeTitulos, 2);
    QCOMPARE(r3.valorTotal, 30.0);

    RemessaFilter f;
    f.de = m_day;
    f.ate = m_day;
    // m_day alone matches only 4, dated the 10th locally; 5 is five days later and 3 falls in
    // April.
    QCOMPARE(numbers(f), QList<int> { 4 });
    f.de = QDate(2024, 4, 1);
    f.ate = QDate(2024, 4, 30);
    QCOMPARE(numbers(f), QList<int> { 3 });
    f = {};
    f.codSacado = 2;
    // Payer 2 has 902 in remittance 3 and 903 in remittance 4.
    QCOMPARE(numbers(f), (QList<int> { 4, 3 }));
    f = {};
    f.situacao = Situacao::Recusado;
    QCOMPARE(numbers(f), QList<int> { 5 });
    f = {};
    f.remessa = 3;
    QCOMPARE(numbers(f), QList<int> { 3 });
    f = {};
    // busca matches nota fiscal 4243 of title 903. titles(4, f) applies the same filter to the
    // listing and returns that title alone.
    f.busca = QStringLiteral("4243");
    QCOMPARE(numbers(f), QList<int> { 4 });
    auto found = service.titles(4, f);
    QVERIFY(found);
    QCOMPARE(found->size(), 1);
    QCOMPARE(found->first().codTitulo, nf);
    // busca also matches a title number, 902.
    f.busca = QStringLiteral("902");
    QCOMPARE(numbers(f), QList<int> { 3 });
    // 902 belongs to payer 2, so adding payer 1 leaves nothing: the filters must all hold at once.
    f.codSacado = 1;
    QCOMPARE(numbers(f), QList<int> {});
}

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"

// "Importar NF-e" on the title screen: the file dialog, the review window and
// what the screen shows afterwards.
#include "InvoiceFixture.h"
#include "data/TDTM.h"
#include "invoices/TFImportarNFe.h"
#include "support/FakeDialogs.h"
#include "support/GridCheck.h"
#include "titles/TFCadTitulo.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace InvoiceFixture;

// Each slot drives a real TFCadTitulo window over the test database. The FakeMessageBox and
// FakeFileDialog made inside each test record the boxes shown and answer the file dialog, so
// nothing waits for a person. QtTest runs init() before every slot, so each one starts from the
// same company, payer and title.
class TestImportarNFe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void reviewShowsEveryDuplicataAndCancelWritesNothing();
    void reviewShowsItsLinesWhole();
    void importWritesRereadsTheListAndTells();
    void onlyInBrowseMode();
    void cancelledNoteReviewedAndWarnedAbout();
    void importedTitleShowsItsNoteKey();

private:
    // Filled from inside the modal review, because its widgets can only be read while it is open;
    // the tests check it after pressImport returns.
    struct Review {
        QStringList captions;
        QList<QStringList> rows;
        QString totals;
        bool importEnabled = false;
        // Holds only the non-empty results of CutInColumn, so an empty list means no column of the
        // grid cuts its text.
        QStringList cut; // what a column of the grid cuts
        // Column 0's left edge in viewport coordinates plus its width. With the column at 0 and
        // 420 pixels wide this is 420, and the tests require it to be no larger than
        // viewportWidth.
        int situationRight = 0; // where the "Situação" column ends, in the grid's viewport
        int viewportWidth = 0;
    };
    // Presses "Importar NF-e" on the window and, in the review, the button
    // named; returns what the review showed.
    Review pressImport(TFCadTitulo& window, const char* button);

    // Holds the schema and the program folder for every slot. m_dtm below is the connection the
    // screens and services use, made from it once in initTestCase.
    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
};

void TestImportarNFe::initTestCase()
{
    // If this fails, QtTest skips every other slot, since none can run without the database.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
}

void TestImportarNFe::init()
{
    QVERIFY(m_db.clear());
    // Without the company's CNPJ the import refuses every note, as
    // companyCnpjStoredWithPunctuation in the other test shows.
    addCompany(m_db);
    // Payer 1 and title 4244/001 make nfe-4244-cpf.xml show as already imported in the review
    // tests.
    m_db.addPayer(1, QStringLiteral("JOSÉ DA CONCEIÇÃO ARAÚJO"), QStringLiteral("98765432100"));
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("4244/001") },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("4244") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("CPF_CNPJ"), QStringLiteral("98765432100") } });
}

// The click on ToolButton7 blocks in the review's modal loop, so the checks are queued first with
// a zero timer and run inside that loop. The lambda writes into seen by reference, so callers must
// queue file answers that lead to a review. The lambda's own click on the named button ends the
// loop and lets this method return.
TestImportarNFe::Review TestImportarNFe::pressImport(TFCadTitulo& window, const char* button)
{
    Review seen;
    // this is the timer's context object: the lambda is dropped if the test object is gone.
    QTimer::singleShot(0, this, [&] {
        // Null when no modal window is open or the open one is not the review.
        auto* review = qobject_cast<TFImportarNFe*>(QApplication::activeModalWidget());
        if (!review) {
            qWarning("no review window");
            return;
        }
        auto* grid = review->findChild<QTableView*>(QStringLiteral("grdDuplicatas"));
        // Cells are read through the model's display role, so the tests compare the text the user
        // sees, such as "1.500,00", not stored values.
        QAbstractItemModel* m = grid->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            seen.captions << m->headerData(c, Qt::Horizontal).toString();
            if (const QString cut = CutInColumn(grid, c); !cut.isEmpty())
                seen.cut << cut;
        }
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            seen.rows << cells;
        }
        seen.totals = review->findChild<QLabel*>(QStringLiteral("lblTotais"))->text();
        // Compared with viewportWidth to tell whether the situation column fits without scrolling
        // sideways.
        seen.situationRight = grid->columnViewportPosition(0) + grid->columnWidth(0);
        seen.viewportWidth = grid->viewport()->width();
        // Looked up by object name, so the caller must name one of the review's buttons, such as
        // btnCancelar or btnImportar.
        auto* press = review->findChild<QPushButton*>(QLatin1String(button));
        // Read before the click, while the review still exists.
        seen.importEnabled = review->findChild<QPushButton*>(QStringLiteral("btnImportar"))->isEnabled();
        QTest::mouseClick(press, Qt::LeftButton);
    });
    // ToolButton7 is the button captioned "Importar NF-e", as onlyInBrowseMode checks.
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("ToolButton7")), Qt::LeftButton);
    return seen;
}

void TestImportarNFe::reviewShowsEveryDuplicataAndCancelWritesNothing()
{
    FakeMessageBox boxes;
    FakeFileDialog files;
    TFCadTitulo window(*m_dtm);
    window.show();
    // The three paths answer one multi-select dialog: a note with three duplicatas, the note
    // init() already entered, and a CT-e that must be refused.
    files.setNextAnswers({ nfePath(QStringLiteral("nfe-4243-proc.xml")), nfePath(QStringLiteral("nfe-4244-cpf.xml")),
        nfePath(QStringLiteral("cte.xml")) });
    const Review review = pressImport(window, "btnCancelar");

    // One dialog for all three files, opened in OpenMany mode with an *.xml filter.
    QCOMPARE(files.asked.size(), 1);
    QCOMPARE(files.asked.first().mode, FileDialog::Mode::OpenMany);
    QCOMPARE(files.asked.first().caption, QStringLiteral("Importar NF-e"));
    QVERIFY(files.asked.first().filter.contains(QLatin1String("*.xml")));
    QCOMPARE(review.captions,
        QStringList({ QStringLiteral("Situação"), QStringLiteral("Arquivo"), QStringLiteral("Nota"),
            QStringLiteral("Parcela"), QStringLiteral("Vencimento"), QStringLiteral("Valor"), QStringLiteral("Sacado"),
            QStringLiteral("CPF/CNPJ") }));
    const QString tecidos = QStringLiteral("COMÉRCIO DE TECIDOS SÃO JOÃO LTDA");
    const QString cnpj = QStringLiteral("45.789.632/0001-14");
    const QString file = QStringLiteral("nfe-4243-proc.xml");
    const QString novo = QStringLiteral("incluir, sacado novo");
    // One row per duplicata, with the CNPJ and CPF shown with their masks. A refused file gets one
    // row with only its situation and file name.
    QCOMPARE(review.rows,
        QList<QStringList>({
            { novo, file, QStringLiteral("4243"), QStringLiteral("001"), QStringLiteral("10/06/2024"),
                QStringLiteral("1.500,00"), tecidos, cnpj },
            { novo, file, QStringLiteral("4243"), QStringLiteral("002"), QStringLiteral("10/07/2024"),
                QStringLiteral("1.500,00"), tecidos, cnpj },
            { novo, file, QStringLiteral("4243"), QStringLiteral("003"), QStringLiteral("09/08/2024"),
                QStringLiteral("1.500,00"), tecidos, cnpj },
            { QStringLiteral("já importada"), QStringLiteral("nfe-4244-cpf.xml"), QStringLiteral("4244"),
                QStringLiteral("001"), QStringLiteral("11/06/2024"), QStringLiteral("350,50"),
                QStringLiteral("JOSÉ DA CONCEIÇÃO ARAÚJO"), QStringLiteral("987.654.321-00") },
            { QStringLiteral("recusada: não é uma NF-e (elemento cteProc)"), QStringLiteral("cte.xml"), QString(),
                QString(), QString(), QString(), QString(), QString() },
        }));
    // Only rows to enter count as titles: three duplicatas of 1.500,00 make 4.500,00. The already
    // imported 4244 and the refused CT-e appear only in their own counts.
    QCOMPARE(review.totals,
        QStringLiteral("Arquivos: 3 (recusados: 1)    Títulos a incluir: 3    Valor total: R$ 4.500,00    "
                       "Sacados novos: 1    Já importadas: 1"));
    // Import stays enabled because three titles are left to enter.
    QVERIFY(review.importEnabled);

    // Cancelar: nothing written, no box, the screen as it was.
    QCOMPARE(boxes.shown.size(), 0);
    // Still only init()'s title and payer after Cancelar.
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 1);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 1);
    QCOMPARE(window.listedTitles().size(), 1);

    // A cancelled file dialog shows no review at all.
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("ToolButton7")), Qt::LeftButton);
    // Every queued answer was used by the first dialog, and the test expects this one to come back
    // empty. The dialog was asked a second time, yet no modal window and no box followed.
    QCOMPARE(files.asked.size(), 2);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(boxes.shown.size(), 0);
}

void TestImportarNFe::reviewShowsItsLinesWhole()
{
    FakeMessageBox boxes;
    FakeFileDialog files;
    TFCadTitulo window(*m_dtm);
    window.show();
    // A file named as the tax authority hands it out (the note's access key),
    // a large amount and a refusal with its reason.
    const QString named = variant(m_db, QStringLiteral("45240645789632000114550010000042431000042430-procNFe.xml"),
        QStringLiteral("nfe-4243-proc.xml"), QStringLiteral("<vDup>1500.00</vDup>"),
        QStringLiteral("<vDup>987654321.99</vDup>"));
    // named is a copy in which replace() changed every <vDup>1500.00</vDup>, so all three
    // duplicatas carry 987654321.99. The CT-e adds a refusal row with a long reason.
    files.setNextAnswers({ named, nfePath(QStringLiteral("cte.xml")) });
    const Review review = pressImport(window, "btnCancelar");
    QVERIFY(review.rows.size() >= 2);
    // 987654321.99 must show as "987.654.321,99", with dots between thousands and a comma before
    // the cents.
    QVERIFY(review.rows.first().contains(QStringLiteral("987.654.321,99")));
    // Even with the long file name, the large amount and the refusal reason, no column may cut its
    // text.
    QCOMPARE(review.cut, QStringList());
}

void TestImportarNFe::importWritesRereadsTheListAndTells()
{
    FakeMessageBox boxes;
    FakeFileDialog files;
    TFCadTitulo window(*m_dtm);
    window.show();
    files.setNextAnswers({ nfePath(QStringLiteral("nfe-4243-proc.xml")), nfePath(QStringLiteral("nfe-4244-cpf.xml")),
        nfePath(QStringLiteral("cte.xml")) });
    pressImport(window, "btnImportar");

    // The lines of the single information box are separated by "\r".
    QCOMPARE(boxes.texts(),
        QStringList({ QStringLiteral("Importação concluída.\rTítulos incluídos: 3 (R$ 4.500,00)\r"
                                     "Sacados incluídos: 1\rDuplicatas já importadas, ignoradas: 1\r"
                                     "Arquivos recusados: 1 de 3") }));
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Information);
    // 1 + 3 titles and 1 + 1 payers: the CT-e wrote nothing and 4244/001 was skipped.
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 4);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 2);
    // The list was read again, with the new payer's name on its titles.
    QCOMPARE(window.listedTitles().size(), 4);
    // Counts the listed titles that carry the new payer's name, read after the import.
    int named = 0;
    for (const Titulo& t : window.listedTitles())
        named += t.sacado == QStringLiteral("COMÉRCIO DE TECIDOS SÃO JOÃO LTDA") ? 1 : 0;
    QCOMPARE(named, 3);

    // Nothing left to enter: the review offers only Cancelar.
    files.setNextAnswers({ nfePath(QStringLiteral("nfe-4243-proc.xml")) });
    // Only 4243 again: its three duplicatas are all already imported, so the review lists them but
    // disables Import.
    const Review again = pressImport(window, "btnCancelar");
    QVERIFY(!again.importEnabled);
    QCOMPARE(again.rows.size(), 3);
}

void TestImportarNFe::onlyInBrowseMode()
{
    FakeMessageBox boxes;
    FakeFileDialog files;
    TFCadTitulo window(*m_dtm);
    window.show();
    auto* button = window.findChild<QToolButton*>(QStringLiteral("ToolButton7"));
    QCOMPARE(button->text(), QStringLiteral("Importar NF-e"));
    QVERIFY(button->isEnabled());
    // Incluir puts the screen in insert mode, which disables the button.
    window.IncluirExecute();
    QVERIFY(!button->isEnabled());
    // Called directly, past the disabled button: the command itself must do nothing outside browse
    // mode, so no file dialog is asked.
    window.ImportarNFeExecute();
    QCOMPARE(files.asked.size(), 0);
    // Cancelar returns to browse mode and re-enables the button.
    window.CancelarExecute();
    QVERIFY(button->isEnabled());
}

void TestImportarNFe::cancelledNoteReviewedAndWarnedAbout()
{
    FakeMessageBox boxes;
    FakeFileDialog files;
    // 4243 was imported yesterday and one of its titles sent since.
    {
        TFCadTitulo window(*m_dtm);
        window.show();
        files.setNextAnswers({ nfePath(QStringLiteral("nfe-4243-proc.xml")) });
        // The first window is destroyed at the closing brace; only the database keeps its import.
        pressImport(window, "btnImportar");
    }
    // Marks 4243/003 as sent in remittance 12, so the cancellation must leave it alone.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'E', \"REMESSA\" = 12 "
                             "WHERE \"NUM_TITULO\" = '4243/003'"));
    // Drops the first import's information box, so the counts below see only the second import.
    boxes.shown.clear();

    TFCadTitulo window(*m_dtm);
    window.show();
    // The cancellation event of 4243, and note 4246, whose file carries its own cancellation.
    files.setNextAnswers(
        { nfePath(QStringLiteral("evento-cancelamento.xml")), nfePath(QStringLiteral("nfe-4246-cancelada.xml")) });
    const Review review = pressImport(window, "btnImportar");
    const QString why = QStringLiteral("nota cancelada, protocolo 141240000077777");
    QStringList situations;
    for (const QStringList& row : review.rows)
        situations << row.first();
    const QString own = QStringLiteral("não incluída: nota cancelada, protocolo 141240000099901");
    // Rows follow the files. First come the event's three duplicatas of 4243: two to retire, and
    // the sent 003 left unchanged with a warning. Then come the three of 4246, never entered.
    QCOMPARE(situations,
        QStringList({ QStringLiteral("excluir: ") + why, QStringLiteral("excluir: ") + why,
            QStringLiteral("não alterada, enviada na remessa 12: ") + why + QStringLiteral("; avise a factoring"), own,
            own, own }));
    // What happens, and why, is read without scrolling sideways.
    QVERIFY2(review.situationRight <= review.viewportWidth,
        qPrintable(QStringLiteral("%1 > %2").arg(review.situationRight).arg(review.viewportWidth)));
    QCOMPARE(review.cut, QStringList());
    // Import stays enabled because two titles are to be retired.
    QVERIFY(review.importEnabled);
    QVERIFY(review.totals.endsWith(QStringLiteral("Notas canceladas: 1    Títulos a excluir: 2    Já enviados: 1")));

    // The second box is the warning about the sent title, listed by remittance and title number.
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown.at(1).kind, MessageBox::Kind::Warning);
    QCOMPARE(boxes.shown.at(1).text,
        QStringLiteral("Atenção: títulos de notas canceladas já foram enviados à factoring e não foram alterados. "
                       "Avise a factoring:\rRemessa 12: 4243/003 (nota cancelada, protocolo 141240000077777)"));
    // 001 and 002 are now status I, 003 keeps E, 4244/001 from init() keeps A, and nothing of 4246
    // was written. Of these four rows only 4244/001 still has status A, and the list holds one
    // title.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT string_agg(\"NUM_TITULO\" || ' ' || \"STATUS\", ',' ORDER BY "
                                        "\"NUM_TITULO\") FROM varnel.titulo"))
                 .toString(),
        QStringLiteral("4243/001 I,4243/002 I,4243/003 E,4244/001 A"));
    // The retired titles left the list.
    QCOMPARE(window.listedTitles().size(), 1);
}

void TestImportarNFe::importedTitleShowsItsNoteKey()
{
    FakeMessageBox boxes;
    FakeFileDialog files;
    // The import runs through the service, with no review, before the window exists, so the window
    // loads all four titles when it opens.
    InvoiceImportService service(*m_dtm);
    auto run = service.read({ nfePath(QStringLiteral("nfe-4243-proc.xml")) });
    QVERIFY(run);
    service.import(*run);
    QCOMPARE(run->totals().titles, 3);
    TFCadTitulo window(*m_dtm);
    window.show();
    auto* key = window.findChild<QLineEdit*>(QStringLiteral("edtChaveNFe"));
    QVERIFY(key);
    // The key is shown but cannot be edited.
    QVERIFY(key->isReadOnly());
    auto* grid = window.findChild<QTableView*>(QStringLiteral("GridDBTableView1"));
    QVERIFY(grid);
    auto* nota = window.findChild<QLineEdit*>(QStringLiteral("edtNota"));
    QCOMPARE(grid->model()->rowCount(), 4);
    int imported = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        // Making a row current moves the form's edits to that title; edtNota tells which note it
        // came from.
        grid->setCurrentIndex(grid->model()->index(row, 0));
        if (nota->text() == QLatin1String("4243")) {
            ++imported;
            QVERIFY(key->isVisibleTo(&window));
            // Each imported title shows the access key that nfe-4243-proc.xml carries.
            QCOMPARE(key->text(), QStringLiteral("41240511222333000181550010000042431102938474"));
        } else {
            // The title typed by hand has no key to show.
            QCOMPARE(nota->text(), QStringLiteral("4244"));
            QVERIFY(!key->isVisibleTo(&window));
        }
    }
    // All three imported titles were visited.
    QCOMPARE(imported, 3);
}

// QTEST_MAIN makes a QApplication, which the windows and widgets need.
QTEST_MAIN(TestImportarNFe)
#include "tst_importarnfe.moc"

// The whole road of a title through the windows, offscreen, against the real
// database and a real FTP server: the payer is registered, a duplicata
// entered for it, ticked and generated on the selection window, and sent on
// the transfer window.
#include "FtpTestServer.h"
#include "common/ProgramFolder.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "payers/TFCadSacado.h"
#include "remittance/TFArquivo.h"
#include "remittance/TFConsulta.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"
#include "titles/TFCadTitulo.h"
#include "ui/DateEdit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// One test, run in order: payer, title, selection, transfer. Each window is built on the same
// TDTM, and each scope closes its window before the next step.
class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void titleTravelsFromEntryToTheFactoringServer();

private:
    // Warns with the control's name when it is not found, so the log tells which one was missing;
    // it then returns null.
    template <class T = QLineEdit> static T* control(QWidget& window, const char* name)
    {
        T* c = window.findChild<T*>(QLatin1String(name));
        if (!c)
            qWarning("no control %s", name);
        return c;
    }
    static void press(QWidget& window, Qt::Key key)
    {
        // Sends the key to the focused widget, or to the window itself when nothing has focus, so
        // the window's key shortcuts still receive it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, key);
    }
    static void showActive(QWidget& window)
    {
        window.show();
        // Makes the window the active one explicitly. It only warns if activation is not reached,
        // so the steps that follow still run.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
    }

    TestDatabase m_db;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestEndToEnd::titleTravelsFromEntryToTheFactoringServer()
{
    const QString payerCnpj = QStringLiteral("45678912000155");
    // The sequence starts at 6, so the one remittance of this test takes number 7 and the file
    // name ends in _7.xml.
    m_db.exec(QStringLiteral("insert into varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", "
                             "\"SEQUENCIAL_REMESSA\") values ('Aurora Tecidos', '11222333000181', 6)"));
    // Generation writes into Pendentes and the transfer moves files to Enviados. Both folders must
    // exist first.
    QDir().mkpath(PendentesFolder());
    QDir().mkpath(EnviadosFolder());
    FtpTestServer server;
    // The server runs before any window opens, so the transfer window finds it configured.
    QVERIFY2(server.start(), qPrintable(server.error()));
    server.writeNetrc();
    server.configure();

    auto dtm = m_db.newDtm();
    FakeMessageBox boxes;

    // 1. The payer.
    {
        TFCadSacado payers(*dtm);
        showActive(payers);
        press(payers, Qt::Key_F2);
        // Typed in lower case; the check below expects the name stored in upper case.
        QTest::keyClicks(control(payers, "edtNome"), QStringLiteral("comercio delta ltda"));
        QLineEdit* document = control(payers, "edtCPFCNPJ");
        document->setFocus();
        QTest::keyClicks(document, payerCnpj);
        // Tab leaves the document field, so its check runs before F6 saves.
        QTest::keyClick(document, Qt::Key_Tab);
        press(payers, Qt::Key_F6);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    }
    QCOMPARE(m_db.scalar(QStringLiteral("select \"NOME_SACADO\" || '/' || \"CPF_CNPJ\" || '/' || \"STATUS\" "
                                        "from varnel.sacado where \"COD_SACADO\" = 1"))
                 .toString(),
        QStringLiteral("COMERCIO DELTA LTDA/") + payerCnpj + QStringLiteral("/A"));
    boxes.clear();

    // 2. A duplicata for it.
    {
        TFCadTitulo titles(*dtm);
        showActive(titles);
        press(titles, Qt::Key_F2);
        QLineEdit* payer = control(titles, "edtCodSacado");
        payer->setFocus();
        // The payer is chosen by typing its CNPJ into the payer field. Tab then leaves the field
        // so the lookup runs.
        QTest::keyClicks(payer, payerCnpj);
        QTest::keyClick(payer, Qt::Key_Tab);
        control(titles, "edtTitulo")->setText(QStringLiteral("D-100/1"));
        control(titles, "edtVencimento")
            ->setText(QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy")));
        control<QDoubleSpinBox>(titles, "edtValor")->setValue(1234.56);
        control(titles, "edtNota")->setText(QStringLiteral("NF-9"));
        // Saving raises no box, and the new title is listed on the window.
        press(titles, Qt::Key_F5);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(titles.listedTitles().size(), 1);
    }
    // The saved title is open, of kind "DP" and belongs to payer 1, the payer just registered.
    QCOMPARE(m_db.scalar(QStringLiteral("select \"COD_SACADO\" from varnel.titulo where \"STATUS\" = 'A' "
                                        "and \"TIPO_TITULO\" = 'DP' and \"NOTA_FISCAL\" = 'NF-9'"))
                 .toInt(),
        1);

    // 3. Ticked on the selection window and generated.
    QString fileName;
    {
        TFConsulta selection(*dtm);
        // The window lives on the stack, so it must not delete itself on close.
        selection.setAttribute(Qt::WA_DeleteOnClose, false);
        showActive(selection);
        // The title was entered today, so a period of today alone finds it.
        control<DateEdit>(selection, "edtData1")->setDate(QDate::currentDate());
        control<DateEdit>(selection, "edtData2")->setDate(QDate::currentDate());
        QTest::mouseClick(control<QToolButton>(selection, "BitBtn1"), Qt::LeftButton);
        QAbstractItemModel* grid = control<QTableView>(selection, "cxGrid1")->model();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::mouseClick(control<QToolButton>(selection, "BitBtn2"), Qt::LeftButton);
        // The only listed title was generated, so the summary box is shown and the grid empties.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Foram Gerados Todos os Arquivos!") });
        QCOMPARE(grid->rowCount(), 0);
    }
    fileName = QStringLiteral("11222333000181_7.xml");
    QCOMPARE(QDir(PendentesFolder()).entryList(QDir::Files), QStringList { fileName });
    // The sequence in the parameters went from 6 to 7.
    QCOMPARE(dtm->qyParametros().value(QStringLiteral("SEQUENCIAL_REMESSA")).toInt(), 7);
    boxes.clear();

    // 4. Sent on the transfer window.
    QFile pending(PendentesFolder() + fileName);
    QVERIFY(pending.open(QIODevice::ReadOnly));
    const QByteArray local = pending.readAll();
    pending.close();
    QVERIFY(local.contains("D-100/1"));
    {
        TFArquivo transfer(*dtm);
        showActive(transfer);
        QTest::mouseClick(control<QPushButton>(transfer, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(
            control<QLabel>(transfer, "StatusPanel1")->text(), QStringLiteral("Tranferência realizada com sucesso"));
    }

    // On the server (line ends aside, as ASCII mode may change them), in
    // Enviados unchanged, and the title marked as sent in remittance 7.
    QCOMPARE(server.remoteFiles(), QStringList { fileName });
    QByteArray expectedRemote = local;
    // The server copy is compared with CRLF turned into LF.
    expectedRemote.replace("\r\n", "\n");
    QCOMPARE(server.remoteFile(fileName), expectedRemote);
    QVERIFY(QDir(PendentesFolder()).entryList(QDir::Files).isEmpty());
    QFile sent(EnviadosFolder() + fileName);
    QVERIFY(sent.open(QIODevice::ReadOnly));
    // The copy in Enviados is byte for byte the file that was generated.
    QCOMPARE(sent.readAll(), local);
    // The day is the workstation's, which may differ from the server's.
    QCOMPARE(m_db.scalar(QStringLiteral("select \"STATUS\" || '/' || \"REMESSA\" || '/' || "
                                        "(cast(\"DATA_REMESSA\" as date) = :today) from varnel.titulo"),
                     { { QStringLiteral("today"), QDate::currentDate() } })
                 .toString(),
        QStringLiteral("E/7/true"));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"

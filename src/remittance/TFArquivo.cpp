#include "remittance/TFArquivo.h"

#include "common/ProgramFolder.h"
#include "remittance/FtpSender.h"
#include "remittance/PendingFiles.h"
#include "remittance/RemittanceRecords.h"
#include "ui/MessageBox.h"
#include "ui_TFArquivo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

namespace {

const QChar kCarriageReturn = QLatin1Char('\r');

} // namespace

TFArquivo::TFArquivo(TDTM& dtm, QWidget* parent)
    : QDialog(parent)
    , m_dtm(dtm)
    , m_ui(std::make_unique<Ui::TFArquivo>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Enviar Arquivos"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // StatusBar1: two panels; the transfer writes into the second one.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(m_statusBar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(50);
        m_statusBar->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
    m_panels[0]->setFixedWidth(50);
    m_ui->mainLayout->addWidget(m_statusBar);

    m_ui->pnsincronia->hide();
    m_ui->Gauge1->setValue(0);
    setFixedSize(370, 113);

    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TFArquivo::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TFArquivo::BitBtn2Click);
}

TFArquivo::~TFArquivo() = default;

void TFArquivo::BitBtn1Click()
{
    EnviarArquivos();
}

void TFArquivo::BitBtn2Click()
{
    close();
}

void TFArquivo::reject()
{
    if (!m_sending)
        QDialog::reject();
}

void TFArquivo::closeEvent(QCloseEvent* event)
{
    if (m_sending)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFArquivo::setSending(bool sending)
{
    m_sending = sending;
    m_ui->BitBtn1->setEnabled(!sending);
    m_ui->BitBtn2->setEnabled(!sending);
}

void TFArquivo::setStatusText(const QString& text)
{
    m_panels[1]->setText(text);
    m_statusBar->repaint();
}

void TFArquivo::showProgress(qint64 sent, qint64 total)
{
    if (m_fileCount <= 0)
        return;
    // The bytes of the current file move the gauge, but the file counts as
    // done only once the server has confirmed it (showFinished): the last
    // bytes handed over are not yet a stored file.
    const double current = total > 0 ? qMin(double(sent) / double(total), 0.99) : 0.0;
    m_ui->Gauge1->setValue(int(100.0 * (m_doneCount + current) / m_fileCount));
}

void TFArquivo::countDone()
{
    ++m_doneCount;
    m_ui->Gauge1->setValue(100 * m_doneCount / m_fileCount);
    showCount();
}

void TFArquivo::showCount()
{
    // Files the server has confirmed, not files begun.
    m_ui->Gauge1->setFormat(QStringLiteral("%1 de %2 enviados").arg(m_doneCount).arg(m_fileCount));
}

namespace {

// A failure in the user's words where the sender has them, the client's or
// the server's own text then following as the box's detail.
QString said(const FtpFileOutcome& outcome)
{
    return outcome.explanation.isEmpty() ? outcome.error : outcome.explanation;
}

QString detail(const FtpFileOutcome& outcome)
{
    return outcome.explanation.isEmpty() ? QString() : outcome.error;
}

} // namespace

void TFArquivo::showFinished(const FtpFileOutcome& outcome)
{
    using Kind = FtpFileOutcome::Kind;
    // The status line tells what became of this file: the success text only
    // for a file the server has; after a failure's box, what failed.
    switch (outcome.kind) {
    case Kind::Sent:
        setStatusText(QStringLiteral("Tranferência realizada com sucesso"));
        countDone();
        break;
    case Kind::ConnectionFailed:
        MessageBox::information(
            this, QStringLiteral("Ocorreu um erro na Conexão FTP!") + kCarriageReturn + said(outcome), detail(outcome));
        setStatusText(QStringLiteral("Envio interrompido: falha na conexão FTP"));
        break;
    case Kind::FolderFailed:
        MessageBox::error(this, said(outcome), detail(outcome));
        setStatusText(QStringLiteral("Envio interrompido: pasta remota inacessível"));
        break;
    case Kind::UploadFailed:
        MessageBox::information(this,
            QStringLiteral("Ocorreu um erro! no Envio do arquivo ") + outcome.path + kCarriageReturn + said(outcome),
            detail(outcome));
        setStatusText(QStringLiteral("Arquivo não enviado: ") + outcome.name);
        break;
    case Kind::AlreadySent:
        MessageBox::information(this,
            QStringLiteral("O arquivo %1 não foi enviado: já existe um arquivo com este nome "
                           "na pasta Enviados. Ele continua em Pendentes.")
                .arg(outcome.path));
        setStatusText(QStringLiteral("Arquivo não enviado: ") + outcome.name);
        break;
    case Kind::AlreadyStored:
        countDone();
        MessageBox::information(this,
            QStringLiteral("O arquivo %1 já estava no servidor (remessa confirmada em %2): foi movido para a pasta "
                           "Enviados sem ser enviado de novo.")
                .arg(outcome.path, QLocale().toString(outcome.storedAt, QLocale::ShortFormat)));
        setStatusText(QStringLiteral("Arquivo já estava no servidor: ") + outcome.name);
        break;
    case Kind::NotRegular:
        MessageBox::information(this,
            QStringLiteral("O item %1 de Pendentes não foi enviado: só arquivos comuns são enviados.").arg(outcome.name)
                + kCarriageReturn + outcome.error);
        setStatusText(QStringLiteral("Item ignorado: ") + outcome.name);
        break;
    case Kind::NotMovable:
    case Kind::RecordUnknown:
        MessageBox::information(this, outcome.error);
        setStatusText(QStringLiteral("Envio interrompido: nada foi enviado"));
        break;
    case Kind::NotMoved:
        // The server has it; only the local move failed.
        countDone();
        MessageBox::information(this,
            QStringLiteral("O arquivo %1 foi enviado, mas não pôde ser movido para a pasta "
                           "Enviados; ele continua em Pendentes.")
                    .arg(outcome.path)
                + kCarriageReturn + outcome.error);
        setStatusText(QStringLiteral("Arquivo enviado, mas mantido em Pendentes: ") + outcome.name);
        break;
    }
}

void TFArquivo::EnviarArquivos()
{
    setSending(true);
    m_ui->pnsincronia->setText(QStringLiteral("Enviando Arquivos"));
    m_ui->pnsincronia->show();
    // Nothing of an earlier sending stays on show.
    setStatusText(QString());
    m_ui->Gauge1->setFormat(QStringLiteral("%p%"));
    m_ui->Gauge1->setValue(0);
    m_doneCount = 0;
    QCoreApplication::processEvents();

    QElapsedTimer sinceRedraw;
    sinceRedraw.start();
    FtpSender::Callbacks callbacks;
    callbacks.fileStarted = [&](int index, int count, const QString&) {
        Q_UNUSED(index)
        m_fileCount = count;
        showCount();
        showProgress(0, 0);
        QCoreApplication::processEvents();
    };
    callbacks.storing = [&](const QString& name) { setStatusText(QStringLiteral("Transferindo Arquivo ") + name); };
    callbacks.progress = [&](qint64 sent, qint64 total) {
        showProgress(sent, total);
        // Let the gauge move, a few times a second at most.
        if (sinceRedraw.elapsed() >= 100) {
            QCoreApplication::processEvents();
            sinceRedraw.restart();
        }
    };
    callbacks.fileFinished = [&](const FtpFileOutcome& outcome) { showFinished(outcome); };

    RemittanceRecords records(m_dtm);
    FtpSender sender;
    sender.setRecords(&records);
    const FtpSender::Report report = sender.sendPending(callbacks);
    if (report.unsettled)
        MessageBox::information(
            this, PendingFiles::UnsettledWarning() + kCarriageReturn + report.unsettled->fullText());
    if (report.error) {
        // The sender's own refusals (settings, the netrc file) say in
        // Portuguese what to mend: their detail stays in the message.
        MessageBox::information(this, report.error->fullText());
        setStatusText(QStringLiteral("Nenhum arquivo enviado"));
    }
    // What the server has of what was pending.
    if (m_fileCount > 0)
        showCount();

    // However the sending ended, the busy panel goes away.
    m_ui->pnsincronia->hide();
    m_fileCount = 0;
    setSending(false);
}

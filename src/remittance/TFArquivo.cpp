#include "remittance/TFArquivo.h"

#include "common/ProgramFolder.h"
#include "remittance/FtpSender.h"
#include "remittance/PendingFiles.h"
#include "ui/MessageBox.h"
#include "ui_TFArquivo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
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
    const double current = total > 0 ? double(sent) / double(total) : 0.0;
    m_ui->Gauge1->setValue(int(100.0 * (m_fileIndex + current) / m_fileCount));
}

void TFArquivo::showFinished(const FtpFileOutcome& outcome)
{
    using Kind = FtpFileOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Sent:
        setStatusText(QStringLiteral("Tranferência realizada com sucesso"));
        m_ui->Gauge1->setValue(100 * (m_fileIndex + 1) / m_fileCount);
        break;
    case Kind::ConnectionFailed:
        MessageBox::information(
            this, QStringLiteral("Ocorreu um erro na Conexão FTP!") + kCarriageReturn + outcome.error);
        break;
    case Kind::FolderFailed:
        MessageBox::error(this, outcome.error);
        break;
    case Kind::UploadFailed:
        MessageBox::information(this,
            QStringLiteral("Ocorreu um erro! no Envio do arquivo ") + outcome.path + kCarriageReturn + outcome.error);
        break;
    case Kind::AlreadySent:
        MessageBox::information(this,
            QStringLiteral("O arquivo %1 não foi enviado: já existe um arquivo com este nome "
                           "na pasta Enviados. Ele continua em Pendentes.")
                .arg(outcome.path));
        break;
    case Kind::NotMoved:
        MessageBox::information(this,
            QStringLiteral("O arquivo %1 foi enviado, mas não pôde ser movido para a pasta "
                           "Enviados; ele continua em Pendentes.")
                    .arg(outcome.path)
                + kCarriageReturn + outcome.error);
        break;
    }
}

void TFArquivo::EnviarArquivos()
{
    if (auto settled = PendingFiles::SettleInterrupted(m_dtm); !settled)
        MessageBox::information(this, PendingFiles::UnsettledWarning() + kCarriageReturn + settled.error().fullText());
    setSending(true);
    m_ui->pnsincronia->setText(QStringLiteral("Enviando Arquivos"));
    m_ui->pnsincronia->show();
    m_ui->Gauge1->setFormat(QStringLiteral("%p%"));
    m_ui->Gauge1->setValue(0);
    QCoreApplication::processEvents();

    QElapsedTimer sinceRedraw;
    sinceRedraw.start();
    FtpSender::Callbacks callbacks;
    callbacks.fileStarted = [&](int index, int count, const QString&) {
        m_fileIndex = index;
        m_fileCount = count;
        m_ui->Gauge1->setFormat(QStringLiteral("%1 de %2").arg(index + 1).arg(count));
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

    const FtpSender::Report report = FtpSender().sendPending(callbacks);
    if (report.error)
        MessageBox::information(this, report.error->fullText());

    // However the sending ended, the busy panel goes away.
    m_ui->pnsincronia->hide();
    m_fileCount = 0;
    setSending(false);
}

#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class TDTM;
class QStatusBar;
struct FtpFileOutcome;

namespace Ui {
class TFArquivo;
}

// "Enviar Arquivos": sends every file of Pendentes to the factoring
// company's FTP server, one connection per file, and moves each sent file to
// Enviados. Shown modally; the sending itself is FtpSender's.
class TFArquivo : public QDialog {
    Q_OBJECT
public:
    // The database settles what interrupted generations left in Pendentes
    // before each sending.
    explicit TFArquivo(TDTM& dtm, QWidget* parent = nullptr);
    ~TFArquivo() override;

    bool isSending() const { return m_sending; }

public slots:
    // Closing is refused while a sending runs (it would leave the loop's window behind).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void EnviarArquivos();

    void setStatusText(const QString& text);
    void showFinished(const FtpFileOutcome& outcome);
    void showProgress(qint64 sent, qint64 total);
    // One more file that the server has confirmed.
    void countDone();
    void showCount();
    void setSending(bool sending);

    TDTM& m_dtm;
    std::unique_ptr<Ui::TFArquivo> m_ui;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_panels[2] = {};
    bool m_sending = false;
    int m_fileCount = 0;
    int m_doneCount = 0; // files of this sending that the server has
};

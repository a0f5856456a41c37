#pragma once

#include <QDialog>
#include <memory>
#include <vector>

class QKeyEvent;
class QLineEdit;
class TDTM;

namespace Ui {
class TFConfiguracao;
}

// The company parameters screen: the customer company's own data and the
// factoring company's name and CNPJ, edited straight in the shared record
// `qyParametros` of the data module, and the workstation's logo picture,
// whose path lives in Varnel.ini. Opened modally, one instance per opening.
class TFConfiguracao : public QDialog {
    Q_OBJECT
public:
    // The filter of the picture dialog, in the older pair form that
    // FileDialog turns into Qt's.
    static QString pictureFilter();

    explicit TFConfiguracao(TDTM& dtm, QWidget* parent = nullptr);
    ~TFConfiguracao() override;

    // Every way out other than "Salvar" (Cancelar, Esc, the title-bar
    // button) drops what was typed, so that no screen, report or remittance
    // reads a half-edited company record.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BoundEdit {
        QLineEdit* edit;
        QString column;
    };

    void FormShow();
    bool FormKeyPress(QKeyEvent* event);
    bool DBEdit2KeyPress(QKeyEvent* event);
    void DBEdit2Exit();
    void DBEdit4Exit();
    void BtnIncImgClick();
    void BtnExcImgClick();
    void BitBtn1Click();
    void BitBtn2Click();

    // Loads the logo named in Varnel.ini; the frame's caption shows while
    // there is no picture.
    void MostrarLogo();
    // Fills the controls from the record, and lets them be typed in only
    // while the record is being edited.
    void MostrarRegistro();
    void GravarCampo(const QString& column, const QString& text);
    bool editando() const;

    TDTM& m_dtm;
    std::unique_ptr<Ui::TFConfiguracao> m_ui;
    std::vector<BoundEdit> m_bound;
    bool m_loading = false;
};

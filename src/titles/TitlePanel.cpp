#include "titles/TitlePanel.h"

#include "common/BrazilianFormat.h"
#include "ui/NameCombo.h"
#include "ui_TFCadTitulo.h"

#include <QButtonGroup>
#include <QLocale>
#include <algorithm>

namespace {

// The date field's text for the save's checks: the empty date picture when
// nothing is typed, else the typed text with blanks for untyped places.
QString dateEntry(const QLineEdit* edit)
{
    const QString shown = edit->displayText();
    if (std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); }))
        return EmptyDatePicture;
    return QString(shown).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

TitlePanel::TitlePanel(Ui::TFCadTitulo& ui, QWidget* window, std::function<bool()> entering)
    : QObject(window)
    , m_ui(ui)
    , m_window(window)
    , m_entering(std::move(entering))
{
    auto* kinds = new QButtonGroup(window);
    kinds->addButton(m_ui.rgTipoItem0, int(TitleKind::Promissoria));
    kinds->addButton(m_ui.rgTipoItem1, int(TitleKind::Cheque));
    kinds->addButton(m_ui.rgTipoItem2, int(TitleKind::Duplicata));
    connect(kinds, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            rgTipoChange(TitleKind(id));
    });

    m_ui.edtValor->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // An amount changes only by typing: the wheel and the arrow keys, which
    // would step it while the user scrolls or moves on, step by nothing.
    m_ui.edtValor->setSingleStep(0);
    m_ui.edtValor->setGroupSeparatorShown(true);
    NameCombo::setUp(m_ui.EdtSacado);
    connect(m_ui.EdtSacado, &QComboBox::activated, this, &TitlePanel::EdtSacadoChange);
}

void TitlePanel::setPayers(ActivePayers payers)
{
    m_payers = std::move(payers);
    m_ui.EdtSacado->clear();
    for (const SacadoAtivo& p : m_payers.rows())
        m_ui.EdtSacado->addItem(p.nomeSacado);
}

int TitlePanel::chosenPayerCode() const
{
    const int chosen = m_ui.EdtSacado->currentIndex();
    return chosen >= 0 ? m_payers.at(chosen).codSacado : 0;
}

void TitlePanel::showPayerOf(const QString& cpfCnpj)
{
    m_ui.EdtSacado->setCurrentIndex(cpfCnpj.isEmpty() ? -1 : m_payers.indexOf(cpfCnpj));
}

void TitlePanel::EdtSacadoChange(int index)
{
    if (index < 0 || index >= m_payers.size())
        return;
    m_ui.edtCodSacado->setText(m_payers.at(index).cpfCnpj);
}

std::optional<TitleKind> TitlePanel::kind() const
{
    const QAbstractButton* checked = m_ui.rgTipoItem0->group()->checkedButton();
    if (!checked)
        return std::nullopt;
    return TitleKind(m_ui.rgTipoItem0->group()->id(const_cast<QAbstractButton*>(checked)));
}

void TitlePanel::setKind(std::optional<TitleKind> kind)
{
    if (kind == this->kind()) {
        // The same kind as the title shown before: the groups may have been
        // hidden since (a re-read of the list, a move in the grid), and the
        // panel always shows the group of the current title's kind.
        if (kind)
            rgTipoChange(*kind);
        return;
    }
    QButtonGroup* group = m_ui.rgTipoItem0->group();
    if (!kind) {
        group->setExclusive(false);
        group->checkedButton()->setChecked(false);
        group->setExclusive(true);
        return;
    }
    group->button(int(*kind))->setChecked(true); // runs rgTipoChange
}

void TitlePanel::rgTipoChange(TitleKind kind)
{
    const bool editing = m_entering();
    switch (kind) {
    case TitleKind::Promissoria:
        hideKindGroups();
        m_ui.edtTitulo->setEnabled(true);
        break;
    case TitleKind::Cheque:
        m_ui.gbDuplicata->hide();
        m_ui.gbDuplicata->setEnabled(false);
        m_ui.gbCheque->show();
        if (editing)
            m_ui.gbCheque->setEnabled(true);
        m_ui.edtTitulo->setEnabled(false);
        break;
    case TitleKind::Duplicata:
        m_ui.gbDuplicata->show();
        if (editing)
            m_ui.gbDuplicata->setEnabled(true);
        m_ui.gbCheque->hide();
        m_ui.gbCheque->setEnabled(false);
        m_ui.edtTitulo->setEnabled(true);
        break;
    }
}

void TitlePanel::showRecord(const Titulo& t)
{
    m_ui.edtCodSacado->setText(t.cpfCnpj);
    showPayerOf(t.cpfCnpj);
    setKind(TitleKindFromCode(t.tipoTitulo));
    m_ui.edtDataEntrada->setText(t.dataEntrada.isValid() ? FormatDate(t.dataEntrada) : QString());
    m_ui.edtTitulo->setText(t.numTitulo);
    m_ui.edtVencimento->setText(t.vencimento.isValid() ? FormatDate(t.vencimento) : QString());
    m_ui.edtValor->setValue(t.valorTitulo.value_or(0));
    m_ui.edtNota->setText(t.notaFiscal);
    // An imported title shows the access key of its note, which only the
    // import writes; a title typed here has none.
    m_ui.edtChaveNFe->setText(t.chaveNfe);
    m_ui.lblChaveNFe->setVisible(!t.chaveNfe.isEmpty());
    m_ui.edtChaveNFe->setVisible(!t.chaveNfe.isEmpty());
    m_ui.edtComp->setText(t.comp);
    m_ui.edtBanco->setText(t.banco);
    m_ui.edtAgencia->setText(t.agencia);
    m_ui.edtConta->setText(t.conta);
    m_ui.edtCheque->setText(t.cheque);
    m_ui.edtC3->setText(t.c3);
}

TitleEntry TitlePanel::entry() const
{
    TitleEntry e;
    e.payerKey = m_ui.edtCodSacado->text();
    e.kind = kind();
    e.numTitulo = m_ui.edtTitulo->text();
    e.dataEntrada = dateEntry(m_ui.edtDataEntrada);
    e.vencimento = dateEntry(m_ui.edtVencimento);
    e.valor = m_ui.edtValor->value();
    e.comp = m_ui.edtComp->text();
    e.banco = m_ui.edtBanco->text();
    e.agencia = m_ui.edtAgencia->text();
    e.conta = m_ui.edtConta->text();
    e.cheque = m_ui.edtCheque->text();
    e.c3 = m_ui.edtC3->text();
    e.notaFiscal = m_ui.edtNota->text();
    return e;
}

Titulo TitlePanel::record(const Titulo& base) const
{
    Titulo t = base;
    t.cpfCnpj = m_ui.edtCodSacado->text();
    t.tipoTitulo = kind() ? TitleKindCode(*kind()) : QString();
    t.dataEntrada = ParseEntryDate(dateEntry(m_ui.edtDataEntrada));
    t.numTitulo = m_ui.edtTitulo->text();
    t.vencimento = ParseEntryDate(dateEntry(m_ui.edtVencimento));
    t.valorTitulo = m_ui.edtValor->value();
    t.notaFiscal = m_ui.edtNota->text();
    t.comp = m_ui.edtComp->text();
    t.banco = m_ui.edtBanco->text();
    t.agencia = m_ui.edtAgencia->text();
    t.conta = m_ui.edtConta->text();
    t.cheque = m_ui.edtCheque->text();
    t.c3 = m_ui.edtC3->text();
    return t;
}

void TitlePanel::openNew(const Titulo& record)
{
    showRecord(record);
    m_ui.rgTipo->setEnabled(true);
    setKind(TitleKind::Duplicata);
    m_ui.gbSacado->setEnabled(true);
    m_ui.gbDuplicata->show();
    m_ui.gbDuplicata->setEnabled(true);
    m_ui.gbCheque->hide();
    m_ui.gbCheque->setEnabled(false);
    m_ui.edtTitulo->setEnabled(true);
    m_ui.gbTitulo->setEnabled(true);
    m_ui.edtDataEntrada->setText(FormatDate(QDate::currentDate()));
    m_ui.edtCodSacado->setFocus();
}

void TitlePanel::openForEdit()
{
    m_ui.gbSacado->setEnabled(true);
    m_ui.gbCheque->setEnabled(true);
    m_ui.gbDuplicata->setEnabled(true);
    m_ui.gbTitulo->setEnabled(true);
    m_ui.rgTipo->setEnabled(true);
    m_ui.edtCodSacado->setFocus();
}

void TitlePanel::hideKindGroups()
{
    m_ui.gbDuplicata->hide();
    m_ui.gbDuplicata->setEnabled(false);
    m_ui.gbCheque->hide();
    m_ui.gbCheque->setEnabled(false);
}

void TitlePanel::disableEntryGroups()
{
    m_ui.gbTitulo->setEnabled(false);
    m_ui.gbSacado->setEnabled(false);
    m_ui.rgTipo->setEnabled(false);
}

// Back in browsing the current title's own group stays in view, read-only:
// a cheque's data or a duplicata's invoice is shown, and an edit started next
// finds the group there to enable.
void TitlePanel::showKindGroup()
{
    if (kind() == TitleKind::Cheque)
        m_ui.gbCheque->show();
    else if (kind() == TitleKind::Duplicata)
        m_ui.gbDuplicata->show();
}

void TitlePanel::disableKindGroups()
{
    m_ui.gbDuplicata->setEnabled(false);
    m_ui.gbCheque->setEnabled(false);
}

void TitlePanel::focusControl(const QString& objectName)
{
    QWidget* focus
        = objectName == QLatin1String("rgTipo") ? m_ui.rgTipoItem0 : m_window->findChild<QWidget*>(objectName);
    if (focus)
        focus->setFocus();
}

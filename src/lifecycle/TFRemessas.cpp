/*
 * Drives the remittance history window through three table models fed by LifecycleService, chained
 * so that choosing a remittance reads its titles and choosing a title reads its history. Pesquisar
 * reads the remittances for the current filter widgets and makes the first one current, which
 * flows through remessaChanged, readTitles and tituloChanged. Marcar turns the ticked titles (or
 * else the current one) and the event fields into one mark call. ImportarRetorno runs ReturnImport
 * once per chosen file, asking before applying a file only in part. When a read fails, the grids
 * that depend on it are emptied before the error shows, so no grid keeps rows that belong to
 * another selection.
 */
#include "lifecycle/TFRemessas.h"

#include "common/BrazilianFormat.h"
#include "common/TitleKind.h"
#include "lifecycle/ReturnImport.h"
#include "payers/PayerStore.h"
#include "remittance/RemittanceService.h"
#include "ui/FileDialog.h"
#include "ui/GridColumns.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui/RowTableModel.h"
#include "ui_TFRemessas.h"

#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QSignalBlocker>

class RemessaModel : public RowTableModel<RemessaResumo> {
public:
    using RowTableModel::RowTableModel;
};

class EventoModel : public RowTableModel<EventoTitulo> {
public:
    using RowTableModel::RowTableModel;
};

// The titles of a remittance, each with a tick for marking several at once.
class TituloEnviadoModel : public RowTableModel<TituloEnviado> {
public:
    using RowTableModel::RowTableModel;

    // Resets every tick to false whenever the rows are replaced, so a tick never carries over to a
    // different title at the same row. The tick vector always has one entry per row.
    void setRows(QVector<TituloEnviado> rows)
    {
        m_ticked = QVector<bool>(rows.size(), false);
        RowTableModel::setRows(std::move(rows));
    }
    // value() gives false for a row outside the vector.
    bool ticked(int row) const { return m_ticked.value(row); }

    // Column 0 holds only the check box: it answers CheckStateRole from the ticks and gives
    // nothing for every other role, including display text. All other columns come from the column
    // table.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && index.column() == 0) {
            if (role == Qt::CheckStateRole)
                return m_ticked.value(index.row()) ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        return RowTableModel::data(index, role);
    }
    // Only the check state of column 0 is editable. The state is kept in m_ticked, not in the row
    // data, and dataChanged repaints just that cell.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
            return false;
        m_ticked[index.row()] = value.toInt() == Qt::Checked;
        emit dataChanged(index, index);
        return true;
    }
    // Adding the checkable flag to column 0 alone is what lets the view draw and toggle the box
    // there.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = RowTableModel::flags(index);
        if (index.isValid() && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

private:
    QVector<bool> m_ticked;
};

namespace {

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Absent amounts and invalid dates become an empty cell rather than a zero or a placeholder date.
QVariant amount(const std::optional<qint64>& cents)
{
    return cents ? QVariant(FormatCents(*cents)) : QVariant();
}

QVariant day(const QDate& d)
{
    return d.isValid() ? QVariant(FormatDate(d)) : QVariant();
}

QVector<RemessaModel::Column> remessaColumns()
{
    using R = RemessaResumo;
    // In "Data e hora", a remittance with a generation timestamp shows it; otherwise the cell
    // falls back to the sent day alone, or stays empty when that is invalid too.
    return {
        { QStringLiteral("Remessa"), [](const R& r) { return QVariant(r.remessa); }, kRight },
        { QStringLiteral("Data e hora"),
            [](const R& r) { return r.geradaEm.isValid() ? QVariant(FormatDateTime(r.geradaEm)) : day(r.enviadaEm); } },
        { QStringLiteral("Estação"), [](const R& r) { return QVariant(r.estacao); } },
        { QStringLiteral("Títulos"), [](const R& r) { return QVariant(r.qtdeTitulos); }, kRight },
        { QStringLiteral("Total"), [](const R& r) { return QVariant(FormatAmount(r.valorTotal)); }, kRight },
        { QStringLiteral("Confirmada pelo servidor"),
            [](const R& r) {
                // Stays empty until the server has confirmed storing the remittance.
                return r.armazenadaEm.isValid() ? QVariant(FormatDateTime(r.armazenadaEm)) : QVariant();
            } },
    };
}

QVector<TituloEnviadoModel::Column> tituloColumns()
{
    using T = TituloEnviado;
    // The "Marcar" lambda gives nothing because TituloEnviadoModel::data answers column 0 itself,
    // with the tick.
    return {
        { QStringLiteral("Marcar"), [](const T&) { return QVariant(); } },
        { QStringLiteral("Número Título"), [](const T& t) { return QVariant(t.numTitulo); } },
        { QStringLiteral("Tipo"), [](const T& t) { return QVariant(TitleKindWords(t.tipoTitulo)); } },
        { QStringLiteral("Sacado"), [](const T& t) { return QVariant(t.sacado); } },
        { QStringLiteral("Nota Fiscal"), [](const T& t) { return QVariant(t.notaFiscal); } },
        { QStringLiteral("Vencimento"), [](const T& t) { return day(t.vencimento); } },
        { QStringLiteral("Valor"),
            [](const T& t) { return t.valorTitulo ? QVariant(FormatAmount(*t.valorTitulo)) : QVariant(); }, kRight },
        { QStringLiteral("Situação"), [](const T& t) { return QVariant(SituacaoName(t.situacao)); } },
        { QStringLiteral("Data"), [](const T& t) { return day(t.dataSituacao); } },
        { QStringLiteral("Valor da situação"), [](const T& t) { return amount(t.valorSituacao); }, kRight },
        { QStringLiteral("Motivo"), [](const T& t) { return QVariant(t.motivo); } },
    };
}

QVector<EventoModel::Column> eventoColumns()
{
    using E = EventoTitulo;
    // The "Origem" cell is empty for an event with no recorded origin.
    return {
        { QStringLiteral("Remessa"), [](const E& e) { return QVariant(e.remessa); }, kRight },
        { QStringLiteral("Situação"), [](const E& e) { return QVariant(SituacaoName(e.situacao)); } },
        { QStringLiteral("Data"), [](const E& e) { return day(e.data); } },
        { QStringLiteral("Valor"), [](const E& e) { return amount(e.valor); }, kRight },
        { QStringLiteral("Motivo"), [](const E& e) { return QVariant(e.motivo); } },
        { QStringLiteral("Observação"), [](const E& e) { return QVariant(e.observacao); } },
        { QStringLiteral("Origem"),
            [](const E& e) { return e.origem ? QVariant(OriginName(*e.origem)) : QVariant(); } },
        { QStringLiteral("Usuário"), [](const E& e) { return QVariant(e.usuario); } },
        { QStringLiteral("Estação"), [](const E& e) { return QVariant(e.estacao); } },
        { QStringLiteral("Registrado em"),
            [](const E& e) {
                return e.registradoEm.isValid() ? QVariant(FormatDateTime(e.registradoEm)) : QVariant();
            } },
    };
}

// A row out of range, including any row of an empty model, clears both the current index and the
// selection. Otherwise the whole row becomes current and selected, and currentRowChanged fires
// only if the current row actually moves.
void chooseRow(QTableView* grid, int row)
{
    if (row < 0 || row >= grid->model()->rowCount()) {
        grid->selectionModel()->clearCurrentIndex();
        grid->selectionModel()->clearSelection();
        return;
    }
    grid->selectionModel()->setCurrentIndex(
        grid->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

TFRemessas::TFRemessas(TDTM& dtm, QWidget* parent)
    : QWidget(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint)
    , m_dtm(dtm)
    , m_service(dtm)
    , m_ui(std::make_unique<Ui::TFRemessas>())
{
    m_ui->setupUi(this);
    // Closing the window frees it, so no caller may keep its pointer after close.
    setAttribute(Qt::WA_DeleteOnClose);

    // The validator keeps the remittance number within 1 to 999999999, so toInt in filter() cannot
    // overflow. An empty field reaches the filter as 0.
    m_ui->edtRemessa->setValidator(new QIntValidator(1, 999999999, m_ui->edtRemessa));
    m_ui->btnPesquisar->setIcon(ThemeIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    m_ui->edtDataEvento->setDate(QDate::currentDate());
    // The "(todas)" entry has no data, so SituacaoFromCode receives an empty string and the filter
    // gets no situation. Each of the other entries stores its situation's code.
    m_ui->cbSituacao->addItem(QStringLiteral("(todas)"));
    for (Situacao s : AllSituacoes())
        m_ui->cbSituacao->addItem(SituacaoName(s), SituacaoCode(s));

    m_remessas = new RemessaModel(remessaColumns(), this);
    m_titulos = new TituloEnviadoModel(tituloColumns(), this);
    m_historico = new EventoModel(eventoColumns(), this);
    m_ui->grdRemessas->setModel(m_remessas);
    m_ui->grdTitulos->setModel(m_titulos);
    m_ui->grdHistorico->setModel(m_historico);
    // The remittance list grows by one row a remittance, its cells all of a
    // kind: the columns are fitted to its newest rows, not to years of them.
    m_ui->grdRemessas->horizontalHeader()->setResizeContentsPrecision(100);
    for (QTableView* grid : { m_ui->grdRemessas, m_ui->grdTitulos, m_ui->grdHistorico }) {
        grid->verticalHeader()->hide();
        GridColumns::keepFitted(grid, {});
    }

    connect(m_ui->btnPesquisar, &QToolButton::clicked, this, &TFRemessas::Pesquisar);
    connect(m_ui->btnImportarRetorno, &QToolButton::clicked, this, &TFRemessas::ImportarRetorno);
    for (QLineEdit* edit : { m_ui->edtBusca, m_ui->edtRemessa })
        connect(edit, &QLineEdit::returnPressed, this, &TFRemessas::Pesquisar);
    connect(m_ui->grdRemessas->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &TFRemessas::remessaChanged);
    connect(
        m_ui->grdTitulos->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFRemessas::tituloChanged);
    // The pairs exist only while the constructor runs. Each lambda keeps its own copy of the
    // situation, not a reference into the array.
    const std::pair<QToolButton*, Situacao> marks[] = { { m_ui->btnAceito, Situacao::Aceito },
        { m_ui->btnRecusado, Situacao::Recusado }, { m_ui->btnLiquidado, Situacao::Liquidado },
        { m_ui->btnRecomprado, Situacao::Recomprado }, { m_ui->btnReabrir, Situacao::Reaberto } };
    for (const auto& [button, situacao] : marks)
        connect(button, &QToolButton::clicked, this, [this, s = situacao] { Marcar(s); });

    // Centres the window over the parent's top-level window, using the size setupUi gave it.
    if (parent) {
        const QRect over = parent->window()->frameGeometry();
        move(over.center() - rect().center());
    }
}

TFRemessas::~TFRemessas() = default;

void TFRemessas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first show only. Later shows, such as restoring from minimized, keep
    // the lists as they are.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFRemessas::FormShow()
{
    // If the payer list cannot be read, the error is shown and the first search is skipped, so the
    // grids stay empty.
    auto payers = PayerStore(m_dtm).choices();
    if (!payers) {
        MessageBox::error(this, payers.error().fullText());
        return;
    }
    {
        const QSignalBlocker block(m_ui->edtSacado);
        m_ui->edtSacado->clear();
        m_ui->edtSacado->addItem(QStringLiteral("(todos)"), 0);
        for (const PayerChoice& p : *payers)
            m_ui->edtSacado->addItem(p.NOME_SACADO, p.COD_SACADO);
    }
    Pesquisar();
}

// Reads every filter widget at the moment of the call. readTitles passes the same filter, so the
// titles of a remittance are filtered by it as well.
RemessaFilter TFRemessas::filter() const
{
    RemessaFilter f;
    f.de = m_ui->edtData1->date();
    f.ate = m_ui->edtData2->date();
    f.codSacado = m_ui->edtSacado->currentData().toInt();
    f.situacao = SituacaoFromCode(m_ui->cbSituacao->currentData().toString());
    f.remessa = m_ui->edtRemessa->text().toInt();
    f.busca = m_ui->edtBusca->text().trimmed();
    return f;
}

void TFRemessas::Pesquisar()
{
    auto rows = m_service.remittances(filter());
    if (!rows) {
        m_remessas->setRows({});
        m_titulos->setRows({});
        m_historico->setRows({});
        MessageBox::error(this, rows.error().fullText());
        return;
    }
    m_remessas->setRows(std::move(*rows));
    chooseRow(m_ui->grdRemessas, 0);
    // Called directly so the titles are read even when chooseRow leaves the current row where it
    // was and no currentRowChanged signal fires.
    remessaChanged();
}

// Returns 0 when no remittance row is current, and its callers treat 0 as nothing chosen.
int TFRemessas::currentRemessa() const
{
    const int row = m_ui->grdRemessas->currentIndex().row();
    return row >= 0 && row < m_remessas->rowCount() ? m_remessas->rowAt(row).remessa : 0;
}

void TFRemessas::remessaChanged()
{
    readTitles();
}

// keepTitle is a title code, not a row. After the read, the row holding that code becomes current;
// when the code is 0 or absent, row 0 does, and nothing does when the list is empty.
void TFRemessas::readTitles(int keepTitle)
{
    const int remessa = currentRemessa();
    if (remessa == 0) {
        m_titulos->setRows({});
        m_historico->setRows({});
        return;
    }
    auto rows = m_service.titles(remessa, filter());
    if (!rows) {
        m_titulos->setRows({});
        m_historico->setRows({});
        MessageBox::error(this, rows.error().fullText());
        return;
    }
    int chosen = 0;
    // If a code appeared twice, the last matching row would win. The loop does nothing when
    // keepTitle is 0.
    for (int i = 0; keepTitle > 0 && i < rows->size(); ++i) {
        if (rows->at(i).codTitulo == keepTitle)
            chosen = i;
    }
    m_titulos->setRows(std::move(*rows));
    chooseRow(m_ui->grdTitulos, chosen);
    tituloChanged();
}

void TFRemessas::tituloChanged()
{
    const int row = m_ui->grdTitulos->currentIndex().row();
    if (row < 0 || row >= m_titulos->rowCount()) {
        m_historico->setRows({});
        return;
    }
    auto rows = m_service.history(m_titulos->rowAt(row).codTitulo);
    if (!rows) {
        m_historico->setRows({});
        MessageBox::error(this, rows.error().fullText());
        return;
    }
    m_historico->setRows(std::move(*rows));
}

// Ticked titles take precedence: the current row is used only when nothing is ticked. Each title
// goes out with the version it was read with, which lets the service answer ChangedElsewhere for a
// row altered since.
void TFRemessas::Marcar(Situacao situacao)
{
    const int remessa = currentRemessa();
    QList<SeenTitle> titles;
    for (int i = 0; i < m_titulos->rowCount(); ++i) {
        if (m_titulos->ticked(i))
            titles.append(SeenTitle { m_titulos->rowAt(i).codTitulo, m_titulos->rowAt(i).versao });
    }
    const int current = m_ui->grdTitulos->currentIndex().row();
    if (titles.isEmpty() && current >= 0 && current < m_titulos->rowCount())
        titles.append(SeenTitle { m_titulos->rowAt(current).codTitulo, m_titulos->rowAt(current).versao });
    if (remessa == 0 || titles.isEmpty()) {
        MessageBox::information(this, QStringLiteral("Escolha ou marque os títulos."));
        return;
    }

    SituationEvent event;
    event.situacao = situacao;
    event.data = m_ui->edtDataEvento->date();
    event.motivo = m_ui->edtMotivo->text();
    event.observacao = m_ui->edtObservacao->text();
    // The amount field is read only for situations that carry an amount. An empty field leaves
    // valor unset rather than zero, and "1234,56" becomes 123456 cents.
    if (CarriesAmount(situacao) && !m_ui->edtValor->text().trimmed().isEmpty()) {
        event.valor = ParseAmount(m_ui->edtValor->text());
        if (!event.valor) {
            MessageBox::information(this, QStringLiteral("Valor inválido: use 1234,56."));
            m_ui->edtValor->setFocus();
            return;
        }
    }
    // The event fields are checked before any question is asked or the database is touched.
    if (auto wrong = LifecycleService::checkEvent(event)) {
        MessageBox::information(this, *wrong);
        return;
    }
    // The default answer is No, so pressing Enter does not reopen the titles.
    if (situacao == Situacao::Reaberto
        && !MessageBox::question(this, QStringLiteral("Reabrir"),
            QStringLiteral("Os títulos reabertos voltam a ficar em aberto e podem ir numa nova remessa. Reabrir?"),
            MessageBox::Answer::No))
        return;

    // The current title's code is taken before the mark, so that title can be chosen again once
    // the list is read anew.
    const int keep = current >= 0 && current < m_titulos->rowCount() ? m_titulos->rowAt(current).codTitulo : 0;
    auto marked = m_service.mark(remessa, titles, event);
    if (!marked) {
        const Error& e = marked.error();
        // Rule refusals, changes made elsewhere and lock time-outs are shown as information; every
        // other failure is shown as an error.
        if (e.is(ErrorKind::RefusedByRule) || e.is(ErrorKind::ChangedElsewhere) || e.is(ErrorKind::LockTimeout))
            MessageBox::information(this, e.fullText());
        else
            MessageBox::error(this, e.fullText());
        // A list that another station made old is read again now.
        if (marked.error().is(ErrorKind::ChangedElsewhere))
            readTitles(keep);
        return;
    }
    // The event fields are cleared only after a successful mark, so a failed mark keeps what the
    // user typed for another try.
    m_ui->edtMotivo->clear();
    m_ui->edtObservacao->clear();
    m_ui->edtValor->clear();
    readTitles(keep);
}

// Each file first goes through with partial false, which applies nothing when any line blocks.
// Only then is the user asked, and a yes runs a second pass with partial true that applies the
// rest.
void TFRemessas::ImportarRetorno()
{
    const QStringList files = FileDialog::getOpenFileNames(
        this, QStringLiteral("Importar Retorno"), QString(), QStringLiteral("Retorno (*.RET *.ret);;Todos (*)"));
    if (files.isEmpty())
        return;
    ReturnImport import(m_dtm);
    QStringList summary;
    for (const QString& path : files) {
        auto report = import.importFile(path, false);
        // The question is asked only for a report that applied nothing, is not a repeat and has
        // blocking lines. An error result skips the question and goes into the summary below.
        if (report && !report->applied && !report->alreadyImported && !report->blocking.isEmpty()) {
            const QString text
                = QStringLiteral("O arquivo %1 tem linhas que não correspondem a um título enviado:\n%2\n\n"
                                 "Aplicar o restante do arquivo?")
                      .arg(report->file, report->blocking.join(QLatin1Char('\n')));
            if (!MessageBox::question(this, QStringLiteral("Importar Retorno"), text, MessageBox::Answer::No)) {
                summary << QStringLiteral("%1: nada foi aplicado.").arg(report->file);
                continue;
            }
            report = import.importFile(path, true);
        }
        if (!report) {
            summary << report.error().fullText();
            continue;
        }
        if (report->alreadyImported) {
            summary << QStringLiteral("%1: este arquivo já foi importado; nada foi alterado.").arg(report->file);
            continue;
        }
        QString line = QStringLiteral("%1: %2 linha(s), %3 ocorrência(s) aplicada(s).")
                           .arg(report->file)
                           .arg(report->records)
                           .arg(report->events);
        for (const QString& n : report->notApplied)
            line += QStringLiteral("\nNão aplicada: ") + n;
        summary << line;
    }
    MessageBox::information(this, summary.join(QStringLiteral("\n\n")));
    // Searches again so that situations changed by the import show in the grids.
    Pesquisar();
}

/*
 * Reviews an NF-e import before anything is written, with a modal dialog whose grid shows the
 * run's lines and a totals label. ImportarArquivos drives the whole flow. It asks for files, has
 * InvoiceImportService read and review them, and shows this dialog. Only on acceptance does it
 * import and report the outcome. The dialog just accepts or rejects; writing is left to the static
 * method after exec returns.
 */
#include "invoices/TFImportarNFe.h"

#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "ui/FileDialog.h"
#include "ui/GridColumns.h"
#include "ui/MessageBox.h"
#include "ui/RowTableModel.h"
#include "ui_TFImportarNFe.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSet>

namespace {

// One column per shown field, in the order the grid lists them. Each lambda returns an empty
// QVariant for a missing date, value or document, so the cell shows blank instead of a formatted
// zero.
QVector<RowTableModel<ImportLine>::Column> gridColumns()
{
    using Column = RowTableModel<ImportLine>::Column;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // What happens to each line, and why, comes first: the user reads it
    // without scrolling sideways.
    return {
        Column { QStringLiteral("Situação"), [](const ImportLine& l) { return QVariant(ImportActionText(l)); } },
        Column { QStringLiteral("Arquivo"), [](const ImportLine& l) { return QVariant(l.file); } },
        Column { QStringLiteral("Nota"), [](const ImportLine& l) { return QVariant(l.nota); }, right },
        Column { QStringLiteral("Parcela"), [](const ImportLine& l) { return QVariant(l.parcela); } },
        Column { QStringLiteral("Vencimento"),
            [](const ImportLine& l) {
                return l.vencimento.isValid() ? QVariant(FormatDate(l.vencimento)) : QVariant();
            } },
        Column { QStringLiteral("Valor"),
            [](const ImportLine& l) { return l.valor ? QVariant(FormatAmount(*l.valor)) : QVariant(); }, right },
        Column { QStringLiteral("Sacado"), [](const ImportLine& l) { return QVariant(l.sacado); } },
        Column { QStringLiteral("CPF/CNPJ"),
            [](const ImportLine& l) {
                // Punctuation is stripped before formatting, so a document typed with or without
                // punctuation is formatted the same way.
                return l.cpfCnpj.isEmpty() ? QVariant() : QVariant(FormatDocument(StripPunctuation(l.cpfCnpj)));
            } },
    };
}

} // namespace

TFImportarNFe::TFImportarNFe(const ImportRun& run, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFImportarNFe>())
{
    m_ui->setupUi(this);
    // The model is parented to the dialog and is destroyed with it.
    m_model = new RowTableModel<ImportLine>(gridColumns(), this);
    m_model->setRows(run.lines());
    QTableView* grid = m_ui->grdDuplicatas;
    grid->setModel(m_model);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    // A file named by its access key, a large amount or a refusal's reason
    // is shown whole; the grid scrolls sideways when the lines are wider.
    GridColumns::keepFitted(
        grid, { { 0, 200 }, { 1, 150 }, { 2, 60 }, { 3, 55 }, { 4, 80 }, { 5, 90 }, { 6, 280 }, { 7, 130 } });

    const ImportTotals t = run.totals();
    QString totals = QStringLiteral("Arquivos: %1 (recusados: %2)    Títulos a incluir: %3    "
                                    "Valor total: R$ %4    Sacados novos: %5    Já importadas: %6")
                         .arg(t.files)
                         .arg(t.refusedFiles)
                         .arg(t.titles)
                         .arg(FormatAmount(t.amount))
                         .arg(t.newPayers)
                         .arg(t.alreadyImported);
    // The cancellation part is shown only when at least one of its three counts is nonzero.
    if (t.cancelledNotes + t.retired + t.sentCancelled > 0)
        totals += QStringLiteral("    Notas canceladas: %1    Títulos a excluir: %2    Já enviados: %3")
                      .arg(t.cancelledNotes)
                      .arg(t.retired)
                      .arg(t.sentCancelled);
    m_ui->lblTotais->setText(totals);
    // With nothing to include and nothing to retire, the only way out is cancelling.
    m_ui->btnImportar->setEnabled(t.titles > 0 || t.retired > 0);
    connect(m_ui->btnImportar, &QPushButton::clicked, this, &TFImportarNFe::ImportarClick);
    connect(m_ui->btnCancelar, &QPushButton::clicked, this, &TFImportarNFe::CancelarClick);
}

TFImportarNFe::~TFImportarNFe() = default;

void TFImportarNFe::ImportarClick()
{
    accept();
}

void TFImportarNFe::CancelarClick()
{
    reject();
}

// Returns false on every path that writes nothing: no files chosen, a read or review failure, or a
// rejected dialog.
bool TFImportarNFe::ImportarArquivos(TDTM& dtm, QWidget* parent)
{
    const QStringList files = FileDialog::getOpenFileNames(
        parent, QStringLiteral("Importar NF-e"), QString(), QStringLiteral("NF-e (*.xml);;Todos os arquivos (*)"));
    if (files.isEmpty())
        return false;
    InvoiceImportService service(dtm);
    auto run = service.read(files);
    // A read failure and a review failure reach the same error box through one Status.
    Status reviewed = run ? service.review(*run) : Status(run.error());
    if (!reviewed) {
        MessageBox::error(parent, QStringLiteral("Erro ao importar NF-e\r") + reviewed.error().fullText());
        return false;
    }
    // What the review showed as refused is known; what fails while writing
    // is told in the closing box.
    QSet<int> refusedBefore;
    // Refusals are recorded by position in run->notes. The comparison after import relies on that
    // list keeping its order and size.
    for (int i = 0; i < run->notes.size(); ++i) {
        if (run->notes.at(i).refused())
            refusedBefore.insert(i);
    }
    {
        // The dialog is scoped so it is destroyed before the import runs.
        TFImportarNFe review(*run, parent);
        if (review.exec() != QDialog::Accepted)
            return false;
    }
    service.import(*run);
    QStringList lines { QStringLiteral("Importação concluída.") };
    // Message lines are joined with '\r', as in the error box above.
    lines += ImportSummary(*run);
    for (int i = 0; i < run->notes.size(); ++i) {
        const ImportNote& n = run->notes.at(i);
        if (n.refused() && !refusedBefore.contains(i))
            lines << QFileInfo(n.path).fileName() + QStringLiteral(": ") + n.refusal;
    }
    MessageBox::information(parent, lines.join(QLatin1Char('\r')));
    // Shown after the summary, as a separate box, only when the run has a warning to give.
    if (const QStringList warning = SentCancelledWarning(*run); !warning.isEmpty())
        MessageBox::warning(parent, warning.join(QLatin1Char('\r')));
    return true;
}

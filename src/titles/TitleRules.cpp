/*
 * Checks a title's entry before a save, using only the panel's texts and returning the first
 * refusal with the objectName of the control to focus. The checks run in a fixed order: payer,
 * kind, number (not for a cheque), both dates typed, non-zero value, a cheque's six bank fields or
 * a duplicata's note, and only then whether each date is a whole valid date.
 */
#include "titles/TitleRules.h"

QDate ParseEntryDate(const QString& text)
{
    // Surrounding blanks are trimmed first; any text that does not match this format gives a null
    // QDate.
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

std::optional<SaveRefusal> CheckTitleEntry(const TitleEntry& e)
{
    const bool cheque = e.kind == TitleKind::Cheque;
    const bool duplicata = e.kind == TitleKind::Duplicata;
    // Focus names are objectNames; TitlePanel::focusControl maps "rgTipo" to its first button.
    auto refuse = [](const char16_t* message, const char* focus) {
        return SaveRefusal { QString::fromUtf16(message), QLatin1String(focus) };
    };
    if (e.payerKey.isEmpty())
        return refuse(u"Informe o Sacado!", "EdtSacado");
    if (!e.kind)
        return refuse(u"Informe o Tipo do Título!", "rgTipo");
    // A cheque needs no number, since the panel disables edtTitulo for cheques.
    if (e.numTitulo.isEmpty() && !cheque)
        return refuse(u"Informe o nùmero do Título!", "edtTitulo");
    if (e.dataEntrada == EmptyDatePicture)
        return refuse(u"Informe a Data de Entrada do Título!", "edtDataEntrada");
    if (e.vencimento == EmptyDatePicture)
        return refuse(u"Informe o Vencimento do Título!", "edtVencimento");
    if (e.valor == 0)
        return refuse(u"Informe o Valor do Título!", "edtValor");
    if (cheque) {
        if (e.comp.isEmpty())
            return refuse(u"Informe o COMP do Cheque!", "edtComp");
        if (e.banco.isEmpty())
            return refuse(u"Informe o Banco!", "edtBanco");
        if (e.agencia.isEmpty())
            return refuse(u"Informe a Agência!", "edtAgencia");
        if (e.conta.isEmpty())
            return refuse(u"Informe a Conta!", "edtConta");
        if (e.cheque.isEmpty())
            return refuse(u"Informe o Número do Cheque!", "edtCheque");
        if (e.c3.isEmpty())
            return refuse(u"Informe o C3 do Cheque!", "edtC3");
    }
    if (duplicata && e.notaFiscal.isEmpty())
        return refuse(u"Informe a Nota Fiscal!", "edtNota");
    // A date typed only in part, or one that does not exist, cannot be
    // stored: refuse it rather than save the title without it.
    if (!ParseEntryDate(e.dataEntrada).isValid())
        return refuse(u"Data de Entrada inválida!", "edtDataEntrada");
    if (!ParseEntryDate(e.vencimento).isValid())
        return refuse(u"Vencimento inválido!", "edtVencimento");
    return std::nullopt;
}

QString InactivePayerMessage()
{
    return QStringLiteral("O CPF ou CNPJ informado não é de um Sacado ativo!");
}

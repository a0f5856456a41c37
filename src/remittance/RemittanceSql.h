#pragma once

// The statements of a remittance, named so that the benchmark can hand the
// very same text to psql. Codes always travel as one integer-array
// parameter; no value is ever pasted into these texts.
namespace RemittanceSql {

// Raises the company's counter in the database itself, so that two
// workstations never take the same number; the row stays locked until the
// remittance commits or rolls back.
inline constexpr const char* RaiseCounter
    = "UPDATE varnel.parametros SET \"SEQUENCIAL_REMESSA\" = COALESCE(\"SEQUENCIAL_REMESSA\", 0) + 1\n"
      "RETURNING \"SEQUENCIAL_REMESSA\", \"CNPJ_EMPRESA\", \"NOME_EMPRESA\"";

// Marks the chosen titles that are still open; the codes returned are the
// ones marked.
inline constexpr const char* MarkTitles
    = "UPDATE varnel.titulo SET \"STATUS\" = 'E', \"REMESSA\" = :remessa, \"DATA_REMESSA\" = :data_remessa\n"
      "WHERE \"COD_TITULO\" = ANY(CAST(:codes AS integer[])) AND \"STATUS\" = 'A'\n"
      "RETURNING \"COD_TITULO\"";

// The export rows: each title with its payer's data. Dates come as text
// (day and time apart) so that no time zone can move them.
inline constexpr const char* ExportRows
    = "SELECT S.\"NOME_SACADO\", S.\"CPF_CNPJ\", S.\"ENDERECO\", S.\"BAIRRO\", S.\"CEP\", S.\"CIDADE\", S.\"ESTADO\",\n"
      "       S.\"FONE\", T.\"NUM_TITULO\", T.\"TIPO_TITULO\",\n"
      "       to_char(T.\"DATA_ENTRADA\", 'YYYY-MM-DD HH24MISS') AS \"DATA_ENTRADA\",\n"
      "       to_char(T.\"VENCIMENTO\", 'YYYY-MM-DD HH24MISS') AS \"VENCIMENTO\",\n"
      "       T.\"VALOR_TITULO\", T.\"NOTA_FISCAL\", T.\"COD_TITULO\", T.\"BANCO\", T.\"CHAVE_NFE\",\n"
      "       to_char(T.\"EMISSAO_NFE\", 'YYYY-MM-DD') AS \"EMISSAO_NFE\"\n"
      "FROM varnel.titulo T, varnel.sacado S\n"
      "WHERE T.\"COD_SACADO\" = S.\"COD_SACADO\"\n"
      "AND T.\"COD_TITULO\" = ANY(CAST(:codes AS integer[]))";

// The remittance record, in the generation's own transaction: its token
// names the hidden file, so that only a committed remittance's file is
// ever published; the number of titles and their total come from the
// titles themselves.
inline constexpr const char* InsertRecord
    = "INSERT INTO varnel.remessa (\"REMESSA\", \"TOKEN\", \"ESTACAO\", \"ARQUIVO\", \"QTDE_TITULOS\", "
      "\"VALOR_TOTAL\", \"LEIAUTE\", \"SEQUENCIAL_ARQUIVO\", \"TERMO\")\n"
      "SELECT :remessa, :token, :estacao, :arquivo, count(*), COALESCE(sum(\"VALOR_TITULO\"), 0), :leiaute,\n"
      "       CAST(:sequencial_arquivo AS integer), CAST(:termo AS varchar)\n"
      "FROM varnel.titulo WHERE \"COD_TITULO\" = ANY(CAST(:codes AS integer[]))";

// The next CNAB 444 file numbers, read while the generation holds the
// remittance counter so that no other generation takes them meanwhile: the
// file sequence (the largest plus one, never reused) and the file's number
// within its day (the largest of the day's names plus one). The day's names
// repeat every year, hence the window of a few days around it.
inline constexpr const char* NextCnabNumbers
    = "SELECT COALESCE((SELECT max(\"SEQUENCIAL_ARQUIVO\") FROM varnel.remessa), 0) + 1,\n"
      "       COALESCE((SELECT max(CAST(substr(\"ARQUIVO\", 7, 2) AS integer)) FROM varnel.remessa\n"
      "                 WHERE \"LEIAUTE\" = 'cnab444' AND \"ARQUIVO\" LIKE :prefix\n"
      "                   AND \"GERADA_EM\" > CAST(:dia AS date) - 2), 0) + 1";

} // namespace RemittanceSql

#pragma once

// The statements that fill the "Remessas" window, named so that the
// benchmark hands the very same text to psql. Filters are added as fixed
// fragments with named parameters; no value is ever pasted into these texts.
namespace LifecycleSql {

// Every remittance: its record, or what its titles tell when it was
// generated before the record existed. %1 is where the filters go ("" or
// "AND ...").
inline constexpr const char* Remittances
    = "WITH envios AS (\n"
      "  SELECT V.\"REMESSA\", count(*) AS qtde, sum(T.\"VALOR_TITULO\") AS total, min(T.\"DATA_REMESSA\") AS enviada\n"
      "  FROM varnel.titulo_envio V JOIN varnel.titulo T ON T.\"COD_TITULO\" = V.\"COD_TITULO\"\n"
      "  WHERE NOT EXISTS (SELECT 1 FROM varnel.remessa R2 WHERE R2.\"REMESSA\" = V.\"REMESSA\")\n"
      "  GROUP BY V.\"REMESSA\"\n"
      "), todas AS (\n"
      "  SELECT R.\"REMESSA\", CAST(extract(epoch FROM R.\"GERADA_EM\") AS bigint) AS gerada, NULL::date AS enviada,\n"
      "         R.\"ESTACAO\", R.\"QTDE_TITULOS\" AS qtde, CAST(R.\"VALOR_TOTAL\" AS double precision) AS total,\n"
      "         CAST(extract(epoch FROM R.\"ARMAZENADA_EM\") AS bigint) AS armazenada, R.\"GERADA_EM\" AS quando\n"
      "  FROM varnel.remessa R\n"
      "  UNION ALL\n"
      "  SELECT E.\"REMESSA\", NULL, CAST(E.enviada AS date), NULL, CAST(E.qtde AS integer), E.total, NULL, NULL\n"
      "  FROM envios E\n"
      ")\n"
      "SELECT A.\"REMESSA\", A.gerada, A.enviada, A.\"ESTACAO\", A.qtde, A.total, A.armazenada\n"
      "FROM todas A\n"
      "WHERE true %1\n"
      "ORDER BY A.\"REMESSA\" DESC";

// The titles of one sending each, with the last event's day, amount and
// reason. %1 is where the filters go.
inline constexpr const char* Titles
    = "SELECT V.\"COD_TITULO\", V.\"REMESSA\", V.\"SITUACAO\", V.\"VERSAO\", T.\"NUM_TITULO\", T.\"TIPO_TITULO\",\n"
      "       CAST(T.\"VENCIMENTO\" AS date), T.\"VALOR_TITULO\", T.\"NOTA_FISCAL\", T.\"COD_SACADO\", "
      "S.\"NOME_SACADO\",\n"
      "       E.\"DATA\", CAST(E.\"VALOR\" * 100 AS bigint), E.\"MOTIVO\"\n"
      "FROM varnel.titulo_envio V\n"
      "JOIN varnel.titulo T ON T.\"COD_TITULO\" = V.\"COD_TITULO\"\n"
      "LEFT JOIN varnel.sacado S ON S.\"COD_SACADO\" = T.\"COD_SACADO\"\n"
      "LEFT JOIN varnel.titulo_evento E ON E.\"COD_TITULO\" = V.\"COD_TITULO\" AND E.\"REMESSA\" = V.\"REMESSA\"\n"
      "     AND E.\"SEQUENCIA\" = V.\"VERSAO\"\n"
      "WHERE V.\"REMESSA\" = :remessa %1\n"
      "ORDER BY T.\"NUM_TITULO\", V.\"COD_TITULO\"";

// A title's history: each sending opens its part (sequence 0), dated by its
// remittance's record, or else by the title while the title is still in that
// remittance; its events follow in order.
inline constexpr const char* History
    = "SELECT V.\"REMESSA\", 0, 'ENVIADO',\n"
      "       CASE WHEN T.\"REMESSA\" = V.\"REMESSA\" THEN CAST(T.\"DATA_REMESSA\" AS date) END,\n"
      "       NULL, NULL, NULL, NULL, NULL, R.\"ESTACAO\", CAST(extract(epoch FROM R.\"GERADA_EM\") AS bigint)\n"
      "FROM varnel.titulo_envio V JOIN varnel.titulo T ON T.\"COD_TITULO\" = V.\"COD_TITULO\"\n"
      "LEFT JOIN varnel.remessa R ON R.\"REMESSA\" = V.\"REMESSA\"\n"
      "WHERE V.\"COD_TITULO\" = :cod\n"
      "UNION ALL\n"
      "SELECT E.\"REMESSA\", E.\"SEQUENCIA\", E.\"SITUACAO\", E.\"DATA\", CAST(E.\"VALOR\" * 100 AS bigint),\n"
      "       E.\"MOTIVO\", E.\"OBSERVACAO\", E.\"ORIGEM\", E.\"USUARIO\", E.\"ESTACAO\",\n"
      "       CAST(extract(epoch FROM E.\"REGISTRADO_EM\") AS bigint)\n"
      "FROM varnel.titulo_evento E WHERE E.\"COD_TITULO\" = :cod\n"
      "ORDER BY 1, 2";

} // namespace LifecycleSql

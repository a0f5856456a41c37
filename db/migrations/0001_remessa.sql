-- The remittance record: one row per remittance generated, written in the
-- generation's own transaction. Its random token is carried by the name of
-- the hidden file that generation wrote, so that a file left behind is
-- published only when its own transaction committed. It is also the
-- remittance history: when, from which station, how many titles, how much,
-- and when the factoring company's server confirmed the file.
CREATE TABLE IF NOT EXISTS varnel.remessa (
    "REMESSA"       integer PRIMARY KEY,
    "TOKEN"         varchar(32) NOT NULL UNIQUE,
    "ESTACAO"       varchar(63) NOT NULL,
    "ARQUIVO"       varchar(255) NOT NULL,
    "QTDE_TITULOS"  integer NOT NULL,
    "VALOR_TOTAL"   numeric(15, 2) NOT NULL,
    "GERADA_EM"     timestamptz NOT NULL DEFAULT now(),
    "ARMAZENADA_EM" timestamptz
);
CREATE INDEX IF NOT EXISTS titulo_remessa ON varnel.titulo ("REMESSA");

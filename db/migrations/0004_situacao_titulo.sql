-- The life of a sent title after the hand-over: one row per sending of a
-- title (its situation in that remittance) and the events that moved it.
-- titulo keeps its own columns and codes; an older program ignores these
-- tables, and the triggers record the sendings it makes as well.
SET LOCAL ROLE varnel_dono;

CREATE TABLE IF NOT EXISTS varnel.titulo_envio (
    "COD_TITULO" integer NOT NULL REFERENCES varnel.titulo ("COD_TITULO") ON DELETE CASCADE,
    "REMESSA"    integer NOT NULL,
    "SITUACAO"   varchar(10) NOT NULL DEFAULT 'ENVIADO'
        CHECK ("SITUACAO" IN ('ENVIADO', 'ACEITO', 'RECUSADO', 'LIQUIDADO', 'RECOMPRADO', 'REABERTO')),
    "VERSAO"     integer NOT NULL DEFAULT 0,
    PRIMARY KEY ("COD_TITULO", "REMESSA")
);
CREATE INDEX IF NOT EXISTS titulo_envio_remessa ON varnel.titulo_envio ("REMESSA");

CREATE TABLE IF NOT EXISTS varnel.titulo_evento (
    "COD_TITULO"    integer NOT NULL,
    "REMESSA"       integer NOT NULL,
    "SEQUENCIA"     integer NOT NULL,
    "SITUACAO"      varchar(10) NOT NULL
        CHECK ("SITUACAO" IN ('ACEITO', 'RECUSADO', 'LIQUIDADO', 'RECOMPRADO', 'REABERTO')),
    "DATA"          date NOT NULL,
    "VALOR"         numeric(15, 2),
    "MOTIVO"        varchar(200),
    "OBSERVACAO"    varchar(200),
    "ORIGEM"        varchar(10) NOT NULL CHECK ("ORIGEM" IN ('DIGITADO', 'RETORNO')),
    "USUARIO"       varchar(63) NOT NULL DEFAULT session_user,
    "ESTACAO"       varchar(63) NOT NULL,
    "REGISTRADO_EM" timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY ("COD_TITULO", "REMESSA", "SEQUENCIA"),
    FOREIGN KEY ("COD_TITULO", "REMESSA") REFERENCES varnel.titulo_envio ("COD_TITULO", "REMESSA") ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS titulo_num_titulo ON varnel.titulo ("NUM_TITULO");

-- Every title that takes status "E" with a remittance number gets its
-- sending row, whichever program version sent it.
CREATE OR REPLACE FUNCTION varnel.registra_envio() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, varnel AS $$
BEGIN
    INSERT INTO varnel.titulo_envio ("COD_TITULO", "REMESSA")
    SELECT n."COD_TITULO", n."REMESSA" FROM novos n
    WHERE n."STATUS" = 'E' AND n."REMESSA" IS NOT NULL
    ON CONFLICT DO NOTHING;
    RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER titulo_envio_inclusao AFTER INSERT ON varnel.titulo
    REFERENCING NEW TABLE AS novos FOR EACH STATEMENT EXECUTE FUNCTION varnel.registra_envio();
CREATE OR REPLACE TRIGGER titulo_envio_alteracao AFTER UPDATE ON varnel.titulo
    REFERENCING NEW TABLE AS novos FOR EACH STATEMENT EXECUTE FUNCTION varnel.registra_envio();

-- Titles sent before these tables existed.
INSERT INTO varnel.titulo_envio ("COD_TITULO", "REMESSA")
SELECT "COD_TITULO", "REMESSA" FROM varnel.titulo WHERE "STATUS" = 'E' AND "REMESSA" IS NOT NULL
ON CONFLICT DO NOTHING;

GRANT SELECT, UPDATE ("SITUACAO", "VERSAO") ON varnel.titulo_envio TO varnel_usuarios;
GRANT SELECT, INSERT ON varnel.titulo_evento TO varnel_usuarios;
REVOKE ALL ON FUNCTION varnel.registra_envio() FROM PUBLIC;
